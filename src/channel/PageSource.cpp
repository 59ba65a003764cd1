/*
 * Turns built-in page files into text or runnable scripts, pageScript() building on pageFile().
 */
#include "channel/PageSource.h"

#include <QFile>
#include <QJsonDocument>

namespace channel {

QString pageFile(const QString &path)
{
    QFile file(QStringLiteral(":/appshell/") + path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the page file %s is missing from the program", qUtf8Printable(path));
    return QString::fromUtf8(file.readAll());
}

QString pageScript(const QString &path, const QJsonObject &protocol)
{
    // One arg() call fills both places, so a "%2" inside the file stays as written.
    return QStringLiteral("((protocol) => {\n%1\n})(%2);\n")
        .arg(pageFile(path), QString::fromUtf8(QJsonDocument(protocol).toJson(QJsonDocument::Compact)));
}

} // namespace channel
