#include "DialogDriver.h"
#include "LoginWire.h"
#include "ShellTestBed.h"
#include "login/LoginRequest.h"
#include "login/MachineCode.h"
#include "window/UnitWeb.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QFileDialog>
#include <QImage>
#include <memory>


class TestHandOff : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginNavigationBecomesThePost_data();
    void loginNavigationBecomesThePost();
    void otherNavigationsPassUntouched_data();
    void otherNavigationsPassUntouched();
    void loginInAFrameLandsInThatFrame_data();
    void loginInAFrameLandsInThatFrame();
    void framePostCarriesTheSiteCookies();
    void frameLeftWithoutLoginSaysSo();
    void popUpHandsOffToo();
    void customerNumberIsReadAtEachHandOff();
    void unsendableCustomerNumberSendsNothing();
    void onlyTheApplicationGetsTheFields_data();
    void onlyTheApplicationGetsTheFields();
    void configuredOriginIsReadAtEachNavigation();
    void popUpClosingAsItsLoginGoesOutGoesQuietly();

private:
    TMainForm *openAt(const QString &startPath);
    // A key or mouse button of the user in the page of `form`.
    static void userClicksInto(TMainForm *form)
    {
        QVERIFY(clickAt(form->WebBrowserMain, QPoint(5, 5)));
    }
    QList<HttpCaptureServer::Request> loginRequests() const
    {
        QList<HttpCaptureServer::Request> found;
        for (const auto &request : server->requests()) {
            if (isLoginTarget(request.target))
                found.append(request);
        }
        return found;
    }

};

void TestHandOff::init()
{
    setUpShell();
}

void TestHandOff::cleanup()
{
    tearDownShell();
}

// The configuration has to be on disk before the window opens, since its url names the page to
// load. The customer number contains & and = on purpose, to show how such characters travel in the
// body.
TMainForm *TestHandOff::openAt(const QString &startPath)
{
    writeAppConfig({{"url", server->urlString(startPath)}, {"customerNumber", "a&b=c"}});
    return openMain();
}

// An empty trigger means the start address itself is the login. In the redirect row the expected
// path is the redirect's destination, not /go: the shell has to react to the address the engine is
// led to.
void TestHandOff::loginNavigationBecomesThePost_data()
{
    QTest::addColumn<QString>("startPath");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("expectedPath"); // the login address before its marker
    QTest::newRow("link") << "/start" << "document.getElementById('link').click()" << "/login.aspx";
    QTest::newRow("script, any letter case") << "/start" << "location.href = '/App/Login.ASPX'" << "/App/Login.ASPX";
    QTest::newRow("query gets &machine") << "/start" << "location.href = '/login.aspx?x=1'" << "/login.aspx?x=1";
    QTest::newRow("typed start address") << "/login.aspx" << "" << "/login.aspx";
    QTest::newRow("form submission, its data dropped") << "/start" << "document.getElementById('form').submit()"
                                                       << "/login.aspx";
    QTest::newRow("server redirect") << "/start" << "location.href = '/go'" << "/login.aspx";
}

void TestHandOff::loginNavigationBecomesThePost()
{
    QFETCH(QString, startPath);
    QFETCH(QString, trigger);
    QFETCH(QString, expectedPath);
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                                "<a id='link' href='/login.aspx'>log in</a>"
                                "<form id='form' method='post' action='/login.aspx'><input name='user' value='u'></form>"
                                "</body></html>");
    server->setRedirect("/go", "/login.aspx");
    TMainForm *form = openAt(startPath);
    if (!trigger.isEmpty()) {
        QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
        form->WebBrowserMain->page()->runJavaScript(trigger);
    }
    QVERIFY(waitUntil([&] { return !loginRequests().isEmpty(); }, 15000));
    settle(500);

    const auto requests = loginRequests();
    QCOMPARE(requests.size(), 1); // the original request never left
    const HttpCaptureServer::Request &post = requests.first();
    QCOMPARE(post.method, "POST");
    const QString separator = expectedPath.contains('?') ? "&" : "?";
    const QRegularExpression marked("^" + QRegularExpression::escape(expectedPath + separator + "machine&.rand=")
                                    + "[0-9]{16,34}$");
    QVERIFY2(marked.match(QString::fromLatin1(post.target)).hasMatch(), post.target.constData());
    QCOMPARE(post.headers.value("content-type"), "application/x-www-form-urlencoded");
    QCOMPARE(post.body, expectedBody("a&b=c"));
    QCOMPARE(post.headers.value("content-length"), QByteArray::number(post.body.size()));
    // As a form of the application posting to its login page would.
    QCOMPARE(post.headers.value("origin"), server->url(""));
    // The user sees the login page, not a failed load.
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == post.path(); }, 10000));
    QVERIFY(warnings->warnings().isEmpty());
}

