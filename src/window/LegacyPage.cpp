/*
 * Puts the legacy page script into web pages and remembers which control sent each dialog request.
 * The profile gives the script to its pages, and a control whose renderer process ends gets a copy
 * of its own. admitDialogRequest records a request's URL with its control, and takeDialogCaller
 * later looks up the same URL and removes the record, so admission has to come first.
 */
#include "window/LegacyPage.h"

#include "window/BrowserControl.h"
#include "window/LegacyDialogRules.h"

#include <QFile>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace window {
namespace {

// Requests admitted and not yet answered: a handful at most, each taken at
// once by the scheme handler. The bound only keeps requests that never reach
// it (cancelled on the way) from piling up.
constexpr qsizetype MaxAdmittedRequests = 64;

// Oldest first. The controls are held by guarded pointers, since one may be destroyed before its
// request is taken.
QList<QPair<QString, QPointer<BrowserControl>>> &admitted()
{
    static QList<QPair<QString, QPointer<BrowserControl>>> requests;
    return requests;
}

const QString PageScriptName = QStringLiteral("appshell-legacy-page");

QWebEngineScript pageScript()
{
    QWebEngineScript script;
    script.setName(PageScriptName);
    script.setSourceCode(legacyPageScript());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

void giveOwnScript(BrowserControl &control)
{
    QWebEngineScriptCollection &scripts = control.page()->scripts();
    // The lookup by name keeps it to one copy, however often the control loses its renderer.
    if (scripts.find(PageScriptName).isEmpty())
        scripts.insert(pageScript());
}

QString requestKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

QString legacyPageScript()
{
    // The file is read and filled in on the first call only; later calls return the same text.
    static const QString source = [] {
        QFile file(QStringLiteral(":/appshell/window/LegacyPage.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("the legacy page script is missing from the program");
        return QString::fromUtf8(file.readAll())
            .replace(QStringLiteral("/*APPSHELL_TRANSFER*/null"), transferFunctionSource())
            .replace(QStringLiteral("/*APPSHELL_MAX_TRANSFER_BYTES*/0"), QString::number(MaxTransferBytes));
    }();
    return source;
}

void attachLegacyPages(QWebEngineProfile &profile)
{
    profile.scripts()->insert(pageScript());
}

void keepLegacyPageAfterLoss(BrowserControl &control)
{
    // The control is the context object, so the connection ends with it and the captured pointer
    // is not used afterwards.
    QObject::connect(control.page(), &QWebEnginePage::renderProcessTerminated, &control,
                     [control = &control] { giveOwnScript(*control); });
}

bool admitDialogRequest(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type)
{
    // A dialog address requested in any other way, such as a navigation or an image, returns false
    // and leaves no record.
    if (type != QWebEngineUrlRequestInfo::ResourceTypeXhr || !parseDialogRequest(url))
        return false;
    auto &requests = admitted();
    // Records of destroyed controls go first, so that they do not push out a live one. With 64
    // still left, the oldest makes room and the list stays at 64.
    requests.removeIf([](const auto &entry) { return entry.second.isNull(); });
    if (requests.size() >= MaxAdmittedRequests)
        requests.removeFirst();
    requests.append({requestKey(url), &control});
    return true;
}

BrowserControl *takeDialogCaller(const QUrl &url)
{
    auto &requests = admitted();
    const QString key = requestKey(url);
    for (qsizetype i = 0; i < requests.size(); ++i) {
        // Equal URLs are matched oldest first, and each record serves once. The result can be null
        // even on a match, if the control has gone meanwhile.
        if (requests[i].first == key)
            return requests.takeAt(i).second.data();
    }
    return nullptr;
}

} // namespace window
