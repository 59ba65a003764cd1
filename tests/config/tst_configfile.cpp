/*
 * Checks how one setting is read out of an XML configuration file, and that a file which cannot or
 * must not be read gives an empty string and a single warning. A typical case writes bytes through
 * writeConfig, reads a key with a WarningRecorder's box as the last argument, then compares both
 * the value and the recorded warnings. Table-driven cases get their rows from the slot of the same
 * name ending in _data. A warning is built from a prefix chosen by the key, a reason, a line
 * number and, where there is one, the start of the faulty source line, so a change to any of these
 * parts shows up here.
 */
#include "WarningRecorder.h"
#include "config/ConfigFile.h"
#include "config/DocumentShape.h"
#include "platform/ProgramLocation.h"

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Qt Test runs the private slots in the order of their declaration and calls a _data slot before
// its namesake, once to fill the table. The namesake then runs once for each row, so a row must
// not count on what an earlier one left behind.
class TestConfigFile : public QObject
{
    Q_OBJECT

private slots:
    void readsSettingsByTheRules_data();
    void readsSettingsByTheRules();
    void eachKeyWarnsWithItsPrefix_data();
    void eachKeyWarnsWithItsPrefix();
    void unreadableFileWarnsAndYieldsEmpty_data();
    void unreadableFileWarnsAndYieldsEmpty();
    void readsBesideTheProgramAnewEachTime();
    void billionLaughsFailsFast();
    void largeFilesAreReadOrRefused();
    void costlyShapesAreRefused_data();
    void costlyShapesAreRefused();
    void notARegularFileIsRefusedAtOnce_data();
    void notARegularFileIsRefusedAtOnce();
    void unreadableFileWarns();

private:
    // Each call overwrites the same app.config in m_dir, so a path returned earlier then leads to
    // the new content. The file is closed, and so flushed, when the function returns, before the
    // reader opens it. A failed write ends the run through qFatal, since QVERIFY returns without a
    // value and cannot stand in a function that returns a string.
    QString writeConfig(const QByteArray &content)
    {
        const QString path = m_dir.filePath(QStringLiteral("app.config"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
            qFatal("cannot write the test configuration");
        return path;
    }

    // Lives as long as the test object, so the data slots can already build paths in it, and it is
    // removed with its contents at the end.
    QTemporaryDir m_dir;
};

// Belongs to the key "url" alone; the other keys have prefixes of their own, listed in
// eachKeyWarnsWithItsPrefix_data.
static const QString UrlPrefix = QStringLiteral("读取应用程序URL发生异常：");

void TestConfigFile::readsSettingsByTheRules_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warning");

    // Places the settings where the reader looks for them: in the first child of the root. The
    // comment before the root shows that nodes outside it do not shift that place.
    const auto wrap = [](const char *settings) {
        return QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- outside -->\n"
                          "<configuration>\n  <appSettings>\n")
            + settings + "\n  </appSettings>\n</configuration>\n";
    };
    QTest::newRow("plain value") << wrap("<url>http://a/x</url>") << "http://a/x" << "";
    QTest::newRow("absent key is empty, no warning") << wrap("<appName>A</appName>") << "" << "";
    // Blanks around the text belong to the value; nothing is trimmed.
    QTest::newRow("blanks kept") << wrap("<url>  a b \t</url>") << "  a b \t" << "";
    QTest::newRow("CDATA") << wrap("<url><![CDATA[a<b&c]]></url>") << "a<b&c" << "";
    // XML white space is only space, tab, CR and LF. U+3000 is none of these, so it must survive
    // as a value, which a trim by Unicode's idea of white space would break.
    QTest::newRow("ideographic space is text") << wrap("<url>\xe3\x80\x80</url>") << u8"\u3000" << "";
    QTest::newRow("XML white space alone is no text") << wrap("<url> \n\t</url>") << "" << "";
    // White space beside the CDATA section makes no node, so one text node is left and its value
    // is "x". In the next row the letter "a" does make a node; with the CDATA that is two, and the
    // read fails.
    QTest::newRow("CDATA between blanks") << wrap("<url> <![CDATA[x]]>\n</url>") << "x" << "";
    QTest::newRow("text and CDATA")
        << wrap("<url>a<![CDATA[b]]></url>") << ""
        << UrlPrefix + "Element \"url\" does not contain a single text node";
    QTest::newRow("entity text") << wrap("<url>a&amp;b&#x4E2D;</url>") << u8"a&b中" << "";
    QTest::newRow("duplicate: first counts") << wrap("<url>one</url><url>two</url>") << "one" << "";
    QTest::newRow("other case not found") << wrap("<URL>x</URL><Url>y</Url>") << "" << "";
    // The key is compared with the name after the colon, whatever the prefix. The warning in the
    // row "text and comment" still gives the name as written, "p:url".
    QTest::newRow("prefixed name by local part")
        << wrap("<p:url xmlns:p=\"urn:x\">pre</p:url>") << "pre" << "";
    // An element without child nodes is an empty value, not a fault, and its attributes are not
    // looked at.
    QTest::newRow("attributes only") << wrap("<url value=\"x\"/>") << "" << "";
    QTest::newRow("empty element") << wrap("<url></url>") << "" << "";
    QTest::newRow("nested element")
        << wrap("<url><a>x</a></url>") << ""
        << UrlPrefix + "Element \"url\" does not contain a single text node";
    QTest::newRow("text and comment")
        << wrap("<p:url xmlns:p=\"urn:x\">x<!-- c --></p:url>") << ""
        << UrlPrefix + "Element \"p:url\" does not contain a single text node";
    QTest::newRow("single comment")
        << wrap("<url><!-- c --></url>") << ""
        << UrlPrefix + "Element \"url\" does not contain a single text node";
    // The first node inside the root is taken for the settings node, whatever its kind. Here that
    // is the comment, which has no children, so the key counts as absent: empty, without a
    // warning, though a later sibling holds it. The next three rows do the same with text, a
    // processing instruction and CDATA.
    QTest::newRow("comment in root is the settings node")
        << QByteArray("<r><!-- first --><s><url>x</url></s></r>") << "" << "";
    QTest::newRow("text in root is the settings node")
        << QByteArray("<r>text<s><url>x</url></s></r>") << "" << "";
    QTest::newRow("PI in root is the settings node")
        << QByteArray("<r><?pi x?><s><url>x</url></s></r>") << "" << "";
    QTest::newRow("CDATA in root is the settings node")
        << QByteArray("<r><![CDATA[c]]><s><url>x</url></s></r>") << "" << "";
    // White space between elements is skipped when the first child is chosen. Otherwise every
    // indented file would have a blank text node as its settings node and no key would be found.
    QTest::newRow("white space in root takes no place")
        << QByteArray("<r>\n \t\r\n<s><url>x</url></s><t><url>y</url></t></r>") << "x" << "";
    QTest::newRow("only the first child of the root is read")
        << QByteArray("<r><s/><t><url>y</url></t></r>") << "" << "";
    QTest::newRow("internal entity expands")
        << QByteArray("<!DOCTYPE r [ <!ENTITY i \"INT\"> ]>\n<r><s><url>x&i;y</url></s></r>")
        << "xINTy" << "";
    // With no child there is no settings node at index 0. Unlike an absent key, this is a fault
    // and warns.
    QTest::newRow("empty root")
        << QByteArray("<r/>") << "" << UrlPrefix + "List index out of bounds (0)";
    QTest::newRow("root with white space only")
        << QByteArray("<r>\n   \n</r>") << "" << UrlPrefix + "List index out of bounds (0)";
    QTest::newRow("empty file")
        << QByteArray() << "" << UrlPrefix + "Premature end of document.\r\nLine: 1\r\n";
    QTest::newRow("declaration only")
        << QByteArray("<?xml version=\"1.0\"?>\n")
        << "" << UrlPrefix + "Premature end of document.\r\nLine: 2\r\n";
    // The quoted line stops after 40 characters: "</r>", two blanks and "<!-- " make 11, and 29 of
    // the digits fill the rest.
    QTest::newRow("malformed: source line cut at 40")
        << QByteArray("<r>\n<s><url>x</url>\n</r>  <!-- 0123456789012345678901234567890123456789 -->\n")
        << ""
        << UrlPrefix + "Opening and ending tag mismatch.\r\nLine: 3\r\n</r>  <!-- 01234567890123456789012345678";
    QTest::newRow("not UTF-8")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><s><url>\xe9\xff</url></s></r>\n")
        << "" << UrlPrefix + "Encountered incorrectly encoded content.\r\nLine: 1\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("declared Latin-1 is read")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><s><url>caf\xe9</url></s></r>\n")
        << u8"café" << "";
    QTest::newRow("external entity is never fetched nor dropped")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE r [ <!ENTITY ext SYSTEM \"file:///etc/hostname\"> ]>\n"
                      "<r><s><url>x&ext;y</url></s></r>\n")
        << "" << UrlPrefix + "External entity \"ext\" is not loaded.\r\nLine: 2\r\n<!DOCTYPE r [ <!ENTITY ext SYSTEM \"file:";
    QTest::newRow("external DTD is never fetched")
        << QByteArray("<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x.dtd\">\n<r><s><url>x&ent;y</url></s></r>\n")
        << "" << UrlPrefix + "External DTD \"http://127.0.0.1:9/x.dtd\" is not loaded.\r\nLine: 1\r\n<!DOCTYPE r SYSTEM \"http://127.0.0.1:9/x";
    // The bytes must be decoded before the line is looked up and quoted; cut from the raw UTF-16,
    // the quotation would carry a zero byte after each ASCII letter.
    QTest::newRow("UTF-16: the source line as text")
        << QByteArray(QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom)
                          .encode(QStringLiteral("<r>\n<s><url>x</url>\n</q>\n")))
        << "" << UrlPrefix + "Opening and ending tag mismatch.\r\nLine: 3\r\n</q>";
    QTest::newRow("declared Latin-1: the source line as text")
        << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r><s><url>caf\xe9</url></x></r>\n")
        << "" << UrlPrefix + u8"Opening and ending tag mismatch.\r\nLine: 2\r\n<r><s><url>café</url></x></r>";
    QTest::newRow("lines ended by CR alone")
        << QByteArray("<r>\r<s><url>x</url>\r</q>\r")
        << "" << UrlPrefix + "Opening and ending tag mismatch.\r\nLine: 3\r\n</q>";
    QTest::newRow("undeclared entity")
        << QByteArray("<r><s><url>x&undef;y</url></s></r>")
        << "" << UrlPrefix + "Entity 'undef' not declared.\r\nLine: 1\r\n<r><s><url>x&undef;y</url></s></r>";
}

