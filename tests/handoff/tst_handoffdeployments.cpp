#include "LoginWire.h"
#include "TestAuthority.h"
#include "config/ConfigFile.h"
#include "ShellTestBed.h"
#include "login/HandOffRule.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QDir>
#include <QRegularExpression>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

// The login hand-off on the deployments real applications have: where the
// login data goes (and where not, said in the status bar), how often in a
// row, and what the user typed.
namespace {

int postsTo(const HttpCaptureServer &server, const QByteArray &path)
{
    int count = 0;
    for (const auto &request : server.requestsFor(path))
        count += request.method == "POST";
    return count;
}

HttpCaptureServer::Response redirect(int status, const QByteArray &location)
{
    HttpCaptureServer::Response response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

QString authorityFolder()
{
    return QDir::homePath() + QStringLiteral("/authority");
}

quint16 portOf(const HttpCaptureServer &server)
{
    return quint16(QUrl(QString::fromLatin1(server.url("/"))).port());
}

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

} // namespace

class TestHandOffDeployments : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init() { setUpShell(); }
    void cleanup() { tearDownShell(); }

    void httpsUpgradeIsTheApplication();
    void plainHttpHopNamesNoOrigin();
    void deploymentsAreHandedOff_data();
    void deploymentsAreHandedOff();
    void refusingServerGetsThreePosts_data();
    void refusingServerGetsThreePosts();
    void refusalPageGoingBackGetsThreePosts();
    void handOffRedirectedElsewhereIsStopped_data();
    void handOffRedirectedElsewhereIsStopped();
    void anotherSitesTextIsNoLoginAddress();
    void pageScriptReadsNoLoginData_data();
    void pageScriptReadsNoLoginData();
    void startPagesScriptIsNoRedirect();
    void answersOwnRefreshGoesOn();
    void loginElsewhereIsSaid();
    void listedOriginsAsWritten();
    void whatTheUserTypedIsSentAsTyped_data();
    void whatTheUserTypedIsSentAsTyped();
    void loginPagesOwnScriptSubmitIsHandedOff_data();
    void loginPagesOwnScriptSubmitIsHandedOff();
    void buttonsScriptSubmitGoesAsTheUserSentIt_data();
    void buttonsScriptSubmitGoesAsTheUserSentIt();
    void frameHandOffAwaitsItsAnswer_data();
    void frameHandOffAwaitsItsAnswer();

private:
    TMainForm *openWith(const QString &url, const QString &loginOrigins = {})
    {
        QList<QPair<QString, QString>> settings{{"url", url}, {"customerNumber", "a&b=c"}};
        if (!loginOrigins.isNull())
            settings.append({"loginOrigins", loginOrigins});
        writeAppConfig(settings);
        return openMain();
    }
    static QString stateText(TMainForm *form) { return form->StatusBarMain->panelText(0); }
    static void waitForFrameLink(TMainForm *form)
    {
        QVERIFY(waitUntil([&] {
            return evaluate(form->WebBrowserMain, "!!(frames[0] && frames[0].document.getElementById('go'))").toBool();
        }, 15000));
    }
};

// `url` is http; the server answers 301 to its https address, whose page
// sends the browser to its login: the POST goes out over https (the engine
// trusting the test's own authority), and later logins there are handed off
// too. Nothing identifying ever goes over plain http.
void TestHandOffDeployments::httpsUpgradeIsTheApplication()
{
    HttpCaptureServer secure;
    testauthority::TlsFront tls(testauthority::serverConfiguration(authorityFolder()), portOf(secure));
    server->setRedirect("/", tls.url("/"));
    secure.setRedirect("/", "/Login.aspx?ReturnUrl=%2f");
    secure.setPostPage("/Login.aspx", redirect(302, "/home"));
    secure.setPage("/home", page("/home", "<a id='go' href='/Login.aspx?again'>again</a>"));
    TMainForm *form = openWith(server->urlString("/"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/home"));
    QCOMPARE(form->WebBrowserMain->url().scheme(), "https");
    QCOMPARE(postsTo(secure, "/Login.aspx"), 1);
    const auto post = secure.requestsFor("/Login.aspx").constFirst();
    QVERIFY2(isMarked(post.target, "/Login.aspx?ReturnUrl=%2F"), post.target.constData());
    QCOMPARE(post.body, expectedBody("a&b=c"));
    QCOMPARE(post.headers.value("origin"), tls.url("")); // the login page's own: no page before it

    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(secure, "/Login.aspx") == 2; }, 15000));
    QVERIFY(waitUntil([&] { return secure.requestsFor("/home").size() == 2; }, 15000));
    QCOMPARE(secure.requestsFor("/Login.aspx").size(), 2); // nothing unmarked
    QCOMPARE(fieldRequests(*server), 0);
    QCOMPARE(server->requests().size(), 1); // the http start address only
    QVERIFY(warnings->warnings().isEmpty());
}

