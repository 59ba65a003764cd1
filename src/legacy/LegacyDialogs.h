#pragma once

#include "engine/BrowserProfile.h"
#include "legacy/LegacyDialogRules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

class BrowserControl;

namespace engine {
class PageWindow;
}

// The shell's side of showModalDialog and showModelessDialog: every dialog
// is a window of the shell's own class, owned by the window of the page that
// opened it. A modal dialog's caller waits in its request to the dialog
// scheme; the request is answered with the dialog's returnValue once the
// dialog is closed. The shell's event loop runs on meanwhile, as ever.
namespace legacy {

class PageDialog;

// How long a closing dialog's page has to give its returnValue; a page that
// does not answer by then (hung, or its process gone) returns undefined.
inline constexpr int ReturnValueWaitMs = 5000;


// What dialogs need of the program's windows, which the program implements.
class DialogWindows
{
public:
    virtual ~DialogWindows() = default;
    // Makes a window for a dialog's page, owned by `owner`, with the given
    // window flags.
    virtual engine::PageWindow &makeDialogWindow(QWidget *owner, Qt::WindowFlags flags) = 0;
    // Carries out what a page asked of its window (`control`'s): told after
    // the page's call has returned, so a print renders a page that goes on.
    virtual void carryOut(BrowserControl &control, WindowCommand command) = 0;
};

// Every dialog the program's pages opened, and the requests for them in
// flight. Owned by the program object; answers the dialog scheme of
// `profile`, whose pages' windows count towards its bound of windows.
class DialogRegistry : public QObject, public engine::RequestAdmission
{
public:
    DialogRegistry(engine::BrowserProfile &profile, DialogWindows &windows, QObject *parent = nullptr);
    ~DialogRegistry() override;

    // Every request of the dialog scheme passes the asking page's request
    // interceptor first: only a script's request (XMLHttpRequest) goes on, and
    // the registry notes which page made it.
    bool admits(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) override;

    // The control whose page made the admitted request `url`, once; none for
    // a request no interceptor admitted, or whose page is gone.
    BrowserControl *takeCaller(const QUrl &url);

    QHash<QString, QPointer<PageDialog>> &dialogs() { return m_dialogs; }
    engine::BrowserProfile &profile() const { return m_profile; }
    DialogWindows &windows() const { return m_windows; }

private:
    engine::BrowserProfile &m_profile;
    DialogWindows &m_windows;
    QHash<QString, QPointer<PageDialog>> m_dialogs;
    QList<QPair<QString, QPointer<BrowserControl>>> m_admitted;
};

} // namespace legacy
