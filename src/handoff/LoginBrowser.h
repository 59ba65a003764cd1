#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

namespace handoff {

// The browser object a navigation belongs to: the top-level page, or one of
// its frames. A frame is known by the ticket its navigation was given: a
// login navigation of a frame brings that frame to the shell's hand-off page,
// which answers to the ticket (see handoff/FrameHandOff.h).
struct BrowserTarget
{
    bool isTopLevel = true;
    QString frameTicket;
    QUrl topDocument; // for a frame: the top document when it navigated
};

struct NavigationRequest
{
    QUrl url;
    QWebEnginePage::NavigationType type = QWebEnginePage::NavigationTypeOther;
    BrowserTarget target;
    // For a frame: the address of the top document it is in.
    QUrl topDocument;
    // The document the navigation leaves: at the top level, and for a frame
    // the login page whose form the user submitted (the engine names no other).
    QUrl sourceDocument;
    // A form of a login page that the user submitted (what the user typed
    // there), as its document said; not one the page's script submitted.
    bool userSubmittedLoginForm = false;
    // A redirect of a request that carries the login data (the hand-off's
    // POST, at the top level or in a frame): a 307 or 308 would send the
    // body again to where it leads.
    bool carriesLoginData = false;
};

// The page's own navigation a login request stands for (see
// LoginBrowser::Navigate2). Where its document kept the address as the
// page wrote it (the engine hands the shell a re-encoded one), the request
// goes to that text marked the same way. At the top level only the document
// the navigation leaves may post it itself, by a form, and only when it is
// the application's (`leftIsApplication`); none named, or its text not kept
// or the same, the request goes as the login address, with the `Origin` of
// the document the navigation leaves (none: the login page's own), as a form
// of that document would.
struct AsWritten
{
    QUrl navigation; // as the engine handed it over
    QString token;   // of the login address's marker
    QUrl leftDocument;
    bool leftIsApplication = false;
};

// What the login hand-off needs of the browser control whose navigations it
// takes over.
class LoginBrowser
{
public:
    virtual ~LoginBrowser() = default;

    // Loads `address` into `target` as a POST of `postData` with the header
    // lines of `headers`. Throws platform::Error when it cannot be issued.
    // Into a frame: the fields are posted once the frame shows its hand-off
    // page; a frame that is gone by then gets nothing.
    virtual void Navigate2(const QString &address, const BrowserTarget &target, const QByteArray &postData,
                           const QString &headers, const AsWritten &asWritten) = 0;
    // No login request will come for `target`: a frame waiting for one says
    // so instead of waiting on.
    virtual void AbandonNavigate2(const BrowserTarget &target) = 0;
    // A login navigation of `target` was cancelled for a login request: a
    // redirect of a frame's answer is known to carry the login data.
    virtual void handOffIssued(const BrowserTarget &target) = 0;
    // Called while the navigation is being decided: it is stopped outright
    // (in a frame too, where a cancelled login navigation is otherwise
    // brought to the frame's hand-off page).
    virtual void stopNavigation() = 0;

    // The top document's address.
    virtual QUrl topAddress() const = 0;
    // The top document is the answer to a hand-off's POST (after the
    // server's redirects): a refusing server's error page, say, which sends
    // the browser back to the login page by itself.
    virtual bool showsHandOffAnswer() const = 0;
};

} // namespace handoff
