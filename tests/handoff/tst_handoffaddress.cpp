#include "LoginWire.h"
#include "ShellTestBed.h"
#include "window/UnitWeb.h"

#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The address a login hand-off posts to, byte for byte, against what a bare
// view of the engine asks for when the page navigates there: a page that
// writes its escapes in lower case or escapes what needs none (a server that
// signs its query string compares them) gets its own text back, marked.
namespace {

// Lower-case escapes, escaped letters and "~": the engine's host is handed
// this re-encoded, a bare view asks for it as written.
const QByteArray ReturnUrlAddress = "/Login.aspx?ReturnUrl=%2fapp%2fa%20b.aspx%3fx%3d1&t=%7e%41";
const QByteArray PathAddress = "/app%7e1/Sub%2fDir/Login.aspx?x=%3a";

QByteArray page(const QByteArray &title, const QByteArray &body)
{
    return "<html><head><title>" + title + "</title></head><body>" + body + "</body></html>";
}

QByteArray loginPage(const QByteArray &title, const QByteArray &address)
{
    return page(title, "<a id='go' href='" + address + "'>log in</a>"
                       "<form id='form' method='post' action='" + address + "'><input name='user' value='u'></form>");
}

QString trigger(const QString &way, const QByteArray &address, bool inFrame)
{
    const QString in = inFrame ? "frames[0]." : "";
    const QString quoted = "'" + QString::fromLatin1(address) + "'";
    if (way == "link")
        return in + "document.getElementById('go').click()";
    if (way == "form")
        return in + "document.getElementById('form').submit()";
    if (way == "location.href")
        return in + "location.href = " + quoted;
    if (way == "location.replace")
        return in + "location.replace(" + quoted + ")";
    return in + "location.href = '/go'"; // answered with a redirect to the address
}

QList<HttpCaptureServer::Request> loginRequests(const HttpCaptureServer &server)
{
    QList<HttpCaptureServer::Request> logins;
    for (const auto &request : server.requests()) {
        if (isLoginTarget(request.target))
            logins.append(request);
    }
    return logins;
}

} // namespace

class TestHandOffAddress : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init() { setUpShell(); }
    void cleanup() { tearDownShell(); }

    void postsToTheAddressAsWritten_data();
    void postsToTheAddressAsWritten();

private:
    void serve(const QByteArray &address, bool inFrame)
    {
        server->setPage("/start", inFrame ? page("/start", "<iframe name='work' src='/frame'></iframe>")
                                          : loginPage("/start", address));
        server->setPage("/frame", loginPage("/frame", address));
        server->setRedirect("/go", address);
    }

    static bool waitForTrigger(QWebEngineView *view, bool inFrame)
    {
        return waitUntil([&] {
            return evaluate(view, inFrame ? "!!(frames[0] && frames[0].document.getElementById('form'))"
                                          : "!!document.getElementById('form')", 2000)
                .toBool();
        }, 15000);
    }

    // What the engine asks for, on its own, when the page navigates so.
    QByteArray bareViewAsks(const QString &way, const QByteArray &address, bool inFrame)
    {
        QWebEngineProfile profile; // off the record, no script of the shell's
        QWebEngineView view;
        view.setPage(new QWebEnginePage(&profile, &view));
        view.resize(400, 300);
        view.show();
        view.load(QUrl(server->urlString("/start")));
        if (!waitForTrigger(&view, inFrame))
            return "(the bare view's page did not load)";
        view.page()->runJavaScript(trigger(way, address, inFrame));
        if (!waitUntil([&] { return !loginRequests(*server).isEmpty(); }, 15000))
            return "(the bare view asked for nothing)";
        const QByteArray target = loginRequests(*server).constFirst().target;
        server->clear();
        return target;
    }
};

void TestHandOffAddress::postsToTheAddressAsWritten_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QByteArray>("address");
    for (const bool inFrame : {false, true}) {
        const char *place = inFrame ? "in a frame" : "top level";
        for (const char *way : {"link", "form", "location.href", "location.replace", "server redirect"})
            QTest::addRow("%s, %s", way, place) << QString::fromLatin1(way) << inFrame << ReturnUrlAddress;
        QTest::addRow("escapes in the path, link, %s", place) << "link" << inFrame << PathAddress;
    }
}

void TestHandOffAddress::postsToTheAddressAsWritten()
{
    QFETCH(QString, way);
    QFETCH(bool, inFrame);
    QFETCH(QByteArray, address);
    serve(address, inFrame);
    const QByteArray bare = bareViewAsks(way, address, inFrame);
    QVERIFY2(bare.startsWith('/'), bare.constData());

    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", "a&b=c"}});
    TMainForm *form = openMain();
    QVERIFY(waitForTrigger(form->WebBrowserMain, inFrame));
    form->WebBrowserMain->page()->runJavaScript(trigger(way, address, inFrame));
    QVERIFY(waitUntil([&] {
        const auto logins = loginRequests(*server);
        return !logins.isEmpty() && logins.constLast().method == "POST";
    }, 15000));
    const auto logins = loginRequests(*server);
    const HttpCaptureServer::Request &post = logins.constLast();
    QCOMPARE(fieldsOf(post.body), fieldsOf(expectedBody("a&b=c")));

    if (way == "server redirect") {
        // No document sees a server's redirect before the engine has parsed
        // its address: the hand-off has it only as the engine hands it over.
        const QByteArray reEncoded = QUrl(QString::fromLatin1(server->url(bare))).toEncoded(QUrl::RemoveScheme
                                                                                          | QUrl::RemoveAuthority);
        QVERIFY2(isMarked(post.target, reEncoded), post.target.constData());
        QVERIFY(reEncoded != bare);
        return;
    }
    QVERIFY2(isMarked(post.target, bare), (post.target + " against the bare view's " + bare).constData());
    QCOMPARE(logins.size(), 1); // nothing unmarked went before it
    // Posted by a form of the application's own page.
    QCOMPARE(post.headers.value("origin"), server->url(""));
    QVERIFY(warnings->warnings().isEmpty());
}

APPSHELL_GUI_TEST_MAIN(TestHandOffAddress)
#include "tst_handoffaddress.moc"
