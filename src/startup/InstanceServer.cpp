#include "startup/InstanceServer.h"

#include <QEvent>
#include <QFile>
#include <QLocalSocket>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_WIN)
#include "platform/WindowsUser.h"
#endif

namespace startup {
namespace {

bool peerIsThisUser(const QLocalSocket &socket)
{
#ifdef Q_OS_LINUX
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::geteuid();
#elif defined(Q_OS_WIN)
    // The pipe's access list admits only this user, but whoever created the
    // pipe name first set that list: check the client itself as well.
    return platform::pipeClientIsThisUser(socket.socketDescriptor());
#else
    Q_UNUSED(socket);
    return true; // the socket's access rights already limit it to the user
#endif
}

} // namespace

InstanceServer::InstanceServer(Handler handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Connections beyond these stay in the kernel's queue until one ends.
    m_server.setMaxPendingConnections(MaxConnectionsWaiting);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::serveWaiting);
    // The server closes itself, removing its socket file, when an accept
    // fails (no descriptor left, a client gone before it was accepted); the
    // notifier it then drops is the one sign of it.
    m_server.installEventFilter(this);
    connect(&m_socketFile, &QFileSystemWatcher::fileChanged, this, &InstanceServer::listenAgainIfStopped);
    m_retry.setSingleShot(true);
    m_retry.setInterval(ListenRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &InstanceServer::listenAgainIfStopped);
}

InstanceServer::~InstanceServer()
{
    m_wanted = false;
    m_server.removeEventFilter(this);
    // The connections end with the server; they owe this object nothing.
    const QList<QLocalSocket *> sockets = m_server.findChildren<QLocalSocket *>();
    for (QLocalSocket *socket : sockets)
        socket->disconnect(this);
}

bool InstanceServer::listen()
{
    m_wanted = true;
    const QString path = instanceSocketPath();
    if (path.isEmpty())
        return false;
    m_server.close(); // after it stopped by itself, it still holds its name
    // Only the copy holding the election listens: whatever file is there
    // belongs to a copy that is gone.
    QLocalServer::removeServer(path);
    if (!m_server.listen(path)) {
        m_retry.start();
        return false;
    }
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        m_socketDevice = quint64(info.st_dev);
        m_socketInode = quint64(info.st_ino);
    }
#endif
    m_socketFile.addPath(path);
    serveWaiting();
    return true;
}

bool InstanceServer::socketFileIsOurs() const
{
#ifdef Q_OS_UNIX
    struct stat info;
    return ::lstat(QFile::encodeName(m_server.fullServerName()).constData(), &info) == 0 && S_ISSOCK(info.st_mode)
        && quint64(info.st_dev) == m_socketDevice && quint64(info.st_ino) == m_socketInode;
#else
    return true; // a named pipe has no file to lose
#endif
}

QString InstanceServer::socketPath() const
{
    return m_server.fullServerName();
}

bool InstanceServer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_server && event->type() == QEvent::ChildRemoved)
        QMetaObject::invokeMethod(this, &InstanceServer::listenAgainIfStopped, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

// The server counts as listening (isListening()) even after it closed itself:
// its descriptor tells.
bool InstanceServer::isListening() const
{
    return m_server.socketDescriptor() != -1;
}

void InstanceServer::listenAgainIfStopped()
{
    if (!m_wanted)
        return;
    const QString path = m_server.fullServerName();
    if (isListening() && socketFileIsOurs()) {
        if (!m_socketFile.files().contains(path))
            m_socketFile.addPath(path); // a watch ends with the file it watched
        return;
    }
    listen(); // closes first, dropping connections accepted before it stopped
}

// Takes waiting connections while there is room in service.
void InstanceServer::serveWaiting()
{
    // Not once the server has stopped: taking a connection then would wake
    // the notifier it no longer has.
    while (m_inService < MaxConnectionsInService && isListening() && m_server.hasPendingConnections()) {
        QLocalSocket *socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void InstanceServer::serve(QLocalSocket *socket)
{
    ++m_inService;
    connect(socket, &QObject::destroyed, this, [this] {
        --m_inService;
        QMetaObject::invokeMethod(this, &InstanceServer::serveWaiting, Qt::QueuedConnection);
    });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A client that stalls, or goes on and on, is dropped once its time is
    // up, however busy it keeps: it never holds a place or the window up.
    auto *deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, [socket] {
        socket->abort();
        socket->deleteLater();
    });
    deadline->start(ConnectionLifetimeMs);
    auto served = std::make_shared<int>(0);
    const auto read = [this, socket, served] {
        // What was answered still goes out; nothing more is read.
        const auto drop = [socket] { socket->disconnectFromServer(); };
        while (socket->state() == QLocalSocket::ConnectedState && socket->canReadLine()) {
            QByteArray activationToken;
            const std::optional<Request> request =
                parseRequest(socket->readLine(MaxRequestLength + 1), &activationToken);
            // In the order a starting copy sends them, each once.
            const Request due = *served == 0 ? Request::Restore : Request::Foreground;
            if (!request || *request != due || *served >= MaxRequestsPerConnection) {
                drop();
                return;
            }
            ++*served;
            m_handler(*request, activationToken);
            socket->write(HandledReply);
            socket->flush(); // the starting copy waits for it: not on the next pass of the loop
            if (*served == MaxRequestsPerConnection) {
                // Anything it sent beyond is not read; the answer still goes out.
                socket->disconnectFromServer();
                return;
            }
        }
        if (socket->state() == QLocalSocket::ConnectedState && socket->bytesAvailable() > MaxRequestLength)
            drop();
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    // A start that waited for its place wrote its request meanwhile: what
    // arrived before it was taken into service is read now, as no further
    // signal would tell of it.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(socket, read, Qt::QueuedConnection);
}

} // namespace startup
