#include "ShellTestBed.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QDesktopServices>
#include <QMenu>
#include <QScopeGuard>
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
    void focusTheUserMovedMeanwhileStays();
    void focusComesBackWhenThePageTakesInputLast();
    void aboutFromThePageMenu_data();
    void aboutFromThePageMenu();
    void aboutOnAPageThatKeepsItsMenu_data();
    void aboutOnAPageThatKeepsItsMenu();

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
    server->setPage("/dialog-moves-on", "<html><head><title>first page</title></head><body>"
                                        "<script>setTimeout(() => location.replace('/dialog'), 200)</script></body></html>");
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
    QTest::newRow("modal dialog whose page moved on, Alt+F4") << "showModalDialog('/dialog-moves-on')" << "alt+F4";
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

// While a modeless dialog is open the user clicks into a field of the main
// window (through the window manager) and types there, then goes back to the
// dialog and closes it: the keyboard stays on that field, not on the button
// that opened the dialog.
void TestKeyboard::focusTheUserMovedMeanwhileStays()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    evaluate(form->WebBrowserMain, "window.opener_ = \"showModelessDialog('/dialog')\"");
    QVERIFY(focusOpener(form));
    press("space");
    TMainForm *dialog = nullptr;
    QVERIFY2(waitUntil([&] {
        dialog = qobject_cast<TMainForm *>(QApplication::activeWindow());
        return dialog && dialog != form && dialog->WebBrowserMain->title() == "dialog";
    }, 20000), "no dialog came up");

    const QPoint next = form->WebBrowserMain->mapToGlobal(whereSelectorIs(form->WebBrowserMain, "#next"));
    runTool("xdotool", {"mousemove", QString::number(next.x()), QString::number(next.y()), "click", "1"});
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == form && activeElement(form) == "next"; }, 10000));
    press("q");
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "document.getElementById('next').value").toString() == "q"; }, 5000));

    QPointer<TMainForm> open = dialog;
    runTool("xdotool", {"windowactivate", QString::number(dialog->winId())});
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == dialog; }, 10000));
    press("alt+F4");
    QVERIFY(waitUntil([&] { return (open.isNull() || !open->isVisible()) && QApplication::activeWindow() == form; }, 10000));
    press("x");
    QVERIFY2(waitUntil([&] { return evaluate(form->WebBrowserMain, "document.getElementById('next').value").toString() == "qx"; }, 5000),
             qPrintable("keys the page saw: " + evaluate(form->WebBrowserMain, "keys.join(' ')").toString()
                        + "; focused: " + activeElement(form)));
}

// A page's dialog turns its view's input off while it is up. When it ends
// after the user has brought the window to the front again (the box is not
// modal: the window can be in front while it is up), the keyboard comes back
// to the page then, not only when the window comes to the front.
void TestKeyboard::focusComesBackWhenThePageTakesInputLast()
{
    TMainForm *form = openMain();
    QVERIFY(focusOpener(form));
    QWidget elsewhere;
    elsewhere.resize(300, 200);
    elsewhere.show();
    runTool("xdotool", {"windowactivate", QString::number(elsewhere.winId())});
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == &elsewhere; }, 10000));
    form->WebBrowserMain->setEnabled(false); // as while a dialog of its page is up
    runTool("xdotool", {"windowactivate", QString::number(form->winId())});
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == form; }, 10000));
    // What the window does as it comes to the front is done: the page, which
    // takes no input, has no focus.
    QCoreApplication::processEvents();
    QVERIFY(!QApplication::focusWidget());
    form->WebBrowserMain->setEnabled(true); // the dialog ended
    press("x");
    QVERIFY2(waitUntil([&] { return evaluate(form->WebBrowserMain, "keys.join(' ')").toString().contains("open:x"); }, 5000),
             qPrintable("keys the page saw: " + evaluate(form->WebBrowserMain, "keys.join(' ')").toString()
                        + "; focused: " + activeElement(form)));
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

// Old intranet pages keep the context menu to themselves: Shift+F10 reaches
// the page, which refuses it, and Alt+- still opens the window's own menu
// with About, without typing into the page's field. However the menu goes
// (About chosen, Escape), the field the user was in has the keyboard again.
void TestKeyboard::aboutOnAPageThatKeepsItsMenu_data()
{
    QTest::addColumn<QString>("closeKey");
    QTest::addColumn<bool>("aboutOpened");
    QTest::newRow("Return chooses About") << "Return" << true;
    QTest::newRow("Escape closes the menu") << "Escape" << false;
}

void TestKeyboard::aboutOnAPageThatKeepsItsMenu()
{
    QFETCH(QString, closeKey);
    QFETCH(bool, aboutOpened);
    KeyboardUrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    const auto unsetHandler = qScopeGuard([] { QDesktopServices::unsetUrlHandler("https"); });
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<input id='first' autofocus> <input id='field'>"
                              "<script>document.oncontextmenu = function () {"
                              " window.menusKept = (window.menusKept || 0) + 1; return false; };"
                              "window.typed = [];"
                              "for (const type of ['keydown', 'keypress', 'input'])"
                              " document.addEventListener(type, e => typed.push(type + ':' + (e.key || e.data)));"
                              "</script></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->activateWindow();
    form->raise();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == form; }, 5000));
    QVERIFY(waitUntil([&] { return activeElement(form) == "first"; }, 5000));
    press("Tab");
    QVERIFY(waitUntil([&] { return activeElement(form) == "field"; }, 5000));
    press("shift+F10");
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "window.menusKept || 0").toInt() == 1; }, 5000));
    press("alt+minus");
    QVERIFY(waitUntil([&] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    QCOMPARE(QApplication::activePopupWidget(), form->systemMenu()); // the window's menu, not the page's
    QVERIFY(form->systemMenu()->activeAction());
    QCOMPARE(form->systemMenu()->activeAction()->text(), u8"关于...(&A)");
    // Its lower edge on the status bar's upper edge, where it lives.
    QCOMPARE(form->systemMenu()->geometry().bottom() + 1, form->StatusBarMain->mapToGlobal(QPoint(0, 0)).y());
    press(closeKey);
    QVERIFY(waitUntil([&] { return !form->systemMenu()->isVisible(); }, 5000));
    if (aboutOpened)
        QVERIFY(waitUntil([&] { return !catcher.opened.isEmpty(); }, 5000));
    QCOMPARE(catcher.opened, aboutOpened ? QList<QUrl>{QUrl("https://example.invalid/about")} : QList<QUrl>{});
    // The page's field got no '-' and has the keyboard again.
    press("x");
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "document.getElementById('field').value").toString() == "x"; }, 5000));
    const QString typed = evaluate(form->WebBrowserMain, "typed.join(' ')").toString();
    QVERIFY2(!typed.contains("-"), qPrintable("the page saw: " + typed));
    QCOMPARE(activeElement(form), "field");
}

APPSHELL_GUI_TEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
