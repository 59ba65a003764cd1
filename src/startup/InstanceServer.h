#pragma once

#include "startup/InstanceChannel.h"

#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QTimer>
#include <functional>

namespace startup {

// Connections served at a time. Further ones wait in the listen queue (a
// start that cannot get through waits for the election, it never runs), so
// however many clients connect, the copy keeps descriptors to go on with.
inline constexpr int MaxConnectionsInService = 8;
// Accepted connections waiting for a place in service.
inline constexpr int MaxConnectionsWaiting = 4;
// What one connection may do, whatever it sends: the restore request, then
// the foreground request, within this time from its acceptance. A
// connection that has had both, or its time, ends; so no client can keep a
// place in service, or the window busy, for longer.
inline constexpr int MaxRequestsPerConnection = 2;
inline constexpr int ConnectionLifetimeMs = RequestTimeoutMs;
// How soon a listen that failed is tried again.
inline constexpr int ListenRetryMs = 1000;

// The running copy's end of the instance channel. Each connection may send
// the restore request and then the foreground request, one line each; a line
// that is not the one due, too long, or not finished in time ends the
// connection, and so do its end of life and its last request answered. Only
// the same user may connect.
//
// Once asked to listen it keeps listening: when the local server stops (it
// closes itself when an accept fails) or its socket file is removed or
// replaced, it listens again, and tries again while that fails.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    // `handler` gets each request with the token the foreground request carried
    // (empty for the restore request and for a start that had none).
    using Handler = std::function<void(Request, const QByteArray &activationToken)>;
    explicit InstanceServer(Handler handler, QObject *parent = nullptr);
    ~InstanceServer() override;

    // Listens on the instance socket, replacing one left by a dead copy.
    bool listen();
    bool isListening() const;
    QString socketPath() const;
    int connectionsInService() const { return m_inService; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void serveWaiting();
    void serve(QLocalSocket *socket);
    void listenAgainIfStopped();
    bool socketFileIsOurs() const;

    QLocalServer m_server;
    QFileSystemWatcher m_socketFile;
    QTimer m_retry;
    Handler m_handler;
    int m_inService = 0;
    bool m_wanted = false; // listen() was asked for: keep listening
    quint64 m_socketDevice = 0; // the socket file made by the last listen
    quint64 m_socketInode = 0;
};

} // namespace startup