// Near misses that must stay plain GETs. The first two contain both login.aspx and machine, in the
// query or in the path with a capital M; the third is merely a similar name.
void TestHandOff::otherNavigationsPassUntouched_data()
{
    QTest::addColumn<QString>("startPath");
    QTest::newRow("already marked") << "/login.aspx?machine&.rand=1";
    QTest::newRow("machine in the path") << "/Machines/login.aspx";
    QTest::newRow("logon") << "/logon.aspx";
}

void TestHandOff::otherNavigationsPassUntouched()
{
    QFETCH(QString, startPath);
    TMainForm *form = openAt(startPath);
    // Cuts the query off, as titles and requestsFor work with the bare path:
    // /login.aspx?machine&.rand=1 gives /login.aspx. An address without a query is kept whole. The
    // target is still compared in full further down, so an added marker would be noticed.
    const QByteArray path = startPath.toLatin1().left(startPath.indexOf('?') < 0 ? startPath.size() : startPath.indexOf('?'));
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == path; }, 15000));
    const auto requests = server->requestsFor(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].target, startPath.toLatin1());
    QVERIFY(requests[0].body.isEmpty());
}

// Pages of the frame arrangements; every server of a test serves them all.
// The login page reports where it landed: its frame's name, its place in the
// frame tree (child indexes from the top) and whether its top is a pop-up.
static void setFramePages(HttpCaptureServer &server)
{
    server.setPage("/login.aspx",
                   "<html><head><title>/login.aspx</title></head><body>login<script>"
                   "const path = [];"
                   "for (let w = window; w !== w.parent; w = w.parent) {"
                   "  let i = 0; while (i < w.parent.frames.length && w.parent.frames[i] !== w) ++i;"
                   "  path.unshift(i);"
                   "}"
                   "new Image().src = '/landed?name=' + encodeURIComponent(window.name) + '&path=' + path.join('.')"
                   "  + '&popup=' + (window.top.opener ? 1 : 0);"
                   "</script></body></html>");
    const QByteArray click = "<script>setTimeout(() => document.getElementById('go').click(), 50)</script>";
    server.setPage("/link", "<html><body><a id='go' href='/login.aspx'>log in</a>" + click + "</body></html>");
    server.setPage("/menu", "<html><body><a id='go' target='content' href='/login.aspx'>log in</a>" + click
                                + "</body></html>");
    server.setPage("/locate", "<html><body><script>setTimeout(() => { location.href = '/login.aspx'; }, 50)"
                              "</script></body></html>");
    server.setPage("/redirect", "<html><body><script>setTimeout(() => { location.href = '/go'; }, 50)"
                                "</script></body></html>");
    server.setRedirect("/go", "/login.aspx");
    for (const QByteArray &method : {QByteArray("get"), QByteArray("post")})
        server.setPage("/form-" + method, "<html><body><form id='form' method='" + method
                                              + "' action='/login.aspx'><input name='user' value='u'></form>"
                                                "<script>setTimeout(() => document.getElementById('form').submit(), 50)"
                                                "</script></body></html>");
    server.setPage("/level1", "<html><body><iframe src='/level2'></iframe></body></html>");
    server.setPage("/level2", "<html><body><iframe name='deep' src='/link'></iframe></body></html>");
    server.setPage("/outer", "<html><body>outer<iframe name='inner' src='/login.aspx'></iframe></body></html>");
    server.setPage("/popup-frame", "<html><body><iframe name='inpopup' src='/link'></iframe></body></html>");
    server.setPage("/page", "<html><head><title>/page</title></head><body>page</body></html>");
}

