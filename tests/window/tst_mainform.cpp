#include "services/PageServiceRules.h"
#include "engine/EngineRules.h"
#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "DialogDriver.h"
#include "ShellTestBed.h"
#include "services/PageDialogs.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QMenu>
#include <QProgressBar>
#include <QSignalSpy>
#include <QScreen>
#include <QWindow>
#include <memory>

// Receives the addresses handed to the desktop's default browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened.append(url); }
};

class TestMainForm : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsTheStartPageWithTheUserAgent();
    void pageAndStatusBarReachTheScreen();
    void mainCaptionFollowsAppName_data();
    void mainCaptionFollowsAppName();
    void pageDialogsCarryTheConfiguredTitle();
    void f5NeverReachesThePage();
    void popUpsOpenInShellWindows_data();
    void popUpsOpenInShellWindows();
    void closedPopUpIsGone_data();
    void closedPopUpIsGone();
    void closingTheMainWindowEndsTheProgram();
    void popUpsBelongToTheMainWindow();
    void titlesShowAsWritten();
    void pageDialogsCanBeStopped();
    void pageBoxStopsEveryPage();
    void pageDialogsNeverHoldTheWindow_data();
    void pageDialogsNeverHoldTheWindow();
    void pageDialogsGiveTheViewBackAsItWas_data();
    void pageDialogsGiveTheViewBackAsItWas();
    void aboutOpensTheConfiguredAddress();
    void editsCountFromEachSettingsNextUse();
    void unloadableStartAddressStillOpensTheWindow_data();
    void unloadableStartAddressStillOpensTheWindow();
    void onlyFramesShowScrollBars_data();
    void onlyFramesShowScrollBars();
    void shellScriptsOutliveFramesAndWindowsThatGo_data();
    void shellScriptsOutliveFramesAndWindowsThatGo();

private:

};

void TestMainForm::init()
{
    setUpShell({{"appName", "Orders"},
                {"dialogBoxTitle", "Orders dialog"},
                {"appURL", "https://example.invalid/about"},
                {"customerNumber", "C-1"}});
}

void TestMainForm::cleanup()
{
    tearDownShell();
}


void TestMainForm::loadsTheStartPageWithTheUserAgent()
{
    TMainForm *form = openMain();
    QCOMPARE(shellProgram().MainForm(), form);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    settle(300);
    const auto requests = server->requestsFor("/start");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].headers.value("user-agent"), engine::UserAgent.toLatin1());
    QCOMPARE(evaluate(form->WebBrowserMain, "navigator.userAgent").toString(), engine::UserAgent);
    QVERIFY(waitUntil([&] { return form->windowState() & Qt::WindowMaximized; }, 15000));
    QVERIFY(warnings->warnings().isEmpty());
}

