// The floor of a hand-over: a Qt Core + Network program that connects to a
// local socket and ends.
#include <QLocalSocket>

int main(int argc, char **argv)
{
    QLocalSocket socket;
    socket.connectToServer(QString::fromLocal8Bit(argv[argc - 1]));
    return socket.waitForConnected(5000) ? 0 : 1;
}