void TestHandOff::loginInAFrameLandsInThatFrame_data()
{
    // %OTHER% is another origin of the same site; %SITE% another site.
    QTest::addColumn<QByteArray>("top");
    QTest::addColumn<QString>("receiving");    // which server receives the login: "main" or "other"
    QTest::addColumn<QString>("name");         // the landed frame's name
    QTest::addColumn<QString>("path");         // its place in the frame tree
    QTest::addColumn<bool>("popUp");           // in a window the page opened
    QTest::addColumn<int>("engineRequests");   // unmarked login requests the engine sends itself

    QTest::newRow("named iframe, link inside") << QByteArray("<iframe name='work' src='/link'></iframe>")
                                               << "main" << "work" << "0" << false << 0;
    QTest::newRow("unnamed iframe after another, link inside")
        << QByteArray("<iframe src='/page'></iframe><iframe src='/link'></iframe>") << "main" << "" << "1" << false << 0;
    QTest::newRow("frameset: menu targets the empty content frame")
        << QByteArray("<frameset cols='200,*'><frame name='menu' src='/menu'><frame name='content'></frameset>")
        << "main" << "content" << "1" << false << 0;
    QTest::newRow("top link targets a frame without an address")
        << QByteArray("<iframe name='work2' src='/page'></iframe><iframe name='work'></iframe>"
                      "<a id='go' target='work' href='/login.aspx'>log in</a>"
                      "<script>setTimeout(() => document.getElementById('go').click(), 300)</script>")
        << "main" << "work" << "1" << false << 0;
    QTest::newRow("first address of a frame") << QByteArray("<iframe name='f' src='/login.aspx'></iframe>")
                                              << "main" << "f" << "0" << false << 0;
    QTest::newRow("first address of a frame made by script")
        << QByteArray("<iframe name='a' src='/page'></iframe><script>const f = document.createElement('iframe');"
                      "f.src = '/login.aspx'; document.body.appendChild(f);</script>")
        << "main" << "" << "1" << false << 0;
    QTest::newRow("location change in a frame") << QByteArray("<iframe name='l' src='/locate'></iframe>")
                                                << "main" << "l" << "0" << false << 0;
    QTest::newRow("GET form in a frame") << QByteArray("<iframe name='g' src='/form-get'></iframe>")
                                         << "main" << "g" << "0" << false << 0;
    QTest::newRow("POST form in a frame") << QByteArray("<iframe name='p' src='/form-post'></iframe>")
                                          << "main" << "p" << "0" << false << 0;
    QTest::newRow("server redirect in a frame") << QByteArray("<iframe name='r' src='/redirect'></iframe>")
                                                << "main" << "r" << "0" << false << 1;
    QTest::newRow("three deep") << QByteArray("<iframe src='/page'></iframe><iframe src='/level1'></iframe>")
                                << "main" << "deep" << "1.0.0" << false << 0;
    // The top document is the application's: its login page in a frame
    // under a parent of another origin or site is handed off.
    QTest::newRow("under a parent of another origin, its first address")
        << QByteArray("<iframe src='%OTHER%/outer-app'></iframe>") << "main" << "inner" << "0.0" << false << 0;
    QTest::newRow("under a parent of another site, its first address")
        << QByteArray("<iframe src='%SITE%/outer-app'></iframe>") << "main" << "inner" << "0.0" << false << 0;
    QTest::newRow("frame in a pop-up") << QByteArray("<script>window.open('/popup-frame')</script>")
                                       << "main" << "inpopup" << "0" << true << 0;
}