// What the user sees is what the display holds, not what the widgets would
// paint: the page's colour in the middle of the view, and the status bar on
// screen exactly as the widget paints it.
void TestMainForm::pageAndStatusBarReachTheScreen()
{
    server->setPage("/start", "<html><head><title>/start</title></head>"
                              "<body style='margin:0;background:#1e90ff'></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->raise();
    QVERIFY(waitUntil([&] { return form->isActiveWindow(); }));
    const auto onScreen = [&](QWidget *widget, const QRect &area) {
        const QPoint at = widget->mapToGlobal(area.topLeft());
        return form->screen()->grabWindow(0, at.x(), at.y(), area.width(), area.height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QRect middle(form->WebBrowserMain->rect().center(), QSize(1, 1));
    QVERIFY2(waitUntil([&] { return onScreen(form->WebBrowserMain, middle).pixelColor(0, 0) == QColor("#1e90ff"); }),
             qPrintable(onScreen(form->WebBrowserMain, middle).pixelColor(0, 0).name()));
    QImage painted;
    QImage shown;
    const bool same = waitUntil([&] {
        painted = form->StatusBarMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
        shown = onScreen(form->StatusBarMain, form->StatusBarMain->rect());
        return shown == painted;
    });
    if (!same) {
        // Both images go to the run's temporary folder so the difference can be looked at.
        const QString stem = QDir::temp().filePath(
            QString("statusbar-%1-").arg(QCoreApplication::applicationPid()));
        painted.save(stem + "painted.png");
        shown.save(stem + "screen.png");
        qWarning("status bar at (%d,%d) %dx%d, window frame (%d,%d) %dx%d; images in %s*.png",
                 form->StatusBarMain->mapToGlobal(QPoint()).x(), form->StatusBarMain->mapToGlobal(QPoint()).y(),
                 painted.width(), painted.height(), form->frameGeometry().x(), form->frameGeometry().y(),
                 form->frameGeometry().width(), form->frameGeometry().height(), qPrintable(stem));
    }
    QVERIFY2(same, "the status bar on screen differs from what the widget paints");
    QVERIFY(painted.pixelColor(2, 2) != QColor(Qt::black));
}

void TestMainForm::mainCaptionFollowsAppName_data()
{
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("appName");
    QTest::addColumn<QString>("caption");
    QTest::newRow("name") << true << "Orders" << "Orders";
    QTest::newRow("blanks only") << true << "   " << "Quorvane";
    QTest::newRow("blanks around a word") << true << " Orders  " << " Orders  ";
    QTest::newRow("ideographic space") << true << QString(QChar(0x3000)) << QString(QChar(0x3000));
    QTest::newRow("missing element") << false << "" << "Quorvane";
    QTest::newRow("Qt's marker placeholder is text") << true << "Orders [*] [*][*]" << "Orders [*] [*][*]";
}

void TestMainForm::mainCaptionFollowsAppName()
{
    QFETCH(bool, present);
    QFETCH(QString, appName);
    QFETCH(QString, caption);
    QList<QPair<QString, QString>> settings{{"url", server->urlString("/start")}};
    if (present)
        settings.append({"appName", appName});
    writeAppConfig(settings);
    TMainForm *form = openMain();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QCOMPARE(form->windowHandle()->title(), caption);
    QCOMPARE(nativeTitle(form), caption);
    QVERIFY(warnings->warnings().isEmpty());
}

void TestMainForm::pageDialogsCarryTheConfiguredTitle()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    DialogCatcher catcher;
    form->WebBrowserMain->page()->runJavaScript("alert('hello'); window.answer = confirm('sure?');");
    QVERIFY(catcher.waitForDialogs(2));
    QCOMPARE(catcher.seen[0].title, "Orders dialog");
    QCOMPARE(catcher.seen[0].text, "hello");
    QCOMPARE(catcher.seen[1].title, "Orders dialog");
    QCOMPARE(catcher.seen[1].text, "sure?");
}

void TestMainForm::f5NeverReachesThePage()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body><script>"
                                "window.keys = [];"
                                "addEventListener('keydown', e => ['Shift', 'Control', 'Alt', 'Meta'].includes(e.key) || keys.push((e.altKey ? 'Alt+' : '') + (e.ctrlKey ? 'Ctrl+' : '') + (e.shiftKey ? 'Shift+' : '') + e.key));"
                                "</script></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QWidget *target = form->WebBrowserMain->focusProxy();
    QVERIFY(target);
    target->setFocus();
    // Wait until key presses reach the page at all.
    QVERIFY(waitUntil([&] {
        QTest::keyClick(target, Qt::Key_A);
        return evaluate(form->WebBrowserMain, "keys.length").toInt() > 0;
    }, 10000));
    evaluate(form->WebBrowserMain, "keys.length = 0");
    QTest::keyClick(target, Qt::Key_F5);
    QTest::keyClick(target, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_F5, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(target, Qt::Key_F5, Qt::AltModifier);
    QTest::keyClick(target, Qt::Key_X);
    QStringList keys;
    QVERIFY(waitUntil([&] {
        keys = evaluate(form->WebBrowserMain, "keys").toStringList();
        return keys.endsWith("x");
    }, 15000));
    // A key of the first wait may still have been on its way when the page forgot them.
    while (keys.value(0) == "a")
        keys.removeFirst();
    QCOMPARE(keys.join(","), "Ctrl+Shift+N,Alt+F5,x");
    settle(500); // a reload would have asked by now
    QCOMPARE(server->requestsFor("/start").size(), 1); // nothing reloaded
}

void TestMainForm::popUpsOpenInShellWindows_data()
{
    QTest::addColumn<QString>("opener");
    QTest::newRow("window.open") << "window.open('/popup')";
    QTest::newRow("target=_blank")
        << "const a = document.createElement('a'); a.href = '/popup'; a.target = '_blank';"
           "document.body.appendChild(a); a.click();";
}

void TestMainForm::popUpsOpenInShellWindows()
{
    QFETCH(QString, opener);
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    const int menuItems = form->systemMenu()->actions().size();
    form->WebBrowserMain->page()->runJavaScript(opener);

    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QCOMPARE(popup->parentWidget(), form); // owned by the main window
    QVERIFY(popup->isWindow());
    QVERIFY(waitUntil([&] { return popup->windowState() & Qt::WindowMaximized; }, 15000));
    QCOMPARE(popup->windowTitle(), QString());
    QCOMPARE(form->windowTitle(), "Orders");
    QCOMPARE(form->systemMenu()->actions().size(), menuItems); // nothing added to the main menu
    QCOMPARE(popup->systemMenu()->actions().size(), menuItems);
    QCOMPARE(popup->WebBrowserMain->dialogCaption(), "Orders dialog");
    const auto requests = server->requestsFor("/popup");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].headers.value("user-agent"), engine::UserAgent.toLatin1());
}