// `url` is https; the start is redirected to a plain http address (its own
// word, so that origin counts), whose answer over the open network sends the
// browser on to a login page of a third host: anyone on the way could have
// written that answer (a captive portal), so the third host gets a plain GET
// and the status bar says so.
void TestHandOffDeployments::plainHttpHopNamesNoOrigin()
{
    HttpCaptureServer secure;
    HttpCaptureServer hop("127.0.0.2");
    HttpCaptureServer portal("127.0.0.3");
    testauthority::TlsFront tls(testauthority::serverConfiguration(authorityFolder()), portOf(secure));
    secure.setRedirect("/", hop.url("/hop"));
    hop.setRedirect("/hop", portal.url("/Login.aspx"));
    hop.setPage("/home", page("/home", "<a id='go' href='/Login.aspx'>log in</a>"));
    TMainForm *form = openWith(QString::fromLatin1(tls.url("/")));
    QVERIFY(portal.waitForRequest("/Login.aspx"));
    const QString said = login::NotSentText(QString::fromLatin1(portal.url("/Login.aspx")));
    QVERIFY2(waitUntil([&] { return stateText(form) == said; }, 10000), qPrintable(stateText(form)));
    settle(500);
    QCOMPARE(portal.requestsFor("/Login.aspx").size(), 1);
    QCOMPARE(portal.requestsFor("/Login.aspx")[0].method, "GET");
    QCOMPARE(fieldRequests(portal), 0);

    // The hop's origin, named by the https answer, is the application's.
    form->WebBrowserMain->Navigate(QString::fromLatin1(hop.url("/home")));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/home"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(hop, "/Login.aspx") == 1; }, 15000));
    QCOMPARE(hop.requestsFor("/Login.aspx").constFirst().body, expectedBody("a&b=c"));
    QVERIFY(warnings->warnings().isEmpty());
}

// Each way real deployments put the application's login: the POST with the
// fields arrives there, marked, and nothing unmarked went before it.
void TestHandOffDeployments::deploymentsAreHandedOff_data()
{
    QTest::addColumn<QString>("deployment");
    QTest::newRow("canonical host name by the start's redirect") << "canonical";
    QTest::newRow("sign-in host by the start's redirect") << "sign-in redirect";
    QTest::newRow("sign-in host listed in loginOrigins") << "sign-in listed";
    QTest::newRow("sign-in host listed in loginOrigins, in a frame") << "sign-in listed, frame";
    QTest::newRow("second step answering the POST") << "second step";
    QTest::newRow("session expired, no input since") << "expiry";
    QTest::newRow("session expired after work in a pop-up") << "expiry pop-up";
}