// Every arrangement, several times over: the login request arrives in that
// very frame each time, and nothing unmarked reaches the server.
void TestHandOff::loginInAFrameLandsInThatFrame()
{
    QFETCH(QByteArray, top);
    QFETCH(QString, receiving);
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(bool, popUp);
    QFETCH(int, engineRequests);
    HttpCaptureServer other;
    HttpCaptureServer site("127.0.0.2");
    setFramePages(*this->server);
    setFramePages(other);
    setFramePages(site);
    for (HttpCaptureServer *parent : {&other, &site})
        parent->setPage("/outer-app", "<html><body>outer<iframe name='inner' src='" + this->server->url("/login.aspx")
                                          + "'></iframe></body></html>");
    top.replace("%OTHER%", other.url("").chopped(0)).replace("%SITE%", site.url(""));
    this->server->setPage("/start", top.startsWith("<frameset")
                                        ? "<html><head><title>/start</title></head>" + top + "</html>"
                                        : "<html><head><title>/start</title></head><body>" + top + "</body></html>");
    HttpCaptureServer &receiver = receiving == "main" ? *this->server : other;

    for (int round = 0; round < 3; ++round) {
        this->server->clear();
        other.clear();
        TMainForm *form = openAt("/start");
        QVERIFY2(receiver.waitForRequest("/landed"), qPrintable(QString("round %1").arg(round)));
        settle(300);

        const QUrlQuery landed(QString::fromLatin1(receiver.requestsFor("/landed").constFirst().target.mid(8)));
        QCOMPARE(landed.queryItemValue("name", QUrl::FullyDecoded), name);
        QCOMPARE(landed.queryItemValue("path"), path);
        QCOMPARE(landed.queryItemValue("popup"), QString(popUp ? "1" : "0"));
        QCOMPARE(receiver.requestsFor("/landed").size(), 1);

        const auto logins = receiver.requestsFor("/login.aspx");
        QList<HttpCaptureServer::Request> posts, others;
        for (const auto &request : logins)
            (request.method == "POST" ? posts : others).append(request);
        QCOMPARE(posts.size(), 1);
        // A redirect inside a frame is followed by the engine before the shell
        // sees where it leads; its answer is thrown away.
        QVERIFY(others.size() <= engineRequests);
        QVERIFY2(QRegularExpression("^/login\\.aspx(\\?user=u)?[?&]machine&\\.rand=[0-9]+$")
                     .match(QString::fromLatin1(posts[0].target)).hasMatch(),
                 posts[0].target.constData());
        QCOMPARE(posts[0].headers.value("content-type"), "application/x-www-form-urlencoded");
        // The same fields; posted by a form, so a hyphen is not written %2D.
        QCOMPARE(fieldsOf(posts[0].body), fieldsOf(expectedBody("a&b=c")));
        QCOMPARE(form->WebBrowserMain->title(), "/start"); // the top page stays
        QVERIFY(warnings->warnings().isEmpty());
        QCOMPARE(fieldRequests(other) + fieldRequests(site), 0);
        main.reset();
    }
}

// A frame of the top page's own site gets its login request with the cookies
// of that site, a session cookie without SameSite included.
void TestHandOff::framePostCarriesTheSiteCookies()
{
    setFramePages(*server);
    HttpCaptureServer::Response start;
    // The cookie arrives with the top page, before the frame asks for anything. Without a SameSite
    // attribute the engine treats it as Lax and leaves it out of cross-site posts in frames, so
    // its presence below shows that the post counted as same-site.
    start.body = "<html><head><title>/start</title></head><body><iframe name='work' src='/link'></iframe></body></html>";
    start.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("session=s1; Path=/")));
    server->setPage("/start", start);
    openAt("/start");
    QVERIFY(server->waitForRequest("/landed"));
    const auto posts = server->requestsFor("/login.aspx");
    // requestsFor returns requests of every method, so a size of one also rules out an unmarked
    // GET before the POST.
    QCOMPARE(posts.size(), 1);
    QCOMPARE(posts[0].method, "POST");
    QCOMPARE(posts[0].headers.value("cookie"), "session=s1");
    // Sent by the top document: its origin, and the top page as the referrer.
    QCOMPARE(posts[0].headers.value("origin"), server->url("").chopped(0));
    QCOMPARE(posts[0].headers.value("referer"), server->url("/start"));
}

