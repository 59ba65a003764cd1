/*
 * Checks pure functions that read a dialog's feature text, work out its window rectangle, parse
 * appshell-dialog: requests, decide which addresses and origins are allowed, and build the JSON
 * replies. Except for the last test, each test is a pair: the _data function fills a table, and
 * the test fetches one row and compares the function's result with it. The helpers features() and
 * dialogUrl() build expected values and input URLs for those tables. No state is shared between
 * tests, so they can run singly and in any order.
 */
#include "channel/PageProtocol.h"
#include "channel/Tokens.h"
#include "legacy/LegacyDialogRules.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

// The decisions behind pages' dialogs, without a display.
class TestLegacyDialogRules : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the slots by name: X_data fills the table, then X runs once per row. Renaming
    // one without the other leaves the test without its rows.
    void featuresAreRead_data();
    void featuresAreRead();
    void dialogsArePlacedOnTheDesktop_data();
    void dialogsArePlacedOnTheDesktop();
    void requestsAreRead_data();
    void requestsAreRead();
    void dialogAddresses_data();
    void dialogAddresses();
    void argumentReaders_data();
    void argumentReaders();
    void transfers_data();
    void transfers();
    // Has no _data slot, so it runs once.
    void repliesAndScriptsCarryTheValue();
};

using Features = legacy::DialogFeatures;
// Lets the struct travel in a QVariant, which is how addColumn<Features> and QFETCH carry it. It
// has to stand at global scope and before the first use in a table.
Q_DECLARE_METATYPE(legacy::DialogFeatures)

static Features features(std::optional<int> width, std::optional<int> height, std::optional<int> left = {},
                         std::optional<int> top = {}, bool center = true, bool resizable = false, bool status = true)
{
    // The helper's defaults (centred, not resizable, status bar shown) are also what the "pixels"
    // row expects from a text that names none of the three, so they have to stay equal to the
    // parser's own defaults. Lengths left out stay unset, which is different from 0.
    Features result;
    result.width = width;
    result.height = height;
    result.left = left;
    result.top = top;
    result.center = center;
    result.resizable = resizable;
    result.status = status;
    return result;
}

void TestLegacyDialogRules::featuresAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Features>("expected");
    QTest::newRow("nothing") << "" << Features();
    QTest::newRow("pixels") << "dialogWidth:420px;dialogHeight:300px" << features(420, 300);
    QTest::newRow("bare numbers are pixels") << "dialogWidth:420; dialogHeight: 300 " << features(420, 300);
    QTest::newRow("names in any case, '=' and ','") << "DIALOGWIDTH=200px,DialogHeight=100PX" << features(200, 100);
    // Lengths become pixels at 96 to the inch and 16 to the em: 2in is 192, 30em is 480, and 72pt
    // and 2.54cm are one inch each, so 96.
    QTest::newRow("other units") << "dialogWidth:2in;dialogHeight:30em;dialogLeft:72pt;dialogTop:2.54cm"
                                 << features(192, 480, 96, 96);
    // Rounds to the nearest pixel, so 100.6 gives 101. A number may start with its point: .5in is
    // 48.
    QTest::newRow("fractions round") << "dialogWidth:100.6px;dialogHeight:.5in" << features(101, 48);
    QTest::newRow("places may be negative") << "dialogLeft:-20px;dialogTop:-1" << features({}, {}, -20, -1);
    // A negative or zero size counts as not given, so width and height stay unset and the default
    // size applies later.
    QTest::newRow("sizes may not") << "dialogWidth:-20px;dialogHeight:0" << Features();
    QTest::newRow("switches") << "center:no;resizable:yes;status:off" << features({}, {}, {}, {}, false, true, false);
    QTest::newRow("switches as numbers") << "center:0;resizable:1;status:0" << features({}, {}, {}, {}, false, true, false);
    // A bad value affects its own feature alone: that feature keeps its default and the rest of
    // the text is still read.
    QTest::newRow("unreadable values keep the defaults") << "dialogWidth:wide;center:maybe;status:" << Features();
    // Unknown names, an empty entry between two semicolons and a word without a value are skipped
    // without an error.
    QTest::newRow("unused names and stray text") << "help:no;scroll:no;edge:sunken;unadorned:yes;;junk" << Features();
    // Such lengths are dropped, not cut down to a limit, so both sizes end up unset. Exponent
    // notation gets no further than plain digits.
    QTest::newRow("huge lengths are refused") << "dialogWidth:1e9px;dialogHeight:99999999" << Features();
}

