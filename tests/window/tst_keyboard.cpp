#include "ShellTestBed.h"
#include "window/UnitWeb.h"

#include <QDesktopServices>
#include <QMenu>
#include <QUrl>

// What the About command hands the desktop to open.
class KeyboardUrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

// A user who works without a mouse: real keys pressed on the display's
// keyboard (xdotool), through the window manager, into the shell's windows.
class TestKeyboard : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void focusComesBackAfterEveryDialog_data();
    void focusComesBackAfterEveryDialog();
    void aboutFromThePageMenu_data();
    void aboutFromThePageMenu();

private:
    static void press(const QString &keys) { runTool("xdotool", {"key", "--clearmodifiers", keys}); }

    static QString activeElement(TMainForm *form)
    {
        return evaluate(form->WebBrowserMain, "document.activeElement ? document.activeElement.id : ''").toString();
    }

    // The window, in front, its page loaded and its button "open" focused
    // by the keyboard (Tab from the field before it).
    bool focusOpener(TMainForm *form)
    {
        if (!waitForTitle(form->WebBrowserMain, "/start"))
            return false;
        form->activateWindow();
        form->raise();
        if (!waitUntil([&] { return QApplication::activeWindow() == form; }, 5000))
            return false;
        if (!waitUntil([&] { return activeElement(form) == "first"; }, 5000))
            return false;
        press("Tab");
        return waitUntil([&] { return activeElement(form) == "open"; }, 5000);
    }
};

void TestKeyboard::init()
{
    setUpShell({{"appURL", "https://example.invalid/about"}});
    server->setPage("/start",
                    "<html><head><title>/start</title></head><body>"
                    "<input id='first' autofocus> <button id='open'>Open</button> <input id='next'>"
                    "<script>"
                    "window.keys = [];"
                    "document.addEventListener('keydown', e => keys.push(e.target.id + ':' + e.key));"
                    "window.returned = 0;"
                    "document.getElementById('open').onclick = () => { eval(window.opener_); ++window.returned; };"
                    "</script></body></html>");
    server->setPage("/dialog-button", "<html><head><title>dialog</title></head><body>"
                                      "<button id='ok' autofocus onclick='returnValue = 1; window.close()'>OK</button>"
                                      "</body></html>");
    server->setPage("/dialog-closes", "<html><head><title>dialog</title></head><body>closing"
                                      "<script>setTimeout(() => window.close(), 300)</script></body></html>");
    server->setPage("/dialog", "<html><head><title>dialog</title></head><body><input id='in' autofocus></body></html>");
    HttpCaptureServer::Response secret;
    secret.basicAuthRealm = "orders";
    secret.body = "ok";
    server->setPage("/secret", secret);
    HttpCaptureServer::Response file;
    file.contentType = "application/octet-stream";
    file.headers = {{"Content-Disposition", "attachment; filename=\"list.xls\""}};
    file.body = "data";
    server->setPage("/list.xls", file);
}

void TestKeyboard::cleanup()
{
    tearDownShell();
}

// However the dialog goes (its own button, its page's window.close(), the
// window manager's Alt+F4, Escape), the page that opened it has the keyboard
// again: a key lands on the button that opened it, and Tab goes on from there.
void TestKeyboard::focusComesBackAfterEveryDialog_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("closeKeys"); // none: the dialog goes by itself
    QTest::newRow("modal dialog, its own button") << "showModalDialog('/dialog-button')" << "Return";
    QTest::newRow("modal dialog, window.close()") << "showModalDialog('/dialog-closes')" << "";
    QTest::newRow("modal dialog, Alt+F4") << "showModalDialog('/dialog')" << "alt+F4";
    QTest::newRow("modeless dialog, Alt+F4") << "showModelessDialog('/dialog')" << "alt+F4";
    QTest::newRow("alert, Return") << "alert('saved')" << "Return";
    QTest::newRow("prompt, Escape") << "prompt('name?', 'x')" << "Escape";
    QTest::newRow("print dialog, Escape") << "window.print()" << "Escape";
    QTest::newRow("sign-in dialog, Escape") << "fetch('/secret')" << "Escape";
    QTest::newRow("save dialog, Escape") << "location.href = '/list.xls'" << "Escape";
}