// No login request comes (the customer number cannot be sent): the frame
// says so instead of staying blank, and nothing reaches the server.
void TestHandOff::frameLeftWithoutLoginSaysSo()
{
    setFramePages(*server);
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<iframe name='work' src='/page'></iframe></body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    // Replaces the number only after the page has loaded. These characters do not fit into one
    // byte each, so building the request must fail once the frame is already on its way to the
    // login.
    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", u8"客户"}});
    form->WebBrowserMain->page()->runJavaScript("frames[0].location.href = '/login.aspx'");
    QVERIFY(waitUntil([&] { return !warnings->warnings().isEmpty(); }, 10000));
    // On screen, in the frame: the failure in its colour (the waiting text is grey).
    const QVariantList box = evaluate(form->WebBrowserMain, "(() => { const r = document.querySelector('iframe')"
                                                            ".getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()")
                                 .toList();
    // If the script found no frame, the list is empty; stopping here keeps the indexing below
    // within bounds.
    QCOMPARE(box.size(), 4);
    // The rectangle comes in CSS pixels and is used in widget coordinates, which agree at a zoom
    // factor of 1.
    const QRect frame(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
    // Looks at the painted picture instead of the frame's document, so it proves that the user can
    // actually see the message.
    auto failureShown = [&] {
        const QImage shot = form->WebBrowserMain->grab(frame).toImage();
        int red = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                // A grey has three equal channels, so it cannot be above 140 in red and below 80
                // in green at once; neither the waiting text nor a white background is counted.
                const QColor c = shot.pixelColor(x, y);
                red += c.red() > 140 && c.green() < 80 && c.blue() < 80;
            }
        // More than 20 such pixels are required, so that a few coloured edge pixels do not pass
        // for text.
        return red > 20;
    };
    // Polled, because the warning can be recorded before the frame has painted its failure text.
    QVERIFY(waitUntil(failureShown, 10000));
    settle(500);
    // Checked after the pause, so that a request sent late, after the failure was shown, would be
    // caught too.
    QVERIFY(server->requestsFor("/login.aspx").isEmpty());
    QCOMPARE(warnings->warnings().size(), 1);
}

void TestHandOff::popUpHandsOffToo()
{
    TMainForm *form = openAt("/start");
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    // The login is the pop-up's first address, so the new window has to be watched from its very
    // first navigation.
    form->WebBrowserMain->page()->runJavaScript("window.open('/login.aspx')");
    QVERIFY(waitUntil([&] { return !loginRequests().isEmpty(); }, 15000));
    settle(500);
    const auto requests = loginRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "POST");
    // The exact bytes are expected here, as for the main window; only logins in frames are
    // compared field by field.
    QCOMPARE(requests[0].body, expectedBody("a&b=c"));
    // The opener must keep its page: the post belongs to the new window.
    QCOMPARE(form->WebBrowserMain->title(), "/start");
}

void TestHandOff::customerNumberIsReadAtEachHandOff()
{
    TMainForm *form = openAt("/start");
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx'");
    QVERIFY(waitUntil([&] { return loginRequests().size() == 1; }, 15000));
    QCOMPARE(loginRequests()[0].body, expectedBody("a&b=c"));

    // The surrounding spaces and the hyphen must reach the server untouched: the second body ends
    // in CustomerNumber= C-2 with both spaces kept, so the value is neither trimmed nor escaped.
    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", " C-2 "}});
    // Waits until the first login page is showing; a click or navigation before that would still
    // meet /start or interrupt the load.
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/login.aspx"; }, 10000));
    userClicksInto(form); // a second hand-off follows only the user's action
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx'");
    QVERIFY(waitUntil([&] { return loginRequests().size() == 2; }, 15000));
    // Had the number been kept from the first hand-off, this body would still end in a&b=c.
    QCOMPARE(loginRequests()[1].body, expectedBody(" C-2 "));
}

void TestHandOff::unsendableCustomerNumberSendsNothing()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                                "<a id='link' href='/login.aspx'>log in</a></body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    // Written after the window opened with a number that can be sent, so the failure arises at the
    // hand-off and not at start-up.
    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", u8"客户"}});
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('link').click()");
    QVERIFY(waitUntil([&] { return !warnings->warnings().isEmpty(); }, 10000));
    // Long enough for a second warning or a late request to show itself before both are counted.
    settle(1000);
    QCOMPARE(warnings->warnings().size(), 1);
    // U+5BA2 is the first of the two characters, so the warning names the exact character that
    // stopped the request.
    QVERIFY2(warnings->warnings()[0].contains("U+5BA2"), qPrintable(warnings->warnings()[0]));
    QVERIFY(loginRequests().isEmpty());
    QCOMPARE(form->WebBrowserMain->title(), "/start"); // stays on the page it showed
}

