#include "WarningRecorder.h"
#include "login/LoginRequest.h"
#include "platform/Error.h"
#include "platform/ProgramLocation.h"

#include <QFile>
#include <QtTest>

class TestLoginRequest : public QObject
{
    Q_OBJECT

private slots:
    void recognisesLoginNavigations_data();
    void recognisesLoginNavigations();
    void tokenFromLocalTime_data();
    void tokenFromLocalTime();
    void marksTheAddress_data();
    void marksTheAddress();
    void formEncodes_data();
    void formEncodes();
    void flagIsTheDoubleDigest_data();
    void flagIsTheDoubleDigest();
    void headerTextIsExact();
    void buildsTheWholeRequest();
    void customerNumberIsReadFromTheFileEachTime();
    void refusesCharactersAboveOneByte_data();
    void refusesCharactersAboveOneByte();
};

// An address counts when it holds login.aspx in any ASCII letter case, wherever that stands, and
// does not hold the word machine in any case. The second rule keeps a marked address from being
// taken again, since the marker contains that word.
void TestLoginRequest::recognisesLoginNavigations_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("login");
    QTest::newRow("login page") << "http://h/app/login.aspx" << true;
    QTest::newRow("any letter case") << "http://h/App/Login.ASPX" << true;
    QTest::newRow("in the query") << "http://h/x?next=login.aspx" << true;
    QTest::newRow("in the fragment") << "http://h/x#login.aspx" << true;
    QTest::newRow("logon is not login") << "http://h/app/logon.aspx" << false;
    QTest::newRow("machine in the path") << "http://h/Machines/login.aspx" << false;
    QTest::newRow("already marked") << "http://h/login.aspx?machine&.rand=8041" << false;
    QTest::newRow("MACHINE in the host") << "http://MACHINE.h/login.aspx" << false;
    QTest::newRow("plain page") << "http://h/index.html" << false;
    QTest::newRow("empty") << "" << false;
    // Only ASCII letters fold: a dotless capital I stays as it is.
    QTest::newRow("non-ASCII capital") << QString("http://h/log\u0130n.aspx") << false;
}

void TestLoginRequest::recognisesLoginNavigations()
{
    QFETCH(QString, address);
    QFETCH(bool, login);
    QCOMPARE(IsLoginNavigation(address), login);
}

// Each digit of the date and time is multiplied by four and the products are joined without
// padding. The year 2013 gives 8, 0, 4, 12, the month 12 gives 4, 8 and the day 26 gives 8, 24, so
// the token begins with 8041248824.
void TestLoginRequest::tokenFromLocalTime_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("token");
    // Milliseconds are padded to two digits, not three: 5 becomes 05 and ends the token with 0,
    // 20, while 123 ends it with 4, 8, 12. The length of a token therefore varies.
    QTest::newRow("5 ms, two digits")
        << QDateTime(QDate(2013, 12, 26), QTime(3, 39, 36, 5)) << "804124882401212361224020";
    QTest::newRow("123 ms, three digits")
        << QDateTime(QDate(2013, 12, 26), QTime(3, 39, 36, 123)) << "8041248824012123612244812";
    QTest::newRow("999 ms, late evening")
        << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999)) << "808244812481220362036363636";
    // Month, day and the parts of the time keep their leading zeros, so 1 January gives 04 twice
    // and midnight with 0 ms adds eight zeros.
    QTest::newRow("0 ms, midnight")
        << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0, 0)) << "80828040400000000";
}

void TestLoginRequest::tokenFromLocalTime()
{
    QFETCH(QDateTime, time);
    QFETCH(QString, token);
    QCOMPARE(MakeRandToken(time), token);
}

// The marker goes to the very end of the address, even behind a fragment. It is joined with & when
// a question mark stands anywhere before it, and with ? otherwise.
void TestLoginRequest::marksTheAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("marked");
    QTest::newRow("no query") << "http://h/login.aspx" << "http://h/login.aspx?machine&.rand=48";
    QTest::newRow("query") << "http://h/login.aspx?x=1" << "http://h/login.aspx?x=1&machine&.rand=48";
    QTest::newRow("after the fragment")
        << "http://h/login.aspx#top" << "http://h/login.aspx#top?machine&.rand=48";
    QTest::newRow("? in the fragment")
        << "http://h/login.aspx#a?b" << "http://h/login.aspx#a?b&machine&.rand=48";
}

