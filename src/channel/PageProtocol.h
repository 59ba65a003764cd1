#pragma once

#include <QJsonObject>
#include <QString>

// What the shell and the scripts it gives pages agree on, defined here once.
// Pages speak to the shell through three channels (see the README's "How it
// is built"): console reports of the shell's own scripts, the shell's URL
// schemes, and window messages between a frame's hand-off page and the top
// document. Every page script gets these constants as `protocol`.
namespace channel {

// The shell's own URL schemes: a frame's login hand-off page, and pages'
// requests for dialogs.
inline constexpr char HandOffScheme[] = "appshell-login";
inline constexpr char DialogScheme[] = "appshell-dialog";

// A frame showing its hand-off page is named this prefix, its ticket, a
// colon, then its own name, which the next document in the frame gets back.
inline constexpr char HandOffFramePrefix[] = "appshell-login-";

// Console reports: the per-run secret, then one of these.
inline constexpr char ReadyReport[] = "ready:";        // + the document's readyState
inline constexpr char LoginFrameReport[] = "login-frame:"; // + the frame's ticket
// A frame's hand-off was answered with a document (its redirects are over).
inline constexpr char LoginAnsweredReport[] = "login-answered:"; // + the frame's ticket
inline constexpr char CloseReport[] = "close";
// A form of a frame's login page is submitted (what the user typed there):
// + the frame document's address, a blank, the address it goes to.
inline constexpr char OwnLoginFormReport[] = "own-login-form:";

// Window messages (keys of the message object).
inline constexpr char LoginFrameMessage[] = "appshellLoginFrame";   // frame -> top: ticket and name
inline constexpr char LoginFailedMessage[] = "appshellLoginFailed"; // top -> frame: ticket
// frame -> top: the address of the frame's login navigation as its document wrote it
inline constexpr char LoginAddressMessage[] = "appshellLoginAddress";

// The largest value, as JSON, that crosses between a dialog and its caller.
inline constexpr qsizetype MaxTransferBytes = 1024 * 1024;

// The constants above as page scripts get them. `reportPrefix`, the running
// program's secret that starts every console report, goes only to scripts
// that run in a world of their own (or that close over it), never to what a
// page's own scripts can read.
QJsonObject pageProtocol(const QString &reportPrefix = {});

} // namespace channel