// The whole list of warnings is compared, so a row with an empty warning column also fails on an
// unexpected warning, and a row with a warning fails if it comes twice.
void TestConfigFile::readsSettingsByTheRules()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    WarningRecorder recorder;
    const QString path = writeConfig(content);
    const QString value = ReadConfigValueFrom(path, config::UrlKey, recorder.box());
    QCOMPARE(value, expected);
    QCOMPARE(recorder.warnings(), warning.isEmpty() ? QStringList() : QStringList{warning});

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content); // never written
}

void TestConfigFile::eachKeyWarnsWithItsPrefix_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("appName") << "appName" << u8"读取应用程序名称发生异常：";
    QTest::newRow("url") << "url" << u8"读取应用程序URL发生异常：";
    QTest::newRow("dialogBoxTitle") << "dialogBoxTitle" << u8"读取应用程序标题发生异常：";
    QTest::newRow("appURL") << "appURL" << u8"读取AppURL发生异常：";
    QTest::newRow("customerNumber") << "customerNumber" << u8"读取客户编码发生异常：";
}

// An empty root fails in the same way for any key, so only the prefix can differ between the rows.
void TestConfigFile::eachKeyWarnsWithItsPrefix()
{
    QFETCH(QString, key);
    QFETCH(QString, prefix);
    WarningRecorder recorder;
    QCOMPARE(ReadConfigValueFrom(writeConfig("<configuration/>"), key, recorder.box()), QString());
    QCOMPARE(recorder.warnings(), QStringList{prefix + "List index out of bounds (0)"});
}