void TestKeyboard::focusComesBackAfterEveryDialog()
{
    QFETCH(QString, opener);
    QFETCH(QString, closeKeys);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    evaluate(form->WebBrowserMain,
             QString("window.opener_ = decodeURIComponent('%1')").arg(QString::fromLatin1(opener.toUtf8().toPercentEncoding())));
    QVERIFY(focusOpener(form));

    // The dialog is answered from a timer: a box runs its own event loop
    // inside the engine's call, where the test's own wait does not run.
    QPointer<QWidget> dialog;
    bool seen = false, busy = false;
    QTimer closer;
    closer.setInterval(50);
    connect(&closer, &QTimer::timeout, this, [&] {
        QWidget *active = QApplication::activeWindow();
        if (busy || seen || !active || active == form)
            return;
        busy = true;
        // A page's dialog answers once its page has its own focus.
        auto *page = qobject_cast<TMainForm *>(active);
        const bool ready = !page
            || (page->WebBrowserMain->title() == "dialog" && page->WebBrowserMain->ReadyState() == ReadyStateComplete
                && evaluate(page->WebBrowserMain, "document.hasFocus() && !!document.activeElement").toBool());
        if (ready) {
            dialog = active;
            seen = true;
            if (!closeKeys.isEmpty())
                press(closeKeys);
        }
        busy = false;
    });
    closer.start();
    press("space");
    QVERIFY2(waitUntil([&] { return seen; }, 20000), "no dialog came up");
    QVERIFY2(waitUntil([&] { return (dialog.isNull() || !dialog->isVisible()) && QApplication::activeWindow() == form; }, 10000),
             "the dialog did not go, or the window did not come back to the front");
    closer.stop();
    // The page's call has returned: a modal dialog's caller has its value.
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "window.returned").toInt() == 1; }, 10000));

    // A key typed now lands on the button that opened the dialog.
    press("x");
    QVERIFY2(waitUntil([&] { return evaluate(form->WebBrowserMain, "keys.join(' ')").toString().contains("open:x"); }, 5000),
             qPrintable("keys the page saw: " + evaluate(form->WebBrowserMain, "keys.join(' ')").toString()
                        + "; focused: " + activeElement(form)));
    // Tab goes on to the field after it, which takes what is typed.
    press("Tab");
    QVERIFY2(waitUntil([&] { return activeElement(form) == "next"; }, 5000), qPrintable("focused: " + activeElement(form)));
    press("y");
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "document.getElementById('next').value").toString() == "y"; }, 5000));
}

// The status bar takes no focus; About is the last item of the page's
// context menu, after a separator, as the page's menu key or Shift+F10 open it.
void TestKeyboard::aboutFromThePageMenu_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("Shift+F10, then its accelerator") << QStringList{"shift+F10", "a"};
    QTest::newRow("the menu key, then Up and Return") << QStringList{"Menu", "Up", "Return"};
}

void TestKeyboard::aboutFromThePageMenu()
{
    QFETCH(QStringList, keys);
    KeyboardUrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TMainForm *form = openMain();
    QVERIFY(focusOpener(form));
    QPointer<QMenu> menu;
    press(keys.takeFirst());
    QVERIFY(waitUntil([&] { return (menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())); }, 5000));
    const QList<QAction *> items = menu->actions();
    QVERIFY(items.size() >= 3);
    QCOMPARE(items.last()->text(), u8"关于...(&A)");
    QVERIFY(items[items.size() - 2]->isSeparator());
    QVERIFY(!items[items.size() - 3]->isSeparator()); // the page's own items above
    for (const QString &key : std::as_const(keys))
        press(key);
    QVERIFY(waitUntil([&] { return !catcher.opened.isEmpty(); }, 5000));
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://example.invalid/about")}));
    QVERIFY(waitUntil([&] { return menu.isNull() || !menu->isVisible(); }));
    QDesktopServices::unsetUrlHandler("https");
    // The status bar's menu keeps it.
    QCOMPARE(form->systemMenu()->actions().last()->text(), u8"关于...(&A)");
}

APPSHELL_GUI_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