// Every way a page may lead to a login address: only the configured origin
// (scheme, host, port of `url`) ever receives the fields, and in a frame only
// under a top document of that origin. %APP% is the application's server,
// %SITE% another site (127.0.0.2), %PORT% the application's host on another
// port.
void TestHandOff::onlyTheApplicationGetsTheFields_data()
{
    // A row starts from a body in the application's page, from a script, or from both. doneAt and
    // donePath name the request that shows the navigation has reached its end; only then is it
    // meaningful to count what was not sent.
    QTest::addColumn<QByteArray>("startBody");   // the application's /start
    QTest::addColumn<QString>("trigger");        // script run in /start once loaded
    QTest::addColumn<QString>("doneAt");         // "app", "site" or "port": where the last request lands
    QTest::addColumn<QByteArray>("donePath");
    QTest::addColumn<int>("appPosts");           // login POSTs the application gets

    const QByteArray click = "<script>setTimeout(() => document.getElementById('go').click(), 50)</script>";
    // Builds a link that clicks itself after 50 ms. The placeholders in the address stay in place
    // until the test fills them in, as the servers do not exist yet while the rows are made.
    auto link = [&](const QByteArray &href) { return "<a id='go' href='" + href + "'>go</a>" + click; };

    QTest::newRow("same origin: handed off") << link("/login.aspx") << "" << "app" << QByteArray("/landed") << 1;
    // The query is part of what is matched, so this address is posted to although its path is /x.
    QTest::newRow("same origin, text only in the query: handed off")
        << link("/x?next=/app/login.aspx") << "" << "app" << QByteArray("/x") << 1;
    // A fragment is not sent to a server and does not make an address a login: the page gets a
    // plain GET.
    QTest::newRow("same origin, text only in the fragment: an ordinary navigation")
        << link("/page#login.aspx") << "" << "app" << QByteArray("/page") << 0;
    QTest::newRow("link, other host") << link("%SITE%/login.aspx") << "" << "site" << QByteArray("/landed") << 0;
    QTest::newRow("link, other port") << link("%PORT%/login.aspx") << "" << "port" << QByteArray("/landed") << 0;
    QTest::newRow("other host, text only in the query")
        << link("%SITE%/x?next=/app/login.aspx") << "" << "site" << QByteArray("/x") << 0;
    QTest::newRow("other host, text only in the fragment")
        << link("%SITE%/page#login.aspx") << "" << "site" << QByteArray("/page") << 0;
    QTest::newRow("window.open, other host") << QByteArray() << "window.open('%SITE%/login.aspx')" << "site"
                                             << QByteArray("/landed") << 0;
    QTest::newRow("server redirect, top level") << link("/to-site") << "" << "site" << QByteArray("/landed") << 0;
    // The frame's own address names the application; only the redirect leads to the other site, so
    // the decision cannot rest on the address first asked for.
    QTest::newRow("server redirect in a frame")
        << QByteArray("<iframe name='r' src='/frame-to-site'></iframe>") << "" << "site" << QByteArray("/landed") << 0;
    QTest::newRow("frame of another site going to its own login page")
        << QByteArray("<iframe name='x' src='%SITE%/link'></iframe>") << "" << "site" << QByteArray("/landed") << 0;
    // Both steps happen on the other site, and the second address matches only when letter case is
    // ignored.
    QTest::newRow("another site sending itself to /x/LOGIN.ASPX")
        << link("%SITE%/bounce") << "" << "site" << QByteArray("/x/LOGIN.ASPX") << 0;
    // The frame's document comes from an attribute and has no address of its own, and the
    // navigation is started by markup without a click or script.
    QTest::newRow("meta refresh in a srcdoc frame")
        << QByteArray("<iframe srcdoc=\"<meta http-equiv='refresh' content='0;url=%SITE%/login.aspx'>\"></iframe>")
        << "" << "site" << QByteArray("/landed") << 0;
    QTest::newRow("GET form, other host")
        << QByteArray("<form id='f' method='get' action='%SITE%/login.aspx'><input name='user' value='u'></form>"
                      "<script>setTimeout(() => document.getElementById('f').submit(), 50)</script>")
        << "" << "site" << QByteArray("/landed") << 0;
    // The answer is an attachment, so no page loads and nothing is reported to /landed; the
    // request for the file itself ends the row.
    QTest::newRow("download address, other host") << link("%SITE%/files/login.aspx") << "" << "site"
                                                  << QByteArray("/files/login.aspx") << 0;
    // A page of another site framing the application's login page: the
    // frame gets an ordinary GET, and the framing page (watching its own
    // document for any form) sees no fields.
    QTest::newRow("the application's login page framed by another site")
        << QByteArray() << "location.href = '%SITE%/framer'" << "app" << QByteArray("/landed") << 0;
    QTest::newRow("the application's login page framed by another port")
        << QByteArray() << "location.href = '%PORT%/framer'" << "app" << QByteArray("/landed") << 0;
}