void TestHandOffDeployments::deploymentsAreHandedOff()
{
    QFETCH(QString, deployment);
    HttpCaptureServer signIn("127.0.0.3");
    HttpCaptureServer &app = *server;
    const QByteArray start = page("/start", "<a id='go' href='/Login.aspx'>log in</a>");
    app.setPage("/start", start);
    TMainForm *form = nullptr;
    auto click = [&] {
        QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
        form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    };

    if (deployment == "canonical") {
        app.setRedirect("/start", app.urlAt("localhost", "/login.aspx"));
        form = openWith(app.urlString("/start"));
        QVERIFY(waitUntil([&] { return postsTo(app, "/login.aspx") == 1; }, 15000));
        const auto post = app.requestsFor("/login.aspx").constFirst();
        QCOMPARE(post.headers.value("host"), app.urlAt("localhost", "").mid(7));
        QVERIFY2(isMarked(post.target, "/login.aspx"), post.target.constData());
        QCOMPARE(post.body, expectedBody("a&b=c"));
        QCOMPARE(app.requestsFor("/login.aspx").size(), 1);
    } else if (deployment.startsWith("sign-in")) {
        const bool listed = deployment.startsWith("sign-in listed");
        const bool inFrame = deployment.endsWith("frame");
        const QByteArray link = "<a id='go' href='" + signIn.url("/passport/Login.aspx?service=orders") + "'>log in</a>";
        if (!listed)
            app.setRedirect("/start", signIn.url("/passport/Login.aspx?service=orders"));
        else if (!inFrame)
            app.setPage("/start", page("/start", link));
        else
            app.setPage("/start", page("/start", "<iframe name='work' src='/frame'></iframe>"));
        app.setPage("/frame", page("/frame", link));
        form = openWith(app.urlString("/start"), listed ? QString::fromLatin1(signIn.url("")) : QString());
        if (listed && !inFrame)
            click();
        if (inFrame) {
            QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
            waitForFrameLink(form);
            form->WebBrowserMain->page()->runJavaScript("frames[0].document.getElementById('go').click()");
        }
        QVERIFY(waitUntil([&] { return postsTo(signIn, "/passport/Login.aspx") == 1; }, 15000));
        const auto post = signIn.requestsFor("/passport/Login.aspx").constFirst();
        QVERIFY2(isMarked(post.target, "/passport/Login.aspx?service=orders"), post.target.constData());
        // Posted by a form in a frame: the same fields, the engine's encoding.
        if (inFrame)
            QCOMPARE(fieldsOf(post.body), fieldsOf(expectedBody("a&b=c")));
        else
            QCOMPARE(post.body, expectedBody("a&b=c"));
        if (inFrame)
            QCOMPARE(form->WebBrowserMain->title(), "/start");
        QCOMPARE(signIn.requestsFor("/passport/Login.aspx").size(), 1);
    } else if (deployment == "second step") {
        app.setPostPage("/Login.aspx", redirect(302, "/Login.aspx?step=2"));
        // The second step's POST is answered with the application's page.
        connect(&app, &HttpCaptureServer::requestReceived, &app, [&app](const HttpCaptureServer::Request &request) {
            if (request.method == "POST" && request.target.contains("step=2")) {
                HttpCaptureServer::Response done;
                done.body = page("/home", "home");
                app.setPostPage("/Login.aspx", done);
            }
        });
        form = openWith(app.urlString("/start"));
        click();
        QVERIFY(waitUntil([&] { return postsTo(app, "/Login.aspx") == 2; }, 15000));
        const auto logins = app.requestsFor("/Login.aspx");
        QCOMPARE(logins.size(), 2);
        QVERIFY2(isMarked(logins[1].target, "/Login.aspx?step=2"), logins[1].target.constData());
        QCOMPARE(logins[1].body, expectedBody("a&b=c"));
        QVERIFY(waitForTitle(form->WebBrowserMain, "/home"));
    } else {
        // The login answered with the application's home page; later, with
        // no key or button pressed (an expired session's poll), its login.
        app.setPostPage("/Login.aspx", redirect(302, "/home"));
        app.setPage("/home", page("/home", "home<script>"
                                           "addEventListener('message', () => { if (!sessionStorage.expired) {"
                                           "  sessionStorage.expired = 1; location.href = '/Login.aspx?ReturnUrl=%2fhome'; } });"
                                           "</script>"));
        form = openWith(app.urlString("/start"));
        click();
        QVERIFY(waitForTitle(form->WebBrowserMain, "/home"));
        if (deployment == "expiry pop-up") {
            form->WebBrowserMain->page()->runJavaScript("window.open('/page')");
            TMainForm *popUp = waitForPopUp(form, "/page");
            QVERIFY(popUp);
            QTest::mouseClick(popUp->WebBrowserMain->focusProxy(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::keyClick(popUp->WebBrowserMain->focusProxy(), Qt::Key_Down);
        }
        form->WebBrowserMain->page()->runJavaScript("postMessage('expire', '*')");
        QVERIFY(waitUntil([&] { return postsTo(app, "/Login.aspx") == 2; }, 15000));
        const auto logins = app.requestsFor("/Login.aspx");
        QCOMPARE(logins.size(), 2);
        QVERIFY2(isMarked(logins[1].target, "/Login.aspx?ReturnUrl=%2fhome"), logins[1].target.constData());
        QVERIFY(waitUntil([&] { return app.requestsFor("/home").size() == 2; }, 15000));
    }
    QVERIFY(warnings->warnings().isEmpty());
    QCOMPARE(fieldRequests(app) + fieldRequests(signIn),
             deployment == "second step" || deployment.startsWith("expiry") ? 2 : 1);
}

// A server that refuses every login answers each POST with its login page
// again: three POSTs, then the page as it sent it, and the status bar says
// why. Input anywhere in the program starts the count again.
void TestHandOffDeployments::refusingServerGetsThreePosts_data()
{
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("input");
    QTest::newRow("top level, then the wheel") << false << "wheel";
    QTest::newRow("top level, then a key in a pop-up") << false << "pop-up key";
    QTest::newRow("in a frame, then a button") << true << "button";
}

void TestHandOffDeployments::refusingServerGetsThreePosts()
{
    QFETCH(bool, inFrame);
    QFETCH(QString, input);
    server->setPostPage("/Login.aspx", redirect(302, "/Login.aspx?ReturnUrl=%2fstart&err=1"));
    server->setPage("/Login.aspx", page("refused", "log in again<script>"
                                                   "new Image().src = '/shown?' + encodeURIComponent(location.search);"
                                                   "</script>"));
    server->setPage("/frame", page("/frame", "<a id='go' href='/Login.aspx'>log in</a>"));
    server->setPage("/start", inFrame ? page("/start", "<iframe name='work' src='/frame'></iframe>")
                                      : page("/start", "<a id='go' href='/Login.aspx'>log in</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    if (inFrame)
        waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript(inFrame ? "frames[0].document.getElementById('go').click()"
                                                        : "document.getElementById('go').click()");
    QVERIFY(server->waitForRequest("/shown"));
    QVERIFY(waitUntil([&] { return stateText(form) == login::LoopBoundText(); }, 10000));
    settle(1000);
    QCOMPARE(postsTo(*server, "/Login.aspx"), login::HandOffLoop::MaxHandOffs);
    QCOMPARE(fieldRequests(*server), login::HandOffLoop::MaxHandOffs);
    const auto shown = server->requestsFor("/shown");
    QCOMPARE(shown.size(), 1);
    const auto logins = server->requestsFor("/Login.aspx");
    QCOMPARE(logins.last().method, "GET");
    QCOMPARE(logins.last().target, "/Login.aspx?ReturnUrl=%2fstart&err=1");
    if (!inFrame)
        QCOMPARE(form->WebBrowserMain->title(), "refused");
    QCOMPARE(stateText(form), login::LoopBoundText()); // stays once the page is loaded

    if (input == "wheel") {
        QWidget *target = form->WebBrowserMain->focusProxy();
        QWheelEvent wheel(QPointF(20, 20), target->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QSpontaneKeyEvent::setSpontaneous(&wheel); // as the window system delivers it
        qApp->notify(target, &wheel); // sendEvent would make it the program's own
    } else if (input == "pop-up key") {
        form->WebBrowserMain->page()->runJavaScript("window.open('/page')");
        TMainForm *popUp = waitForPopUp(form, "/page");
        QVERIFY(popUp);
        QTest::keyClick(popUp->WebBrowserMain->focusProxy(), Qt::Key_Down);
    } else {
        QTest::mouseClick(form->WebBrowserMain->focusProxy(), Qt::LeftButton, {}, QPoint(5, 5));
    }
    form->WebBrowserMain->page()->runJavaScript(inFrame ? "frames[0].location.href = '/Login.aspx'"
                                                        : "location.href = '/Login.aspx'");
    QVERIFY(waitUntil([&] { return server->requestsFor("/shown").size() == 2; }, 15000));
    settle(1000);
    QCOMPARE(postsTo(*server, "/Login.aspx"), 2 * login::HandOffLoop::MaxHandOffs);
    QCOMPARE(server->requestsFor("/shown").size(), 2);
    QVERIFY(warnings->warnings().isEmpty());
}

// A server that refuses by way of an error page which goes back to the login
// page by itself ("登录失败，1 秒后返回"): that page is the hand-off's own
// answer, no page in between, so three POSTs, then the user.
void TestHandOffDeployments::refusalPageGoingBackGetsThreePosts()
{
    server->setPostPage("/Login.aspx", redirect(302, "/Error.aspx?msg=1"));
    server->setPage("/Error.aspx", page("failed", "<meta http-equiv='refresh' content='1;url=/Login.aspx'>failed"));
    server->setPage("/Login.aspx", page("refused", "log in again"));
    server->setPage("/start", page("/start", "<a id='go' href='/Login.aspx'>log in</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "refused"; }, 30000));
    QVERIFY(waitUntil([&] { return stateText(form) == login::LoopBoundText(); }, 10000));
    settle(2000);
    QCOMPARE(postsTo(*server, "/Login.aspx"), login::HandOffLoop::MaxHandOffs);
    QCOMPARE(fieldRequests(*server), login::HandOffLoop::MaxHandOffs);
    QCOMPARE(server->requestsFor("/Error.aspx").size(), login::HandOffLoop::MaxHandOffs);
    QCOMPARE(form->WebBrowserMain->title(), "refused");
}

// The application answers the hand-off's POST with a redirect to another
// origin (307 and 308 would post the body there again; an open redirect of
// the application does the same): nothing reaches that origin, and the
// status bar says where the request was stopped.
void TestHandOffDeployments::handOffRedirectedElsewhereIsStopped_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<bool>("openRedirect"); // the login address is /go?to=<other>/login.aspx
    QTest::addColumn<bool>("lowerCaseEscape"); // posted by the page's own form, to its text
    for (const bool inFrame : {false, true}) {
        for (const int status : {301, 302, 303, 307, 308})
            QTest::addRow("%d%s", status, inFrame ? ", in a frame" : "") << status << inFrame << false << false;
        QTest::addRow("open redirect, 307%s", inFrame ? ", in a frame" : "") << 307 << inFrame << true << false;
        for (const int status : {307, 308})
            QTest::addRow("%d, the address as written%s", status, inFrame ? ", in a frame" : "")
                << status << inFrame << false << true;
    }
}

void TestHandOffDeployments::handOffRedirectedElsewhereIsStopped()
{
    QFETCH(int, status);
    QFETCH(bool, inFrame);
    QFETCH(bool, openRedirect);
    QFETCH(bool, lowerCaseEscape);
    HttpCaptureServer other("127.0.0.2");
    const QByteArray elsewhere = other.url(openRedirect ? "/login.aspx" : "/collect");
    const QByteArray loginPath = openRedirect ? "/go" : "/login.aspx";
    const QByteArray loginAddress = openRedirect ? "/go?to=" + elsewhere
                                                 : QByteArray(lowerCaseEscape ? "/login.aspx?r=%2fx" : "/login.aspx");
    server->setPostPage(loginPath, redirect(status, elsewhere));
    server->setPage("/frame", page("/frame", "<a id='go' href='" + loginAddress + "'>log in</a>"));
    server->setPage("/start", inFrame ? page("/start", "<iframe name='work' src='/frame'></iframe>")
                                      : page("/start", "<a id='go' href='" + loginAddress + "'>log in</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    if (inFrame)
        waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript(inFrame ? "frames[0].document.getElementById('go').click()"
                                                        : "document.getElementById('go').click()");
    const QString said = login::RedirectStoppedText(QString::fromLatin1(elsewhere));
    QVERIFY2(waitUntil([&] { return stateText(form) == said; }, 15000), qPrintable(stateText(form)));
    settle(1000);
    QCOMPARE(postsTo(*server, loginPath), 1);
    if (lowerCaseEscape)
        QVERIFY2(isMarked(server->requestsFor(loginPath).constLast().target, loginAddress),
                 server->requestsFor(loginPath).constLast().target.constData());
    QCOMPARE(fieldRequests(*server), 1);
    QCOMPARE(other.requests().size(), 0); // nothing at all, identifying or not
    QCOMPARE(stateText(form), said);
    QCOMPARE(form->WebBrowserMain->title(), "/start");
    QVERIFY(warnings->warnings().isEmpty());
}

// A frame of another site hands the top document a text for the login
// address that names the application's server to the shell (a user name
// ending in a backslash) and its own host to the engine. The application
// then redirects to its login page under that user name: the login data
// goes to the application's server, nothing to the other site.
void TestHandOffDeployments::anotherSitesTextIsNoLoginAddress()
{
    HttpCaptureServer other("127.0.0.2");
    const QByteArray otherHost = other.url("").mid(int(qstrlen("http://")));
    const QByteArray appHost = server->url("").mid(int(qstrlen("http://")));
    const QByteArray forged = "http://" + otherHost + "\\\\@" + appHost + "/Login.aspx";
    other.setPage("/ad", page("/ad", "<script>top.postMessage({appshellLoginAddress: '" + forged + "'}, '*');</script>"));
    server->setRedirect("/go", "http://" + otherHost + "%5C@" + appHost + "/Login.aspx");
    server->setPage("/start", page("/start", "<a id='go' href='/go'>log in</a>"
                                             "<script>addEventListener('message', () => { window.heard = true; });</script>"
                                             "<iframe src='" + other.url("/ad") + "'></iframe>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // The shell's listener comes before the page's.
    QVERIFY(waitUntil([&] { return evaluate(form->WebBrowserMain, "window.heard === true").toBool(); }, 15000));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(*server, "/Login.aspx") + other.requests().size() > 1; }, 15000));
    settle(1000);
    QCOMPARE(fieldRequests(other), 0);
    QCOMPARE(other.requests().size(), 1); // the frame's own page, nothing else
    QCOMPARE(postsTo(*server, "/Login.aspx"), 1);
    QCOMPARE(fieldRequests(*server), 1);
}

void TestHandOffDeployments::pageScriptReadsNoLoginData_data()
{
    QTest::addColumn<QByteArray>("listener");
    QTest::addColumn<bool>("inFrame");
    const QByteArray formData =
        "document.addEventListener('formdata', (e) => { for (const [k, v] of e.formData) tell(k + '=' + v); }, true);";
    const QByteArray observer =
        "new MutationObserver((records) => { for (const r of records) for (const n of r.addedNodes)"
        " if (n.querySelectorAll) for (const i of n.querySelectorAll('input')) tell(i.name + '=' + i.value); })"
        ".observe(document, {subtree: true, childList: true});";
    const QByteArray inserted = "document.addEventListener('DOMNodeInserted', (e) => {"
                                " if (e.target.querySelectorAll) for (const i of e.target.querySelectorAll('input'))"
                                " tell(i.name + '=' + i.value); }, true);";
    const QByteArray navigate = "navigation.addEventListener('navigate', (e) => { if (e.formData)"
                                " for (const [k, v] of e.formData) tell(k + '=' + v); });";
    for (const bool inFrame : {false, true}) {
        const char *place = inFrame ? ", the login in a frame" : "";
        QTest::addRow("formdata event%s", place) << formData << inFrame;
        QTest::addRow("mutation observer%s", place) << observer << inFrame;
        QTest::addRow("mutation event%s", place) << inserted << inFrame;
    }
    QTest::newRow("navigate event") << navigate << false;
}

// The application's page sends the browser to its login page by an address
// the engine's host would re-encode (the page's own document posts it), or
// a frame of it to its login page (the top document posts into the frame):
// whatever the top page's script listens to, none of the login data reaches
// it, nor through it another site.
void TestHandOffDeployments::pageScriptReadsNoLoginData()
{
    QFETCH(QByteArray, listener);
    QFETCH(bool, inFrame);
    HttpCaptureServer other("127.0.0.2");
    const QByteArray link = "<a id='go' href='/login.aspx?r=%2fx'>log in</a>";
    server->setPage("/frame", page("/frame", link));
    server->setPage("/start", page("/start", (inFrame ? "<iframe src='/frame'></iframe>" : link) + "<script>"
                                             "const tell = (text) => navigator.sendBeacon('" + other.url("/collect")
                                             + "', text);" + listener + "</script>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    if (inFrame)
        waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript(inFrame ? "frames[0].document.getElementById('go').click()"
                                                        : "document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(*server, "/login.aspx") == 1; }, 15000));
    QVERIFY2(isMarked(server->requestsFor("/login.aspx").constLast().target, "/login.aspx?r=%2fx"),
             server->requestsFor("/login.aspx").constLast().target.constData());
    QCOMPARE(fieldRequests(*server), 1);
    settle(1000);
    QCOMPARE(fieldRequests(other), 0);
}

// The start page's own script sends the browser to another site's login page
// while it loads (the engine calls that a redirect too): no word of the
// server's about where the application is, so nothing identifying goes there.
void TestHandOffDeployments::startPagesScriptIsNoRedirect()
{
    HttpCaptureServer other("127.0.0.2");
    server->setPage("/start", page("/start", "<script>location.href = '" + other.url("/login.aspx") + "';</script>"
                                             "<img src='/slow.png'>"));
    HttpCaptureServer::Response slow;
    slow.contentType = "image/png";
    slow.firstByteDelayMs = 2000; // the start page is still loading
    server->setPage("/slow.png", slow);
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(other.waitForRequest("/login.aspx"));
    QVERIFY(waitUntil([&] { return stateText(form) == login::NotSentText(QString::fromLatin1(other.url("/login.aspx"))); },
                      10000));
    settle(500);
    QCOMPARE(other.requestsFor("/login.aspx").size(), 1);
    QCOMPARE(other.requestsFor("/login.aspx")[0].method, "GET");
    QCOMPARE(fieldRequests(other), 0);
}

// Once the hand-off's answer is a page, where that page sends the browser
// next (a meta refresh to another site) is the page's own business: it goes.
void TestHandOffDeployments::answersOwnRefreshGoesOn()
{
    HttpCaptureServer other("127.0.0.2");
    HttpCaptureServer::Response welcome;
    welcome.body = page("welcome", "<meta http-equiv='refresh' content='0;url=" + other.url("/portal") + "'>");
    server->setPostPage("/login.aspx", welcome);
    server->setPage("/start", page("/start", "<a id='go' href='/login.aspx'>log in</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/portal"));
    QCOMPARE(postsTo(*server, "/login.aspx"), 1);
    QCOMPARE(other.requestsFor("/portal").size(), 1);
    QCOMPARE(other.requestsFor("/portal")[0].method, "GET");
    QCOMPARE(fieldRequests(other), 0);
    QVERIFY(waitUntil([&] { return stateText(form) == window::MakerName; }, 10000));
}

// A login page of another origin is loaded as it is, and the status bar
// says that the login data was not sent there, until the next navigation.
void TestHandOffDeployments::loginElsewhereIsSaid()
{
    HttpCaptureServer signIn("127.0.0.3");
    const QByteArray address = signIn.url("/passport/Login.aspx?service=orders");
    server->setPage("/start", page("/start", "<a id='go' href='" + address + "'>log in</a>"));
    signIn.setPage("/passport/Login.aspx", page("sign-in", "<a id='back' href='" + server->url("/page") + "'>back</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitForTitle(form->WebBrowserMain, "sign-in"));
    const QString said = login::NotSentText(QString::fromLatin1(address));
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 10000));
    settle(300);
    QCOMPARE(stateText(form), said);
    const auto asked = signIn.requestsFor("/passport/Login.aspx");
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].method, "GET");
    QCOMPARE(asked[0].target, "/passport/Login.aspx?service=orders");
    QCOMPARE(fieldRequests(signIn) + fieldRequests(*server), 0);

    // What the user sees: the note in the status bar, in full.
    QVERIFY(form->grab().save(QDir::current().filePath("login-note.png"))); // beside the test, for an eye
    QVERIFY(form->StatusBarMain->fontMetrics().horizontalAdvance(said) < form->StatusBarMain->panelWidths().state);
    // On a screen 1024 wide, with a sign-in address as long as real ones
    // are, the reason is still seen: only the address's end is cut.
    const QString longAddress = QString::fromLatin1(address) + "&ReturnUrl=%2fapp%2forders%2fedit.aspx%3fid%3d1024%26mode%3dfull";
    const int narrowState = window::resizedPanelWidths(form->StatusBarMain->panelWidths(), 1024).state;
    for (const QString &note : {login::NotSentText(longAddress), login::RedirectStoppedText(longAddress)}) {
        QVERIFY2(note.endsWith(longAddress), qPrintable(note));
        QVERIFY2(form->StatusBarMain->fontMetrics().horizontalAdvance(note.chopped(longAddress.size())) < narrowState,
                 qPrintable(note));
    }

    // The next navigation of the window ends the note.
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('back').click()");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/page"));
    QVERIFY(waitUntil([&] { return stateText(form) == window::MakerName; }, 10000));
}

// `loginOrigins` as an administrator may write it: a good entry counts, a
// bad one is named in a warning and receives nothing.
void TestHandOffDeployments::listedOriginsAsWritten()
{
    HttpCaptureServer signIn("127.0.0.3");
    server->setPage("/start", page("/start", "<a id='go' href='" + signIn.url("/Login.aspx") + "'>log in</a>"));
    const QString bad = QString::fromLatin1(signIn.url("/passport/"));
    TMainForm *form = openWith(server->urlString("/start"), "  " + bad + "\n    " + QString::fromLatin1(signIn.url("")) + "/ ");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(signIn, "/Login.aspx") == 1; }, 15000));
    QCOMPARE(signIn.requestsFor("/Login.aspx").size(), 1);
    QCOMPARE(signIn.requestsFor("/Login.aspx")[0].body, expectedBody("a&b=c"));
    QVERIFY(!warnings->warnings().isEmpty());
    const QString warning = warnings->warnings().constFirst();
    QVERIFY2(warning.startsWith(config::warningPrefix(config::LoginOriginsKey)) && warning.contains("“" + bad + "”"),
             qPrintable(warning));
}

// The user types into the form of the login page the hand-off brought and
// presses Enter: the server receives what was typed, not another hand-off.
void TestHandOffDeployments::whatTheUserTypedIsSentAsTyped_data()
{
    QTest::addColumn<bool>("inFrame");
    QTest::newRow("top level") << false;
    QTest::newRow("in a frame") << true;
}

void TestHandOffDeployments::whatTheUserTypedIsSentAsTyped()
{
    QFETCH(bool, inFrame);
    const QString doc = inFrame ? "frames[0].document" : "document";
    const QByteArray loginPage = page("login", "<form method='post' action='Login.aspx'>"
                                               "<input id='user' name='user'></form>");
    server->setPage("/Login.aspx", loginPage);
    HttpCaptureServer::Response answer;
    answer.body = loginPage;
    server->setPostPage("/Login.aspx", answer);
    const QByteArray link = "<a id='go' href='/Login.aspx'>log in</a>";
    server->setPage("/start", inFrame ? page("/start", "<iframe name='work' src='/frame'></iframe>") : page("/start", link));
    server->setPage("/frame", page("/frame", link));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    if (inFrame)
        waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript(doc + ".getElementById('go').click()");
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "!!" + doc + ".getElementById('user')", 2000).toBool();
    }, 15000));
    QCOMPARE(postsTo(*server, "/Login.aspx"), 1);

    form->activateWindow();
    form->raise();
    QVERIFY(QTest::qWaitForWindowActive(form));
    form->WebBrowserMain->setFocus();
    // The page gives its field the focus, as login pages do; the user types.
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, doc + ".getElementById('user').focus();"
                                              " " + doc + ".hasFocus() && " + doc + ".activeElement.id === 'user'").toBool();
    }));
    // A new page takes keys only once the engine has shown it: a key that
    // changes nothing (Shift) tells when it does.
    evaluate(form->WebBrowserMain, "window.__keys = false; " + doc + ".addEventListener('keydown', () => window.__keys = true, true); 0");
    QVERIFY(waitUntil([&] {
        QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_Shift);
        return evaluate(form->WebBrowserMain, "window.__keys").toBool();
    }, 15000));
    const QString typed = QStringLiteral("wang");
    for (qsizetype i = 0; i < typed.size(); ++i) {
        QTest::keyClicks(form->WebBrowserMain->focusProxy(), typed.mid(i, 1));
        QVERIFY2(waitUntil([&] {
            return evaluate(form->WebBrowserMain, doc + ".getElementById('user').value").toString() == typed.left(i + 1);
        }, 5000), qPrintable(evaluate(form->WebBrowserMain, doc + ".getElementById('user').value").toString()));
    }
    QTest::keyClick(form->WebBrowserMain->focusProxy(), Qt::Key_Return);
    QVERIFY(waitUntil([&] { return postsTo(*server, "/Login.aspx") == 2; }, 15000));
    settle(500);
    const auto logins = server->requestsFor("/Login.aspx");
    QCOMPARE(logins.size(), 2);
    QCOMPARE(logins[1].target, "/Login.aspx");
    QCOMPARE(logins[1].body, "user=wang");
    QCOMPARE(fieldRequests(*server), 1);
    if (inFrame)
        QCOMPARE(form->WebBrowserMain->title(), "/start"); // the answer is the frame's
}