void TestConfigFile::unreadableFileWarnsAndYieldsEmpty_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << m_dir.filePath("none/app.config") << "No such file or directory";
    // The reason is left open here: an empty string makes the startsWith check below cover the
    // prefix alone.
    QTest::newRow("a directory") << m_dir.path() << "";
}

void TestConfigFile::unreadableFileWarnsAndYieldsEmpty()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    WarningRecorder recorder;
    QCOMPARE(ReadConfigValueFrom(path, config::UrlKey, recorder.box()), QString());
    QCOMPARE(recorder.warnings().size(), 1);
    const QString text = recorder.warnings().first();
    QVERIFY2(text.startsWith(UrlPrefix + reason) && text.endsWith("\r\nLine: 0\r\n")
                 && text.size() > UrlPrefix.size() + 12,
             qPrintable(text));
}

void TestConfigFile::readsBesideTheProgramAnewEachTime()
{
    const QString path = platform::programDirectory() + "app.config";
    QCOMPARE(config::configFilePath(), path);
    // A run that stopped halfway may have left its file beside the program.
    QFile::remove(path);
    // A failed QVERIFY in here returns from the lambda only: the failure is recorded, but the test
    // goes on with the next read.
    auto write = [&](const QByteArray &content) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    };
    WarningRecorder recorder;
    write("<c><s><customerNumber>C-1</customerNumber></s></c>");
    QCOMPARE(ReadConfigValue("customerNumber", recorder.box()), "C-1");
    write("<c><s><customerNumber>C-2</customerNumber></s></c>");
    QCOMPARE(ReadConfigValue("customerNumber", recorder.box()), "C-2"); // no cache
    QVERIFY(QFile::remove(path));
    QCOMPARE(ReadConfigValue("customerNumber", recorder.box()), QString());
    // One recorder serves all three reads, so a count of one also proves that the first two gave
    // no warning.
    QCOMPARE(recorder.warnings().size(), 1);
    QVERIFY(recorder.warnings().first().startsWith(u8"读取客户编码发生异常："));
}