void TestHandOff::onlyTheApplicationGetsTheFields()
{
    QFETCH(QByteArray, startBody);
    QFETCH(QString, trigger);
    QFETCH(QString, doneAt);
    QFETCH(QByteArray, donePath);
    QFETCH(int, appPosts);
    HttpCaptureServer site("127.0.0.2");
    HttpCaptureServer port;
    HttpCaptureServer &app = *server;
    // Takes the text by value and returns a changed copy, so the template can be reused. The
    // servers must already be listening, because their ports are part of the addresses.
    auto fill = [&](QByteArray text) {
        return text.replace("%APP%", app.url("")).replace("%SITE%", site.url("")).replace("%PORT%", port.url(""));
    };
    // All three get the same pages, so a wrong turn leads to a working page on the wrong server,
    // where it is recorded, and not to a failed load.
    for (HttpCaptureServer *each : {&app, &site, &port}) {
        setFramePages(*each);
        // The redirect names the other site in full, on every server, so it crosses over wherever
        // it is followed.
        each->setRedirect("/to-site", site.url("/login.aspx"));
        each->setPage("/frame-to-site", "<html><body><script>setTimeout(() => { location.href = '/to-site'; }, 50)"
                                        "</script></body></html>");
        each->setRedirect("/bounce", "/x/LOGIN.ASPX");
        // The attachment header and the binary type make the engine offer a download and not
        // display the answer.
        HttpCaptureServer::Response file;
        file.contentType = "application/octet-stream";
        file.body = "data";
        file.headers.append(qMakePair(QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"login.bin\"")));
        each->setPage("/files/login.aspx", file);
        // Watches its own document for any form the shell might build.
        each->setPage("/framer", fill("<html><head><title>/framer</title></head><body><script>"
                                      "new MutationObserver((records) => { for (const r of records)"
                                      "  for (const n of r.addedNodes) if (n.querySelectorAll) {"
                                      "    const fields = [...n.querySelectorAll('input')].map(i => i.name + '=' + i.value);"
                                      "    if (fields.length) new Image().src = '/leak?' + encodeURIComponent(fields.join('&'));"
                                      "  } }).observe(document, { childList: true, subtree: true });"
                                      "</script><iframe name='app' src='%APP%/login.aspx'></iframe></body></html>"));
    }
    app.setPage("/start", "<html><head><title>/start</title></head><body>" + fill(startBody) + "</body></html>");
    // A save dialog, should the download come up: cancelled.
    DialogDriver<QFileDialog> cancelSave([](QFileDialog *dialog) { dialog->reject(); });

    TMainForm *form = openAt("/start");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // Scripts carry placeholders too, so they go through the same filling before they run.
    if (!trigger.isEmpty())
        form->WebBrowserMain->page()->runJavaScript(QString::fromLatin1(fill(trigger.toLatin1())));
    HttpCaptureServer &done = doneAt == "app" ? app : doneAt == "site" ? site : port;
    QVERIFY2(done.waitForRequest(donePath), donePath.constData());
    // The awaited request may come before a wrong one; the pause gives fields still under way time
    // to arrive.
    settle(1000);

    QCOMPARE(fieldRequests(site), 0);
    QCOMPARE(fieldRequests(port), 0);
    QCOMPARE(fieldRequests(app), appPosts);
    // Counts POSTs to any path, with or without fields, so an empty form sent by mistake is
    // noticed as well.
    int posts = 0;
    for (const auto &request : app.requests())
        posts += request.method == "POST";
    QCOMPARE(posts, appPosts);
    // A framing page reports forms added to its document through this path, so an empty list shows
    // that no field was ever placed where a foreign page could read it.
    QVERIFY(site.requestsFor("/leak").isEmpty() && port.requestsFor("/leak").isEmpty());
    if (appPosts == 0) {
        // Nothing but ordinary requests: the login address was asked for as it was.
        for (HttpCaptureServer *each : {&app, &site, &port})
            for (const auto &request : each->requests())
                QVERIFY2(!request.target.contains("machine"), request.target.constData());
    }
    QVERIFY(warnings->warnings().isEmpty());
}

