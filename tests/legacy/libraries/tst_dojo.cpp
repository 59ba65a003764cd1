#include "LibraryCorpus.h"

// Dojo 1.9 in AMD mode with Dijit: the loader's requests for its modules,
// the parser, widgets clicked, a dialog shown and closed, drag and drop in a
// list, a request of JSON. The page's own test for IE (document.all and
// attachEvent) holds in the shell only; Dojo's loader and its browser
// sniffing take the paths they take in a bare view with the same agent.
class TestDojo : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](bool pageSaysIE) {
            return QStringList{
                QString("load -> ready=Dojo 1.9.11 ie=undefined | page=IE=%1").arg(pageSaysIE ? "true" : "false"),
                "click save -> save=clicked",
                "click open -> dialog=shown 订单",
                "click close -> dialog=hidden",
                "click fetch -> json=A1 Paper,纸张",
                "drag #a 0 45 -> order=b,a,c",
            };
        };
        QTest::newRow("shell") << Runner::Shell << steps(true);
        QTest::newRow("same agent") << Runner::SameAgent << steps(false);
        QTest::newRow("reference") << Runner::Reference << steps(false);
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "dojo-amd.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestDojo)
#include "tst_dojo.moc"