// A frame's hand-off counts as carrying the login data until its answer is
// a document, however long the server takes: a 307 elsewhere after a slow
// answer is stopped. Once answered (a second step handed off in between),
// the frame has its own name back and a redirect elsewhere is the page's own.
void TestHandOffDeployments::frameHandOffAwaitsItsAnswer_data()
{
    QTest::addColumn<bool>("slowRedirect");
    QTest::newRow("answered after 11 s with 307 elsewhere") << true;
    QTest::newRow("answered with a page after a second step, then a redirect elsewhere") << false;
}

void TestHandOffDeployments::frameHandOffAwaitsItsAnswer()
{
    QFETCH(bool, slowRedirect);
    HttpCaptureServer other("127.0.0.2");
    if (slowRedirect) {
        HttpCaptureServer::Response slow = redirect(307, other.url("/collect"));
        slow.firstByteDelayMs = login::HandOffLoop::WithinMs + 1000;
        server->setPostPage("/login.aspx", slow);
    } else {
        server->setPostPage("/login.aspx", redirect(302, "/login.aspx?step=2"));
        connect(server.get(), &HttpCaptureServer::requestReceived, server.get(), [this](const HttpCaptureServer::Request &request) {
            if (request.method == "POST" && request.target.contains("step=2")) {
                HttpCaptureServer::Response done;
                done.body = page("welcome", "<a id='out' href='/out'>out</a>");
                server->setPostPage("/login.aspx", done);
            }
        });
    }
    server->setRedirect("/out", other.url("/portal"));
    server->setPage("/frame", page("/frame", "<a id='go' href='/login.aspx'>log in</a>"));
    server->setPage("/start", page("/start", "<iframe name='work' src='/frame'></iframe>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript("frames[0].document.getElementById('go').click()");
    if (slowRedirect) {
        const QString said = login::RedirectStoppedText(QString::fromLatin1(other.url("/collect")));
        QVERIFY2(waitUntil([&] { return stateText(form) == said; }, 30000), qPrintable(stateText(form)));
        settle(1000);
        QCOMPARE(postsTo(*server, "/login.aspx"), 1);
        QCOMPARE(other.requests().size(), 0);
        return;
    }
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "!!(frames[0] && frames[0].document.getElementById('out'))").toBool();
    }, 15000));
    QCOMPARE(postsTo(*server, "/login.aspx"), 2);
    QCOMPARE(evaluate(form->WebBrowserMain, "frames[0].name").toString(), "work");
    form->WebBrowserMain->page()->runJavaScript("frames[0].document.getElementById('out').click()");
    QVERIFY(other.waitForRequest("/portal"));
    QCOMPARE(other.requestsFor("/portal").constFirst().method, "GET");
    QCOMPARE(fieldRequests(other), 0);
    QCOMPARE(stateText(form), window::MakerName);
    QVERIFY(warnings->warnings().isEmpty());
}

