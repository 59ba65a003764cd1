#include "config/ConfigFile.h"

#include "config/DocumentShape.h"
#include "platform/Error.h"
#include "platform/ProgramLocation.h"
#include "platform/WarningBox.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace config {
namespace {

using platform::Error;

const QString CrLf = QStringLiteral("\r\n");
// Every read parses the whole file on the GUI thread: a settings file is a few
// kilobytes, and one far larger is refused rather than freezing the window.
constexpr qint64 MaxConfigBytes = 4 * 1024 * 1024;
constexpr int SourceExcerptLength = 40;

// Reason, line break, "Line: N", line break, the start of that source line,
// taken from the text as the reader decoded it and with its line numbering
// (CR LF, CR and LF each end a line).
Error parseFailure(const QString &reason, qint64 line, const QByteArray &source)
{
    QString excerpt;
    if (line >= 1 && !source.isEmpty()) {
        const QString text = decodeDocument(source);
        qsizetype start = 0;
        for (qint64 current = 1; current < line && start < text.size(); ++start) {
            const QChar c = text.at(start);
            if (c == u'\n' || (c == u'\r' && (start + 1 >= text.size() || text.at(start + 1) != u'\n')))
                ++current;
        }
        qsizetype end = start;
        while (end < text.size() && end - start < SourceExcerptLength && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        excerpt = text.mid(start, end - start);
    }
    return Error(QStringLiteral("%1%2%3: %4%5%6")
                     .arg(reason, CrLf, QStringLiteral("Line"))
                     .arg(line)
                     .arg(CrLf, excerpt));
}

#ifdef Q_OS_UNIX
QString notRegularFile(mode_t mode)
{
    const char *kind = S_ISDIR(mode)    ? "a directory"
                       : S_ISFIFO(mode) ? "a FIFO"
                       : S_ISCHR(mode)  ? "a character device"
                       : S_ISBLK(mode)  ? "a block device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a file";
    return QStringLiteral("The file is %1, not a regular file.").arg(QLatin1StringView(kind));
}
#endif

// Opens `path` for reading only if it is a regular file (or a link to one).
// A FIFO would block the open until someone writes to it, a device may never
// end: both are refused at once, and the open itself never waits.
void openRegularFile(QFile &file, const QString &path)
{
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
        throw parseFailure(notRegularFile(info.st_mode), 0, {});
    const int descriptor = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        throw parseFailure(qt_error_string(errno), 0, {});
    // It may have been replaced since the first look.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        const QString reason = notRegularFile(info.st_mode);
        ::close(descriptor);
        throw parseFailure(reason, 0, {});
    }
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        throw parseFailure(file.errorString(), 0, {});
    }
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw parseFailure(QStringLiteral("The file is not a regular file."), 0, {});
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        throw parseFailure(file.errorString(), 0, {});
#endif
}

bool nameMatches(QStringView elementName, const QString &key)
{
    const qsizetype colon = elementName.indexOf(QLatin1Char(':'));
    return (colon < 0 ? elementName : elementName.sliced(colon + 1)) == key;
}

} // namespace

QString configFilePath()
{
    return platform::programDirectory() + QStringLiteral("app.config");
}

QString warningPrefix(const QString &key)
{
    static const QHash<QString, QString> prefixes = {
        {AppNameKey, QStringLiteral("读取应用程序名称发生异常：")},
        {UrlKey, QStringLiteral("读取应用程序URL发生异常：")},
        {DialogBoxTitleKey, QStringLiteral("读取应用程序标题发生异常：")},
        {AppUrlKey, QStringLiteral("读取AppURL发生异常：")},
        {CustomerNumberKey, QStringLiteral("读取客户编码发生异常：")},
        {LoginOriginsKey, QStringLiteral("读取登录地址发生异常：")},
    };
    return prefixes.value(key);
}

