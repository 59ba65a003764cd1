#pragma once

#include "legacy/LegacyDialogRules.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>
#include <functional>

class BrowserControl;
class QWebEngineProfile;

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

// Makes a shell window to show a dialog's page in, loading nothing yet,
// owned by `owner`, with the given window flags.
using DialogWindowFactory = std::function<engine::PageWindow &(QWidget *owner, Qt::WindowFlags flags)>;

// Every dialog the program's pages opened, and the requests for them in
// flight. Owned by the program object; answers the dialog scheme of `profile`.
class DialogRegistry : public QObject
{
public:
    DialogRegistry(QWebEngineProfile &profile, DialogWindowFactory makeWindow, QObject *parent = nullptr);
    ~DialogRegistry() override;

    // Every request of the dialog scheme passes the asking page's request
    // interceptor first: only a script's request (XMLHttpRequest) goes on, and
    // the registry notes which page made it.
    bool admit(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type);

    // The control whose page made the admitted request `url`, once; none for
    // a request no interceptor admitted, or whose page is gone.
    BrowserControl *takeCaller(const QUrl &url);

    QHash<QString, QPointer<PageDialog>> &dialogs() { return m_dialogs; }
    engine::PageWindow &makeWindow(QWidget *owner, Qt::WindowFlags flags) const { return m_makeWindow(owner, flags); }

    // Says in the window `window`'s status bar that a page's dialog was refused.
    using RefusalReporter = std::function<void(QWidget *window, const QString &text)>;
    void setRefusalReporter(RefusalReporter reporter) { m_reportRefusal = std::move(reporter); }
    void reportRefusal(QWidget *window, const QString &text) const
    {
        if (m_reportRefusal)
            m_reportRefusal(window, text);
    }

    // Carries out what a page asked of its window (`control`'s): told after
    // the page's call has returned, so a print renders a page that goes on.
    using WindowCommandHandler = std::function<void(BrowserControl &control, WindowCommand command)>;
    void setWindowCommandHandler(WindowCommandHandler handler) { m_windowCommand = std::move(handler); }
    void carryOut(BrowserControl &control, WindowCommand command) const
    {
        if (m_windowCommand)
            m_windowCommand(control, command);
    }

private:
    DialogWindowFactory m_makeWindow;
    RefusalReporter m_reportRefusal;
    WindowCommandHandler m_windowCommand;
    QHash<QString, QPointer<PageDialog>> m_dialogs;
    QList<QPair<QString, QPointer<BrowserControl>>> m_admitted;
};

} // namespace legacy
