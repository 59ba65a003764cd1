#include "login/HandOffRule.h"

#include <QtTest>

using login::DecideHandOff;
using login::HandOffContext;
using login::HandOffDecision;

Q_DECLARE_METATYPE(login::HandOffDecision)

// The hand-off decision: only the configured origin ever gets the fields.
class TestHandOffRule : public QObject
{
    Q_OBJECT

private slots:
    void addressAsWritten_data();
    void addressAsWritten();
    void decides_data();
    void decides();
    void sameOrigin_data();
    void sameOrigin();
    void applicationOrigins_data();
    void applicationOrigins();
    void startRedirectsOverPlainHttp_data();
    void startRedirectsOverPlainHttp();
    void listedOrigins_data();
    void listedOrigins();
    void loopBound();
};

void TestHandOffRule::decides_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("awaiting"); // the window's loop bound says no
    QTest::addColumn<HandOffDecision>("decision");
    const QString app = "http://app.example:8080/start";
    const auto H = HandOffDecision::HandOff;
    const auto O = HandOffDecision::Ordinary;
    const auto N = HandOffDecision::NotLogin;
    const auto X = HandOffDecision::NotApplication;
    const auto L = HandOffDecision::LoopBound;

    QTest::newRow("same origin") << app << "http://app.example:8080/login.aspx" << false << "" << false << H;
    QTest::newRow("same origin, any case") << app << "HTTP://APP.example:8080/X/LOGIN.ASPX" << false << "" << false << H;
    QTest::newRow("same origin, query only") << app << "http://app.example:8080/x?next=/app/login.aspx" << false << ""
                                             << false << H;
    QTest::newRow("same origin, fragment only") << app << "http://app.example:8080/page#login.aspx" << false << ""
                                                << false << N;
    QTest::newRow("same origin, login page with a fragment")
        << app << "http://app.example:8080/login.aspx#top" << false << "" << false << H;
    QTest::newRow("marked") << app << "http://app.example:8080/login.aspx?machine&.rand=1" << false << "" << false << N;
    QTest::newRow("not a login") << app << "http://other.example/page" << false << "" << false << N;
    QTest::newRow("other host") << app << "http://other.example:8080/login.aspx" << false << "" << false << X;
    QTest::newRow("other port") << app << "http://app.example:8081/login.aspx" << false << "" << false << X;
    QTest::newRow("default port is not 8080") << app << "http://app.example/login.aspx" << false << "" << false << X;
    QTest::newRow("other scheme") << app << "https://app.example:8080/login.aspx" << false << "" << false << X;
    QTest::newRow("other host, query only") << app << "http://other.example/x?next=/app/login.aspx" << false << ""
                                            << false << X;
    QTest::newRow("other host, fragment only") << app << "http://other.example/page#login.aspx" << false << ""
                                               << false << N;
    QTest::newRow("subdomain") << app << "http://evil.app.example:8080/login.aspx" << false << "" << false << X;
    QTest::newRow("user info trick") << app << "http://app.example:8080@other.example/login.aspx" << false << ""
                                     << false << X;
    QTest::newRow("default port written") << "https://app.example/" << "https://app.example:443/login.aspx" << false
                                          << "" << false << H;
    QTest::newRow("bare host configured") << "app.example" << "http://app.example/login.aspx" << false << ""
                                          << false << H;
    QTest::newRow("nothing configured") << "" << "http://app.example/login.aspx" << false << "" << false << X;
    QTest::newRow("file configured") << "file:///srv/app/index.html" << "file:///srv/app/login.aspx" << false
                                     << "" << false << X;
    QTest::newRow("frame under the application") << app << "http://app.example:8080/login.aspx" << true
                                                 << "http://app.example:8080/start" << false << H;
    QTest::newRow("frame under another origin") << app << "http://app.example:8080/login.aspx" << true
                                                << "http://other.example/framer" << false << O;
    QTest::newRow("frame under another port") << app << "http://app.example:8080/login.aspx" << true
                                              << "http://app.example:9090/framer" << false << O;
    QTest::newRow("frame of another site under the application")
        << app << "http://other.example/login.aspx" << true << "http://app.example:8080/start" << false << X;
    QTest::newRow("frame, no top known") << app << "http://app.example:8080/login.aspx" << true << "" << false << O;
    QTest::newRow("loop bound reached")
        << app << "http://app.example:8080/Login.aspx?ReturnUrl=%2f&err=1" << false << "" << true << L;
    QTest::newRow("loop bound reached, in a frame")
        << app << "http://app.example:8080/Login.aspx?err=1" << true << "http://app.example:8080/start" << true << L;
    QTest::newRow("loop bound reached, other host: the origin is told")
        << app << "http://other.example/Login.aspx" << false << "" << true << X;
    QTest::newRow("https upgrade of the configured host") << app << "https://app.example/Login.aspx" << false << ""
                                                          << false << H;
    QTest::newRow("https upgrade on the configured port is not assumed")
        << app << "https://app.example:8080/Login.aspx" << false << "" << false << X;
    QTest::newRow("no downgrade") << "https://app.example/" << "http://app.example/login.aspx" << false << ""
                                  << false << X;
}

