#include "startup/InstanceChannel.h"

#include <QDir>
#include <QLocalSocket>
#include <QFile>

#ifdef Q_OS_WIN
#include "platform/WindowsUser.h"
#include <windows.h>
#else
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace startup {
namespace {

#ifndef Q_OS_WIN
// True for a real directory (not a link) that only this user can enter.
bool isPrivateDirectory(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}
#endif

// The user's private runtime directory: XDG_RUNTIME_DIR when it is sound,
// else a directory of our own under /tmp, created 0700 and checked.
QString runtimeDirectory()
{
#ifdef Q_OS_WIN
    return QString();
#else
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateDirectory(xdg))
        return QFile::decodeName(xdg);
    const QByteArray own = QFile::encodeName(QDir::tempPath())
        + "/appshell-" + QByteArray::number(::geteuid());
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    return isPrivateDirectory(own) ? QFile::decodeName(own) : QString();
#endif
}

bool sendAndAwaitReply(QLocalSocket &socket, Request request)
{
    socket.write(encodeRequest(request));
    if (!socket.waitForBytesWritten(RequestTimeoutMs))
        return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(RequestTimeoutMs))
            return false;
    }
    return socket.readLine(MaxRequestLength + 1) == HandledReply;
}

} // namespace

QString instanceSocketPath()
{
#ifdef Q_OS_WIN
    // Pipe names are per machine: qualify with the user's security identifier,
    // which, unlike a user name, is unique and no environment can change.
    const QString user = platform::currentUserSid();
    if (user.isEmpty())
        return QString();
    return WindowClassName + QLatin1Char('-') + user;
#else
    const QString directory = runtimeDirectory();
    // Without a private directory there is no safe place: no instance
    // channel, so every start runs (the fail-open choice keeps the shell usable).
    if (directory.isEmpty())
        return QString();
    return directory + QLatin1Char('/') + WindowClassName;
#endif
}

QString electionLockPath()
{
    const QString socket = instanceSocketPath();
    if (socket.isEmpty())
        return QString();
#ifdef Q_OS_WIN
    // A pipe name is no path: the lock lives in the user's own temporary folder.
    return QDir::tempPath() + QLatin1Char('/') + socket + QStringLiteral(".lock");
#else
    return socket + QStringLiteral(".lock");
#endif
}

QByteArray encodeRequest(Request request)
{
    switch (request) {
    case Request::Restore:
        return QByteArrayLiteral("RESTORE ") + QByteArray::number(RestoreRequestMessage) + " 0 0\n";
    case Request::Foreground:
        return QByteArrayLiteral("FOREGROUND\n");
    }
    return {};
}

std::optional<Request> parseRequest(QByteArray line)
{
    if (line.size() > MaxRequestLength || !line.endsWith('\n'))
        return std::nullopt;
    line.chop(1);
    if (line == encodeRequest(Request::Restore).chopped(1))
        return Request::Restore;
    if (line == encodeRequest(Request::Foreground).chopped(1))
        return Request::Foreground;
    return std::nullopt;
}

bool handOverToRunningCopy()
{
    const QString path = instanceSocketPath();
    if (path.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(RequestTimeoutMs))
        return false;
#ifdef Q_OS_WIN
    // Anyone may create a pipe of this name first; only a copy run by this
    // user is handed over to. The starting copy holds the foreground right the
    // user gave it and passes it on, or Windows would refuse to bring the
    // running copy forward.
    unsigned long server = 0;
    if (!platform::pipeServerIsThisUser(socket.socketDescriptor(), server)) {
        socket.abort();
        return false;
    }
    AllowSetForegroundWindow(DWORD(server));
#endif
    // A copy that is alive but slow still owns the desktop: hand over anyway.
    if (sendAndAwaitReply(socket, Request::Restore))
        sendAndAwaitReply(socket, Request::Foreground);
    socket.disconnectFromServer();
    return true;
}

} // namespace startup
