#include "services/PageServiceRules.h"
#include "engine/EngineRules.h"
#include "DialogDriver.h"
#include "ShellTestBed.h"
#include "services/PageDialogs.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QDesktopServices>
#include <QCheckBox>
#include <QMessageBox>
#include <QMenu>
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
    void unloadableStartAddressStillOpensTheWindow_data();
    void unloadableStartAddressStillOpensTheWindow();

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
    QCOMPARE(MainForm, form);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    settle(300);
    const auto requests = server->requestsFor("/start");
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].headers.value("user-agent"), engine::UserAgent.toLatin1());
    QCOMPARE(evaluate(form->WebBrowserMain, "navigator.userAgent").toString(), engine::UserAgent);
    QVERIFY(waitUntil([&] { return form->windowState() & Qt::WindowMaximized; }, 5000));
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
    QVERIFY(waitUntil([&] {
        painted = form->StatusBarMain->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return onScreen(form->StatusBarMain, form->StatusBarMain->rect()) == painted;
    }));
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
    settle(1000);
    const QStringList keys = evaluate(form->WebBrowserMain, "keys").toStringList();
    QCOMPARE(keys.join(","), "Ctrl+Shift+N,Alt+F5,x");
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
    QVERIFY(waitUntil([&] { return popup->windowState() & Qt::WindowMaximized; }, 5000));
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
        QVERIFY(waitUntil([&] { return popup.isNull(); }, 5000));
        // The opener's page hears of it from the engine, after the window went.
        QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "window.popupRef.closed").toBool(); }, 5000));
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
    QVERIFY(closed.wait(5000));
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
    QVERIFY(waitUntil([&] { return popup->windowState() & Qt::WindowMaximized; }, 5000));

    // Activating the main window leaves the pop-up in front of it.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    settle(300);
    const QString stacking = runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
    QVERIFY2(stacking.indexOf("0x" + popupId) > stacking.indexOf("0x" + mainId), qPrintable(stacking));

    // Minimised with the main window, and back with it.
    form->showMinimized();
    QVERIFY(waitUntil([&] { return windowProperty(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"); }, 5000));
    form->showMaximized();
    QVERIFY(waitUntil([&] { return !windowProperty(popup, "_NET_WM_STATE").contains("_NET_WM_STATE_HIDDEN"); }, 5000));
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
            offered.append(box->checkBox() && box->checkBox()->text() == services::StopDialogsText);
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
    TMainForm other(nullptr, TMainForm::StartPage::None);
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
    QTest::newRow("pop-up") << true;
    QTest::newRow("main window") << false;
}

// A page that shows dialogs without end: the window still closes at once.
void TestMainForm::pageDialogsNeverHoldTheWindow()
{
    QFETCH(bool, inPopUp);
    server->setPage("/trap", "<html><head><title>/trap</title></head><body><script>"
                             "setTimeout(() => { for (;;) alert('again'); }, 100);</script></body></html>");
    TMainForm *form = openMain();
    QSignalSpy closed(form, &TMainForm::closed);
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QPointer<TMainForm> window = form;
    if (inPopUp) {
        form->WebBrowserMain->page()->runJavaScript("window.open('/trap')");
        window = waitForPopUp(form, "/trap");
    } else {
        form->WebBrowserMain->load(QUrl(server->urlString("/trap")));
    }
    QVERIFY(window);
    // The box runs inside the engine's call: act on it from a timer.
    DialogDriver<QMessageBox> driver([&](QMessageBox *) {
        window->windowHandle()->close(); // the close box
    });
    QVERIFY(driver.wait(10000));
    auto boxUp = [] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox *>(widget) && widget->isVisible())
                return true;
        return false;
    };
    if (inPopUp) {
        QVERIFY(waitUntil([&] { return window.isNull(); }, 5000));
        QVERIFY(form->isVisible());
    } else {
        QVERIFY(waitUntil([&] { return closed.size() == 1; }, 5000));
        QVERIFY(!form->isVisible());
    }
    settle(500);
    QVERIFY(!boxUp());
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
    PageDialogs dialogs(*view);
    window.show();
    view->setEnabled(!viewDisabled);
    surrounding->setEnabled(!surroundingDisabled);
    bool viewTookInputMeanwhile = true;
    DialogDriver<QMessageBox> answer([&](QMessageBox *box) {
        viewTookInputMeanwhile = view->isEnabled();
        box->button(QMessageBox::Ok)->click();
    });
    dialogs.alert("caption", "message");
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

void TestMainForm::unloadableStartAddressStillOpensTheWindow_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("errorText");
    QTest::newRow("nobody listens") << "http://127.0.0.1:9/start" << "";
    QTest::newRow("empty address") << "" << "The address \"\" cannot be opened.";
}

void TestMainForm::unloadableStartAddressStillOpensTheWindow()
{
    QFETCH(QString, url);
    QFETCH(QString, errorText);
    writeAppConfig({{"url", url}, {"appName", "Orders"}});
    DialogCatcher catcher;
    TMainForm *form = openMain();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    if (errorText.isEmpty()) {
        QSignalSpy finished(form->WebBrowserMain, &QWebEngineView::loadFinished);
        QVERIFY(finished.wait(10000));
        QCOMPARE(form->windowTitle(), "Orders");
        QVERIFY(catcher.seen.isEmpty());
    } else {
        // The failed navigation ends creation: the error box, no caption, no About.
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].text, errorText);
        QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
        QCOMPARE(catcher.seen[0].title, "tst_mainform");
        QCOMPARE(nativeTitle(form), QString(""));
        QVERIFY(!form->systemMenu());
    }
    QVERIFY(form->isVisible());
    QVERIFY(waitUntil([&] { return windowProperty(form, "_NET_WM_STATE").contains("MAXIMIZED_HORZ"); }, 5000));
}

APPSHELL_GUI_TEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