void TestMainForm::closedPopUpIsGone_data()
{
    QTest::addColumn<bool>("byPage");
    QTest::newRow("window.close()") << true;
    QTest::newRow("close box") << false;
}

// A closed pop-up is gone at once: its page stops, the opener sees it closed.
void TestMainForm::closedPopUpIsGone()
{
    QFETCH(bool, byPage);
    server->setPage("/popup", "<html><head><title>/popup</title></head><body><script>"
                              "setInterval(() => fetch('/tick'), 100);</script></body></html>");
    TMainForm *form = openMain();
    QSignalSpy closed(form, &TMainForm::closed);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    for (int round = 0; round < 3; ++round) {
        form->WebBrowserMain->page()->runJavaScript("window.popupRef = window.open('/popup')");
        QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
        QVERIFY(popup);
        QVERIFY(server->waitForRequest("/tick"));
        if (byPage)
            popup->WebBrowserMain->page()->runJavaScript("window.close()");
        else
            popup->windowHandle()->close(); // as the window manager does for the close box
        QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
        // The opener's page hears of it from the engine, after the window went.
        QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "window.popupRef.closed").toBool(); }, 15000));
        settle(300);
        const qsizetype ticks = server->requestsFor("/tick").size();
        settle(1000);
        QCOMPARE(server->requestsFor("/tick").size(), ticks); // its page no longer runs
        server->clear();
    }
    QCOMPARE(closed.size(), 0);
    QVERIFY(form->isVisible());
}

void TestMainForm::closingTheMainWindowEndsTheProgram()
{
    TMainForm *form = openMain();
    QSignalSpy closed(form, &TMainForm::closed);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // The main page may close its window even after the user moved on.
    form->WebBrowserMain->load(QUrl(server->urlString("/second")));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/second"));
    form->WebBrowserMain->page()->runJavaScript("window.close()");
    QVERIFY(closed.wait(15000));
    QVERIFY(!form->isVisible());
}

