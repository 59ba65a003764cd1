#include "LibraryCorpus.h"

// KindEditor 4: the editor made over a text area (its language file through
// its script loader), typing, bold from the tool bar over what is selected, the HTML it keeps.
class TestKindEditor : public QObject, public LibraryCorpus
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
            "load -> ready=KindEditor 4.1.10",
            "click .ke-edit-iframe -> ",
            "type Paper -> ",
            "key ctrl+a -> ",
            "click [data-name=bold] -> ",
            "click #read -> html=<p> <strong>OrderPaper</strong> </p>",
            // A paste of what the user copied: the editor's paste clean-up.
            "click #source -> ",
            "key ctrl+a -> ",
            "key ctrl+c -> ",
            "click .ke-edit-iframe -> ",
            "key ctrl+End -> ",
            "key ctrl+v -> ",
            "click #read -> html=<p> <strong>OrderPaper<strong>Ink</strong> 墨水</strong> </p>",
        };
        QTest::newRow("shell") << Runner::Shell << steps;
        QTest::newRow("reference") << Runner::Reference << steps;
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        openPage(runner, "kindeditor.html");
        runSteps(steps);
    }
};

APPSHELL_GUI_TEST_MAIN(TestKindEditor)
#include "tst_kindeditor.moc"