void TestLegacyDialogRules::featuresAreRead()
{
    QFETCH(QString, text);
    QFETCH(Features, expected);
    // Compared field by field, so a failure points at the feature that was misread. A field added
    // to DialogFeatures is not covered until it gets a line here.
    const Features read = legacy::parseDialogFeatures(text);
    QCOMPARE(read.width, expected.width);
    QCOMPARE(read.height, expected.height);
    QCOMPARE(read.left, expected.left);
    QCOMPARE(read.top, expected.top);
    QCOMPARE(read.center, expected.center);
    QCOMPARE(read.resizable, expected.resizable);
    QCOMPARE(read.status, expected.status);
}

void TestLegacyDialogRules::dialogsArePlacedOnTheDesktop_data()
{
    QTest::addColumn<Features>("asked");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("placed");
    const QRect desktop(0, 0, 1600, 1000);
    // The 19 pixels of the status bar are added to the page height before centring: 300 + 19 =
    // 319, x = (1600 - 420) / 2 = 590, y = (1000 - 319) / 2 = 340, rounded down.
    QTest::newRow("centred, status bar below the page") << features(420, 300) << desktop << QRect(590, 340, 420, 319);
    QTest::newRow("without status bar") << features(420, 300, {}, {}, true, false, false) << desktop
                                        << QRect(590, 350, 420, 300);
    // With no size asked for, the page gets 640 by 480, and the status bar makes the height 499.
    QTest::newRow("default size") << Features() << desktop << QRect(480, 250, 640, 499);
    QTest::newRow("where asked") << features(300, 200, 40, 60) << desktop << QRect(40, 60, 300, 219);
    // Each axis is placed on its own: left is taken as asked, while top, not given, is centred at
    // (1000 - 219) / 2 = 390.
    QTest::newRow("left only") << features(300, 200, 40) << desktop << QRect(40, 390, 300, 219);
    // The dialog is moved, not shrunk, when it fits: left 1500 becomes 1600 - 300 = 1300 and top
    // -50 becomes 0.
    QTest::newRow("kept on the desktop") << features(300, 200, 1500, -50) << desktop << QRect(1300, 0, 300, 219);
    // A size beyond the available area is cut to it, status bar included.
    QTest::newRow("larger than the desktop") << features(3000, 2000) << desktop << QRect(0, 0, 1600, 1000);
    // The minimum of 100 applies to the whole window after the status bar is added: 10 + 19 = 29
    // is raised to 100, not to 119.
    QTest::newRow("tiny") << features(10, 10) << desktop << QRect(750, 450, 100, 100);
    // Centring counts from the area's own corner: 1600 + (1280 - 400) / 2 = 2040.
    QTest::newRow("second screen") << features(400, 300, {}, {}, true, false, false) << QRect(1600, 0, 1280, 1024)
                                   << QRect(2040, 362, 400, 300);
    // Left 100 lies outside this screen and is pulled to its edge at 1600, while top 100 is within
    // it and stays.
    QTest::newRow("second screen, asked for the first") << features(400, 300, 100, 100, true, false, false)
                                                        << QRect(1600, 0, 1280, 1024) << QRect(1600, 100, 400, 300);
}

void TestLegacyDialogRules::dialogsArePlacedOnTheDesktop()
{
    QFETCH(Features, asked);
    QFETCH(QRect, available);
    QFETCH(QRect, placed);
    // The 19 is the status bar height that the expected rectangles are worked out with; changing
    // it changes the rows that show a status bar.
    QCOMPARE(legacy::placeDialog(asked, available, 19), placed);
}

