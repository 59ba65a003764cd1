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

QString wrapPageScript(const QString &body, const QJsonObject &protocol)
{
    // The wrapper's text around its two places, split once.
    struct Parts
    {
        QString beforeBody, beforeProtocol, after;
    };
    static const Parts parts = [] {
        const QString wrapper = pageFile(QStringLiteral("channel/js/wrapper.js"));
        const qsizetype script = wrapper.indexOf(QLatin1String(PageScriptBodyPlace));
        const qsizetype constants = wrapper.indexOf(QLatin1String(PageScriptProtocolPlace));
        if (script < 0 || constants < script)
            qFatal("the page script wrapper has no places for the script and its constants");
        const qsizetype scriptEnd = script + qsizetype(sizeof(PageScriptBodyPlace)) - 1;
        return Parts{wrapper.left(script), wrapper.mid(scriptEnd, constants - scriptEnd),
                     wrapper.mid(constants + qsizetype(sizeof(PageScriptProtocolPlace)) - 1)};
    }();
    return parts.beforeBody + body + parts.beforeProtocol
           + QString::fromUtf8(QJsonDocument(protocol).toJson(QJsonDocument::Compact)) + parts.after;
}

QString pageScript(const QString &path, const QJsonObject &protocol)
{
    return wrapPageScript(pageFile(path), protocol);
}

} // namespace channel
