#include "engine/BrowserProfile.h"

#include "channel/PageProtocol.h"
#include "channel/PageSource.h"
#include "engine/BrowserControl.h"
#include "engine/DialogGate.h"
#include "engine/EngineRules.h"
#include "engine/PageReports.h"
#include "handoff/FrameHandOff.h"
#include "handoff/HandOffScheme.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace engine {
namespace {

QWebEngineScript makeScript(const QString &name, const QString &source, QWebEngineScript::ScriptWorldId world,
                            bool subFrames)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

} // namespace

BrowserProfile::BrowserProfile(QObject *parent)
    : QObject(parent), m_reportPrefix(makeReportPrefix()), m_scriptProtocol(channel::pageProtocol(m_reportPrefix))
{
    m_profile = new QWebEngineProfile(QStringLiteral("appshell"), this);
    m_profile->setHttpUserAgent(UserAgent);
    QWebEngineSettings *settings = m_profile->settings();
    // Scroll bars stay on for the profile (the setting would hide those of
    // frames too); the top document's are hidden by its own script below.
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);

    BrowserControl::watchUserInput(*this);
    m_handOffScheme = new handoff::HandOffScheme(channel::pageProtocol(), this);
    m_dialogGate = new DialogGate(this);
    m_profile->installUrlSchemeHandler(channel::HandOffScheme, m_handOffScheme);

    m_pageScripts = {
        makeScript(QStringLiteral("appshell-reports"),
                   channel::pageScript(QStringLiteral("engine/js/reports.js"), m_scriptProtocol),
                   QWebEngineScript::ApplicationWorld, false),
        makeScript(QStringLiteral("appshell-handoff"), handoff::topDocumentScriptSource(m_scriptProtocol),
                   QWebEngineScript::ApplicationWorld, true),
        makeScript(QStringLiteral("appshell-scrollbars"),
                   channel::pageScript(QStringLiteral("engine/js/scrollbars.js"), m_scriptProtocol),
                   QWebEngineScript::ApplicationWorld, false),
        makeScript(QStringLiteral("appshell-close"),
                   channel::pageScript(QStringLiteral("engine/js/close.js"), m_scriptProtocol),
                   QWebEngineScript::MainWorld, false),
    };
}

BrowserProfile::~BrowserProfile()
{
    qDeleteAll(m_keptPages);
    // The profile's pages must go before it; whoever owns them ends them first.
}

void BrowserProfile::countOpenWindow(QObject *window)
{
    if (m_openWindows.contains(window))
        return;
    m_openWindows.append(window);
    connect(window, &QObject::destroyed, this, [this, window] {
        m_openWindows.removeAll(window);
        openWindowsChanged();
    });
    openWindowsChanged();
}

bool BrowserProfile::mayOpenWindow(bool askedByUser) const
{
    return engine::mayOpenWindow(openWindows(), askedByUser);
}

void BrowserProfile::openWindowsChanged()
{
    // The engine asks this before it makes a window for a page, and lets
    // one the user asked for through whatever it says.
    m_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, mayOpenWindow(false));
}

void BrowserProfile::keepPage(QWebEnginePage *page)
{
    page->setParent(this);
    m_keptPages.append(page);
}

void BrowserProfile::admitRequests(const QByteArray &scheme, RequestAdmission &admission)
{
    m_admissions.insert(scheme, &admission);
}

bool BrowserProfile::admits(BrowserControl &control, const QWebEngineUrlRequestInfo &info) const
{
    const auto admission = m_admissions.constFind(info.requestUrl().scheme().toLatin1());
    if (admission == m_admissions.constEnd())
        return true;
    return (*admission)->admits(control, info.requestUrl(), info.resourceType());
}

} // namespace engine
