#include "startup/InstanceServer.h"

#include <QLocalSocket>
#include <QTimer>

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

InstanceServer::InstanceServer(std::function<void(Request)> handler, QObject *parent)
    : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &InstanceServer::acceptConnection);
}

bool InstanceServer::listen()
{
    const QString path = instanceSocketPath();
    if (path.isEmpty())
        return false;
    // Only called by the elected starter after it found nobody answering:
    // whatever file is there belongs to a dead copy.
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

QString InstanceServer::socketPath() const
{
    return m_server.fullServerName();
}

void InstanceServer::acceptConnection()
{
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A client that stalls is dropped; it never holds the window up.
        auto *deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(RequestTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline] {
            while (socket->canReadLine()) {
                const std::optional<Request> request = parseRequest(socket->readLine(MaxRequestLength + 1));
                if (!request) {
                    socket->abort();
                    return;
                }
                m_handler(*request);
                socket->write(HandledReply);
                deadline->start(RequestTimeoutMs);
            }
            if (socket->bytesAvailable() > MaxRequestLength)
                socket->abort();
        });
    }
}

} // namespace startup