static QUrl dialogUrl(const QString &kind, const QList<QPair<QString, QString>> &fields)
{
    QUrl url(QStringLiteral("appshell-dialog:") + kind);
    QUrlQuery query;
    // Values are percent-encoded before they go into the query. Otherwise the & inside a nested
    // address would end its field, and its %E7 would be decoded one time too many.
    for (const auto &[name, value] : fields)
        query.addQueryItem(name, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    url.setQuery(query);
    return url;
}

void TestLegacyDialogRules::requestsAreRead_data()
{
    const QString token = "0123456789abcdef0123456789abcdef";
    // Differs from the request token, so a parser that mixed up id and dialog would be noticed.
    const QString other = "fedcba9876543210fedcba9876543210";
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QByteArray>("arguments");
    // The id pair has to stay first: rows below use modal.mid(1) to drop it or to put another in
    // its place.
    const QList<QPair<QString, QString>> modal{{"id", token}, {"url", "http://127.0.0.1:8080/pick.aspx?a=1&b=%E7%8E%8B"},
                                               {"features", "dialogWidth:300px"}, {"args", "[{\"a\":[1,\"x\"]}]"}};
    QTest::newRow("modal") << dialogUrl("modal", modal) << true << int(legacy::DialogRequest::Kind::Modal)
                           << "http://127.0.0.1:8080/pick.aspx?a=1&b=%E7%8E%8B" << QByteArray("[{\"a\":[1,\"x\"]}]");
    QTest::newRow("modeless, undefined arguments")
        << dialogUrl("modeless", {{"id", token}, {"url", "https://example.com/help"}, {"args", "[]"}}) << true
        << int(legacy::DialogRequest::Kind::Modeless) << "https://example.com/help" << QByteArray("[]");
    // A kind that carries no arguments still yields an empty array, the same form as undefined.
    QTest::newRow("close") << dialogUrl("close", {{"id", token}, {"dialog", other}}) << true
                           << int(legacy::DialogRequest::Kind::Close) << "" << QByteArray("[]");
    QTest::newRow("state") << dialogUrl("state", {{"id", token}, {"dialog", other}}) << true
                           << int(legacy::DialogRequest::Kind::State) << "" << QByteArray("[]");
    QTest::newRow("arguments") << dialogUrl("arguments", {{"id", token}}) << true
                               << int(legacy::DialogRequest::Kind::Arguments) << "" << QByteArray("[]");
    QTest::newRow("arguments without a token") << dialogUrl("arguments", {}) << false << 0 << "" << QByteArray();
    QTest::newRow("a refused window") << dialogUrl("refused", {{"id", token}}) << true
                                      << int(legacy::DialogRequest::Kind::Refused) << "" << QByteArray("[]");
    QTest::newRow("a refused window without a token") << dialogUrl("refused", {}) << false << 0 << "" << QByteArray();
    // All the fields are good here, so the unknown kind alone is the reason for refusal.
    QTest::newRow("unknown kind") << dialogUrl("open", modal) << false << 0 << "" << QByteArray();
    QTest::newRow("no request token") << dialogUrl("modal", modal.mid(1)) << false << 0 << "" << QByteArray();
    QTest::newRow("malformed request token") << dialogUrl("modal", QList<QPair<QString, QString>>{{"id", "0123"}} + modal.mid(1)) << false << 0 << ""
                                          << QByteArray();
    // Tokens are lower-case hexadecimal; the same digits in capitals are refused.
    QTest::newRow("upper-case token") << dialogUrl("modal", QList<QPair<QString, QString>>{{"id", token.toUpper()}} + modal.mid(1)) << false << 0
                                      << "" << QByteArray();
    QTest::newRow("close without a dialog") << dialogUrl("close", {{"id", token}}) << false << 0 << "" << QByteArray();
    // The address has to be absolute already; the parser has no base to resolve it against.
    QTest::newRow("relative address") << dialogUrl("modal", {{"id", token}, {"url", "pick.aspx"}, {"args", "[]"}})
                                      << false << 0 << "" << QByteArray();
    QTest::newRow("arguments that are not a transfer")
        << dialogUrl("modal", {{"id", token}, {"url", "http://a/"}, {"args", "{\"a\":1}"}}) << false << 0 << ""
        << QByteArray();
    // Undefined arguments have to be sent as [], as in the modeless row. Leaving the field out
    // makes the request invalid.
    QTest::newRow("arguments missing") << dialogUrl("modal", {{"id", token}, {"url", "http://a/"}}) << false << 0
                                       << "" << QByteArray();
    QTest::newRow("another scheme") << QUrl("appshell-login:modal?id=" + token) << false << 0 << "" << QByteArray();
    // With a host, the kind would be in the path as /modal; the accepted form has the kind
    // straight after the scheme.
    QTest::newRow("with a host") << QUrl("appshell-dialog://host/modal?id=" + token) << false << 0 << ""
                                 << QByteArray();
}

void TestLegacyDialogRules::requestsAreRead()
{
    QFETCH(QUrl, url);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    QFETCH(QString, address);
    QFETCH(QByteArray, arguments);
    const std::optional<legacy::DialogRequest> request = legacy::parseDialogRequest(url);
    QCOMPARE(request.has_value(), valid);
    // A refused request has no value to look into. The 0 and empty columns of those rows are
    // fillers and are not compared.
    if (!valid)
        return;
    QCOMPARE(int(request->kind), kind);
    QCOMPARE(request->requestId, "0123456789abcdef0123456789abcdef");
    // Fully encoded, because the default form would show %E7%8E%8B as the character it stands for
    // and not match the row.
    QCOMPARE(request->address.toString(QUrl::FullyEncoded), address);
    QCOMPARE(QJsonDocument(request->arguments).toJson(QJsonDocument::Compact), arguments);
    if (kind == int(legacy::DialogRequest::Kind::Close) || kind == int(legacy::DialogRequest::Kind::State))
        QCOMPARE(request->dialogId, "fedcba9876543210fedcba9876543210");
}

void TestLegacyDialogRules::dialogAddresses_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("initiator");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("http") << "http://127.0.0.1/pick.aspx" << "http://127.0.0.1" << true;
    QTest::newRow("https, another site") << "https://other.example/pick" << "http://127.0.0.1" << true;
    QTest::newRow("blank") << "about:blank" << "http://127.0.0.1" << true;
    QTest::newRow("other about pages") << "about:config" << "http://127.0.0.1" << false;
    QTest::newRow("file from a web page") << "file:///etc/passwd" << "http://127.0.0.1" << false;
    // The initiator matters here: a file page may open a file, while the web page in the row above
    // may not.
    QTest::newRow("file from a file") << "file:///srv/app/pick.htm" << "file://" << true;
    QTest::newRow("script") << "javascript:alert(1)" << "http://127.0.0.1" << false;
    QTest::newRow("data") << "data:text/html,x" << "http://127.0.0.1" << false;
    // Refused even though the origin inside the blob address is the initiator's own.
    QTest::newRow("blob") << "blob:http://127.0.0.1/0-1" << "http://127.0.0.1" << false;
    QTest::newRow("login hand-off") << "appshell-login:0123456789abcdef0123456789abcdef" << "http://127.0.0.1" << false;
    QTest::newRow("dialog scheme") << "appshell-dialog:state" << "http://127.0.0.1" << false;
    QTest::newRow("http without host") << "http:///x" << "http://127.0.0.1" << false;
}

