/*
 * Holds two Runner values to one list of results: page_data gives both rows the same steps, and
 * page opens yui2.html for the row before it runs them.
 */
#include "LibraryCorpus.h"

// YUI 2: drag and drop, the Get loader, connection (XML and JSON), calendar,
// dialog, opacity.
class TestYui2 : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        // Order matters, since the steps act on one page: click ok needs the dialog that click
        // #open brought up one step earlier, and its result turns dialog=open into dialog=ok.
        const QStringList steps{
            "load -> ready=YUI 2.9.0",
            "drag #box 120 60 -> drag=120,60",
            "click #load -> get=loaded 1",
            "click #xml -> xml=A1:Paper,A2:纸张",
            "click #json -> json=A1 2",
            "click day15 -> date=2012-6-15",
            "click #open -> dialog=open",
            "click ok -> dialog=ok",
            "click #fade -> opacity=0.3 0.3",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "yui2.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestYui2)
#include "tst_yui2.moc"
