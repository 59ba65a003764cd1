/*
 * Puts one list of steps through runSteps on prototype.html twice, once with each of two Runner
 * values, so both have to give the same results.
 */
#include "LibraryCorpus.h"

// Prototype: events, elements it builds, requests of XML and JSON, opacity.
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
};

APPSHELL_GUI_TEST_MAIN(TestPrototype)
#include "tst_prototype.moc"
