#pragma once

#include "handoff/LoginBrowser.h"
#include "login/HandOffRule.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

namespace platform {
class WarningBox;
}

namespace handoff {

// The login hand-off of one window's browser: a login navigation of its page
// (at the top level or in a frame) is cancelled and re-issued as the login
// POST, up to login::HandOffLoop's bound in a row; where the login data is
// not sent, a note says why. The window hands it its browser's navigations
// and shows its note; what is handed off, and where to, login/ decides.
class LoginHandOff : public QObject
{
    Q_OBJECT

public:
    // `mainWindow`: the hand-off of the main window, whose start navigation
    // names origins of the application; none: this is the main window's.
    // A setting that cannot be read, or a login that cannot be sent, shows
    // `warnings`.
    LoginHandOff(LoginBrowser &browser, const LoginHandOff *mainWindow, platform::WarningBox &warnings,
                 QObject *parent);

    // Login navigations are handed off unless turned off (for measurements).
    void setEnabled(bool enabled) { m_enabled = enabled; }

    // The main window opens the configured address: its redirects, as long
    // as the server gives them, lead to origins of the application.
    void followStartNavigation() { m_startNavigation = StartNavigation::Opening; }

    // Every navigation of the browser, before it goes: `cancel` once it is
    // taken over (or stopped).
    void beforeNavigate(const NavigationRequest &request, bool &cancel);
    // A new top document: the start navigation's answer is one, what its
    // scripts do next is not the server's word.
    void documentChanged() { m_startNavigation = StartNavigation::None; }
    void pageLoaded(bool ok);
    // The user's input, or an address the shell loads itself: the count of
    // hand-offs in a row starts again.
    void startCountAgain();

    // Why the login data was not sent, until the window's next navigation;
    // empty: nothing to say.
    QString note() const { return m_note; }

signals:
    // The note changed; empty: it is gone, the state panel is the load state's again.
    void noteChanged(const QString &note);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The origins that may receive the login data, read now (login::ApplicationOrigins).
    QStringList applicationOrigins();
    void followRedirect(const QUrl &url, bool redirect);
    void showNote(const QString &text);
    void clearNote();
    void handOff(const QString &address, const BrowserTarget &target, AsWritten asWritten);

    LoginBrowser &m_browser;
    platform::WarningBox &m_warnings;
    QPointer<const LoginHandOff> m_mainWindow;
    bool m_enabled = true;
    login::HandOffLoop m_loop;
    QElapsedTimer m_clock;
    QString m_note;
    // The main window's start navigation, followed through the server's
    // redirects until it ends or is handed off: where they lead are origins
    // of the application.
    enum class StartNavigation { None, Opening, Redirecting };
    StartNavigation m_startNavigation = StartNavigation::None;
    QStringList m_startOrigins;
    QUrl m_startRequest; // the start navigation's last request, whose answer is the next redirect
    QStringList m_lastOrigins; // as read at the last login navigation
};

} // namespace handoff