void TestLegacyDialogRules::dialogAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, initiator);
    QFETCH(bool, allowed);
    QCOMPARE(legacy::mayShowInDialog(QUrl(address), QUrl(initiator)), allowed);
}

void TestLegacyDialogRules::argumentReaders_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("same origin") << "http://127.0.0.1:8080" << "http://127.0.0.1:8080" << true;
    // A port left out counts as the scheme's default, so :443 on https equals none.
    QTest::newRow("default port written or not") << "https://app.example:443" << "https://app.example" << true;
    QTest::newRow("host in capitals") << "http://APP.example" << "http://app.example" << true;
    QTest::newRow("another host") << "http://localhost:8080" << "http://127.0.0.1:8080" << false;
    QTest::newRow("another port") << "http://127.0.0.1:8081" << "http://127.0.0.1:8080" << false;
    QTest::newRow("another scheme") << "https://app.example" << "http://app.example" << false;
    QTest::newRow("files") << "file://" << "file://" << true;
    // Two equal texts are not enough: an opaque origin does not match even itself.
    QTest::newRow("opaque origin") << "null" << "null" << false;
    QTest::newRow("none") << "" << "http://127.0.0.1" << false;
}

void TestLegacyDialogRules::argumentReaders()
{
    QFETCH(QString, reader);
    QFETCH(QString, caller);
    QFETCH(bool, allowed);
    QCOMPARE(legacy::mayReadDialogArguments(QUrl(reader), QUrl(caller)), allowed);
    // The return value follows the same rule, the other way.
    QCOMPARE(legacy::mayGiveReturnValue(QUrl(reader), QUrl(caller)), allowed);
}

