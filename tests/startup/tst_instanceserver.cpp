/*
 * Runs a real local-socket server in a temporary runtime directory and talks to it as a second
 * start, as a faulty client and as a crowd of clients. Before each test init() makes a new
 * directory and server, whose handler records what it is given in m_handled and m_tokens; the
 * tests compare those lists with what was sent. Server and tests share one thread, so waiting is
 * done with qWaitFor, which keeps the event loop turning, and the blocking hand-over runs in a
 * thread of its own. Some tests use up descriptors or replace the socket file to see the server
 * recover.
 */
#include "startup/InstanceServer.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <QScopeGuard>
#include <QtTest>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A process of its own that opens `count` connections to the socket and
// holds them, silent, until it is killed.
const QString SilentClients = QStringLiteral(
    "import resource, socket, sys\n"
    "soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)\n"
    "resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))\n"
    "sys.stdin.readline()\n"
    "held = []\n"
    "for _ in range(int(sys.argv[2])):\n"
    "    s = socket.socket(socket.AF_UNIX)\n"
    "    try:\n"
    "        s.connect(sys.argv[1])\n"
    "        held.append(s)\n"
    "    except OSError:\n"
    "        pass\n"
    "print(len(held), flush=True)\n"
    "sys.stdin.readline()\n");

// Reads /proc, so it works on Linux only. The callers add their headroom to this figure: 30 for
// the flood of clients, 8 for the failing accept.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Lowers this process's descriptor limit for a scope.
class DescriptorLimit
{
public:
    // Only the soft limit is lowered. The hard limit stays, so the old soft value can be set again
    // without special rights. Descriptors already open stay open; the limit bites on new ones.
    explicit DescriptorLimit(rlim_t soft)
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = soft;
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    // Restoring again after an explicit restore() is harmless, as it sets the same saved values.
    ~DescriptorLimit() { restore(); }
    void restore() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved {};
};

} // namespace

using startup::Request;

class TestInstanceServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void handOverReachesTheHandler();
    void foregroundCarriesTheStartsToken_data();
    void foregroundCarriesTheStartsToken();
    void requestLines_data();
    void requestLines();
    void badClientsAreDroppedWithoutBlockingOthers_data();
    void badClientsAreDroppedWithoutBlockingOthers();
    void onlyTheSameUserGetsThrough();
    void eachConnectionIsBounded_data();
    void eachConnectionIsBounded();
    void busyClientsCannotHoldEveryPlace();
    void floodOfSilentClientsLeavesItListening();
    void listensAgainAfterItStopped();
    void listensAgainWhenItsSocketFileIsRemoved();

private:
    // Runs the hand-over in a second thread because the server answers from this thread's event
    // loop; called directly, it would block the very loop it waits for. The result is read only
    // after the thread has finished, so it needs no lock.
    bool handOverFromAnotherThread()
    {
        bool reached = false;
        std::unique_ptr<QThread> starter(QThread::create([&] { reached = startup::handOverToRunningCopy(); }));
        starter->start();
        // Returning here would destroy a running thread that still writes to a local variable, so
        // the whole run is ended instead.
        if (!QTest::qWaitFor([&] { return starter->isFinished(); }, 20000))
            qFatal("the hand-over never ended");
        return reached;
    }

    // Connected means that the system has put the connection in the socket's queue; the server may
    // not have accepted it yet.
    bool connectClient(QLocalSocket &socket)
    {
        socket.connectToServer(startup::instanceSocketPath());
        return QTest::qWaitFor([&] { return socket.state() == QLocalSocket::ConnectedState; }, 5000);
    }

    // Declared before the server so that it is destroyed after it: the socket file lives in this
    // directory.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<startup::InstanceServer> m_server;
    // Requests in the order they were handled; the token at the same index of m_tokens came with
    // that request.
    QList<Request> m_handled;
    QList<QByteArray> m_tokens;
};

