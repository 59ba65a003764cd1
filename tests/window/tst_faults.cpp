#include "ShellTestBed.h"
#include "window/StatusBar.h"
#include "channel/Tokens.h"
#include "window/UnitWeb.h"

#include <QProgressBar>
#include <QSignalSpy>
#include <memory>

class TestFaults : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deadRendererIsReloaded();
    void rendererThatKeepsDyingShowsWhatHappened();
    void popUpRendererRecoversToo();
    void pageAnsweringAFormIsNotPostedAgain();
    void serverDownAtStartSettles();
    void handOffIntoAVanishedFrameSendsNothing();
    void windowClosedDuringHandOffSendsNothing();
};

void TestFaults::init()
{
    setUpShell({{"customerNumber", "C-1"}});
}

void TestFaults::cleanup()
{
    tearDownShell();
}


void TestFaults::deadRendererIsReloaded()
{
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    QCOMPARE(server->requestsFor("/start").size(), 1);
    QVERIFY(killRenderer(form->WebBrowserMain));
    QVERIFY(waitUntil([&] { return server->requestsFor("/start").size() == 2; }, 15000));
    // Not left blank: the page is there again.
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "document.body ? document.body.innerText : ''").toString() == "GET /start";
    }, 15000));
    // In the same window, still maximised.
    QVERIFY(windowProperty(form, "_NET_WM_STATE").contains("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

void TestFaults::rendererThatKeepsDyingShowsWhatHappened()
{
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    for (int loss = 1; loss <= 3; ++loss) {
        QVERIFY(waitUntil([&] { return form->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
        QVERIFY(killRenderer(form->WebBrowserMain));
        QVERIFY(waitUntil([&] { return server->requestsFor("/start").size() == loss + 1; }, 15000));
        QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    }
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
    QVERIFY(killRenderer(form->WebBrowserMain)); // a fourth time within a minute
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == u8"页面无法显示"; }, 15000));
    settle(1500);
    QCOMPARE(server->requestsFor("/start").size(), 4); // no more reloads
    QVERIFY(evaluate(form->WebBrowserMain, "document.body.innerText").toString().contains(u8"重试"));
    QCOMPARE(evaluate(form->WebBrowserMain, "document.getElementById('retry').href").toString(),
             server->urlString("/start"));
    // The page about the loss loses its own renderer: it still leads back to
    // the page the user was on, not to itself.
    QVERIFY(killRenderer(form->WebBrowserMain));
    QVERIFY(waitUntil([&] {
        return form->WebBrowserMain->title() == u8"页面无法显示"
            && evaluate(form->WebBrowserMain, "document.getElementById('retry') ? document.getElementById('retry').href : ''")
                   .toString() == server->urlString("/start");
    }, 15000));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('retry').click()");
    QVERIFY(waitUntil([&] { return server->requestsFor("/start").size() == 5; }, 15000));
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
}

// A page that answers a form comes back after its renderer died without the
// form going to the server again: an order is not placed twice.
void TestFaults::pageAnsweringAFormIsNotPostedAgain()
{
    server->setPage("/form", "<html><head><title>/form</title></head><body>"
                             "<form method='post' action='/order'><input name='qty' value='3'></form></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    form->WebBrowserMain->load(QUrl(server->urlString("/form")));
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/form"; }, 15000));
    form->WebBrowserMain->page()->runJavaScript("document.forms[0].submit()");
    QVERIFY(waitUntil([&] { return server->requestsFor("/order").size() == 1; }, 15000));
    QVERIFY(waitUntil([&] {
        return form->WebBrowserMain->url().path() == "/order" && form->WebBrowserMain->ReadyState() == ReadyStateComplete;
    }, 15000));
    QVERIFY(killRenderer(form->WebBrowserMain));
    // Not left blank, nor on the engine's page about a form it would send
    // again: the address is asked for anew.
    QVERIFY(waitUntil([&] { return server->requestsFor("/order").size() == 2; }, 15000));
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "document.body ? document.body.innerText : ''").toString() == "GET /order";
    }, 15000));
    settle(1500);
    QList<QByteArray> methods;
    for (const auto &request : server->requestsFor("/order"))
        methods.append(request.method);
    QCOMPARE(methods, (QList<QByteArray>{"POST", "GET"}));
}

void TestFaults::popUpRendererRecoversToo()
{
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY(waitUntil([&] { return popup->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
    QVERIFY(killRenderer(popup->WebBrowserMain));
    QVERIFY(waitUntil([&] { return server->requestsFor("/popup").size() == 2; }, 15000));
    QVERIFY(waitUntil([&] { return popup->WebBrowserMain->title() == "/popup"; }, 15000));
}

void TestFaults::serverDownAtStartSettles()
{
    writeAppConfig({{"url", "http://127.0.0.1:9/start"}});
    TMainForm *form = openMain();
    QSignalSpy finished(form->WebBrowserMain, &QWebEngineView::loadFinished);
    QVERIFY(finished.wait(15000));
    QCOMPARE(finished.first().first().toBool(), false);
    QVERIFY(waitUntil([&] {
        return form->StatusBarMain->panelText(0) == "Quorvane" && !form->ProgressBar->isVisible();
    }, 15000));
    settle(500); // and stays so
    QCOMPARE(form->StatusBarMain->panelText(0), "Quorvane");
    QVERIFY(!form->ProgressBar->isVisible());
    QVERIFY(form->isVisible());
    QVERIFY(warnings->warnings().isEmpty());
}

// A frame removed while its login request is prepared gets nothing, and
// nothing goes anywhere else (an unknown form target would open a window).
void TestFaults::handOffIntoAVanishedFrameSendsNothing()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body><script>"
                              "window.addEventListener('message', (event) => {"
                              "  if (event.data && event.data.appshellLoginFrame)"
                              "    document.querySelectorAll('iframe').forEach((f) => f.remove());"
                              "});</script></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    const int forms = shellWindowCount();
    for (int round = 0; round < 3; ++round) {
        // The page drops the frame the moment it shows the hand-off page.
        form->WebBrowserMain->page()->runJavaScript(
            "const f = document.createElement('iframe'); f.src = '/login.aspx'; document.body.appendChild(f);");
        settle(1500);
    }
    // A frame the engine never showed: nothing either.
    BrowserTarget never;
    never.isTopLevel = false;
    never.frameTicket = channel::makeToken();
    form->WebBrowserMain->Navigate2(server->urlString("/login.aspx?machine&.rand=4"), never, "MacCode=x", "");
    settle(500);
    QVERIFY(server->requestsFor("/login.aspx").isEmpty());
    QCOMPARE(shellWindowCount(), forms); // not posted into a new window either
    QCOMPARE(form->WebBrowserMain->title(), "/start");
    QVERIFY(warnings->warnings().isEmpty());
}

void TestFaults::windowClosedDuringHandOffSendsNothing()
{
    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    NavigationRequest request;
    request.url = QUrl(server->urlString("/login.aspx"));
    bool cancel = false;
    form->WebBrowserMainBeforeNavigate2(*form->WebBrowserMain, request, cancel);
    QVERIFY(cancel);
    main.reset(); // gone before the hand-off runs
    settle(1500);
    QVERIFY(server->requestsFor("/login.aspx").isEmpty());
}

APPSHELL_GUI_TEST_MAIN(TestFaults)
#include "tst_faults.moc"