void TestHandOffRule::decides()
{
    QFETCH(QString, configured);
    QFETCH(QString, address);
    QFETCH(bool, inFrame);
    QFETCH(QString, top);
    QFETCH(bool, awaiting);
    QFETCH(HandOffDecision, decision);
    HandOffContext context;
    context.applicationOrigins = login::ApplicationOrigins(configured, {}, {});
    context.inFrame = inFrame;
    context.topDocument = QUrl(top);
    context.loopAllows = !awaiting;
    QCOMPARE(DecideHandOff(address, context), decision);
    // What the user typed into a login page is never replaced.
    if (decision == HandOffDecision::HandOff) {
        context.formOfLoginPage = true;
        QCOMPARE(DecideHandOff(address, context), HandOffDecision::Ordinary);
    }
}

void TestHandOffRule::sameOrigin_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same") << "http://h:1/a" << "http://h:1/b?c#d" << true;
    QTest::newRow("host case") << "http://H/a" << "http://h/b" << true;
    QTest::newRow("default port") << "http://h/a" << "http://h:80/b" << true;
    QTest::newRow("port") << "http://h:1/a" << "http://h:2/a" << false;
    QTest::newRow("scheme") << "http://h/a" << "https://h/a" << false;
    QTest::newRow("host") << "http://h/a" << "http://g/a" << false;
    QTest::newRow("opaque") << "about:blank" << "about:blank" << false;
    QTest::newRow("data") << "data:text/html,x" << "data:text/html,x" << false;
    QTest::newRow("empty") << "" << "" << false;
}

void TestHandOffRule::sameOrigin()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    QCOMPARE(login::IsSameWebOrigin(QUrl(a), QUrl(b)), same);
}

// The origins the login data may go to: the configured one, its https
// upgrade, those the start navigation was redirected to, those listed.
void TestHandOffRule::applicationOrigins_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QStringList>("redirects");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("origins");
    QTest::newRow("http gets its https upgrade") << "http://App.example/start" << QStringList() << QStringList()
                                                 << QStringList{"http://app.example:80", "https://app.example:443"};
    QTest::newRow("https stays https") << "https://app.example/" << QStringList() << QStringList()
                                       << QStringList{"https://app.example:443"};
    QTest::newRow("port kept, upgrade on https's own")
        << "http://app.example:8080/" << QStringList() << QStringList()
        << QStringList{"http://app.example:8080", "https://app.example:443"};
    QTest::newRow("redirects and listed, each once")
        << "http://app.example/" << QStringList{"http://localhost:80", "https://app.example:443"}
        << QStringList{"http://127.0.0.3:80", "http://localhost:80"}
        << QStringList{"http://app.example:80", "https://app.example:443", "http://localhost:80", "http://127.0.0.3:80"};
    QTest::newRow("nothing configured: only what was listed") << "" << QStringList() << QStringList{"https://sso.example:443"}
                                                              << QStringList{"https://sso.example:443"};
    QTest::newRow("not a web address") << "file:///srv/app/" << QStringList() << QStringList() << QStringList();
}

void TestHandOffRule::applicationOrigins()
{
    QFETCH(QString, configured);
    QFETCH(QStringList, redirects);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, origins);
    QCOMPARE(login::ApplicationOrigins(configured, redirects, listed), origins);
}

// A start redirect names an origin of the application unless the application
// is on https and the redirect came over plain http.
void TestHandOffRule::startRedirectsOverPlainHttp_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("answered");
    QTest::addColumn<bool>("serversWord");
    QTest::newRow("https application, answered over https") << "https://app.example/" << "https://app.example/" << true;
    QTest::newRow("https application, answered over http") << "https://app.example/" << "http://sso.example/hop" << false;
    QTest::newRow("https application, any letter case") << "HTTPS://app.example/" << "HTTP://sso.example/" << false;
    QTest::newRow("http application, answered over http") << "http://app.example/" << "http://app.example/" << true;
    QTest::newRow("bare host is http") << "app.example" << "http://portal.example/" << true;
}

void TestHandOffRule::startRedirectsOverPlainHttp()
{
    QFETCH(QString, configured);
    QFETCH(QString, answered);
    QFETCH(bool, serversWord);
    QCOMPARE(login::IsServersWord(QUrl(answered), configured), serversWord);
}