void TestLoginRequest::marksTheAddress()
{
    QFETCH(QString, address);
    QFETCH(QString, marked);
    QCOMPARE(AppendMachineMarker(address, "48"), marked);
}

// The low byte picks the branch, but the output is made from the whole character. U+0141 ends in
// 41, a letter, and passes unchanged; U+4E2D ends in 2D, a hyphen, and is written as % with all
// four of its digits. Smaller values are padded to two digits, as in %0A.
void TestLoginRequest::formEncodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("hyphen and blank") << "AB-12 x" << "AB%2D12+x";
    QTest::newRow("e acute") << QString(QChar(0xE9)) << "%E9";
    QTest::newRow("equals, ampersand, percent") << "a=b&c%" << "a%3Db%26c%25";
    QTest::newRow("control character") << QString(QChar(0x0A)) << "%0A";
    QTest::newRow("client code form") << "00-1A-2B-3C-4D-5E" << "00%2D1A%2D2B%2D3C%2D4D%2D5E";
    QTest::newRow("hex machine code unchanged") << "BFEBFBFF000906EA" << "BFEBFBFF000906EA";
    // Above U+00FF the low byte decides.
    QTest::newRow("low byte is a letter") << QString(QChar(0x0141)) << QString(QChar(0x0141));
    QTest::newRow("low byte is a blank") << QString(QChar(0x4E20)) << "+";
    QTest::newRow("three digits") << QString(QChar(0x0100)) << "%100";
    QTest::newRow("four digits") << QString(QChar(0x4E2D)) << "%4E2D";
    QTest::newRow("empty") << "" << "";
}

void TestLoginRequest::formEncodes()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(FormEncode(text), encoded);
}

// The inner digest is passed on as uppercase hex, while the flag itself comes out in lowercase. A
// change of case in the inner one would give a different flag.
void TestLoginRequest::flagIsTheDoubleDigest_data()
{
    // Digests computed with md5sum over "00-1A-2B-3C-4D-5E" + machine code,
    // then over the uppercase hex of that.
    QTest::addColumn<QString>("machineCode");
    QTest::addColumn<QString>("flag");
    QTest::newRow("Intel-like") << "BFEBFBFF000906EA" << "1ceab495ea5baecc9ca5ce99256c6268";
    QTest::newRow("zeros") << "0000000000000000" << "0869eccab95d190cdf03a30dfe6f4229";
    QTest::newRow("AMD-like") << "178BFBFF00A20F12" << "a25560f0ba1f37c76976459300683c4d";
}

void TestLoginRequest::flagIsTheDoubleDigest()
{
    // The client code is part of the digested text, so the fixed values hold for this one code. A
    // build with another code skips the rows instead of failing them.
    if (ClientMacCode != "00-1A-2B-3C-4D-5E")
        QSKIP("digests were computed for the default client code");
    QFETCH(QString, machineCode);
    QFETCH(QString, flag);
    QCOMPARE(MakeLoginFlag(machineCode), flag);
}

void TestLoginRequest::headerTextIsExact()
{
    // 47 characters of text, a line feed, a carriage return and a NUL make 50. The comparison
    // below gives the length explicitly, because a conversion that looks for the end of the string
    // would stop at the NUL and lose it.
    QCOMPARE(LoginHeaderText.size(), 50);
    QCOMPARE(LoginHeaderText,
             QString::fromLatin1("Content-Type: application/x-www-form-urlencoded\n\r\0", 50));
}

