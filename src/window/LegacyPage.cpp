#include "window/LegacyPage.h"

#include "window/BrowserControl.h"
#include "window/LegacyDialogRules.h"

#include <QFile>
#include <QHash>
#include <QPointer>
#include <QUrlQuery>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace window {
namespace {

const char TokenProperty[] = "appshellPageToken";

QHash<QString, QPointer<BrowserControl>> &pages()
{
    static QHash<QString, QPointer<BrowserControl>> byToken;
    return byToken;
}

QString scriptTemplate()
{
    static const QString source = [] {
        QFile file(QStringLiteral(":/appshell/window/LegacyPage.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the legacy page script is missing from the program");
        return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("/*APPSHELL_TRANSFER*/null"), transferFunctionSource());
    }();
    return source;
}

} // namespace

QString legacyPageScript(const QString &token)
{
    return scriptTemplate().replace(QStringLiteral("__APPSHELL_PAGE_TOKEN__"), token);
}

void attachLegacyPage(BrowserControl &control)
{
    const QString token = makeDialogToken();
    control.setProperty(TokenProperty, token);
    pages().insert(token, &control);
    QObject::connect(&control, &QObject::destroyed, [token] { pages().remove(token); });

    QWebEngineScript script;
    script.setName(QStringLiteral("appshell-legacy-page"));
    script.setSourceCode(legacyPageScript(token));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    control.page()->scripts().insert(script);
}

BrowserControl *legacyPageControl(const QString &token)
{
    return pages().value(token);
}

bool isOwnDialogRequest(const BrowserControl &control, const QUrl &url,
                        QWebEngineUrlRequestInfo::ResourceType type)
{
    if (type != QWebEngineUrlRequestInfo::ResourceTypeXhr)
        return false;
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("page"), QUrl::FullyDecoded);
    return isDialogToken(token) && token == control.property(TokenProperty).toString();
}

} // namespace window
