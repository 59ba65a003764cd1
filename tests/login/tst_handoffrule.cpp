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
    void decides_data();
    void decides();
    void sameOrigin_data();
    void sameOrigin();
};

void TestHandOffRule::decides_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inFrame");
    QTest::addColumn<QString>("top");
    QTest::addColumn<bool>("awaiting");
    QTest::addColumn<HandOffDecision>("decision");
    const QString app = "http://app.example:8080/start";
    const auto H = HandOffDecision::HandOff;
    const auto O = HandOffDecision::Ordinary;
    const auto N = HandOffDecision::NotLogin;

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
    QTest::newRow("other host") << app << "http://other.example:8080/login.aspx" << false << "" << false << O;
    QTest::newRow("other port") << app << "http://app.example:8081/login.aspx" << false << "" << false << O;
    QTest::newRow("default port is not 8080") << app << "http://app.example/login.aspx" << false << "" << false << O;
    QTest::newRow("other scheme") << app << "https://app.example:8080/login.aspx" << false << "" << false << O;
    QTest::newRow("other host, query only") << app << "http://other.example/x?next=/app/login.aspx" << false << ""
                                            << false << O;
    QTest::newRow("other host, fragment only") << app << "http://other.example/page#login.aspx" << false << ""
                                               << false << N;
    QTest::newRow("subdomain") << app << "http://evil.app.example:8080/login.aspx" << false << "" << false << O;
    QTest::newRow("user info trick") << app << "http://app.example:8080@other.example/login.aspx" << false << ""
                                     << false << O;
    QTest::newRow("default port written") << "https://app.example/" << "https://app.example:443/login.aspx" << false
                                          << "" << false << H;
    QTest::newRow("bare host configured") << "app.example" << "http://app.example/login.aspx" << false << ""
                                          << false << H;
    QTest::newRow("nothing configured") << "" << "http://app.example/login.aspx" << false << "" << false << O;
    QTest::newRow("file configured") << "file:///srv/app/index.html" << "file:///srv/app/login.aspx" << false
                                     << "" << false << O;
    QTest::newRow("frame under the application") << app << "http://app.example:8080/login.aspx" << true
                                                 << "http://app.example:8080/start" << false << H;
    QTest::newRow("frame under another origin") << app << "http://app.example:8080/login.aspx" << true
                                                << "http://other.example/framer" << false << O;
    QTest::newRow("frame under another port") << app << "http://app.example:8080/login.aspx" << true
                                              << "http://app.example:9090/framer" << false << O;
    QTest::newRow("frame of another site under the application")
        << app << "http://other.example/login.aspx" << true << "http://app.example:8080/start" << false << O;
    QTest::newRow("frame, no top known") << app << "http://app.example:8080/login.aspx" << true << "" << false << O;
    QTest::newRow("after a hand-off, before the user acted")
        << app << "http://app.example:8080/Login.aspx?ReturnUrl=%2f&err=1" << false << "" << true << O;
    QTest::newRow("after a hand-off, in a frame")
        << app << "http://app.example:8080/Login.aspx?err=1" << true << "http://app.example:8080/start" << true << O;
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
    context.configuredUrl = configured;
    context.inFrame = inFrame;
    context.topDocument = QUrl(top);
    context.awaitingUserAction = awaiting;
    QCOMPARE(DecideHandOff(address, context), decision);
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

QTEST_GUILESS_MAIN(TestHandOffRule)
#include "tst_handoffrule.moc"