void TestInstanceServer::init()
{
    m_runtime = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Must be set before the server listens, as the socket path is taken from it. The comparison
    // at the end of init() confirms that the socket is in the temporary directory and not in that
    // of the user's session.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_handled.clear();
    m_tokens.clear();
    m_server = std::make_unique<startup::InstanceServer>([this](Request request, const QByteArray &token) {
        m_handled.append(request);
        m_tokens.append(token);
    });
    QVERIFY(m_server->listen());
    QCOMPARE(m_server->socketPath(), m_runtime->filePath("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}"));
}

void TestInstanceServer::cleanup()
{
    // The server goes first, while the directory of its socket still exists. A test may have reset
    // it already, which does no harm.
    m_server.reset();
    m_runtime.reset();
}

void TestInstanceServer::handOverReachesTheHandler()
{
    QVERIFY(handOverFromAnotherThread());
    QCOMPARE(m_handled, (QList<Request>{Request::Restore, Request::Foreground}));

    m_server.reset(); // no running copy: nobody to hand over to
    // Can be called on this thread, since no server is left that would need the event loop to
    // answer.
    QVERIFY(!startup::handOverToRunningCopy());
}

void TestInstanceServer::foregroundCarriesTheStartsToken_data()
{
    QTest::addColumn<QByteArray>("waylandToken");
    QTest::addColumn<QByteArray>("startupId");
    QTest::addColumn<QByteArray>("carried");
    QTest::newRow("none") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("Wayland") << QByteArray("gnome-shell/appshell/1234-1-host_TIME0") << QByteArray()
                             << QByteArray("gnome-shell/appshell/1234-1-host_TIME0");
    QTest::newRow("X11") << QByteArray() << QByteArray("openbox-4242-host-appshell-0_TIME81234")
                         << QByteArray("openbox-4242-host-appshell-0_TIME81234");
    QTest::newRow("both: Wayland's") << QByteArray("abc") << QByteArray("def") << QByteArray("abc");
    // A blank separates the words of a request line, so this value cannot be sent as a token. The
    // request itself still goes through, without one.
    QTest::newRow("not a token: none") << QByteArray("with a blank") << QByteArray() << QByteArray();
    // Together with the next row this fixes the limit: one byte over it and the token is left out,
    // not shortened; exactly at it, the token arrives whole.
    QTest::newRow("too long: none") << QByteArray(startup::MaxActivationTokenLength + 1, 'a') << QByteArray()
                                    << QByteArray();
    QTest::newRow("the longest") << QByteArray(startup::MaxActivationTokenLength, 'a') << QByteArray()
                                 << QByteArray(startup::MaxActivationTokenLength, 'a');
}

// What the desktop gave the second start to come forward with reaches the
// running copy with the foreground request; the restore request carries none.
void TestInstanceServer::foregroundCarriesTheStartsToken()
{
    QFETCH(QByteArray, waylandToken);
    QFETCH(QByteArray, startupId);
    QFETCH(QByteArray, carried);
    // Runs even when a check below returns early, so no token leaks into later tests.
    const auto restore = qScopeGuard([] {
        qunsetenv("XDG_ACTIVATION_TOKEN");
        qunsetenv("DESKTOP_STARTUP_ID");
    });
    // The thread that hands over shares this process's environment, so both variables are set
    // before it starts.
    qputenv("XDG_ACTIVATION_TOKEN", waylandToken);
    qputenv("DESKTOP_STARTUP_ID", startupId);
    QVERIFY(handOverFromAnotherThread());
    QCOMPARE(m_handled, (QList<Request>{Request::Restore, Request::Foreground}));
    QCOMPARE(m_tokens, (QList<QByteArray>{QByteArray(), carried}));
}

