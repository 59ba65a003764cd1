#include "LibraryCorpus.h"

// jQuery blockUI with jquery.form (jQuery 1.8.3): a form saved by
// XMLHttpRequest while the page is blocked. Under the shell's agent blockUI
// takes its IE 6 path, which keeps its layers in place with setExpression.
class TestBlockUi : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init()
    {
        setUpCorpus();
        server->setPage("/libraries/save", QByteArray("saved 3"));
    }
    void cleanup() { tearDownCorpus(); }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        const QStringList steps{
            "load -> ready=function function",
            "click #send -> blocked=1 请稍候 | saved=saved 3 0",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "blockui.html");
        runSteps(steps);
        const auto saved = server->requestsFor("/libraries/save");
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved[0].headers.value("x-requested-with"), "XMLHttpRequest");
        QCOMPARE(saved[0].body, "qty=3");
    }

    // What the shell's part is: with the same agent and no page script,
    // blockUI's setExpression throws in beforeSubmit and the browser posts
    // the form itself, replacing the page.
    void sameAgentWithoutTheScript()
    {
        QWebEngineView *view = openPage(Runner::SameAgent, "blockui.html");
        QVERIFY(waitUntil([&] { return reports() == QStringList{"ready=function function"}; }, 15000));
        const QPoint inView = whereSelectorIs(view, "#send");
        QVERIFY(inView.x() >= 0);
        const QPoint at = view->mapToGlobal(inView);
        runTool("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
        QVERIFY(waitUntil([&] { return !server->requestsFor("/libraries/save").isEmpty(); }, 15000));
        QVERIFY(waitUntil([&] { return view->url().path() == "/libraries/save"; }, 15000));
        QVERIFY2(errors().join(' ').contains("setExpression"), qPrintable(errors().join(' ')));
        QVERIFY(server->requestsFor("/libraries/save")[0].headers.value("x-requested-with").isEmpty());
    }
};

APPSHELL_GUI_TEST_MAIN(TestBlockUi)
#include "tst_blockui.moc"
