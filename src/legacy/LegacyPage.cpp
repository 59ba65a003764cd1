#include "legacy/LegacyPage.h"

#include "channel/PageProtocol.h"
#include "channel/PageSource.h"
#include "legacy/LegacyDialogRules.h"

#include <QJsonObject>

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace legacy {

QString legacyPageScript()
{
    // The page's own world: the constants, never the shell's report secret;
    // the dialog scheme's key, which the script keeps to itself.
    static const QString source = [] {
        QJsonObject protocol = channel::pageProtocol();
        protocol.insert(QStringLiteral("dialogKey"), dialogRequestKey());
        protocol.insert(QStringLiteral("dialogKeyHeader"), QLatin1String(DialogKeyHeader));
        return channel::pageScript(QStringLiteral("legacy/legacy-page.js"), protocol);
    }();
    return source;
}

void attachLegacyPages(QWebEngineProfile &profile)
{
    QWebEngineScript script;
    script.setName(QStringLiteral("appshell-legacy-page"));
    script.setSourceCode(legacyPageScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile.scripts()->insert(script);
}

} // namespace legacy
