#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Whether a navigation is handed off as the login POST, decided without a
// window or an engine. The login test itself (IsLoginNavigation) stays as it
// is; around it:
//
// - Origins: the machine code, Flag and customer number go only to the
//   web application's origins (ApplicationOrigins): the origin of the
//   configured `url`, the same host over https, the origins the server's
//   redirects sent the main window's start navigation to, and those listed
//   in `loginOrigins`. A login navigation elsewhere goes on as an ordinary
//   navigation, and the window says so. For a frame, the top document must
//   be of those origins too (its page builds and posts the form).
// - What the server sees: "login.aspx" must be in the part of the address
//   the server is sent (not only in the fragment).
// - No loop: a window hands off every login navigation of those origins
//   unless it handed off HandOffLoop::MaxHandOffs times within
//   HandOffLoop::WithinMs with nothing else in between (see HandOffLoop).
// - The user's own login: a form submitted from a login page (what the user
//   typed there) goes to the server as the user sent it.
namespace login {

enum class HandOffDecision {
    NotLogin,       // not a login navigation: goes on untouched
    HandOff,        // cancelled, re-issued as the login POST
    NotApplication, // a login address outside the application's origins: goes on untouched, the user is told
    Ordinary,       // a login address, not handed off (framed by another site, or the user's own form)
    LoopBound,      // the window handed off too often in a row: goes on untouched, the user is told
};

struct HandOffContext
{
    QStringList applicationOrigins; // WebOrigin texts (ApplicationOrigins)
    bool inFrame = false;
    QUrl topDocument;               // the address of the frame's top document
    bool loopAllows = true;         // HandOffLoop::allows for the window now
    bool formOfLoginPage = false;   // a form submission from a document that is a login page
};

// "scheme://host:port" of an http or https address: the scheme and host in
// lower case, the port always written (the scheme's own when none is);
// empty for any other address.
QString WebOrigin(const QUrl &url);

// Same scheme, host and port (the scheme's default when none is written);
// http and https only.
bool IsSameWebOrigin(const QUrl &a, const QUrl &b);

// The configured address as the window opens it (a bare host name gets http).
QUrl ConfiguredOrigin(const QString &configuredUrl);

// The `loginOrigins` setting: blank-separated "scheme://host[:port]" entries
// (a "/" after them is allowed, as an address of the site's root is often
// written; an IPv6 host in brackets). An entry with anything more (a path, a query, user info), of
// another scheme or no address at all is left out and named in `malformed`.
struct ListedOrigins
{
    QStringList origins;
    QStringList malformed;
};
ListedOrigins ParseLoginOrigins(const QString &setting);

// What the administrator is told about the entries left out.
QString MalformedOriginsText(const QStringList &malformed);

// The origins that may receive the login data: the origin of `url`; the
// same host over https when `url` is http (an upgrade, never a downgrade);
// the origins the start navigation was redirected to; the listed ones.
QStringList ApplicationOrigins(const QString &configuredUrl, const QStringList &startRedirectOrigins,
                               const QStringList &listedOrigins);

bool IsApplicationAddress(const QUrl &url, const QStringList &applicationOrigins);

// Whether a redirect of the start navigation, the answer to a request for
// `answered`, is the server's word on where the application is. With `url`
// on https, an answer that came over plain http may be anyone's on the way
// (a captive portal, a hostile network), so it names no origin.
bool IsServersWord(const QUrl &answered, const QString &configuredUrl);

// A login page: "login.aspx" in the part of the address the server is sent,
// marked by a hand-off or not.
bool IsLoginPage(const QUrl &url);

HandOffDecision DecideHandOff(const QString &address, const HandOffContext &context);

// The engine hands its host every address as a QUrl, which writes escapes
// in upper case and an escaped letter, digit or "-._~" as the character
// itself; a page's document keeps the text as written. Of `written` (the
// addresses a page's own navigations had, as its documents have them, the
// latest last), the latest that the engine hands over as `navigation`;
// empty when none is.
QString AddressAsWritten(const QStringList &written, const QUrl &navigation);

// Whether the engine would load `address` with other bytes than these.
bool IsRewrittenByEngine(const QString &address);

// A window's hand-offs in a row. It hands off unless it already did
// MaxHandOffs times within WithinMs with nothing in between: a page of the
// application other than a login page loaded, or the user's input anywhere
// in the program (a key, a button, the wheel, a touch), starts the count
// again. So a server that refuses the login by answering with its login
// page gets MaxHandOffs POSTs, and a second step or an expired session is
// handed off as the first login was. Times in milliseconds of any steady clock.
class HandOffLoop
{
public:
    static constexpr int MaxHandOffs = 3;
    static constexpr qint64 WithinMs = 10000;

    bool allows(qint64 nowMs) const;
    void handedOff(qint64 nowMs);
    void startAgain() { m_times.clear(); }
    bool counting() const { return !m_times.isEmpty(); }

private:
    QList<qint64> m_times;
};

// What the status bar tells the user when the login data was not sent.
QString NotSentText(const QString &address);          // not an address of the application
QString RedirectStoppedText(const QString &address);  // the server sent the login request there
QString LoopBoundText();                              // too many hand-offs in a row

} // namespace login
