#include "startup/InstanceServer.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <unistd.h>

using startup::Request;

class TestInstanceServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handOverReachesTheHandler();
    void badClientsAreDroppedWithoutBlockingOthers_data();
    void badClientsAreDroppedWithoutBlockingOthers();
    void onlyTheSameUserGetsThrough();

private:
    bool connectClient(QLocalSocket &socket)
    {
        socket.connectToServer(startup::instanceSocketPath());
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000);
    }

    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<startup::InstanceServer> m_server;
    QList<Request> m_handled;
};

void TestInstanceServer::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_handled.clear();
    m_server = std::make_unique<startup::InstanceServer>([this](Request request) { m_handled.append(request); });
    QVERIFY(m_server->listen());
    QCOMPARE(m_server->socketPath(), m_runtime->filePath("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}"));
}

void TestInstanceServer::cleanup()
{
    m_server.reset();
    m_runtime.reset();
}

void TestInstanceServer::handOverReachesTheHandler()
{
    bool reached = false;
    std::unique_ptr<QThread> starter(QThread::create([&] { reached = startup::handOverToRunningCopy(); }));
    starter->start();
    QVERIFY(QTest::qWaitFor([&] { return starter->isFinished(); }, 10000));
    QVERIFY(reached);
    QCOMPARE(m_handled, (QList<Request>{Request::Restore, Request::Foreground}));

    m_server.reset(); // no running copy: nobody to hand over to
    QVERIFY(!startup::handOverToRunningCopy());
}

void TestInstanceServer::badClientsAreDroppedWithoutBlockingOthers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("droppedAtOnce"); // else only after the read timeout
    QTest::newRow("garbage line") << QByteArray("HELLO 1 2 3\n") << true;
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\n", 4) << true;
    QTest::newRow("restore with other numbers") << QByteArray("RESTORE 5120 1 0\n") << true;
    QTest::newRow("oversized, no line end") << QByteArray(1 << 20, 'A') << true;
    QTest::newRow("partial line") << QByteArray("RESTORE 5120") << false;
    QTest::newRow("connects, never writes") << QByteArray() << false;
}

void TestInstanceServer::badClientsAreDroppedWithoutBlockingOthers()
{
    QFETCH(QByteArray, sent);
    QFETCH(bool, droppedAtOnce);
    QLocalSocket bad;
    QVERIFY(connectClient(bad));
    if (!sent.isEmpty())
        bad.write(sent);

    // Meanwhile a real request is served at once.
    QLocalSocket good;
    QVERIFY(connectClient(good));
    good.write(startup::encodeRequest(Request::Restore));
    QVERIFY(QTest::qWaitFor([&] { return good.canReadLine(); }, 3000));
    QCOMPARE(good.readLine(), startup::HandledReply);

    const int bound = droppedAtOnce ? 3000 : startup::RequestTimeoutMs + 3000;
    QVERIFY(QTest::qWaitFor([&] { return bad.state() == QLocalSocket::UnconnectedState; }, bound));
    QCOMPARE(m_handled, QList<Request>{Request::Restore}); // only the good one
}

void TestInstanceServer::onlyTheSameUserGetsThrough()
{
    const QFileInfo socket(m_server->socketPath());
    QCOMPARE(socket.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFile::Permissions());
    const QFileInfo directory(m_runtime->path());
    QCOMPARE(directory.permissions() & (QFile::ExeGroup | QFile::ExeOther), QFile::Permissions());

    if (::geteuid() != 0)
        QSKIP("needs root to act as another user");
    // Another user, even with the file rights opened up, gets no answer.
    QFile::setPermissions(m_runtime->path(), QFile::Permissions(0x7777));
    QFile::setPermissions(m_server->socketPath(), QFile::Permissions(0x7777));
    const QString client = QStringLiteral(
        "import socket, sys\n"
        "s = socket.socket(socket.AF_UNIX)\n"
        "s.settimeout(3)\n"
        "try:\n"
        "    s.connect(sys.argv[1])\n"
        "except OSError:\n"
        "    sys.exit(4)\n"
        "try:\n"
        "    s.sendall(b'RESTORE 5120 0 0\\n')\n"
        "    sys.exit(0 if s.recv(16) == b'OK\\n' else 3)\n"
        "except OSError:\n"
        "    sys.exit(3)\n");
    QProcess other;
    other.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c", client,
                            m_server->socketPath()});
    QVERIFY(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(other.exitCode(), 3); // connected, then dropped by the peer check

    QVERIFY(m_handled.isEmpty());
}

QTEST_GUILESS_MAIN(TestInstanceServer)
#include "tst_instanceserver.moc"