void TestLoginRequest::buildsTheWholeRequest()
{
    // The time of the first token row, so its token can be written out in the expected address.
    const QDateTime time(QDate(2013, 12, 26), QTime(3, 39, 36, 5));
    const LoginRequest request =
        BuildLoginRequest("http://h/login.aspx?x=1", "BFEBFBFF000906EA", time, [] { return QString("a&b=c"); });
    QCOMPARE(request.address, "http://h/login.aspx?x=1&machine&.rand=804124882401212361224020");
    // The client code is form-encoded, while the customer number goes in as it is: its & and =
    // stand unescaped in the expected body.
    const QString expectedBody = "MacCode=" + FormEncode(ClientMacCode)
        + "&DiskCode=BFEBFBFF000906EA&Flag=" + MakeLoginFlag("BFEBFBFF000906EA")
        + "&CustomerNumber=a&b=c";
    QCOMPARE(request.body, expectedBody);
    QCOMPARE(FormEncode(ClientMacCode).count("%2D"), 5);
    QCOMPARE(request.headers, LoginHeaderText);
    QCOMPARE(request.bodyBytes, expectedBody.toLatin1());

    // One byte per character, Latin-1 characters included.
    const LoginRequest latin =
        BuildLoginRequest("http://h/login.aspx", "0000000000000000", time, [] { return QString(u8"café"); });
    // The last five bytes are =, c, a, f and E9. In UTF-8 the é would take two bytes and the
    // comparison would fail.
    QCOMPARE(latin.bodyBytes.right(5), QByteArray("=caf\xe9"));
}

void TestLoginRequest::customerNumberIsReadFromTheFileEachTime()
{
    const QString path = platform::programDirectory() + "app.config";
    auto write = [&](const QByteArray &content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    WarningRecorder recorder;
    write("<c><s><customerNumber> 42 </customerNumber></s></c>");
    QVERIFY(BuildLoginBody("0000000000000000", recorder.box()).endsWith("&CustomerNumber= 42 "));
    write("<c><s><customerNumber>43</customerNumber></s></c>");
    QVERIFY(BuildLoginBody("0000000000000000", recorder.box()).endsWith("&CustomerNumber=43"));
    write("<c><s><appName>x</appName></s></c>");
    QVERIFY(BuildLoginBody("0000000000000000", recorder.box()).endsWith("&CustomerNumber="));
    QVERIFY(recorder.warnings().isEmpty());
    QVERIFY(QFile::remove(path));
    QVERIFY(BuildLoginBody("0000000000000000", recorder.box()).endsWith("&CustomerNumber="));
    QCOMPARE(recorder.warnings().size(), 1); // the read warns, the build goes on
}

void TestLoginRequest::refusesCharactersAboveOneByte_data()
{
    QTest::addColumn<QString>("customerNumber");
    QTest::addColumn<QString>("message"); // empty: the request is built
    // Positions count from 1 and the code is uppercase hex: in C-10€24 the sign is the fifth
    // character, U+20AC. The message names just the first character that cannot be sent.
    const auto refused = [](int position, const QString &character, const QString &code) {
        return QString(u8"无法登录：客户编码（app.config 中的 customerNumber）的第 %1 个字符“%2”（U+%3）"
                       u8"无法发送。登录请求只能发送 U+00FF 以内的字符，请改正客户编码。")
            .arg(position)
            .arg(character, code);
    };
    QTest::newRow("Chinese from the first") << QString(u8"客户") << refused(1, u8"客", "5BA2");
    QTest::newRow("a sign inside") << QString(u8"C-10€24") << refused(5, u8"€", "20AC");
    QTest::newRow("Latin-1 passes, the dash after it does not")
        << QString(u8"Müller‐1") << refused(7, u8"‐", "2010");
    // The two surrogates of the emoji are read as one character, so the message shows 1F600 and
    // not half of a pair.
    QTest::newRow("beyond the basic plane, counted as one")
        << QString(u8"C😀1😀") << refused(2, u8"😀", "1F600");
    QTest::newRow("up to U+00FF is sent") << QString(u8"ÿ C-1 ü") << QString();
}

// A build that succeeds must belong to a row without a message, and one that throws must carry
// exactly the row's text, the same that unsendableCharacterText returns.
void TestLoginRequest::refusesCharactersAboveOneByte()
{
    QFETCH(QString, customerNumber);
    QFETCH(QString, message);
    const QDateTime time = QDateTime::currentDateTime();
    QCOMPARE(unsendableCharacterText(customerNumber), message);
    try {
        const LoginRequest request = BuildLoginRequest("http://h/login.aspx", "0000000000000000", time,
                                                       [&] { return customerNumber; });
        QVERIFY2(message.isEmpty(), "the build must fail");
        QVERIFY(request.bodyBytes.endsWith("&CustomerNumber=" + customerNumber.toLatin1()));
    } catch (const platform::Error &error) {
        QCOMPARE(error.message(), message);
    }
}

QTEST_GUILESS_MAIN(TestLoginRequest)
#include "tst_loginrequest.moc"