// As the window manager sees it: owned by the main window (transient for
// it, no taskbar entry), in front of it, minimised with it.
void TestMainForm::popUpsBelongToTheMainWindow()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(QTest::qWaitForWindowExposed(form));
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    const QString mainId = QString::number(form->winId(), 16);
    const QString popupId = QString::number(popup->winId(), 16);

    QVERIFY2(windowProperty(popup, "WM_TRANSIENT_FOR").endsWith("0x" + mainId), qPrintable(windowProperty(popup, "WM_TRANSIENT_FOR")));
    QVERIFY(windowProperty(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(!windowProperty(form, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
    QVERIFY(waitUntil([&] { return popup->windowState() & Qt::WindowMaximized; }, 15000));

    // Activating the main window leaves the pop-up in front of it.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QString stacking;
    QVERIFY2(waitUntil([&] {
        stacking = runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        return stacking.indexOf("0x" + popupId) > stacking.indexOf("0x" + mainId);
    }, 15000), qPrintable(stacking));
    settle(300); // and stays there
    stacking = runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QVERIFY2(stacking.indexOf("0x" + popupId) > stacking.indexOf("0x" + mainId), qPrintable(stacking));

    // Minimised with the main window, and back with it.
    form->showMinimized();
    QVERIFY(waitUntil([&] { return windowProperty(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"); }, 15000));
    form->showMaximized();
    QVERIFY(waitUntil([&] { return !windowProperty(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"); }, 15000));
}

// An empty caption is an empty title bar, for pop-ups and page dialogs too.
void TestMainForm::titlesShowAsWritten()
{
    writeAppConfig({{"url", server->urlString("/start")}, {"appName", "Orders"}, {"dialogBoxTitle", ""}});
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QCOMPARE(nativeTitle(popup), QString(""));
    QCOMPARE(nativeTitle(form), QString("Orders"));

    QString boxName;
    DialogDriver<QMessageBox> driver([&](QMessageBox *box) {
        boxName = nativeTitle(box);
        box->accept();
    });
    form->WebBrowserMain->page()->runJavaScript("alert('hello')");
    QVERIFY(driver.wait());
    QCOMPARE(boxName, QString(""));
}

// From a page's second dialog on, the user may stop it; the page goes on.
void TestMainForm::pageDialogsCanBeStopped()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QList<bool> offered;
    int shown = 0;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, this, [&] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(widget);
            if (!box || !box->isVisible())
                continue;
            ++shown;
            offered.append(box->checkBox() && box->checkBox()->text() == engine::StopDialogsText);
            if (box->checkBox())
                box->checkBox()->setChecked(true);
            box->button(QMessageBox::Ok)->click();
        }
    });
    answer.start();
    form->WebBrowserMain->page()->runJavaScript(
        "let answers = []; for (let i = 0; i < 50; ++i) answers.push(confirm('again ' + i));"
        "document.title = 'done ' + answers.filter(Boolean).length;");
    QVERIFY(waitForTitle(form->WebBrowserMain, "done 2")); // two answered, the rest refused
    QCOMPARE(shown, 2);
    QCOMPARE(offered, (QList<bool>{false, true}));

    // A new page may show dialogs again.
    form->WebBrowserMain->load(QUrl(server->urlString("/second")));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/second"));
    form->WebBrowserMain->page()->runJavaScript("document.title = 'again ' + confirm('new page')");
    QVERIFY(waitForTitle(form->WebBrowserMain, "again true"));
    QCOMPARE(shown, 3);
}

// While a page's box is up the engine does none of its own work: another
// window's page (another process, another site) shows the shell nothing new
// until the box is answered; then it goes on.
void TestMainForm::pageBoxStopsEveryPage()
{
    HttpCaptureServer site("127.0.0.2");
    site.setPage("/ticker", "<html><head><title>0</title></head><body><script>"
                            "let n = 0; setInterval(() => { document.title = String(++n); }, 50);</script></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    TMainForm other(shellProgram(), nullptr, TMainForm::StartPage::None);
    other.show();
    other.WebBrowserMain->load(QUrl(QString::fromLatin1(site.url("/ticker"))));
    QVERIFY(waitUntil([&] { return other.WebBrowserMain->title().toInt() > 3; }, 15000));
    QVERIFY(other.WebBrowserMain->page()->renderProcessPid() != form->WebBrowserMain->page()->renderProcessPid());

    QString during, before;
    DialogDriver<QMessageBox> driver([&](QMessageBox *box) {
        before = other.WebBrowserMain->title();
        QTest::qWait(1500); // the box is up
        during = other.WebBrowserMain->title();
        box->accept();
    });
    form->WebBrowserMain->page()->runJavaScript("alert('hold')");
    QVERIFY(driver.wait(15000));
    QCOMPARE(during, before);
    const int after = other.WebBrowserMain->title().toInt();
    QVERIFY(waitUntil([&] { return other.WebBrowserMain->title().toInt() > after + 3; }, 10000));
}

void TestMainForm::pageDialogsNeverHoldTheWindow_data()
{
    QTest::addColumn<bool>("inPopUp");
    QTest::addColumn<QByteArray>("trap");
    const QByteArray boxes = "setTimeout(() => { for (;;) alert('again'); }, 100);";
    const QByteArray prints = "setInterval(() => print(), 100);";
    const QByteArray signIns = "let n = 0; (function next() { const f = document.createElement('iframe');"
                               " f.onload = next; f.src = '/secret?' + (++n); document.body.appendChild(f); })();";
    const QByteArray downloads = "for (let i = 0; i < 10; ++i) document.body.appendChild("
                                 "Object.assign(document.createElement('iframe'), {src: '/file?' + i}));";
    QTest::newRow("boxes, pop-up") << true << boxes;
    QTest::newRow("boxes, main window") << false << boxes;
    QTest::newRow("print, pop-up") << true << prints;
    QTest::newRow("print, main window") << false << prints;
    QTest::newRow("sign-in, pop-up") << true << signIns;
    QTest::newRow("save dialogs, pop-up") << true << downloads;
    QTest::newRow("save dialogs, main window") << false << downloads;
}

// A page that shows dialogs without end: the window still closes at once,
// and its dialogs with it.
void TestMainForm::pageDialogsNeverHoldTheWindow()
{
    QFETCH(bool, inPopUp);
    QFETCH(QByteArray, trap);
    server->setPage("/trap", "<html><head><title>/trap</title></head><body><script>" + trap + "</script></body></html>");
    HttpCaptureServer::Response secret;
    secret.basicAuthRealm = "orders";
    server->setPage("/secret", secret);
    HttpCaptureServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = "x";
    file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=a.txt")});
    server->setPage("/file", file);
    TMainForm *form = openMain();
    QSignalSpy closed(form, &TMainForm::closed);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // The dialog runs inside the engine's call: act on it from a timer, there
    // before the page is, as its first dialog may come before its title.
    QPointer<TMainForm> window;
    bool closing = false;
    DialogDriver<QDialog> driver([&](QDialog *) {
        for (TMainForm *candidate : shellWindows()) {
            if ((candidate == form) != inPopUp)
                window = candidate;
        }
        closing = !window.isNull();
        if (window)
            window->windowHandle()->close(); // the close box
    });
    if (inPopUp)
        form->WebBrowserMain->page()->runJavaScript("window.open('/trap')");
    else
        form->WebBrowserMain->load(QUrl(server->urlString("/trap")));
    QVERIFY(driver.wait(15000));
    QVERIFY2(closing, "a dialog came before the page's window");
    auto dialogUp = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(widget) && widget->isVisible() && widget->objectName() != "downloads")
                return true;
        return false;
    };
    if (inPopUp) {
        QVERIFY(waitUntil([&] { return window.isNull(); }, 15000));
        QVERIFY(form->isVisible());
    } else {
        QVERIFY(waitUntil([&] { return closed.size() == 1; }, 15000));
        QVERIFY(!form->isVisible());
    }
    settle(500);
    QVERIFY(!dialogUp());
}

// A box takes input from the view while it is up; afterwards the view is as
// it was: enabled, disabled of its own, or waiting on a window that was
// disabled around it (a page whose caller waits for a dialog) and enabled
// again later.
void TestMainForm::pageDialogsGiveTheViewBackAsItWas_data()
{
    QTest::addColumn<bool>("viewDisabled");
    QTest::addColumn<bool>("surroundingDisabled");
    QTest::newRow("enabled") << false << false;
    QTest::newRow("disabled itself") << true << false;
    QTest::newRow("inside a disabled part") << false << true;
}

void TestMainForm::pageDialogsGiveTheViewBackAsItWas()
{
    QFETCH(bool, viewDisabled);
    QFETCH(bool, surroundingDisabled);
    QWidget window;
    auto *surrounding = new QWidget(&window);
    auto *view = new QWidget(surrounding);
    PageDialogs dialogs(*view, shellProgram().browserProfile().dialogGate());
    window.show();
    view->setEnabled(!viewDisabled);
    surrounding->setEnabled(!surroundingDisabled);
    bool viewTookInputMeanwhile = true;
    DialogDriver<QMessageBox> answer([&](QMessageBox *box) {
        viewTookInputMeanwhile = view->isEnabled();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.alert(QUrl("http://127.0.0.1"), "caption", "message");
    QVERIFY(answer.done());
    QVERIFY(!viewTookInputMeanwhile);
    surrounding->setEnabled(true);
    QCOMPARE(view->isEnabled(), !viewDisabled);
}

void TestMainForm::aboutOpensTheConfiguredAddress()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TMainForm *form = openMain();
    const QList<QAction *> actions = form->systemMenu()->actions();
    QCOMPARE(actions.size(), 2);
    QVERIFY(actions[0]->isSeparator());
    QCOMPARE(actions[1]->text(), u8"关于...(&A)");
    QCOMPARE(actions[1]->data().toInt(), 200);
    actions[1]->trigger();
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://example.invalid/about")}));
    form->SystemMenuCommand(0xF060); // any other command: nothing opened
    QCOMPARE(catcher.opened.size(), 1);
    QDesktopServices::unsetUrlHandler("https");
}

// url, dialogBoxTitle and appName are read when a window is created, appURL
// when About is chosen: an edit of app.config shows at that next use.
void TestMainForm::editsCountFromEachSettingsNextUse()
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    writeAppConfig({{"url", server->urlString("/second")},
                    {"appName", "Renamed"},
                    {"dialogBoxTitle", "New caption"},
                    {"appURL", "https://example.invalid/new"}});
    // The open window keeps what it was made with.
    QCOMPARE(form->windowTitle(), "Orders");
    QCOMPARE(nativeTitle(form), "Orders");
    QCOMPARE(form->WebBrowserMain->dialogCaption(), "Orders dialog");
    form->systemMenu()->actions().at(1)->trigger();
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl("https://example.invalid/new")}));
    QDesktopServices::unsetUrlHandler("https");
    // A window made now reads them anew, and retitles the main window.
    BrowserControl *browser = form->WebBrowserMainNewWindow2(false);
    QVERIFY(waitForTitle(browser, "/second"));
    auto *popup = qobject_cast<TMainForm *>(browser->window());
    QVERIFY(popup);
    QCOMPARE(popup->WebBrowserMain->dialogCaption(), "New caption");
    QCOMPARE(form->WebBrowserMain->dialogCaption(), "Orders dialog");
    QCOMPARE(form->windowTitle(), "Renamed");
    QVERIFY(waitUntil([&] { return nativeTitle(form) == "Renamed"; }, 15000));
    QCOMPARE(server->requestsFor("/start").size(), 1);
}

void TestMainForm::unloadableStartAddressStillOpensTheWindow_data()
{
    QTest::addColumn<QByteArray>("file"); // app.config as written; null: no file
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("errorText"); // empty: no box
    QTest::addColumn<QStringList>("warned"); // how each warning begins
    const auto config = [](const QByteArray &url) {
        return "<?xml version='1.0' encoding='utf-8'?><configuration><appSettings>" + url
            + "<appName>Orders</appName><dialogBoxTitle>Orders dialog</dialogBoxTitle></appSettings></configuration>";
    };
    const QString unset = u8"没有设置要打开的网址：请在 app.config 中填写 url。";
    const QStringList everyRead{u8"读取应用程序URL发生异常：", u8"读取应用程序标题发生异常：", u8"读取应用程序名称发生异常："};
    QTest::newRow("nobody listens") << config("<url>http://127.0.0.1:9/start</url>") << "Orders"
                                    << "Orders dialog" << "" << QStringList();
    QTest::newRow("empty address") << config("<url></url>") << "Orders" << "Orders dialog" << unset << QStringList();
    QTest::newRow("no url element") << config("") << "Orders" << "Orders dialog" << unset << QStringList();
    QTest::newRow("not well-formed") << QByteArray("<configuration><appSettings><url>http://127.0.0.1/</appSettings>")
                                     << "Quorvane" << "" << unset << everyRead;
    QTest::newRow("deleted") << QByteArray() << "Quorvane" << "" << unset << everyRead;
}

// Whatever the address does, the window is made whole: its title, its About
// item, its dialog caption, and a status bar that settles.
void TestMainForm::unloadableStartAddressStillOpensTheWindow()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, title);
    QFETCH(QString, caption);
    QFETCH(QString, errorText);
    QFETCH(QStringList, warned);
    const QString path = platform::programDirectory() + "app.config";
    if (file.isNull())
        QFile::remove(path);
    else
        writeTextFile(path, file);
    DialogCatcher catcher;
    TMainForm *form = openMain();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    if (errorText.isEmpty()) {
        QSignalSpy finished(form->WebBrowserMain, &QWebEngineView::loadFinished);
        QVERIFY(finished.wait(15000));
        settle(300);
        QVERIFY(catcher.seen.isEmpty());
    } else {
        QVERIFY(catcher.waitForDialogs(1));
        QCOMPARE(catcher.seen[0].text, errorText);
        QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.seen[0].title, "tst_mainform");
        settle(300);
        QCOMPARE(catcher.seen.size(), 1);
    }
    QCOMPARE(form->windowTitle(), title);
    QVERIFY(waitUntil([&] { return nativeTitle(form) == title; }, 15000));
    QVERIFY(form->systemMenu());
    const QList<QAction *> items = form->systemMenu()->actions();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items[1]->text(), u8"关于...(&A)");
    QCOMPARE(form->WebBrowserMain->dialogCaption(), caption);
    // One warning for each read that failed, in the order of the reads.
    const QStringList seen = warnings->warnings();
    QCOMPARE(seen.size(), warned.size());
    for (int i = 0; i < warned.size(); ++i)
        QVERIFY2(seen[i].startsWith(warned[i]), qPrintable(seen[i]));
    // The status bar settles: its text, and no progress bar once it is drawn.
    QVERIFY(waitUntil([&] { return form->ProgressBar->parentWidget() == form->StatusBarMain; }, 15000));
    QVERIFY(waitUntil([&] { return !form->ProgressBar->isVisible(); }, 15000));
    QCOMPARE(form->StatusBarMain->panelText(0), "Quorvane");
    QVERIFY(form->isVisible());
    QVERIFY(waitUntil([&] { return windowProperty(form, "_NET_WM_STATE").contains("MAXIMIZED_HORZ"); }, 15000));
    if (const QString dir = qEnvironmentVariable("APPSHELL_SCREENSHOTS"); !dir.isEmpty())
        runTool("import", {"-window", "root", dir + "/unloadable-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".png"});
}

void TestMainForm::shellScriptsOutliveFramesAndWindowsThatGo_data()
{
    QTest::addColumn<QString>("gone");
    QTest::newRow("an iframe removed") << "iframe";
    QTest::newRow("a pop-up closed") << "popup";
}

// The shell's own scripts run in every later document of a window, whatever
// frames and windows of the same process went before: the next page's
// window.close() still asks the shell, and its scroll bar is still hidden.
void TestMainForm::shellScriptsOutliveFramesAndWindowsThatGo()
{
    QFETCH(QString, gone);
    const QByteArray tall = "<div style='height:5000px'></div>";
    server->setPage("/start", "<!DOCTYPE html><html><head><title>/start</title></head><body>"
                              "<iframe id='f' src='/frame'></iframe>" + tall + "</body></html>");
    server->setPage("/frame", "<html><head><title>/frame</title></head><body>frame</body></html>");
    server->setPage("/popup", "<html><head><title>/popup</title></head><body></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    for (int round = 0; round < 3; ++round) {
        const QByteArray next = "/next" + QByteArray::number(round);
        server->setPage(next, "<!DOCTYPE html><html><head><title>" + next + "</title></head><body>"
                                  "<iframe id='f' src='/frame'></iframe>" + tall + "</body></html>");
        QVERIFY(waitUntil([&] {
            return evaluate(form->WebBrowserMain, "document.getElementById('f').contentDocument.title").toString()
                == "/frame";
        }, 10000));
        if (gone == "iframe") {
            form->WebBrowserMain->page()->runJavaScript("document.getElementById('f').remove()");
        } else {
            form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
            QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
            QVERIFY(popup);
            popup->windowHandle()->close();
            QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
        }
        settle(500);
        // The page moves on by itself, in the same process.
        form->WebBrowserMain->page()->runJavaScript("location.href = '" + QString::fromLatin1(next) + "'");
        QVERIFY(waitForTitle(form->WebBrowserMain, QString::fromLatin1(next)));
        QVERIFY2(!evaluate(form->WebBrowserMain, "String(window.close)").toString().contains("[native code]"),
                 "the next page's window.close() is the engine's own");
        QCOMPARE(evaluate(form->WebBrowserMain, "document.documentElement.clientWidth").toInt(),
                 evaluate(form->WebBrowserMain, "innerWidth").toInt());
    }
}

void TestMainForm::onlyFramesShowScrollBars_data()
{
    QTest::addColumn<QByteArray>("top"); // the top document around the frame #f
    QTest::addColumn<bool>("frameScrollBar");
    const QByteArray frame = "<iframe id='f' src='/tall' style='position:absolute;left:100px;top:100px;"
                             "width:400px;height:300px;border:0' %1></iframe>";
    QTest::newRow("iframe") << QByteArray(frame).replace("%1", "") << true;
    QTest::newRow("iframe in a quirks-mode page") << QByteArray(frame).replace("%1", "") << true;
    QTest::newRow("iframe scrolling=no") << QByteArray(frame).replace("%1", "scrolling='no'") << false;
    QTest::newRow("frameset") << QByteArray("<frameset cols='100px,400px,*'><frame src='/tall'>"
                                            "<frame id='f' src='/tall'><frame src='/tall'></frameset>")
                              << true;
}

// The top document shows no scroll bar however tall it is; a frame shows
// its own, as its `scrolling` asks, and scrolls by the wheel. Seen on the
// screen, not only in the page's measures.
void TestMainForm::onlyFramesShowScrollBars()
{
    QFETCH(QByteArray, top);
    QFETCH(bool, frameScrollBar);
    const bool quirks = QByteArray(QTest::currentDataTag()).contains("quirks");
    const bool frameset = top.startsWith("<frameset");
    server->setPage("/tall", "<!DOCTYPE html><html><head><title>tall</title></head>"
                             "<body style='margin:0;background:#ffffff'><div style='height:3000px'>"
                             "top of the frame</div></body></html>");
    server->setPage("/start", (quirks ? "" : "<!DOCTYPE html>") + QByteArray("<html><head><title>/start</title></head>")
                                  + (frameset ? top : "<body style='margin:0;background:#1e90ff'>"
                                                          "<div style='height:5000px'></div>" + top
                                                          + "<div id='box' style='position:absolute;left:600px;top:100px;"
                                                            "width:200px;height:100px;overflow:auto'>"
                                                            "<div style='height:1000px'></div></div></body>")
                                  + "</html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "document.getElementById('f').contentDocument.title").toString() == "tall";
    }, 10000));
    const auto measure = [&](const QString &script) { return evaluate(form->WebBrowserMain, script).toInt(); };
    // The top document: taller than the window, and no width given to a bar.
    if (!frameset) {
        QVERIFY(measure("document.documentElement.scrollHeight") > measure("innerHeight"));
        QCOMPARE(measure("document.documentElement.clientWidth"), measure("innerWidth"));
        // The page's own scrolling box keeps its bar.
        QVERIFY(measure("(b => b.offsetWidth - b.clientWidth)(document.getElementById('box'))") > 0);
    }
    const QString inFrame = "document.getElementById('f').contentWindow.";
    const int frameBar = measure(inFrame + "innerWidth - " + inFrame + "document.documentElement.clientWidth");
    QCOMPARE(frameBar > 0, frameScrollBar);

    // On the screen: the frame's right edge is its scroll bar (not the white
    // of its page), the window's right edge is the top page's blue.
    const QVariantList box = evaluate(form->WebBrowserMain,
                                      "(() => { const r = document.getElementById('f').getBoundingClientRect();"
                                      " return [r.left, r.top, r.width, r.height]; })()").toList();
    QCOMPARE(box.size(), 4);
    const QRect frameRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    const auto onScreen = [&](QPoint at) {
        const QPoint global = form->WebBrowserMain->mapToGlobal(at);
        return form->screen()->grabWindow(0, global.x(), global.y(), 1, 1).toImage().pixelColor(0, 0);
    };
    // The frame drawn at all (its white page), then its edge: a bar is
    // neither the white of the frame's page nor the blue of the top one.
    QVERIFY(waitUntil([&] { return onScreen(frameRect.center()) == QColor(Qt::white); }, 10000));
    const QPoint frameEdge(frameRect.right() - 3, frameRect.center().y());
    const auto barShown = [&] {
        const QColor edge = onScreen(frameEdge);
        return edge != QColor(Qt::white) && edge != QColor("#1e90ff");
    };
    QVERIFY2(waitUntil([&] { return barShown() == frameScrollBar; }, 15000), qPrintable(onScreen(frameEdge).name()));
    if (!frameset) {
        const QPoint windowEdge(form->WebBrowserMain->width() - 3, form->WebBrowserMain->height() / 2);
        QVERIFY2(waitUntil([&] { return onScreen(windowEdge) == QColor("#1e90ff"); }, 15000),
                 qPrintable(onScreen(windowEdge).name()));
    }
    if (const QString dir = qEnvironmentVariable("APPSHELL_SCREENSHOTS"); !dir.isEmpty())
        runTool("import", {"-window", "root", dir + "/scroll-bars-" + QString(QTest::currentDataTag()).replace(' ', '-') + ".png"});

    // The wheel over the frame scrolls the frame (when it may scroll at all).
    form->raise();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    const QPoint over = form->WebBrowserMain->mapToGlobal(frameRect.center());
    // No --sync, which never ends when the pointer is already there.
    runTool("xdotool", {"mousemove", QString::number(over.x()), QString::number(over.y())});
    for (int turn = 0; turn < 3; ++turn)
        runTool("xdotool", {"click", "5"});
    if (frameScrollBar)
        QVERIFY(waitUntil([&] { return measure(inFrame + "scrollY") > 0; }, 15000));
    else // the wheel goes on to the top document, which scrolls without a bar
        QVERIFY(waitUntil([&] { return measure("scrollY") > 0; }, 15000));
    QCOMPARE(measure(inFrame + "scrollY") > 0, frameScrollBar);
}

APPSHELL_GUI_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
