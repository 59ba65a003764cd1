#pragma once

#include "startup/InstanceChannel.h"

#include <QLocalServer>
#include <functional>

namespace startup {

// The running copy's end of the instance channel. Each connection may send
// the restore request and then the foreground request, one line each; a line
// that is not one of them, too long, or not finished in time ends the
// connection. Only the same user may connect.
class InstanceServer : public QObject
{
    Q_OBJECT

public:
    explicit InstanceServer(std::function<void(Request)> handler, QObject *parent = nullptr);

    // Listens on the instance socket, replacing one left by a dead copy.
    bool listen();
    QString socketPath() const;

private:
    void acceptConnection();

    QLocalServer m_server;
    std::function<void(Request)> m_handler;
};

} // namespace startup