void TestInstanceServer::requestLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("token");
    QTest::newRow("restore") << QByteArray("RESTORE 5120 0 0\n") << true << QByteArray();
    QTest::newRow("foreground") << QByteArray("FOREGROUND\n") << true << QByteArray();
    QTest::newRow("foreground with a token") << QByteArray("FOREGROUND x_TIME1\n") << true << QByteArray("x_TIME1");
    QTest::newRow("restore with a token") << QByteArray("RESTORE 5120 0 0 x\n") << false << QByteArray();
    // The blank announces a token, so nothing after it is an error, whereas the bare word is
    // accepted.
    QTest::newRow("an empty token") << QByteArray("FOREGROUND \n") << false << QByteArray();
    QTest::newRow("two words") << QByteArray("FOREGROUND a b\n") << false << QByteArray();
    QTest::newRow("a control character") << QByteArray("FOREGROUND a\tb\n") << false << QByteArray();
    QTest::newRow("beyond ASCII") << QByteArray("FOREGROUND a\xc3\xa9\n") << false << QByteArray();
    QTest::newRow("too long") << "FOREGROUND " + QByteArray(startup::MaxActivationTokenLength + 1, 'a') + '\n' << false
                              << QByteArray();
    // Only a line that ends in a line feed counts as a request, even if its words are right so
    // far.
    QTest::newRow("unfinished") << QByteArray("FOREGROUND x") << false << QByteArray();
}

void TestInstanceServer::requestLines()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, token);
    // Starts out filled to show that a refused line clears it too: the refused rows expect an
    // empty token.
    QByteArray parsed = "left over";
    QCOMPARE(startup::parseRequest(line, &parsed).has_value(), accepted);
    QCOMPARE(parsed, token);
}

void TestInstanceServer::badClientsAreDroppedWithoutBlockingOthers_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<bool>("droppedAtOnce"); // else only after the read timeout
    QTest::newRow("garbage line") << QByteArray("HELLO 1 2 3\n") << true;
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\n", 4) << true;
    QTest::newRow("restore with other numbers") << QByteArray("RESTORE 5120 1 0\n") << true;
    // One mebibyte without a line feed: the client must be dropped for its size, not kept until a
    // line end or the timeout comes.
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
    // Connected while the bad client may still be in service, so its prompt answer shows that the
    // two do not wait for each other.
    QVERIFY(connectClient(good));
    good.write(startup::encodeRequest(Request::Restore));
    QVERIFY(QTest::qWaitFor([&] { return good.canReadLine(); }, 3000));
    QCOMPARE(good.readLine(), startup::HandledReply);

    // An incomplete line gives no ground for refusal until the read timeout has passed, so those
    // rows get that time plus three seconds of slack.
    const int bound = droppedAtOnce ? 3000 : startup::RequestTimeoutMs + 3000;
    QVERIFY(QTest::qWaitFor([&] { return bad.state() == QLocalSocket::UnconnectedState; }, bound));
    QCOMPARE(m_handled, QList<Request>{Request::Restore}); // only the good one
}

void TestInstanceServer::eachConnectionIsBounded_data()
{
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QList<Request>>("handled");
    const QByteArray restore = startup::encodeRequest(Request::Restore);
    const QByteArray foreground = startup::encodeRequest(Request::Foreground);
    // This sends 10002 valid lines, of which the first two are handled.
    QTest::newRow("the two requests, then a flood of them") << restore + foreground + (restore + foreground).repeated(5000)
                                                          << QList<Request>{Request::Restore, Request::Foreground};
    QTest::newRow("a flood of restore requests") << restore.repeated(10000) << QList<Request>{Request::Restore};
    // The order counts: a foreground request that comes first ends the connection, and the restore
    // request after it is not served either.
    QTest::newRow("foreground first") << foreground + restore << QList<Request>{};
}

// However many lines one connection sends, at once, it gets at most the two
// requests of a start served, and then it ends.
void TestInstanceServer::eachConnectionIsBounded()
{
    QFETCH(QByteArray, sent);
    QFETCH(QList<Request>, handled);
    QLocalSocket flood;
    QVERIFY(connectClient(flood));
    flood.write(sent);
    QVERIFY(QTest::qWaitFor([&] { return flood.state() == QLocalSocket::UnconnectedState; }, 10000));
    QCOMPARE(m_handled, handled);
    // There is one reply for each handled request and nothing for the rest, so the last row
    // expects no bytes at all.
    QCOMPARE(flood.readAll(), startup::HandledReply.repeated(handled.size()));
}