QString readSetting(const QString &path, const QString &key)
{
    QFile file;
    openRegularFile(file, path);
    if (file.size() > MaxConfigBytes)
        throw parseFailure(QStringLiteral("The file is too large (%1 bytes; a settings file may hold at most %2).")
                               .arg(file.size())
                               .arg(MaxConfigBytes),
                           0, {});
    const QByteArray source = file.read(MaxConfigBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw parseFailure(file.errorString(), 0, {});
    if (source.size() > MaxConfigBytes) // a file that grows while read
        throw parseFailure(QStringLiteral("The file is too large (a settings file may hold at most %1 bytes).")
                               .arg(MaxConfigBytes),
                           0, {});
    return readSettingFromSource(source, key);
}

// One pass over the whole document: it must be well-formed to the end, and
// the settings node and the key's element are picked up on the way.
//
// A DOM would serve, but Qt's drops text made only of any Unicode blank (an
// ideographic space, say) where the rules drop only XML white space, and
// quietly drops an external entity it cannot resolve.
QString readSettingFromSource(const QByteArray &source, const QString &key)
{
    enum class Settings { NotSeen, Element, OtherNode };
    Settings settings = Settings::NotSeen;
    bool rootSeen = false;
    bool inSettings = false;
    int depth = 0; // 1 inside the root, 2 inside the settings element, ...

    // The key's element: its name as written and its child nodes so far.
    bool found = false;
    bool collecting = false;
    QString foundName;
    int childNodes = 0;
    bool singleText = true; // the one child is a text or CDATA
    bool lastWasText = false;
    QString text;

    const auto addChild = [&](bool isText) {
        ++childNodes;
        if (!isText)
            singleText = false;
        lastWasText = isText;
    };

    QXmlStreamReader reader(source);
    reader.setNamespaceProcessing(false);
    if (const std::optional<ShapeFault> fault = findShapeFault(source, reader.entityExpansionLimit()))
        throw parseFailure(fault->reason, fault->line, source);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        switch (token) {
        case QXmlStreamReader::DTD:
            if (!reader.dtdSystemId().isEmpty() || !reader.dtdPublicId().isEmpty())
                throw parseFailure(QStringLiteral("External DTD \"%1\" is not loaded.")
                                       .arg(reader.dtdSystemId().isEmpty() ? reader.dtdPublicId().toString()
                                                                           : reader.dtdSystemId().toString()),
                                   reader.lineNumber(), source);
            for (const QXmlStreamEntityDeclaration &entity : reader.entityDeclarations()) {
                if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
                    throw parseFailure(QStringLiteral("External entity \"%1\" is not loaded.")
                                           .arg(entity.name().toString()),
                                       reader.lineNumber(), source);
            }
            break;
        case QXmlStreamReader::EntityReference:
            throw parseFailure(QStringLiteral("Entity \"%1\" cannot be resolved.").arg(reader.name().toString()),
                               reader.lineNumber(), source);
        case QXmlStreamReader::StartElement:
            if (collecting && depth == 3)
                addChild(false);
            if (depth == 0)
                rootSeen = true;
            if (depth == 1 && settings == Settings::NotSeen) {
                settings = Settings::Element;
                inSettings = true;
            }
            if (depth == 2 && inSettings && !found
                && nameMatches(reader.qualifiedName(), key)) {
                found = collecting = true;
                foundName = reader.qualifiedName().toString();
            }
            ++depth;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            if (collecting && depth == 2)
                collecting = false;
            if (depth == 1)
                inSettings = false;
            break;
        case QXmlStreamReader::Characters:
            if (collecting && depth == 3 && lastWasText && !reader.isCDATA()) {
                text += reader.text(); // adjacent pieces of text (entities) make one node
                break;
            }
            // Text of XML white space alone takes no place; CDATA always does.
            if (reader.isWhitespace() && !reader.isCDATA())
                break;
            if (depth == 1 && settings == Settings::NotSeen)
                settings = Settings::OtherNode;
            if (collecting && depth == 3) {
                addChild(true);
                text = reader.text().toString();
                lastWasText = !reader.isCDATA();
            }
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            if (depth == 1 && settings == Settings::NotSeen)
                settings = Settings::OtherNode;
            if (collecting && depth == 3)
                addChild(false);
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        throw parseFailure(reader.errorString(), reader.lineNumber(), source);
    if (!rootSeen)
        throw parseFailure(QStringLiteral("The document has no root element."), reader.lineNumber(), source);

    if (settings == Settings::NotSeen)
        throw Error(QStringLiteral("List index out of bounds (0)"));
    if (settings == Settings::OtherNode || !found || childNodes == 0)
        return {};
    if (childNodes == 1 && singleText)
        return text;
    throw Error(QStringLiteral("Element \"%1\" does not contain a single text node").arg(foundName));
}

} // namespace config

QString ReadConfigValueFrom(const QString &path, const QString &key, platform::WarningBox &warnings)
{
    try {
        return config::readSetting(path, key);
    } catch (const platform::Error &error) {
        warnings.show(config::warningPrefix(key) + error.message());
    } catch (const std::exception &error) {
        warnings.show(config::warningPrefix(key) + QString::fromLocal8Bit(error.what()));
    }
    return {};
}

QString ReadConfigValue(const QString &key, platform::WarningBox &warnings)
{
    return ReadConfigValueFrom(config::configFilePath(), key, warnings);
}