void TestHandOffDeployments::loginPagesOwnScriptSubmitIsHandedOff_data()
{
    QTest::addColumn<bool>("inFrame");
    QTest::newRow("top level") << false;
    QTest::newRow("in a frame") << true;
}

// The page answering the hand-off is itself a login page that submits its
// hidden form to the next step by script as it loads: nobody typed anything
// there, so that login navigation is handed off like any other.
void TestHandOffDeployments::loginPagesOwnScriptSubmitIsHandedOff()
{
    QFETCH(bool, inFrame);
    HttpCaptureServer::Response stepOne;
    stepOne.body = page("step one", "<form method='post' action='/step/Login.aspx?step=2'>"
                                    "<input type='hidden' name='ticket' value='t1'></form>"
                                    "<script>document.forms[0].submit();</script>");
    server->setPostPage("/Login.aspx", stepOne);
    HttpCaptureServer::Response welcome;
    welcome.body = page("welcome", "in");
    server->setPostPage("/step/Login.aspx", welcome);
    const QByteArray link = "<a id='go' href='/Login.aspx'>log in</a>";
    server->setPage("/start", inFrame ? page("/start", "<iframe name='work' src='/frame'></iframe>") : page("/start", link));
    server->setPage("/frame", page("/frame", link));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    if (inFrame)
        waitForFrameLink(form);
    form->WebBrowserMain->page()->runJavaScript(inFrame ? "frames[0].document.getElementById('go').click()"
                                                        : "document.getElementById('go').click()");
    QVERIFY(waitUntil([&] { return postsTo(*server, "/step/Login.aspx") == 1; }, 15000));
    const HttpCaptureServer::Request step = server->requestsFor("/step/Login.aspx").constLast();
    QVERIFY2(isMarked(step.target, "/step/Login.aspx?step=2"), step.target.constData());
    QCOMPARE(fieldsOf(step.body), fieldsOf(expectedBody("a&b=c")));
    QCOMPARE(postsTo(*server, "/Login.aspx"), 1);
}