// Every place in service taken by clients that send a valid line again and
// again, for longer than a start waits: a start still gets through, and each
// of them is cut off after its own bound.
void TestInstanceServer::busyClientsCannotHoldEveryPlace()
{
    QList<QLocalSocket *> busy;
    QList<int> repliesOf;
    QTimer beat;
    for (int i = 0; i < startup::MaxConnectionsInService; ++i) {
        // The parent deletes the socket if a failed check leaves the test before qDeleteAll.
        auto *socket = new QLocalSocket(this);
        QVERIFY(connectClient(*socket));
        busy.append(socket);
    }
    // Each sends the restore request, then once a second a line until it is
    // cut off (the start's own requests, were they accepted, would count).
    const auto sendAll = [&] {
        for (QLocalSocket *socket : busy) {
            if (socket->state() == QLocalSocket::ConnectedState)
                socket->write(startup::encodeRequest(Request::Restore));
        }
    };
    sendAll();
    // Once each client has had one request handled, all places are known to be taken; without that
    // the hand-over below would prove nothing.
    QVERIFY(QTest::qWaitFor([&] { return m_handled.size() == busy.size(); }, 5000));
    QCOMPARE(m_server->connectionsInService(), startup::MaxConnectionsInService);
    connect(&beat, &QTimer::timeout, this, sendAll);
    beat.start(1000);

    QVERIFY(handOverFromAnotherThread());
    // The start was served: its foreground request reached the window.
    QCOMPARE(m_handled.count(Request::Foreground), 1);
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(busy.begin(), busy.end(),
                           [](QLocalSocket *s) { return s->state() == QLocalSocket::UnconnectedState; });
    }, startup::ConnectionLifetimeMs + 5000));
    // Stopped before the sockets are deleted, since its slot goes through the list.
    beat.stop();
    // Each busy client had its restore request and no more.
    QCOMPARE(m_handled.count(Request::Restore), busy.size() + 1);
    qDeleteAll(busy);
}

void TestInstanceServer::onlyTheSameUserGetsThrough()
{
    // Two barriers are checked: the socket gives group and others no read or write right, and its
    // directory gives them no right to pass through.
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
    // The exit code tells how far the client got: 4 means it could not connect, 3 that it
    // connected but got no proper answer, 0 that it was served. Code 4 would mean that the file
    // rights stopped it before the peer check was reached.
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
    // Waits through the event loop, because the server has to run meanwhile to drop the client.
    QVERIFY(QTest::qWaitFor([&] { return other.state() == QProcess::NotRunning; }, 10000));
    QCOMPARE(other.exitCode(), 3); // connected, then dropped by the peer check

    QVERIFY(m_handled.isEmpty());
}

// More silent clients than this process has descriptors left: it serves a
// few at a time, the others wait in the queue, and it never stops listening.
void TestInstanceServer::floodOfSilentClientsLeavesItListening()
{
    QProcess clients;
    clients.start("python3", {"-c", SilentClients, m_server->socketPath(), "60"});
    // The child must be running before the limit is lowered, or it would inherit the lowered one.
    // It then waits for a line on its input before it connects.
    QVERIFY(clients.waitForStarted());
    // Room for 30 more descriptors against 60 clients: accepting them all would run out.
    DescriptorLimit limit{rlim_t(openDescriptors() + 30)};
    clients.write("go\n");
    QVERIFY(QTest::qWaitFor([&] { return clients.canReadLine(); }, 30000));
    QCOMPARE(clients.readLine().trimmed(), QByteArray("60")); // all got through to the queue
    QVERIFY(QTest::qWaitFor([&] { return m_server->connectionsInService() == startup::MaxConnectionsInService; }, 5000));
    for (int round = 0; round < 10; ++round) { // whatever it would still accept
        QTest::qWait(50);
        QVERIFY(m_server->connectionsInService() <= startup::MaxConnectionsInService);
    }
    QVERIFY(m_server->isListening());
    QVERIFY(QFileInfo::exists(m_server->socketPath()));

    // Ending the process closes its connections, which frees the places and empties the queue for
    // the hand-over below.
    clients.kill();
    clients.waitForFinished();
    limit.restore();
    QVERIFY(handOverFromAnotherThread());
    QCOMPARE(m_handled, (QList<Request>{Request::Restore, Request::Foreground}));
}

