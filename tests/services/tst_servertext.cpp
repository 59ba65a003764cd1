/*
 * Checks how a code page is picked from three locale settings, and how header text holding one
 * character per byte is turned into the text that was meant. Each slot ending in _data fills a
 * table, and Qt Test runs the slot of the same name once per row, fetching the columns by name.
 * The locale settings are passed as arguments, so the results do not depend on the environment the
 * tests run in. The rows share no state.
 */
#include "services/ServerText.h"

#include <QtTest>

using namespace services;

// One character per byte, as the engine hands over header bytes it did not
// take for UTF-8.
static QString asEngineReadsThem(const QByteArray &bytes)
{
    // Latin-1 maps byte 0xNN to U+00NN, so no byte is lost: 0xB6 becomes U+00B6 and can be turned
    // back.
    return QString::fromLatin1(bytes);
}

class TestServerText : public QObject
{
    Q_OBJECT

private slots:
    void codePageFollowsTheLocaleOfCharacters_data()
    {
        QTest::addColumn<QByteArray>("lcAll");
        QTest::addColumn<QByteArray>("lcCtype");
        QTest::addColumn<QByteArray>("lang");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("simplified Chinese") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
                                            << QByteArray("GB18030");
        // No codeset is given here, so language and region decide: zh_SG goes with zh_CN, while
        // zh_TW and zh_HK below give Big5.
        QTest::newRow("Singapore") << QByteArray() << QByteArray() << QByteArray("zh_SG") << QByteArray("GB18030");
        QTest::newRow("Taiwan") << QByteArray() << QByteArray() << QByteArray("zh_TW.UTF-8") << QByteArray("Big5");
        QTest::newRow("Hong Kong") << QByteArray() << QByteArray() << QByteArray("zh_HK") << QByteArray("Big5");
        QTest::newRow("Japanese") << QByteArray() << QByteArray() << QByteArray("ja_JP.UTF-8")
                                  << QByteArray("Shift_JIS");
        QTest::newRow("Russian") << QByteArray() << QByteArray() << QByteArray("ru_RU.UTF-8")
                                 << QByteArray("windows-1251");
        QTest::newRow("English") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
                                 << QByteArray("windows-1252");
        QTest::newRow("German with a modifier") << QByteArray() << QByteArray() << QByteArray("de_DE@euro")
                                                << QByteArray("windows-1252");
        QTest::newRow("C") << QByteArray() << QByteArray() << QByteArray("C") << QByteArray("windows-1252");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << QByteArray("windows-1252");
        QTest::newRow("LC_CTYPE over LANG") << QByteArray() << QByteArray("zh_CN.GB18030") << QByteArray("en_GB")
                                            << QByteArray("GB18030");
        // The three values lead to three different code pages (Big5, GB18030, windows-1252), so
        // picking the wrong variable shows in the result.
        QTest::newRow("LC_ALL over both") << QByteArray("zh_TW") << QByteArray("zh_CN") << QByteArray("en_GB")
                                          << QByteArray("Big5");
    }

    void codePageFollowsTheLocaleOfCharacters()
    {
        QFETCH(QByteArray, lcAll);
        QFETCH(QByteArray, lcCtype);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArray, codePage);
        QCOMPARE(legacyCodePage(lcAll, lcCtype, lang), codePage);
    }

    void serverBytesReadAsTheServerMeant_data()
    {
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<QByteArray>("codePage");
        QTest::addColumn<QString>("meant");
        const QString name = QStringLiteral("订单明细 2027.xls");
        QTest::newRow("raw GBK on a Chinese system")
            << asEngineReadsThem("\xb6\xa9\xb5\xa5\xc3\xf7\xcf\xb8 2027.xls") << QByteArray("GB18030") << name;
        // The second byte of a pair may be plain ASCII: 0x81 0x40 is one character, though 0x40
        // alone is '@'.
        QTest::newRow("GBK lead bytes below 0xA0")
            << asEngineReadsThem("\x81\x40\x82\x82.txt") << QByteArray("GB18030") << QStringLiteral("丂倐.txt");
        QTest::newRow("raw UTF-8 read one byte a character (a realm)")
            << asEngineReadsThem(name.toUtf8()) << QByteArray("GB18030") << name;
        QTest::newRow("UTF-8 wins on any system")
            << asEngineReadsThem(name.toUtf8()) << QByteArray("windows-1252") << name;
        // The Chinese characters lie above U+00FF and so cannot be single bytes; the text must
        // come back unchanged.
        QTest::newRow("already decoded (UTF-8, RFC 5987)") << name << QByteArray("GB18030") << name;
        QTest::newRow("ASCII") << QStringLiteral("report 2027.pdf") << QByteArray("GB18030")
                               << QStringLiteral("report 2027.pdf");
        QTest::newRow("Big5 on a Taiwanese system")
            << asEngineReadsThem(QByteArray("\xad\x71\xb3\xe6.xls")) << QByteArray("Big5")
            << QStringLiteral("訂單.xls");
        // 0x80 is the euro sign in windows-1252 but a control character in Latin-1, so this row
        // fails if the text is merely passed through.
        QTest::newRow("windows-1252 on an English system")
            << asEngineReadsThem("Rapport \x80 r\xe9sum\xe9.doc") << QByteArray("windows-1252")
            << QStringLiteral("Rapport € résumé.doc");
        // 0xB6 0xA9 is a full pair, but 0xB5 lacks its second byte; the whole text stays as read,
        // with no half-decoded result.
        QTest::newRow("neither UTF-8 nor the code page: as the engine read it")
            << asEngineReadsThem("\xb6\xa9\xb5") << QByteArray("GB18030") << asEngineReadsThem("\xb6\xa9\xb5");
        // windows-1252 leaves 0x81 unassigned; the text keeps it instead of gaining a replacement
        // character.
        QTest::newRow("a byte the code page has no character for")
            << asEngineReadsThem("a\x81.txt") << QByteArray("windows-1252") << asEngineReadsThem("a\x81.txt");
        QTest::newRow("an unknown code page") << asEngineReadsThem("\xb6\xa9") << QByteArray("no-such-code-page")
                                              << asEngineReadsThem("\xb6\xa9");
    }

    void serverBytesReadAsTheServerMeant()
    {
        QFETCH(QString, engineText);
        QFETCH(QByteArray, codePage);
        QFETCH(QString, meant);
        QCOMPARE(textFromServerBytes(engineText, codePage), meant);
    }
};

QTEST_GUILESS_MAIN(TestServerText)
#include "tst_servertext.moc"
