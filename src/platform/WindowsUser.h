#pragma once

#include <QString>
#include <QtGlobal>

// Who runs a process, and who is at the other end of a named pipe, on
// Windows. Linux answers the same questions with the user id and the local
// socket's peer credentials (see startup/).
namespace platform {

#ifdef Q_OS_WIN
// The text form ("S-1-5-21-...") of the security identifier of the user this
// process runs as; empty when the process token cannot be read.
QString currentUserSid();

// True when the server end of the connected named pipe `pipe` (a pipe handle,
// as QLocalSocket::socketDescriptor() gives it) is a process of this user;
// its process id goes to `serverProcessId`.
bool pipeServerIsThisUser(qintptr pipe, unsigned long &serverProcessId);

// True when the client end of `pipe` is a process of this user on this
// computer. A client on another computer is refused even as the same user.
bool pipeClientIsThisUser(qintptr pipe);
#endif

} // namespace platform