void TestConfigFile::billionLaughsFailsFast()
{
    QByteArray content = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    QByteArray previous = "lol";
    for (int level = 1; level <= 9; ++level) {
        const QByteArray name = "lol" + QByteArray::number(level);
        content += "<!ENTITY " + name + " \"" + QByteArray("&" + previous + ";").repeated(10) + "\">\n";
        previous = name;
    }
    content += "]>\n<r><s><url>&lol9;</url></s></r>\n";

    WarningRecorder recorder;
    QCOMPARE(ReadConfigValueFrom(writeConfig(content), config::UrlKey, recorder.box()), QString());
    QCOMPARE(recorder.warnings().size(), 1);
    QVERIFY2(recorder.warnings().first().startsWith(
                 UrlPrefix + "Entity expands to more characters than the entity expansion limit.\r\nLine: 14\r\n"),
             qPrintable(recorder.warnings().first()));
}

void TestConfigFile::largeFilesAreReadOrRefused()
{
    // Puts the wanted key behind the filler, so the value is found only if the file is read to its
    // end. The loop may pass the asked size by less than one filler line.
    const auto withFiller = [](qint64 bytes) {
        QByteArray content = "<configuration><appSettings>\n";
        const QByteArray line = "<setting>filler filler filler filler filler</setting>\n";
        content.reserve(bytes + 200);
        while (content.size() < bytes)
            content += line;
        return content + "<url>at the end</url>\n</appSettings></configuration>\n";
    };
    WarningRecorder recorder;
    QCOMPARE(ReadConfigValueFrom(writeConfig(withFiller(1 << 20)), config::UrlKey, recorder.box()), "at the end");
    QVERIFY(recorder.warnings().isEmpty());

    // 50 MB would hold the window for seconds at every read: refused at once.
    QCOMPARE(ReadConfigValueFrom(writeConfig(withFiller(50 << 20)), config::UrlKey, recorder.box()), QString());
    QCOMPARE(recorder.warnings().size(), 1);
    QVERIFY2(recorder.warnings()[0].startsWith(UrlPrefix + "The file is too large (")
                 && recorder.warnings()[0].endsWith("\r\nLine: 0\r\n"),
             qPrintable(recorder.warnings()[0]));
}

