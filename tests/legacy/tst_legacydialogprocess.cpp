#include "LegacyCorpus.h"
#include "ShellTestBed.h"
#include "window/UnitWeb.h"

// The engine puts pages in as many processes as it sees fit; when it has
// no more to give, a dialog's page can land in the very process whose
// script waits for that dialog, and could never load. This program allows
// the engine a single renderer process, so that it always does.
class TestLegacyDialogProcess : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init()
    {
        setUpShell();
        serveCorpus(*server);
    }
    void cleanup() { tearDownShell(); }

    void dialogInTheWaitingProcessFailsInsteadOfHanging()
    {
        writeAppConfig({{"url", server->urlString("/legacy/picker.html")}});
        TMainForm *caller = openMain();
        QVERIFY(waitForTitle(caller->WebBrowserMain, "Order entry"));
        for (int round = 0; round < 3; ++round) {
            const QString outcome = evaluate(caller->WebBrowserMain,
                                             "(() => { try { return 'returned ' + showModalDialog('picker-dialog.html', { title: 'x' }); }"
                                             " catch (e) { return 'threw ' + e.message; } })()",
                                             15000)
                                        .toString();
            QVERIFY2(outcome.startsWith("threw The dialog page was given the process"), qPrintable(outcome));
            QVERIFY(waitUntil([] { return shellWindowCount() == 1; }, 15000));
            // The caller goes on as before.
            QCOMPARE(evaluate(caller->WebBrowserMain, "document.title").toString(), "Order entry");
        }
    }
};

int main(int argc, char **argv)
{
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags + " --renderer-process-limit=1");
    app::prepareEngine();
    QApplication application(argc, argv);
    ShellProgram program;
    TestLegacyDialogProcess test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacydialogprocess.moc"