void TestLegacyDialogRules::transfers_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");
    // A transfer is an array of at most one value: [] stands for undefined, which JSON cannot
    // write, and [null] for null.
    QTest::newRow("undefined") << QByteArray("[]") << true;
    QTest::newRow("a string") << QByteArray("[\"王五\"]") << true;
    QTest::newRow("null") << QByteArray("[null]") << true;
    QTest::newRow("nested data") << QByteArray("[{\"a\":[1,2.5,true,null,{\"b\":\"c\"}]}]") << true;
    QTest::newRow("two values") << QByteArray("[1,2]") << false;
    QTest::newRow("not an array") << QByteArray("{\"a\":1}") << false;
    QTest::newRow("a bare value") << QByteArray("1") << false;
    QTest::newRow("broken") << QByteArray("[{") << false;
    QTest::newRow("empty") << QByteArray() << false;
    // Well-formed JSON, so size alone refuses it: the brackets and quotes put it four bytes over
    // MaxTransferBytes.
    QTest::newRow("too large") << "[\"" + QByteArray(channel::MaxTransferBytes, 'x') + "\"]" << false;
}

void TestLegacyDialogRules::transfers()
{
    QFETCH(QByteArray, json);
    QFETCH(bool, valid);
    QCOMPARE(legacy::parseTransfer(json).has_value(), valid);
}

void TestLegacyDialogRules::repliesAndScriptsCarryTheValue()
{
    // Holds non-ASCII text, a quote, a closing script tag and U+2028, characters that are easily
    // damaged when a value is written into JSON or script. The array has one element, so
    // parseTransfer accepts it and the optional can be dereferenced.
    const QJsonArray value = *legacy::parseTransfer(QByteArray("[{\"name\":\"王五\",\"quote\":\"\\\"</script>\\u2028\"}]"));
    // Replies are parsed again and compared as values, so key order and the way characters are
    // escaped do not matter.
    QCOMPARE(QJsonDocument::fromJson(legacy::returnValueReply(value)).object().value("returnValue").toArray(), value);
    QCOMPARE(QJsonDocument::fromJson(legacy::returnValueReply({})).object().value("returnValue").toArray(), QJsonArray());
    QCOMPARE(QJsonDocument::fromJson(legacy::modelessDialogReply("abc")).object().value("dialog").toString(), "abc");
    QCOMPARE(QJsonDocument::fromJson(legacy::dialogStateReply(true)).object().value("closed").toBool(), true);
    QCOMPARE(QJsonDocument::fromJson(legacy::dialogErrorReply("no")).object().value("error").toString(), "no");

    QCOMPARE(QJsonDocument::fromJson(legacy::argumentsReply(value)).object().value("arguments").toArray(), value);
    // The script has to embed the shared transfer function word for word, so that a return value
    // is written in the same form by one piece of code.
    QVERIFY(legacy::readReturnValueScript().contains(legacy::transferFunctionSource()));
    QVERIFY(channel::isToken(channel::makeToken()));
    QVERIFY(channel::makeToken() != channel::makeToken());
}

// Creates a QCoreApplication, so tests added here cannot use widgets or other GUI classes that
// need a QGuiApplication.
QTEST_GUILESS_MAIN(TestLegacyDialogRules)
#include "tst_legacydialogrules.moc"
