#include "startup/InstanceChannel.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSysInfo>

#include <algorithm>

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
// The longest path a local socket may have: sockaddr_un's sun_path less its
// terminating zero.
constexpr qsizetype MaxSocketPath = 107;

// True for a real directory (not a link) that only this user can enter.
bool isPrivateDirectory(const QByteArray &path)
{
    struct stat info;
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

// True for a directory (or a link to one) of this user that no one else may
// add to, remove from or rename in.
bool isOwnDirectory(const QByteArray &path)
{
    struct stat info;
    return ::stat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The place of the channel, and whether it holds this host's copy only.
struct Place
{
    QString directory;
    bool sharedAcrossHosts = false;
};

// The user's private runtime directory when XDG_RUNTIME_DIR names a sound one;
// otherwise a directory of our own in the user's home (~/.cache/appshell,
// made 0700). Not the shared temporary directory: there another local user
// can create the name first, as a directory, a link or a file.
Place channelPlace()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && isPrivateDirectory(xdg))
        return {QFile::decodeName(xdg), false};

    const QByteArray home = QFile::encodeName(QDir::homePath());
    const QByteArray cache = home + "/.cache";
    const QByteArray own = cache + "/appshell";
    if (home.isEmpty() || !isOwnDirectory(home))
        return {};
    if (::mkdir(cache.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isOwnDirectory(cache))
        return {};
    if (::mkdir(own.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    if (!isPrivateDirectory(own))
        return {};
    // A home directory may be shared by several machines.
    return {QFile::decodeName(own), true};
}
#endif

// Waits for `count` answers; false when one is not the handled answer or
// does not come in time.
bool awaitReplies(QLocalSocket &socket, int count)
{
    for (int i = 0; i < count; ++i) {
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(RequestTimeoutMs))
                return false;
        }
        if (socket.readLine(MaxRequestLength + 1) != HandledReply)
            return false;
    }
    return true;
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
    const Place place = channelPlace();
    // Without a private place there is no safe channel: every start runs
    // rather than none (the shell stays usable).
    if (place.directory.isEmpty())
        return QString();
    QString path = place.directory + QLatin1Char('/') + WindowClassName;
    if (place.sharedAcrossHosts)
        path += QLatin1Char('-') + QSysInfo::machineHostName();
    if (QFile::encodeName(path).size() > MaxSocketPath)
        return QString();
    return path;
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

bool isActivationToken(const QByteArray &token)
{
    if (token.isEmpty() || token.size() > MaxActivationTokenLength)
        return false;
    return std::all_of(token.cbegin(), token.cend(), [](char c) { return c > ' ' && c < 0x7F; });
}

QByteArray activationTokenOfThisStart()
{
    for (const char *name : {"XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"}) {
        const QByteArray token = qgetenv(name);
        if (isActivationToken(token))
            return token;
    }
    return {};
}

QByteArray encodeRequest(Request request, const QByteArray &activationToken)
{
    switch (request) {
    case Request::Restore:
        return QByteArrayLiteral("RESTORE ") + QByteArray::number(RestoreRequestMessage) + " 0 0\n";
    case Request::Foreground:
        if (isActivationToken(activationToken))
            return QByteArrayLiteral("FOREGROUND ") + activationToken + '\n';
        return QByteArrayLiteral("FOREGROUND\n");
    }
    return {};
}

std::optional<Request> parseRequest(QByteArray line, QByteArray *activationToken)
{
    if (activationToken)
        activationToken->clear();
    if (line.size() > MaxRequestLength || !line.endsWith('\n'))
        return std::nullopt;
    line.chop(1);
    if (line == encodeRequest(Request::Restore).chopped(1))
        return Request::Restore;
    const QByteArray foreground = encodeRequest(Request::Foreground).chopped(1);
    if (line == foreground)
        return Request::Foreground;
    if (line.startsWith(foreground + ' ')) {
        const QByteArray token = line.mid(foreground.size() + 1);
        if (!isActivationToken(token))
            return std::nullopt;
        if (activationToken)
            *activationToken = token;
        return Request::Foreground;
    }
    return std::nullopt;
}

bool handOverToRunningCopy(bool *answered)
{
    if (answered)
        *answered = false;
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
    // Both requests leave at once: the running copy handles them in order,
    // the restore request before the foreground request, and answers each; one
    // round trip instead of two. A copy that is alive but slow still owns the
    // desktop: hand over anyway.
    socket.write(encodeRequest(Request::Restore) + encodeRequest(Request::Foreground, activationTokenOfThisStart()));
    const bool replied = socket.waitForBytesWritten(RequestTimeoutMs) && awaitReplies(socket, 2);
    if (answered)
        *answered = replied;
    socket.disconnectFromServer();
    return true;
}

} // namespace startup
