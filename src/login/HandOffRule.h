#pragma once

#include <QString>
#include <QUrl>

// Whether a navigation is handed off as the login POST, decided without a
// window or an engine. The login test itself (IsLoginNavigation) stays as it
// is; around it:
//
// - Origin: the machine code, Flag and customer number go only to the
//   web application. The navigation's address must be of the origin
//   (scheme, host, port) of the configured `url`, read at that moment; for a
//   frame, the top document must be of that origin too (its page builds and
//   posts the form). Anything else goes on as an ordinary navigation.
// - What the server sees: "login.aspx" must be in the part of the address
//   the server is sent (not only in the fragment).
// - No loop: once a control has handed a login off, the next login
//   navigation of that control goes on as an ordinary navigation until the
//   user has acted in it (a key or a mouse button in its page); so a server
//   that answers the POST with a redirect to its login page is shown that
//   page as it sent it, and no chain of hand-offs repeats by itself.
namespace login {

enum class HandOffDecision {
    NotLogin, // not a login navigation: goes on untouched
    HandOff,  // cancelled, re-issued as the login POST
    Ordinary, // a login address, but nothing identifying may go: goes on untouched
};

struct HandOffContext
{
    QString configuredUrl;       // `url` from app.config, as written
    bool inFrame = false;
    QUrl topDocument;            // the address of the frame's top document
    bool awaitingUserAction = false; // this control handed off, and the user has not acted since
};

// Same scheme, host and port (the scheme's default when none is written);
// http and https only.
bool IsSameWebOrigin(const QUrl &a, const QUrl &b);

// The configured address as the window opens it (a bare host name gets http).
QUrl ConfiguredOrigin(const QString &configuredUrl);

HandOffDecision DecideHandOff(const QString &address, const HandOffContext &context);

} // namespace login