// Shapes whose reading would cost far more than the file's size: refused
// before the XML reader runs, naming the fault and the line where it is. At
// the bounds themselves the file is read.
void TestConfigFile::costlyShapesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty: read, the value is "v"
    QTest::addColumn<int>("line");

    const QByteArray settings = "<configuration><appSettings><url>v</url></appSettings>\n";
    const QByteArray end = "</configuration>\n";
    const QByteArray big = QByteArray(4000, 'x');
    const auto doctype = [](const QByteArray &declarations) { return "<!DOCTYPE configuration [" + declarations + "]>\n"; };
    // Numbers the names, as in a0="u" a1="u", because a repeated attribute would make the file
    // malformed and hide the bound under test. The prefix brings its own leading blank; " xmlns:p"
    // turns the same list into namespace declarations.
    const auto attributes = [](int count, const char *prefix = " a") {
        QByteArray out;
        for (int i = 0; i < count; ++i)
            out += prefix + QByteArray::number(i) + "=\"u\"";
        return out;
    };
    const QByteArray entity = "<!ENTITY e \"" + big + "\">";
    // As many characters as the file holds, at least 65,536.
    const QString allowance = QStringLiteral("Entity references expand to more than 65536 characters in all.");
    const QString attributeBound = QStringLiteral("An element has more than 64 attributes.");

    // 17 times 4,000 is 68,000, above 65,536; the 16 references of the next row make 64,000 and
    // pass.
    QTest::newRow("one entity, 17 references: 68,000 characters")
        << doctype(entity) + settings + "<note>" + QByteArray("&e;").repeated(17) + "</note>\n" + end << allowance << 3;
    QTest::newRow("16 references, within the allowance")
        << doctype(entity) + settings + "<note>" + QByteArray("&e;").repeated(16) + "</note>\n" + end << "" << 0;
    QTest::newRow("references in an attribute value")
        << doctype(entity) + settings + "<note a=\"" + QByteArray("&e;").repeated(17) + "\"/>\n" + end << allowance << 3;
    // Each reference stays under the reader's own limit (it counts what a
    // reference adds net, and an empty entity takes away), yet one &w;
    // expands to 1.2 million characters.
    QTest::newRow("nested entities under the reader's per-reference limit")
        << doctype("<!ENTITY x \"\"><!ENTITY y \"&x;\"><!ENTITY z \"" + QByteArray("&y;").repeated(450)
                   + "\"><!ENTITY w \"" + QByteArray("&z;").repeated(450) + "\">")
               + settings + "<note>&w;</note>\n" + end
        << allowance << 3;
    // Each %p; brings in a comment of 4,009 characters, 68,153 in all. References within the
    // document type draw on the same allowance as those in the content.
    QTest::newRow("parameter entity references")
        << doctype("<!ENTITY % p \"<!-- " + big + " -->\">" + QByteArray("%p;").repeated(17)) + settings + end
        << allowance << 1;
    // The declaration of e appears only once %p; is expanded; &#39; stands for the quotes around
    // its value. A count that knew only the entities declared directly would miss these 17
    // references.
    QTest::newRow("an entity declared by a parameter entity")
        << doctype("<!ENTITY % p \"<!ENTITY e &#39;" + big + "&#39;>\">%p;") + settings + "<note>"
               + QByteArray("&e;").repeated(17) + "</note>\n" + end
        << allowance << 3;
    // &#38; becomes "&" when f is declared, so f's text holds 17 real references to e. The
    // expected reason is the limit on a single entity, as in billionLaughsFailsFast, not the
    // allowance for the whole file.
    QTest::newRow("references written as character references")
        << doctype(entity + "<!ENTITY f \"" + QByteArray("&#38;e;").repeated(17) + "\">") + settings
               + "<note>&f;</note>\n" + end
        << "Entity expands to more characters than the entity expansion limit." << 3;
    QTest::newRow("an entity that refers to itself")
        << doctype("<!ENTITY a \"x&b;\"><!ENTITY b \"&a;\">") + settings + "<note>&a;</note>\n" + end
        << "Self-referencing entity detected." << 3;
    // No note element occurs in the content; the default value alone must be refused, on the line
    // of its declaration.
    QTest::newRow("an attribute default, expanded in the document type")
        << doctype(entity + "<!ATTLIST note a CDATA \"" + QByteArray("&e;").repeated(17) + "\">") + settings + end
        << allowance << 1;
    // A document type is not allowed at this place, yet its entity and the references to it are
    // counted, and the allowance is the reason given.
    QTest::newRow("a document type inside the content")
        << settings + "<!DOCTYPE d [" + entity + "]>" + QByteArray("&e;").repeated(17) + "\n" + end << allowance << 2;

    QTest::newRow("65 attributes") << settings + "<note" + attributes(65) + "/>\n" + end << attributeBound << 2;
    QTest::newRow("64 attributes") << settings + "<note" + attributes(64) + "/>\n" + end << "" << 0;
    QTest::newRow("65 namespace declarations")
        << settings + "<note" + attributes(65, " xmlns:p") + "/>\n" + end << attributeBound << 2;
    // The entity's value is enclosed in double quotes, so the attributes inside it change to
    // single ones. The line named is that of the reference, not of the declaration.
    QTest::newRow("attributes in an entity's text")
        << doctype("<!ENTITY e \"<a" + attributes(65).replace('"', '\'') + "/>\">") + settings + "<note>&e;</note>\n"
               + end
        << attributeBound << 3;

    // Inside the root: 255 more levels make 256.
    const QByteArray deep = QByteArray("<n>").repeated(255) + QByteArray("</n>").repeated(255);
    QTest::newRow("nested 256 deep") << settings.chopped(1) + deep + "\n" + end << "" << 0;
    QTest::newRow("nested 257 deep")
        << settings.chopped(1) + "<n>" + deep + "</n>\n" + end << "Elements are nested more than 256 levels deep." << 1;
    // Neither entity is too deep alone: the root, note, 200 levels from e and 100 from f add up to
    // 302.
    QTest::newRow("nesting inside entities")
        << doctype("<!ENTITY e \"" + QByteArray("<n>").repeated(200) + "&f;" + QByteArray("</n>").repeated(200)
                   + "\"><!ENTITY f \"" + QByteArray("<m>").repeated(100) + QByteArray("</m>").repeated(100) + "\">")
               + settings + "<note>&e;</note>\n" + end
        << "Elements are nested more than 256 levels deep." << 3;

    QByteArray declarations;
    // Each declaration is for a different element, so the bound of 64 holds for the document type
    // as a whole, not for one element.
    for (int i = 0; i < 64; ++i)
        declarations += "<!ATTLIST e" + QByteArray::number(i) + " a CDATA #IMPLIED>";
    QTest::newRow("64 attribute declarations") << doctype(declarations) + settings + end << "" << 0;
    QTest::newRow("65 attribute declarations")
        << doctype(declarations + "<!ATTLIST n b CDATA \"d\">") + settings + end
        << "The document type declares more than 64 attributes." << 1;

    // Files that held the XML reader alone for seconds, and hundreds of
    // megabytes, at every read.
    const QByteArray amplified =
        doctype(entity) + settings + "<note>" + QByteArray("&e;").repeated(100000) + "</note>\n" + end;
    // Beyond 65,536 characters the allowance is the file's own size, here 304,128, and the reason
    // names that number. The references would expand to 400 million characters.
    QTest::newRow("300 KB of references to a 4,000-character entity")
        << amplified << QString(allowance).replace("65536", QString::number(amplified.size())) << 3;
    QTest::newRow("50,000 attributes") << settings + "<note" + attributes(50000) + "/>\n" + end << attributeBound << 2;
    QTest::newRow("100,000 namespace declarations")
        << settings + "<note" + attributes(100000, " xmlns:p") + "/>\n" + end << attributeBound << 2;
}

