#include "ShellTestBed.h"
#include "window/UnitWeb.h"

// The program object keeps the main window and the window the user had in
// front last: what a second start restores or brings forward.
class TestProgram : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init() { setUpShell(); }
    void cleanup() { tearDownShell(); }

    void theFirstWindowIsTheMainWindowWhileItLives();
    void theFrontMostWindowIsTheOneActivatedLast();

private:
    // Brought to the front as the window manager does it: until the window
    // has the focus itself (Qt counts a window active while one of its
    // pop-ups has it).
    static bool activate(QWidget *window)
    {
        window->raise();
        window->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == window; }, 10000);
    }
};

void TestProgram::theFirstWindowIsTheMainWindowWhileItLives()
{
    server->setPage("/popup", "<html><head><title>/popup</title></head><body></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QCOMPARE(shellProgram().MainForm(), form);
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QCOMPARE(shellProgram().MainForm(), form); // a pop-up is not the main window
    QCOMPARE(popup->parentWidget(), form);
    tearDownShell();
    QCOMPARE(shellProgram().MainForm(), nullptr);
    QCOMPARE(shellProgram().frontMost(), nullptr);
}

void TestProgram::theFrontMostWindowIsTheOneActivatedLast()
{
    server->setPage("/popup", "<html><head><title>/popup</title></head><body></body></html>");
    server->setPage("/other", "<html><head><title>/other</title></head><body></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(activate(form));
    QCOMPARE(shellProgram().frontMost(), form);
    // Pop-ups stay in front of the main window; between them, the user's
    // last choice counts.
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY(activate(popup));
    QCOMPARE(shellProgram().frontMost(), popup.data());
    form->WebBrowserMain->page()->runJavaScript("window.open('/other')");
    QPointer<TMainForm> other = waitForPopUp(form, "/other");
    QVERIFY(other);
    QVERIFY(activate(other));
    QCOMPARE(shellProgram().frontMost(), other.data());
    QVERIFY(activate(popup));
    QCOMPARE(shellProgram().frontMost(), popup.data());
    // Closed, the pop-up is gone: the main window is the one to bring forward.
    popup->close();
    QCOMPARE(shellProgram().frontMost(), form);
    QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
    QCOMPARE(shellProgram().frontMost(), form);
}

APPSHELL_GUI_TEST_MAIN(TestProgram)
#include "tst_program.moc"
