#include "config/ConfigFile.h"

#include "platform/Error.h"
#include "platform/ProgramLocation.h"
#include "platform/WarningBox.h"

#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

namespace config {
namespace {

using platform::Error;

const QString CrLf = QStringLiteral("\r\n");
constexpr int SourceExcerptLength = 40;

// Reason, line break, "Line: N", line break, the start of that source line.
Error parseFailure(const QString &reason, qint64 line, const QByteArray &source)
{
    QString excerpt;
    if (line >= 1) {
        const QList<QByteArray> lines = source.split('\n');
        if (line <= lines.size()) {
            QByteArray text = lines.at(int(line - 1));
            if (text.endsWith('\r'))
                text.chop(1);
            excerpt = QString::fromUtf8(text).left(SourceExcerptLength);
        }
    }
    return Error(QStringLiteral("%1%2%3: %4%5%6")
                     .arg(reason, CrLf, QStringLiteral("Line"))
                     .arg(line)
                     .arg(CrLf, excerpt));
}

// The DOM quietly drops what it cannot resolve (an external entity becomes
// nothing). Nothing outside the file is ever fetched, so anything the file
// would need from outside is refused as a parse failure instead.
void refuseUnresolvable(const QByteArray &source)
{
    if (!source.contains("<!DOCTYPE"))
        return;
    QXmlStreamReader reader(source);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.dtdSystemId().isEmpty() || !reader.dtdPublicId().isEmpty())
                throw parseFailure(QStringLiteral("External DTD \"%1\" is not loaded.")
                                       .arg(reader.dtdSystemId().isEmpty()
                                                ? reader.dtdPublicId().toString()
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
            throw parseFailure(QStringLiteral("Entity \"%1\" cannot be resolved.")
                                   .arg(reader.name().toString()),
                               reader.lineNumber(), source);
        case QXmlStreamReader::StartElement:
            // The internal subset is behind us; the DOM reports the rest.
            return;
        default:
            break;
        }
    }
}

bool nameMatches(const QString &elementName, const QString &key)
{
    const qsizetype colon = elementName.indexOf(QLatin1Char(':'));
    return (colon < 0 ? elementName : elementName.mid(colon + 1)) == key;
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
    };
    return prefixes.value(key);
}

QString readSetting(const QString &path, const QString &key)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw parseFailure(file.errorString(), 0, {});
    const QByteArray source = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw parseFailure(file.errorString(), 0, {});
    file.close();

    refuseUnresolvable(source);

    QDomDocument document;
    QString reason;
    int line = 0;
    if (!document.setContent(source, false, &reason, &line))
        throw parseFailure(reason, line, source);

    const QDomElement root = document.documentElement();
    if (root.isNull())
        throw parseFailure(QStringLiteral("The document has no root element."), 0, source);
    const QDomNode settings = root.firstChild();
    if (settings.isNull())
        throw Error(QStringLiteral("List index out of bounds (0)"));
    if (!settings.isElement())
        return {};

    for (QDomNode node = settings.firstChild(); !node.isNull(); node = node.nextSibling()) {
        if (!node.isElement() || !nameMatches(node.nodeName(), key))
            continue;
        const QDomNode first = node.firstChild();
        if (first.isNull())
            return {};
        if (first.nextSibling().isNull() && (first.isText() || first.isCDATASection()))
            return first.nodeValue();
        throw Error(QStringLiteral("Element \"%1\" does not contain a single text node")
                        .arg(node.nodeName()));
    }
    return {};
}

} // namespace config

QString ReadConfigValueFrom(const QString &path, const QString &key)
{
    try {
        return config::readSetting(path, key);
    } catch (const platform::Error &error) {
        platform::showWarningBox(config::warningPrefix(key) + error.message());
    } catch (const std::exception &error) {
        platform::showWarningBox(config::warningPrefix(key) + QString::fromLocal8Bit(error.what()));
    }
    return {};
}

QString ReadConfigValue(const QString &key)
{
    return ReadConfigValueFrom(config::configFilePath(), key);
}