// The local server closes itself when an accept fails (here: no descriptor
// left); it is made to listen again, on a new socket file.
void TestInstanceServer::listensAgainAfterItStopped()
{
    const QString path = m_server->socketPath();
    // The socket file's identity: a new file may reuse the inode, not the
    // change time as well.
    const auto identity = [&] {
        struct stat info {};
        if (::stat(QFile::encodeName(path).constData(), &info) != 0)
            return std::tuple<ino_t, time_t, long>{};
        return std::tuple{info.st_ino, info.st_ctim.tv_sec, info.st_ctim.tv_nsec};
    };
    const auto before = identity();
    QProcess client;
    client.start("python3", {"-c", SilentClients, path, "1"});
    QVERIFY(client.waitForStarted());
    DescriptorLimit limit{rlim_t(openDescriptors() + 8)};
    std::vector<int> filler;
    // Opens files until the limit refuses one, so that none is left for the connection to be
    // accepted. The client connects only after this, when it is sent its line.
    for (int descriptor; (descriptor = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
        filler.push_back(descriptor);
    const auto freeFiller = [&] {
        for (int descriptor : filler)
            ::close(descriptor);
        filler.clear();
        limit.restore();
    };
    client.write("go\n");
    // The result is kept and checked later, because a failed check here would leave the test with
    // the filler still open, and later tests would have no descriptors.
    const bool relistened = QTest::qWaitFor([&] {
        return m_server->isListening() && identity() != decltype(before){} && identity() != before;
    }, 10000);
    freeFiller();
    client.kill();
    client.waitForFinished();
    QVERIFY(relistened);
    QVERIFY(handOverFromAnotherThread());
    QCOMPARE(m_handled, (QList<Request>{Request::Restore, Request::Foreground}));
}

// Its socket file removed, or something else put in its place: it listens
// again, and keeps trying while the place is taken.
void TestInstanceServer::listensAgainWhenItsSocketFileIsRemoved()
{
    const QString path = m_server->socketPath();
    for (int round = 0; round < 3; ++round) {
        QVERIFY(QFile::remove(path));
        // Both conditions are needed: just after the removal the server may still count as
        // listening although its file is gone.
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(path) && m_server->isListening(); }, 5000));
        QVERIFY(handOverFromAnotherThread());
    }
    // Three rounds of two requests each.
    QCOMPARE(m_handled.size(), 6);

    QVERIFY(QFile::remove(path));
    // A directory at the path keeps the server from making its socket there.
    QVERIFY(QDir().mkdir(path));
    QVERIFY(QTest::qWaitFor([&] { return !m_server->isListening(); }, 5000));
    // Two retry periods, so that at least one attempt falls within the wait and fails.
    QTest::qWait(2 * startup::ListenRetryMs);
    QVERIFY(!m_server->isListening());
    QVERIFY(QDir().rmdir(path));
    // With the place free again, a later retry must succeed without any call from the test.
    QVERIFY(QTest::qWaitFor([&] { return m_server->isListening(); }, 3 * startup::ListenRetryMs));
    QVERIFY(handOverFromAnotherThread());
    // Six from the rounds above and two from this last hand-over.
    QCOMPARE(m_handled.size(), 8);
}

// Sockets, timers and processes need an application object for their events, but no display.
QTEST_GUILESS_MAIN(TestInstanceServer)
#include "tst_instanceserver.moc"