void TestConfigFile::costlyShapesAreRefused()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(int, line);

    WarningRecorder recorder;
    const QString value = ReadConfigValueFrom(writeConfig(content), config::UrlKey, recorder.box());
    if (reason.isEmpty()) {
        QCOMPARE(recorder.warnings(), QStringList());
        QCOMPARE(value, "v");
        return;
    }
    QCOMPARE(value, QString());
    QCOMPARE(recorder.warnings().size(), 1);
    // Only the start is compared, since the quoted source line follows the line number.
    const QString expected = UrlPrefix + reason + "\r\nLine: " + QString::number(line) + "\r\n";
    QVERIFY2(recorder.warnings().first().startsWith(expected), qPrintable(recorder.warnings().first()));
}

void TestConfigFile::notARegularFileIsRefusedAtOnce_data()
{
    // The kind is also the wording expected in the warning; empty means that the file is to be
    // read.
    QTest::addColumn<QString>("kind");
    QTest::newRow("FIFO") << "FIFO";
    QTest::newRow("character device") << "character device";
    QTest::newRow("link to a regular file") << "";
}

// A FIFO blocks whoever opens it for reading until a writer comes; a device
// may never end. Neither is opened: the read warns and goes on.
void TestConfigFile::notARegularFileIsRefusedAtOnce()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath("app.config");
    if (kind == "FIFO")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "character device")
        QVERIFY(QFile::link("/dev/zero", path));
    else
        QVERIFY(QFile::link(writeConfig("<c><s><url>v</url></s></c>"), path));

    WarningRecorder recorder;
    // Neither "v" nor empty, so a read that never stored its result cannot pass for a right one.
    QString value = QStringLiteral("unset");
    // The read runs in a thread of its own so that a blocked open fails the test instead of
    // hanging it. The thread writes to local variables by reference, so it must have ended before
    // this function returns by any path.
    std::unique_ptr<QThread> reader(QThread::create([&] { value = ReadConfigValueFrom(path, config::UrlKey, recorder.box()); }));
    reader->start();
    const bool returned = reader->wait(QDeadlineTimer(10000));
    // A writer can open a FIFO without blocking only while a reader has it open or waits in open;
    // closing it again gives that reader the end of the file. The wait must come before the check
    // below, which returns on failure and would destroy a running thread.
    if (!returned) {
        // Stuck in the open: a writer that comes and goes lets it end.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        reader->wait();
    }
    QVERIFY2(returned, "the read waited for a writer");
    if (kind.isEmpty()) {
        QCOMPARE(value, "v");
        QCOMPARE(recorder.warnings(), QStringList());
        return;
    }
    QCOMPARE(value, QString());
    QCOMPARE(recorder.warnings(),
             QStringList{UrlPrefix + "The file is a " + kind + ", not a regular file.\r\nLine: 0\r\n"});
}

void TestConfigFile::unreadableFileWarns()
{
    if (::geteuid() == 0)
        QSKIP("root reads any file; tst_configfile_unprivileged runs this case as an ordinary user");
    const QString path = writeConfig("<c><s><url>x</url></s></c>");
    // Leaves the owner the right to write but not to read, so the file exists and is regular, and
    // opening it is what fails.
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    WarningRecorder recorder;
    QCOMPARE(ReadConfigValueFrom(path, config::UrlKey, recorder.box()), QString());
    QCOMPARE(recorder.warnings().size(), 1);
    QVERIFY(recorder.warnings()[0].startsWith(UrlPrefix + "Permission denied"));
}

// Creates a QCoreApplication only, so these cases need no display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
