#include "LibraryCorpus.h"

// Prototype: events, elements it builds, requests of XML and JSON, opacity.
// With script.aculo.us: its selector, the elements it builds, left clicks and
// drag and drop on the paths a bare view takes (Prototype takes itself for IE
// where it finds attachEvent), while the page's own test for IE (attachEvent
// and document.all) holds in the shell only.
class TestPrototype : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        // The steps share one page and build on each other: the second click on #add expects 2 and
        // qty=2&qty=2 because the first click has already left one field there.
        const QStringList steps{
            "load -> ready=Prototype 1.7.3",
            "click #box -> box=left box",
            "click #add -> add=1 qty=2",
            "click #add -> add=2 qty=2&qty=2",
            "click #xml -> xml=A1:Paper,A2:纸张",
            "click #json -> json=A1 Paper,纸张",
            "click #fade -> opacity=0.3 0.3",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "prototype.html");
        runSteps(steps);
    }

    void withScriptaculous_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](bool pageSaysIE) {
            return QStringList{
                QString("load -> ready=Prototype 1.7.3 script.aculo.us 1.9.0 IE=false | page=IE=%1 | found=124 40 1")
                    .arg(pageSaysIE ? "true" : "false"),
                "click #box -> box=left box",
                "click #add -> built=line line 行 1",
                "drag #item 290 0 -> dropped=item on bin",
            };
        };
        QTest::newRow("shell") << Runner::Shell << steps(true);
        QTest::newRow("same agent") << Runner::SameAgent << steps(false);
        QTest::newRow("reference") << Runner::Reference << steps(false);
    }

    void withScriptaculous()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "prototype-scriptaculous.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestPrototype)
#include "tst_prototype.moc"
