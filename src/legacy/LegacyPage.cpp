#include "legacy/LegacyPage.h"

#include "channel/PageProtocol.h"
#include "channel/PageSource.h"

#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace legacy {

QString legacyPageScript()
{
    // The page's own world: the constants, never the shell's report secret.
    static const QString source = channel::pageScript(QStringLiteral("legacy/legacy-page.js"), channel::pageProtocol());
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