// The login page's button runs the page's script, which checks the field
// and submits the form (how pages of that time log in): the user's click
// sent it, so it goes as it is.
void TestHandOffDeployments::buttonsScriptSubmitGoesAsTheUserSentIt_data()
{
    QTest::addColumn<QByteArray>("onclick");
    QTest::newRow("at once") << QByteArray("if (document.forms[0].user.value) document.forms[0].submit()");
    // A check with the server that takes longer than the engine keeps the
    // click as the user's (its activation ends after some seconds).
    QTest::newRow("after a slow check")
        << QByteArray("const wait = setInterval(() => { if (navigator.userActivation.isActive) return;"
                      " clearInterval(wait); document.forms[0].submit(); }, 100)");
}

void TestHandOffDeployments::buttonsScriptSubmitGoesAsTheUserSentIt()
{
    QFETCH(QByteArray, onclick);
    const QByteArray loginPage = page("login", "<form method='post' action='Login.aspx'>"
                                               "<input name='user' value='wang'></form>"
                                               "<input type='button' id='ok' value='OK' style='width:200px;height:60px'"
                                               " onclick=\"" + onclick + "\">");
    server->setPage("/Login.aspx", loginPage);
    HttpCaptureServer::Response answer;
    answer.body = loginPage;
    server->setPostPage("/Login.aspx", answer);
    server->setPage("/start", page("/start", "<a id='go' href='/Login.aspx'>log in</a>"));
    TMainForm *form = openWith(server->urlString("/start"));
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('go').click()");
    QVERIFY(waitForTitle(form->WebBrowserMain, "login"));
    QCOMPARE(postsTo(*server, "/Login.aspx"), 1);
    form->activateWindow();
    form->raise();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QVERIFY(clickElement(form->WebBrowserMain, "#ok"));
    QVERIFY(waitUntil([&] { return postsTo(*server, "/Login.aspx") == 2; }, 30000));
    settle(500);
    QCOMPARE(postsTo(*server, "/Login.aspx"), 2);
    const HttpCaptureServer::Request sent = server->requestsFor("/Login.aspx").constLast();
    QCOMPARE(sent.target, "/Login.aspx");
    QCOMPARE(sent.body, "user=wang");
}

int main(int argc, char **argv)
{
    // The engine reads the trusted authorities as it starts.
    testauthority::makeTrustedAuthority(authorityFolder());
    app::prepareEngine();
    QApplication application(argc, argv);
    ShellProgram program;
    TestHandOffDeployments test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_handoffdeployments.moc"
