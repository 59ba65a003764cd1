/*
 * Crosses five widget scenarios with two jQuery versions and two runners, 20 data rows, and plays
 * each row's steps on a page opened for that row. Shell and reference rows expect identical
 * reports, so a failure in the shell alone points to the shell and not to the library on this
 * engine.
 */
#include "LibraryCorpus.h"

// jQuery with jQuery UI (draggable, sortable, dialog, datepicker, tabs), as
// applications of the time used them, in the shell and in the reference.
class TestJQueryUi : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void widgets_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QString>("jquery");
        QTest::addColumn<QStringList>("steps");
        // Steps within a scenario build on each other: sortable's second drag starts from BCA and
        // must bring A back to the top, so their order matters.
        const QList<QPair<const char *, QStringList>> scenarios{
            {"draggable",
             {"drag #box 120 60 -> drag=120,60",
              "drag #box -40 30 -> drag=-40,30"}},
            {"sortable",
             {"drag #A 0 75 -> order=BCA",
              "drag #A 0 -70 -> order=ABC"}},
            {"dialog",
             {"click #open -> dialog=open",
              "key Return -> dialog=ok",
              "click #open -> dialog=open",
              "click .ui-dialog-buttonpane button -> dialog=ok",
              "click #open -> dialog=open",
              "drag .ui-dialog-titlebar 60 40 -> dialog moved=60,40"}},
            {"datepicker",
             {"click #date -> calendar=shown",
              "click day15 -> date=2012-06-15"}},
            {"tabs",
             {"click #tab2 -> tab=two true"}},
        };
        for (const char *jquery : {"1.8.3", "1.12.4"}) {
            for (const auto &[name, steps] : scenarios) {
                // The exact match on this first report holds back input until the page is ready,
                // and fails the row if another jQuery version was loaded.
                QStringList all{QString("load -> ready=jQuery %1 UI 1.10.3").arg(jquery)};
                all += steps;
                QTest::newRow(qPrintable(QString("shell %1 %2").arg(jquery, name))) << Runner::Shell << QString(jquery) << all;
                QTest::newRow(qPrintable(QString("reference %1 %2").arg(jquery, name))) << Runner::Reference << QString(jquery) << all;
            }
        }
    }

    void widgets()
    {
        QFETCH(Runner, runner);
        QFETCH(QString, jquery);
        QFETCH(QStringList, steps);
        openPage(runner, "jquery-ui.html?jquery=" + jquery.toLatin1());
        runSteps(steps);
    }
};


APPSHELL_GUI_TEST_MAIN(TestJQueryUi)
#include "tst_jqueryui.moc"