// The configured origin is read when the navigation happens: after `url` in
// app.config names another scheme (or site), the page's own login link is an
// ordinary navigation.
void TestHandOff::configuredOriginIsReadAtEachNavigation()
{
    setFramePages(*server);
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<iframe name='work' src='/page'></iframe></body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // Host and port stay the same and only the scheme changes, so the test fails if the comparison
    // leaves the scheme out.
    QString https = server->urlString("/start");
    https.replace("http://", "https://");
    writeAppConfig({{"url", https}, {"customerNumber", "a&b=c"}});
    // The frame goes first and the top window second, so both kinds of navigation are checked
    // against the changed configuration. The top navigation has to wait for the frame to land, as
    // it would otherwise remove the frame.
    form->WebBrowserMain->page()->runJavaScript("frames[0].location.href = '/login.aspx'");
    QVERIFY(server->waitForRequest("/landed"));
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx'");
    QVERIFY(waitUntil([&] { return server->requestsFor("/landed").size() == 2; }, 15000));
    settle(500);
    // The requests are not cleared afterwards, so this zero is also the starting point for the
    // count of one awaited at the end.
    QCOMPARE(fieldRequests(*server), 0);
    for (const auto &request : server->requestsFor("/login.aspx"))
        QCOMPARE(request.method, "GET");

    // Back to the page's own origin: handed off (no hand-off came before).
    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", "a&b=c"}});
    // The added query makes this a different address from the login page now showing, so it is a
    // real navigation to a new page.
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx?again'");
    QVERIFY(waitUntil([&] { return fieldRequests(*server) == 1; }, 15000));
}

// A pop-up whose page goes to the login page and closes itself right after
// (its window goes while the shell still asks the page how it wrote the
// address): the window goes quietly, the main window works on.
void TestHandOff::popUpClosingAsItsLoginGoesOutGoesQuietly()
{
    server->setPage("/p", "<html><head><title>/p</title></head><body></body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    for (int round = 0; round < 3; ++round) {
        form->WebBrowserMain->page()->runJavaScript("window.open('/p')");
        QPointer<TMainForm> popup = waitForPopUp(form, "/p");
        QVERIFY(popup);
        popup->WebBrowserMain->page()->runJavaScript(
            "location.href = '/login.aspx'; setTimeout(function () { window.close(); }, 0)");
        QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
        settle(300);
    }
    for (const auto &request : loginRequests()) {
        QCOMPARE(request.method, "POST");
        QCOMPARE(request.body, expectedBody("a&b=c"));
    }
    form->WebBrowserMain->page()->runJavaScript("document.title = 'still here'");
    QVERIFY(waitForTitle(form->WebBrowserMain, "still here"));
    QVERIFY(warnings->warnings().isEmpty());
}

// The class with Q_OBJECT is defined in a .cpp, so the generated moc code has to be included below
// it in the same file.
APPSHELL_GUI_TEST_MAIN(TestHandOff)
#include "tst_handoff.moc"
