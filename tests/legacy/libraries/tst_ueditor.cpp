#include "LibraryCorpus.h"

// UEditor: the editor made over a text area (its language file through its
// script loader, its settings from the server), typing, bold from the tool
// bar over what is selected, a paste of what the user copied (its paste bin
// selected through text ranges under this agent), HTML inserted by the
// application at the caret, and the HTML it keeps.
class TestUEditor : public QObject, public LibraryCorpus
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
            "load -> ready=UEditor 1.4.3",
            "click #edui1_iframeholder -> ",
            "type Paper -> ",
            "key ctrl+a -> ",
            "click .edui-for-bold .edui-button-body -> ",
            "click #read -> html=<p><strong>OrderPaper</strong></p>",
            // A paste of what the user copied: the editor's paste bin.
            "click #source -> ",
            "key ctrl+a -> ",
            "key ctrl+c -> ",
            "click #edui1_iframeholder -> ",
            "key ctrl+End -> ",
            "key ctrl+v -> ",
            "click #read -> html=<p><strong>OrderPaper<strong style=\"font-size: 14px; white-space: normal;\">Ink</strong> 墨水</strong></p>",
            "click #edui1_iframeholder -> ",
            "key ctrl+End -> ",
            "click #insert -> ",
            "click #read -> html=<p><strong>OrderPaper<strong style=\"font-size: 14px; white-space: normal;\">Ink</strong> 墨水<em>纸张</em></strong></p>",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "ueditor.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestUEditor)
#include "tst_ueditor.moc"
