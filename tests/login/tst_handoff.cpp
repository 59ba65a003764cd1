#include "ShellTestBed.h"
#include "login/LoginRequest.h"
#include "login/MachineCode.h"
#include "window/UnitWeb.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <memory>

namespace {

// The login form as a server expects it, computed here without the
// program's own builder.
QByteArray expectedBody(const QByteArray &customerNumber)
{
    const QByteArray client = ClientMacCode.toLatin1();
    const QByteArray machine = GetMachineCode().toLatin1();
    const QByteArray inner = QCryptographicHash::hash(client + machine, QCryptographicHash::Md5).toHex().toUpper();
    const QByteArray flag = QCryptographicHash::hash(inner, QCryptographicHash::Md5).toHex();
    return "MacCode=" + QByteArray(client).replace("-", "%2D") + "&DiskCode=" + machine + "&Flag=" + flag
        + "&CustomerNumber=" + customerNumber;
}

QMap<QByteArray, QByteArray> fieldsOf(const QByteArray &body)
{
    QMap<QByteArray, QByteArray> fields;
    for (const QByteArray &pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        fields.insert(QByteArray::fromPercentEncoding(pair.left(equals)),
                      QByteArray::fromPercentEncoding(QByteArray(pair.mid(equals + 1)).replace('+', ' ')));
    }
    return fields;
}

bool isLoginTarget(const QByteArray &target)
{
    return target.toLower().contains("login.aspx");
}

} // namespace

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
    void popUpHandsOffToo();
    void customerNumberIsReadAtEachHandOff();
    void unsendableCustomerNumberSendsNothing();

private:
    TMainForm *openAt(const QString &startPath);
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

TMainForm *TestHandOff::openAt(const QString &startPath)
{
    writeAppConfig({{"url", server->urlString(startPath)}, {"customerNumber", "a&b=c"}});
    return openMain();
}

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
        QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
        form->WebBrowserMain->page()->runJavaScript(trigger);
    }
    QVERIFY(QTest::qWaitFor([&] { return !loginRequests().isEmpty(); }, 15000));
    QTest::qWait(500);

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
    // The user sees the login page, not a failed load.
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == post.path(); }, 10000));
    QVERIFY(warnings->warnings().isEmpty());
}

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
    const QByteArray path = startPath.toLatin1().left(startPath.indexOf('?') < 0 ? startPath.size() : startPath.indexOf('?'));
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == path; }, 15000));
    const auto requests = server->requestsFor(path);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "GET");
    QCOMPARE(requests[0].target, startPath.toLatin1());
    QVERIFY(requests[0].body.isEmpty());
}

void TestHandOff::loginInAFrameLandsInThatFrame_data()
{
    QTest::addColumn<QByteArray>("frameElement");
    QTest::newRow("named frame, link") << QByteArray("<iframe name='work' src='/frame.html'></iframe>");
    QTest::newRow("unnamed frame, link") << QByteArray("<iframe src='/frame.html'></iframe>");
    QTest::newRow("frame created on the login page") << QByteArray("<iframe src='/login.aspx'></iframe>");
}

void TestHandOff::loginInAFrameLandsInThatFrame()
{
    QFETCH(QByteArray, frameElement);
    server->setPage("/start", "<html><head><title>/start</title></head><body>" + frameElement + "</body></html>");
    server->setPage("/frame.html", "<html><head><title>/frame.html</title></head><body>"
                                     "<a id='link' href='/login.aspx'>log in</a>"
                                     "<script>setTimeout(() => document.getElementById('link').click(), 300)</script>"
                                     "</body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(QTest::qWaitFor([&] { return !loginRequests().isEmpty(); }, 15000));
    QTest::qWait(500);
    const auto requests = loginRequests();
    QCOMPARE(requests.size(), 1);
    const HttpCaptureServer::Request &post = requests.first();
    QCOMPARE(post.method, "POST");
    QVERIFY2(QRegularExpression("^/login\\.aspx\\?machine&\\.rand=[0-9]+$").match(QString::fromLatin1(post.target)).hasMatch(),
             post.target.constData());
    QCOMPARE(post.headers.value("content-type"), "application/x-www-form-urlencoded");
    // The same fields; posted by a form, so a hyphen is not written %2D.
    QCOMPARE(fieldsOf(post.body), fieldsOf(expectedBody("a&b=c")));

    QCOMPARE(form->WebBrowserMain->title(), "/start"); // the top page stays
    QVERIFY(QTest::qWaitFor([&] {
        return evaluate(form->WebBrowserMain, "document.querySelector('iframe').contentDocument.title").toString()
            == "/login.aspx";
    }, 10000));
}

void TestHandOff::popUpHandsOffToo()
{
    TMainForm *form = openAt("/start");
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    form->WebBrowserMain->page()->runJavaScript("window.open('/login.aspx')");
    QVERIFY(QTest::qWaitFor([&] { return !loginRequests().isEmpty(); }, 15000));
    QTest::qWait(500);
    const auto requests = loginRequests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, "POST");
    QCOMPARE(requests[0].body, expectedBody("a&b=c"));
    QCOMPARE(form->WebBrowserMain->title(), "/start");
}

void TestHandOff::customerNumberIsReadAtEachHandOff()
{
    TMainForm *form = openAt("/start");
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx'");
    QVERIFY(QTest::qWaitFor([&] { return loginRequests().size() == 1; }, 15000));
    QCOMPARE(loginRequests()[0].body, expectedBody("a&b=c"));

    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", " C-2 "}});
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == "/login.aspx"; }, 10000));
    form->WebBrowserMain->page()->runJavaScript("location.href = '/login.aspx'");
    QVERIFY(QTest::qWaitFor([&] { return loginRequests().size() == 2; }, 15000));
    QCOMPARE(loginRequests()[1].body, expectedBody(" C-2 "));
}

void TestHandOff::unsendableCustomerNumberSendsNothing()
{
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                                "<a id='link' href='/login.aspx'>log in</a></body></html>");
    TMainForm *form = openAt("/start");
    QVERIFY(QTest::qWaitFor([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    writeAppConfig({{"url", server->urlString("/start")}, {"customerNumber", u8"客户"}});
    form->WebBrowserMain->page()->runJavaScript("document.getElementById('link').click()");
    QVERIFY(QTest::qWaitFor([&] { return !warnings->warnings().isEmpty(); }, 10000));
    QTest::qWait(1000);
    QCOMPARE(warnings->warnings().size(), 1);
    QVERIFY2(warnings->warnings()[0].contains("U+5BA2"), qPrintable(warnings->warnings()[0]));
    QVERIFY(loginRequests().isEmpty());
    QCOMPARE(form->WebBrowserMain->title(), "/start"); // stays on the page it showed
}

APPSHELL_GUI_TEST_MAIN(TestHandOff)
#include "tst_handoff.moc"