// `loginOrigins` as an administrator writes it: good entries count, a bad one
// is left out and named, never widened into something else.
void TestHandOffRule::listedOrigins_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("origins");
    QTest::addColumn<QStringList>("malformed");
    QTest::newRow("missing") << "" << QStringList() << QStringList();
    QTest::newRow("blanks of any kind between")
        << "  https://SSO.example\n\thttp://127.0.0.3:8080  " << QStringList{"https://sso.example:443", "http://127.0.0.3:8080"}
        << QStringList();
    QTest::newRow("root slash allowed, default port written") << "https://sso.example:443/ http://a.example/"
                                                              << QStringList{"https://sso.example:443", "http://a.example:80"}
                                                              << QStringList();
    QTest::newRow("a path is not an origin") << "https://sso.example/passport/ http://a.example"
                                             << QStringList{"http://a.example:80"}
                                             << QStringList{"https://sso.example/passport/"};
    QTest::newRow("query, user info, other scheme, bare host, bad port")
        << "https://s.example?x=1 http://u@s.example ftp://s.example s.example http://s.example:99999 http://s.example:"
        << QStringList() << QStringList{"https://s.example?x=1", "http://u@s.example", "ftp://s.example", "s.example",
                                         "http://s.example:99999", "http://s.example:"};
    QTest::newRow("the same twice") << "http://a.example http://A.example:80" << QStringList{"http://a.example:80"}
                                    << QStringList();
    // As the origin of the address the engine navigates to.
    QTest::newRow("IPv6 addresses") << "http://[::1]:8080 https://[FE80::1]/"
                                    << QStringList{login::WebOrigin(QUrl("http://[::1]:8080/login.aspx")),
                                                   login::WebOrigin(QUrl("https://[fe80::1]/Login.aspx"))}
                                    << QStringList();
    QTest::newRow("a pattern is no origin") << "https://*.example.com * http://[::1"
                                            << QStringList() << QStringList{"https://*.example.com", "*", "http://[::1"};
}

void TestHandOffRule::listedOrigins()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, origins);
    QFETCH(QStringList, malformed);
    const login::ListedOrigins listed = login::ParseLoginOrigins(setting);
    QCOMPARE(listed.origins, origins);
    QCOMPARE(listed.malformed, malformed);
    if (!malformed.isEmpty()) {
        const QString text = login::MalformedOriginsText(malformed);
        for (const QString &entry : malformed)
            QVERIFY2(text.contains(entry), qPrintable(text));
    }
}

// At most three hand-offs within ten seconds in a row; a start again (input,
// a page of the application) or time passing lets the next one go.
void TestHandOffRule::loopBound()
{
    login::HandOffLoop loop;
    QVERIFY(loop.allows(0));
    loop.handedOff(0);
    loop.handedOff(100);
    QVERIFY(loop.allows(200));
    loop.handedOff(200);
    QVERIFY(!loop.allows(300));
    QVERIFY(!loop.allows(9999));  // the first is 9.999 s old
    QVERIFY(loop.allows(10000));  // the first is 10 s old: two remain within
    loop.handedOff(10000);
    QVERIFY(!loop.allows(10050)); // 100, 200 and 10000 within
    loop.startAgain();
    QVERIFY(!loop.counting());
    QVERIFY(loop.allows(10050));
    // A session expired after a long time with no input: the old hand-offs no longer count.
    loop.handedOff(20000);
    loop.handedOff(20001);
    loop.handedOff(20002);
    QVERIFY(!loop.allows(20003));
    QVERIFY(loop.allows(20000 + 30000));
}

// The page's text of a navigation is found by what the engine hands over
// for it; only a text that stands for the same address counts.
void TestHandOffRule::addressAsWritten_data()
{
    QTest::addColumn<QStringList>("written");
    QTest::addColumn<QString>("navigation"); // as the engine hands it over
    QTest::addColumn<QString>("found");
    const QString lower = "http://h/Login.aspx?ReturnUrl=%2fapp%2fa%20b.aspx%3fx%3d1&t=%7e%41";
    const QString engines = "http://h/Login.aspx?ReturnUrl=%2Fapp%2Fa%20b.aspx%3Fx%3D1&t=~A";
    QTest::newRow("lower-case escapes and escaped unreserved") << QStringList{lower} << engines << lower;
    QTest::newRow("the latest of two spellings")
        << QStringList{lower, "http://h/Login.aspx?ReturnUrl=%2Fapp%2fa%20b.aspx%3Fx%3d1&t=~%41"} << engines
        << "http://h/Login.aspx?ReturnUrl=%2Fapp%2fa%20b.aspx%3Fx%3d1&t=~%41";
    QTest::newRow("escapes in the path") << QStringList{"http://h/a%7e1/Sub%2fDir/Login.aspx"}
                                         << "http://h/a~1/Sub%2FDir/Login.aspx" << "http://h/a%7e1/Sub%2fDir/Login.aspx";
    QTest::newRow("another address") << QStringList{"http://h/Login.aspx?ReturnUrl=%2fother"} << engines << QString();
    QTest::newRow("another host") << QStringList{"http://other/Login.aspx?ReturnUrl=%2fapp%2fa%20b.aspx%3fx%3d1&t=%7e%41"}
                                  << engines << QString();
    QTest::newRow("an escaped delimiter is not the delimiter")
        << QStringList{"http://h/Login.aspx%3fx=1"} << "http://h/Login.aspx?x=1" << QString();
    QTest::newRow("none written") << QStringList{} << engines << QString();
}

void TestHandOffRule::addressAsWritten()
{
    QFETCH(QStringList, written);
    QFETCH(QString, navigation);
    QFETCH(QString, found);
    QCOMPARE(login::AddressAsWritten(written, QUrl(navigation)), found);
    if (!found.isEmpty())
        QVERIFY(login::IsRewrittenByEngine(found));
}

QTEST_GUILESS_MAIN(TestHandOffRule)
#include "tst_handoffrule.moc"
