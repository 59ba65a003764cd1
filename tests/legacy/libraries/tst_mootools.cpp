#include "LibraryCorpus.h"

// MooTools Core and More: elements it builds, requests of XML and JSON,
// opacity, and the library loaded whole (its IE paths run at load).
class TestMooTools : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        const QStringList steps{
            "load -> ready=MooTools 1.4.5",
            "click #add -> add=qty=2&urgent=on",
            "click #xml -> xml=A1:Paper,A2:纸张",
            "click #json -> json=A1 Paper,纸张",
            "drag #box 120 60 -> drag=120,60",
            "drag #box -40 30 -> drag=80,90",
            "click #fade -> opacity=0.3 0.3",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "mootools.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestMooTools)
#include "tst_mootools.moc"
