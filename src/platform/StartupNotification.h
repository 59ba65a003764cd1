#pragma once

#include <QByteArray>
#include <QList>

// X11's startup notification: a launcher gives a program it starts an
// identifier (DESKTOP_STARTUP_ID) and shows that the start is under way until
// the program says it is done. A second start that hands over ends without a
// window of its own, so the running copy says it for it.
namespace platform {

// The launch time an identifier carries ("..._TIME<server time>"), which the
// window manager weighs against the user's latest input before it lets a
// window come forward; 0 when it carries none.
quint32 startupLaunchTime(const QByteArray &startupId);

// The message that ends the start `startupId` stands for ("remove: ID=...").
QByteArray startupRemoveMessage(const QByteArray &startupId);

// A message as the window system carries it: pieces of 20 bytes, the message's
// terminating zero included, the last piece filled up with zeros.
inline constexpr int StartupMessagePieceSize = 20;
QList<QByteArray> startupMessagePieces(const QByteArray &message);

} // namespace platform
