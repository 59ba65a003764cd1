// Runs the real program, copied with an app.config into a folder of its own,
// on the test display; watches its windows with the X tools.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

const QString ClassPattern = QStringLiteral("CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

// The windows the window manager manages (they carry WM_STATE): the page's
// own native window inside a shell window carries the class too.
QStringList managedOnly(const QStringList &windows)
{
    QStringList managed;
    for (const QString &window : windows) {
        if (run("xprop", {"-id", window, "WM_STATE"}).contains("window state:"))
            managed.append(window);
    }
    return managed;
}

QStringList visibleShellWindows(qint64 pid)
{
    return managedOnly(run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--class", ClassPattern})
                           .split('\n', Qt::SkipEmptyParts));
}

QString windowState(const QString &window)
{
    return run("xprop", {"-id", window, "_NET_WM_STATE"});
}

QStringList allVisibleShellWindows()
{
    return managedOnly(run("xdotool", {"search", "--onlyvisible", "--class", ClassPattern}).split('\n', Qt::SkipEmptyParts));
}

// What the test's own connection to the X server sees: the server time of
// the latest change of a property, and the startup notification messages
// sent to every client (to the root window).
class XEvents : public QAbstractNativeEventFilter
{
public:
    XEvents()
    {
        m_connection = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_get_window_attributes_reply_t *attributes =
            xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, root), nullptr);
        const quint32 mask = (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
        std::free(attributes);
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        m_begin = atom("_NET_STARTUP_INFO_BEGIN");
        m_more = atom("_NET_STARTUP_INFO");
        xcb_flush(m_connection);
        qApp->installNativeEventFilter(this);
    }
    ~XEvents() override { qApp->removeNativeEventFilter(this); }

    quint32 lastPropertyTime = 0;
    QByteArray startupMessage; // the latest, up to its terminating zero

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        switch (event->response_type & 0x7F) {
        case XCB_PROPERTY_NOTIFY:
            lastPropertyTime = reinterpret_cast<xcb_property_notify_event_t *>(event)->time;
            break;
        case XCB_CLIENT_MESSAGE: {
            auto *client = reinterpret_cast<xcb_client_message_event_t *>(event);
            if (client->type == m_begin)
                m_pieces.clear();
            if (client->type == m_begin || client->type == m_more) {
                m_pieces.append(reinterpret_cast<const char *>(client->data.data8), 20);
                if (m_pieces.contains('\0'))
                    startupMessage = m_pieces.left(m_pieces.indexOf('\0'));
            }
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_begin = XCB_ATOM_NONE;
    xcb_atom_t m_more = XCB_ATOM_NONE;
    QByteArray m_pieces;
};

const QString ElectionLockName = QStringLiteral("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}.lock");

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restoresAMinimisedCopy();
    void flashesAVisibleCopyAndBringsItForward();
    void startFromALauncherComesForwardAndEndsItsFeedback();
    void refusesWithoutConfiguration();
    void handsOverEvenWithoutConfiguration();
    void killedCopyLeavesNothingInTheWay();
    void simultaneousStartsLeaveOneCopy();
    void anotherUserCannotTakeTheChannelFirst_data();
    void anotherUserCannotTakeTheChannelFirst();
    void startsWaitWhileTheElectedStartIsStopped();
    void saysSoWhenTheRunningCopyDoesNotAnswer();
    void configurationThatIsAFifoWarnsInsteadOfBlocking();
    void refusesALockThatIsNoLockFile_data();
    void refusesALockThatIsNoLockFile();
    void takesOverALockThatNamesNoHolder_data();
    void takesOverALockThatNamesNoHolder();
    void commandLineIsNotRead();
    void theDesktopsTokensGoToNoProgramItStarts();

private:
    QProcess *start(const QProcessEnvironment &environment = {}, const QStringList &arguments = {},
                    QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel);
    QString waitForMainWindow(QProcess *process);
    void writeConfig();

    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::unique_ptr<QTemporaryDir> m_homeDir; // nothing of the real user's is touched
    QList<QProcess *> m_processes;
};

void TestSingleInstance::init()
{
    m_programDir = std::make_unique<QTemporaryDir>();
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtimeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_homeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_homeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir bin(APPSHELL_BIN_DIR);
    QVERIFY(QFile::copy(bin.filePath("appshell"), m_programDir->filePath("appshell")));
    QVERIFY(QFile::link(bin.filePath("libappshell-gui.so"), m_programDir->filePath("libappshell-gui.so")));
    writeConfig();
}

void TestSingleInstance::cleanup()
{
    for (QProcess *process : std::as_const(m_processes)) {
        if (process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
        delete process;
    }
    m_processes.clear();
    m_programDir.reset();
    m_runtimeDir.reset();
    m_homeDir.reset();
}

// Neither Qt's own switches nor the engine's act: the window comes up on the
// display as configured, with no debugging port open.
void TestSingleInstance::commandLineIsNotRead()
{
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess *running = start({}, {"-qwindowtitle", "HACK", "-reverse", "-platform", "offscreen",
                                   QString("--remote-debugging-port=%1").arg(port), "--single-process"});
    const QString window = waitForMainWindow(running); // on this display, not offscreen
    QVERIFY(!window.isEmpty());
    QCOMPARE(run("xprop", {"-id", window, "_NET_WM_NAME"}), QString("_NET_WM_NAME(UTF8_STRING) = \"Single\""));
    QTest::qWait(1000);
    QTcpSocket debugging;
    debugging.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!debugging.waitForConnected(1000));
    QCOMPARE(running->state(), QProcess::Running);
}

void TestSingleInstance::writeConfig()
{
    QFile config(m_programDir->filePath("app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>about:blank</url><appName>Single</appName>"
                 "</appSettings></configuration>");
}

// Started with the test's runtime directory and home unless `environment`
// says otherwise.
QProcess *TestSingleInstance::start(const QProcessEnvironment &environment, const QStringList &arguments,
                                    QProcess::ProcessChannelMode channels)
{
    auto *process = new QProcess;
    QProcessEnvironment merged = QProcessEnvironment::systemEnvironment();
    merged.insert("XDG_RUNTIME_DIR", m_runtimeDir->path());
    merged.insert("HOME", m_homeDir->path());
    for (const QString &name : environment.keys()) {
        if (environment.value(name).isEmpty())
            merged.remove(name);
        else
            merged.insert(name, environment.value(name));
    }
    process->setProcessEnvironment(merged);
    process->setProgram(m_programDir->filePath("appshell"));
    process->setArguments(arguments);
    process->setProcessChannelMode(channels);
    m_processes.append(process);
    process->start();
    return process;
}

QString TestSingleInstance::waitForMainWindow(QProcess *process)
{
    QString window;
    if (!QTest::qWaitFor([&] {
            const QStringList windows = visibleShellWindows(process->processId());
            window = windows.value(0);
            return !window.isEmpty();
        }, 30000))
        return QString();
    return window;
}

void TestSingleInstance::restoresAMinimisedCopy()
{
    QProcess *running = start();
    const QString window = waitForMainWindow(running);
    QVERIFY(!window.isEmpty());
    QVERIFY(QTest::qWaitFor([&] { return windowState(window).contains("MAXIMIZED_VERT"); }, 10000));
    run("xdotool", {"windowminimize", window});
    QVERIFY(QTest::qWaitFor([&] { return windowState(window).contains("HIDDEN"); }, 10000));

    QProcess *second = start();
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] {
        const QString state = windowState(window);
        return !state.contains("HIDDEN") && state.contains("MAXIMIZED_VERT") && state.contains("MAXIMIZED_HORZ");
    }, 10000));
    QCOMPARE(running->state(), QProcess::Running);
}

// A second start sends the restore request and then the foreground request;
// the window manager drops the attention state as soon as the window is
// active, so the flash is watched on the restore request alone, where it
// lasts, and the foreground on a whole second start.
void TestSingleInstance::flashesAVisibleCopyAndBringsItForward()
{
    QProcess *running = start();
    const QString window = waitForMainWindow(running);
    QVERIFY(!window.isEmpty());

    // Several rounds: the attention state of one round must not stop the next.
    for (int round = 0; round < 3; ++round) {
        // Another window in front, so that flashing the copy means something.
        QWidget other;
        other.setWindowTitle("other");
        other.resize(300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(QTest::qWaitFor([&] { return run("xdotool", {"getactivewindow"}) != window; }, 15000));
        QVERIFY(!windowState(window).contains("DEMANDS_ATTENTION"));

        QLocalSocket channel;
        channel.connectToServer(m_runtimeDir->filePath("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}"));
        QVERIFY(channel.waitForConnected(5000));
        channel.write("RESTORE 5120 0 0\n");
        QVERIFY(QTest::qWaitFor([&] { return channel.canReadLine(); }, 10000));
        QCOMPARE(channel.readLine(), QByteArray("OK\n"));
        QVERIFY2(QTest::qWaitFor([&] { return windowState(window).contains("_NET_WM_STATE_DEMANDS_ATTENTION"); },
                                 10000),
                 qPrintable(windowState(window)));
        QVERIFY(windowState(window).contains("MAXIMIZED_VERT")); // flashed, not restored
        QVERIFY(other.isActiveWindow()); // the restore request alone takes no focus
        channel.disconnectFromServer();

        QProcess *second = start();
        QVERIFY(second->waitForFinished(15000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(QTest::qWaitFor([&] { return run("xdotool", {"getactivewindow"}) == window; }, 15000));
        // In front, the window no longer asks for attention.
        QVERIFY(QTest::qWaitFor([&] { return !windowState(window).contains("DEMANDS_ATTENTION"); }, 15000));
        QCOMPARE(running->state(), QProcess::Running);
    }
    // The test display's window manager (openbox 3.6) keeps a flashing
    // frame's timer (a 600 ms beat) after the window is gone and then crashes
    // on it, taking every later test's windows along: the copy lives on until
    // the beat after the last flash has passed.
    QTest::qWait(1500);
}

// A launcher gives the start it makes an identifier with the time the user
// asked, and shows a busy pointer until the program says it is up. The second
// start has no window to say it with: the running copy comes forward with
// that time and says it.
void TestSingleInstance::startFromALauncherComesForwardAndEndsItsFeedback()
{
    QProcess *running = start();
    const QString window = waitForMainWindow(running);
    QVERIFY(!window.isEmpty());
    XEvents events;
    QWidget other;
    other.setWindowTitle("other");
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(QTest::qWaitFor([&] { return run("xdotool", {"getactivewindow"}) != window; }, 5000));
    // The user asks for the program now: the server's time of a change made now.
    events.lastPropertyTime = 0;
    other.setWindowTitle("asked now");
    QVERIFY(QTest::qWaitFor([&] { return events.lastPropertyTime != 0; }, 5000));
    const QByteArray startupId = "launcher-" + QByteArray::number(::getpid()) + "-test-appshell-0_TIME"
        + QByteArray::number(events.lastPropertyTime);

    QProcessEnvironment launched;
    launched.insert("DESKTOP_STARTUP_ID", QString::fromLatin1(startupId));
    QProcess *second = start(launched);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return run("xdotool", {"getactivewindow"}) == window; }, 5000));
    QVERIFY2(QTest::qWaitFor([&] { return events.startupMessage == "remove: ID=" + startupId; }, 5000),
             events.startupMessage.constData());
    QVERIFY(QTest::qWaitFor([&] { return !windowState(window).contains("DEMANDS_ATTENTION"); }, 5000));
    QCOMPARE(running->state(), QProcess::Running);
    QTest::qWait(1500); // openbox's flashing beat, as above
}

void TestSingleInstance::refusesWithoutConfiguration()
{
    QFile::remove(m_programDir->filePath("app.config"));
    QProcess *refused = start();
    QString box;
    QVERIFY(QTest::qWaitFor([&] {
        box = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(refused->processId()),
                              "--name", u8"错误提示"});
        return !box.isEmpty();
    }, 20000));
    QVERIFY(visibleShellWindows(refused->processId()).size() == 1); // the box alone
    QCOMPARE(refused->state(), QProcess::Running);
    run("xdotool", {"windowactivate", "--sync", box});
    // No modifier another test left down turns Return into another key.
    run("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Menu"});
    run("xdotool", {"keydown", "--window", box, "Return"});
    QVERIFY(refused->waitForFinished(10000));
    // The box is gone with the key still down: let go of it, or the display
    // repeats it into whatever has the focus next.
    run("xdotool", {"keyup", "Return"});
    QCOMPARE(refused->exitCode(), 0);
}

void TestSingleInstance::handsOverEvenWithoutConfiguration()
{
    QProcess *running = start();
    QVERIFY(!waitForMainWindow(running).isEmpty());
    QFile::remove(m_programDir->filePath("app.config"));
    QProcess *second = start();
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(run("xdotool", {"search", "--onlyvisible", "--name", u8"错误提示"}), QString());
}

void TestSingleInstance::killedCopyLeavesNothingInTheWay()
{
    QProcess *first = start();
    QVERIFY(!waitForMainWindow(first).isEmpty());
    ::kill(pid_t(first->processId()), SIGKILL);
    QVERIFY(first->waitForFinished(5000));
    QVERIFY(QFile::exists(m_runtimeDir->filePath("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}")));

    QProcess *next = start();
    QVERIFY(!waitForMainWindow(next).isEmpty());
    QCOMPARE(next->state(), QProcess::Running);
}

void TestSingleInstance::simultaneousStartsLeaveOneCopy()
{
    QList<QProcess *> starts;
    for (int i = 0; i < 50; ++i)
        starts.append(start());
    QVERIFY(QTest::qWaitFor([&] {
        return std::count_if(starts.begin(), starts.end(),
                             [](QProcess *p) { return p->state() == QProcess::NotRunning; })
            == starts.size() - 1;
    }, 60000));
    QProcess *survivor = nullptr;
    for (QProcess *process : starts) {
        if (process->state() != QProcess::NotRunning) {
            survivor = process;
            continue;
        }
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
    }
    QVERIFY(survivor);
    QVERIFY(!waitForMainWindow(survivor).isEmpty());
    QTest::qWait(1000);
    QCOMPARE(survivor->state(), QProcess::Running);
    QCOMPARE(run("xdotool", {"search", "--onlyvisible", "--name", "^Single$"}).split('\n', Qt::SkipEmptyParts).size(), 1);
}

void TestSingleInstance::anotherUserCannotTakeTheChannelFirst_data()
{
    QTest::addColumn<QString>("squat"); // what the other user puts where a shared temporary place would be
    QTest::newRow("a directory anyone may enter") << "mkdir -m 0777 \"$1\"";
    QTest::newRow("a directory of its own") << "mkdir -m 0700 \"$1\"";
    QTest::newRow("a link") << "mkdir -m 0777 \"$1.target\" && ln -s \"$1.target\" \"$1\"";
    QTest::newRow("a plain file") << "touch \"$1\"";
}

// Without XDG_RUNTIME_DIR, another local user who gets to the shared
// temporary directory first neither makes a second copy run nor keeps the
// first from starting.
void TestSingleInstance::anotherUserCannotTakeTheChannelFirst()
{
    QFETCH(QString, squat);
    if (::geteuid() != 0 || QStandardPaths::findExecutable("runuser").isEmpty())
        QSKIP("needs root and runuser to act as another user");

    // A shared temporary directory of the test's own: open to all, sticky.
    QTemporaryDir base;
    QFile::setPermissions(base.path(), QFile::Permissions(0x7755));
    const QString shared = base.filePath("tmp");
    QVERIFY(QDir().mkdir(shared));
    QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    const QString taken = shared + "/appshell-" + QString::number(::geteuid());
    QProcess other;
    other.start("runuser", {"-u", "nobody", "--", "sh", "-c", squat, "squat", taken});
    QVERIFY(other.waitForFinished(10000));
    QCOMPARE(other.exitCode(), 0);
    QVERIFY(QFileInfo(taken).exists() || QFileInfo(taken).isSymLink());

    QProcessEnvironment environment;
    environment.insert("XDG_RUNTIME_DIR", QString()); // unset
    environment.insert("TMPDIR", shared);
    QProcess *first = start(environment);
    QVERIFY(!waitForMainWindow(first).isEmpty());
    QProcess *second = start(environment);
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(allVisibleShellWindows().size(), 1);
    QCOMPARE(first->state(), QProcess::Running);
    // The channel is in the user's home, the other user's entry untouched.
    QVERIFY(QDir(m_homeDir->filePath(".cache/appshell")).entryList(QDir::System | QDir::Files).size() >= 2);
    QCOMPARE(QFileInfo(taken).ownerId(), 65534u);
}

// A start that holds the election and then stops (here a helper holding the
// lock, stopped with SIGSTOP, its lock file dated an hour back): the starts
// that wait never run beside it. They hand over once it listens, and one of
// them runs once it is gone.
void TestSingleInstance::startsWaitWhileTheElectedStartIsStopped()
{
    const QString lockPath = m_runtimeDir->filePath(ElectionLockName);
    const QString socketPath = m_runtimeDir->filePath("{CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF}");
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {"--hold-election", lockPath});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    const pid_t holderId = pid_t(holder.processId());
    QVERIFY(holderId > 0);
    const auto stopHolder = qScopeGuard([&] {
        if (holder.state() != QProcess::NotRunning) {
            ::kill(holderId, SIGKILL);
            holder.waitForFinished(5000);
        }
    });
    ::kill(holderId, SIGSTOP);
    const struct timeval anHourAgo[2] = {{time(nullptr) - 3600, 0}, {time(nullptr) - 3600, 0}};
    QCOMPARE(::utimes(QFile::encodeName(lockPath).constData(), anHourAgo), 0);

    const auto startTen = [&](int waitMs) {
        QList<QProcess *> starts;
        for (int i = 0; i < 10; ++i)
            starts.append(start());
        QTest::qWait(waitMs);
        return starts;
    };
    const auto running = [](const QList<QProcess *> &starts) {
        return std::count_if(starts.begin(), starts.end(), [](QProcess *p) { return p->state() == QProcess::Running; });
    };

    // It listens: all hand over to it. Until then they wait, however long
    // (here longer than any wait a start might give up after).
    QList<QProcess *> starts = startTen(20000);
    QCOMPARE(running(starts), 10);
    QVERIFY(!QFileInfo::exists(socketPath)); // none of them runs as the copy
    QCOMPARE(allVisibleShellWindows(), QStringList());
    QLocalServer stand;
    QByteArrayList requests;
    QObject::connect(&stand, &QLocalServer::newConnection, [&] {
        while (QLocalSocket *socket = stand.nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [&, socket] {
                while (socket->canReadLine()) {
                    requests.append(socket->readLine().trimmed());
                    socket->write("OK\n");
                }
            });
        }
    });
    QVERIFY(stand.listen(socketPath));
    QVERIFY(QTest::qWaitFor([&] {
        return std::all_of(starts.begin(), starts.end(), [](QProcess *p) { return p->state() == QProcess::NotRunning; });
    }, 30000));
    for (QProcess *process : starts)
        QCOMPARE(process->exitCode(), 0);
    QCOMPARE(requests.count("RESTORE 5120 0 0"), 10);
    stand.close();

    // It is gone: one of the waiting starts runs, the others hand over to it.
    starts = startTen(2000);
    QCOMPARE(running(starts), 10);
    QVERIFY(!QFileInfo::exists(socketPath));
    QCOMPARE(allVisibleShellWindows(), QStringList());
    ::kill(holderId, SIGKILL);
    QVERIFY(holder.waitForFinished(5000));
    QVERIFY(QTest::qWaitFor([&] { return running(starts) == 1; }, 60000));
    QVERIFY(QTest::qWaitFor([&] { return allVisibleShellWindows().size() == 1; }, 30000));
    QTest::qWait(1000);
    QCOMPARE(running(starts), 1);
    for (QProcess *process : starts) {
        if (process->state() == QProcess::NotRunning)
            QCOMPARE(process->exitCode(), 0);
    }
}

// A running copy that is stopped (or hung) takes the second start's
// requests but answers none: the second start says so in a box, in the
// user's words, instead of ending as if it had done something. Once the copy
// runs again, a start hands over to it without a word.
void TestSingleInstance::saysSoWhenTheRunningCopyDoesNotAnswer()
{
    QProcess *running = start();
    QVERIFY(!waitForMainWindow(running).isEmpty());
    const pid_t runningId = pid_t(running->processId());
    ::kill(runningId, SIGSTOP);
    const auto goOn = qScopeGuard([&] { ::kill(runningId, SIGCONT); });

    QProcess *second = start({}, {}, QProcess::SeparateChannels);
    QString box;
    QVERIFY2(QTest::qWaitFor([&] {
        box = run("xdotool", {"search", "--onlyvisible", "--all", "--pid", QString::number(second->processId()),
                              "--name", u8"错误提示"});
        return !box.isEmpty() || second->state() == QProcess::NotRunning;
    }, 30000), "the second start neither spoke nor ended");
    QVERIFY2(!box.isEmpty(), "the second start ended without a word");
    // The running copy's window and the box: no copy came up beside it.
    QCOMPARE(allVisibleShellWindows().size(), 2);
    QCOMPARE(run("xprop", {"-id", box, "_NET_WM_NAME"}), QString(u8"_NET_WM_NAME(UTF8_STRING) = \"错误提示\""));
    // What the box says, as the start says it on its error output too: the
    // sentence a user understands, with what to do next.
    // Read as it comes: what was written need not have been read yet.
    QByteArray said;
    const bool toldAll = QTest::qWaitFor([&] {
        said += second->readAllStandardError();
        return QString::fromUtf8(said).contains(u8"结束正在运行的程序");
    }, 10000);
    QVERIFY2(toldAll && QString::fromUtf8(said).contains(u8"程序已在运行，但没有响应"), said.constData());
    // No modifier another test left down turns Return into another key.
    run("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Menu"});
    run("xdotool", {"keydown", "--window", box, "Return"});
    QVERIFY(second->waitForFinished(10000));
    run("xdotool", {"keyup", "Return"});
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(running->state(), QProcess::Running); // nobody ran beside it, nobody ended it

    ::kill(runningId, SIGCONT);
    QProcess *third = start();
    QVERIFY(third->waitForFinished(15000));
    QCOMPARE(third->exitCode(), 0);
    QCOMPARE(run("xdotool", {"search", "--onlyvisible", "--name", u8"错误提示"}), QString());
}

// app.config as a FIFO: the first copy comes up with the warning instead of
// waiting in the open for a writer that never comes.
void TestSingleInstance::configurationThatIsAFifoWarnsInsteadOfBlocking()
{
    const QString config = m_programDir->filePath("app.config");
    QVERIFY(QFile::remove(config));
    QCOMPARE(::mkfifo(QFile::encodeName(config).constData(), 0600), 0);
    QProcess *first = start();
    QVERIFY(QTest::qWaitFor([&] {
        return !run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(first->processId()), "--name",
                                "^Warning$"}).isEmpty();
    }, 30000));
    QCOMPARE(first->state(), QProcess::Running);
}

void TestSingleInstance::refusesALockThatIsNoLockFile_data()
{
    QTest::addColumn<QString>("shape");
    QTest::newRow("a directory") << "directory";
    QTest::newRow("a FIFO") << "fifo";
    QTest::newRow("a dangling link") << "dangling";
    QTest::newRow("a link to a file the user cannot read") << "unreadable";
}

// Whatever stands at the lock's place, every start ends: none blocks in
// open() or polls for ever. Each says why in a box, and a second start
// meanwhile does the same rather than waiting behind the first.
void TestSingleInstance::refusesALockThatIsNoLockFile()
{
    QFETCH(QString, shape);
    const QByteArray lock = QFile::encodeName(m_runtimeDir->filePath(ElectionLockName));
    const QByteArray elsewhere = QFile::encodeName(m_homeDir->filePath("elsewhere"));
    if (shape == "directory") {
        QCOMPARE(::mkdir(lock.constData(), 0700), 0);
    } else if (shape == "fifo") {
        QCOMPARE(::mkfifo(lock.constData(), 0600), 0);
    } else if (shape == "dangling") {
        QCOMPARE(::symlink(elsewhere.constData(), lock.constData()), 0);
    } else {
        QFile target(QFile::decodeName(elsewhere));
        QVERIFY(target.open(QIODevice::WriteOnly));
        target.close();
        QCOMPARE(::chmod(elsewhere.constData(), 0), 0);
        QCOMPARE(::symlink(elsewhere.constData(), lock.constData()), 0);
    }
    for (int round = 0; round < 2; ++round) {
        QProcess *refused = start();
        QString box;
        QVERIFY2(QTest::qWaitFor([&] {
            box = run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(refused->processId()),
                                  "--name", u8"错误提示"});
            return !box.isEmpty() || refused->state() == QProcess::NotRunning;
        }, 30000), "the start neither refused nor ended");
        QVERIFY2(!box.isEmpty(), "the start ended without saying why");
        QCOMPARE(visibleShellWindows(refused->processId()).size(), 1); // the box alone: no main window
        run("xdotool", {"windowactivate", "--sync", box});
        // No modifier another test left down turns Return into another key.
        run("xdotool", {"keyup", "Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R", "Super_L", "Menu"});
        run("xdotool", {"keydown", "--window", box, "Return"});
        QVERIFY(refused->waitForFinished(10000));
        run("xdotool", {"keyup", "Return"});
        QCOMPARE(refused->exitCode(), 0);
    }
    // Left as it was: the start touched nothing.
    struct stat info;
    QCOMPARE(::lstat(lock.constData(), &info), 0);
    QCOMPARE(S_ISDIR(info.st_mode), shape == "directory");
    QCOMPARE(S_ISFIFO(info.st_mode), shape == "fifo");
    QCOMPARE(S_ISLNK(info.st_mode), shape == "dangling" || shape == "unreadable");
}

void TestSingleInstance::takesOverALockThatNamesNoHolder_data()
{
    QTest::addColumn<bool>("heldByALiveCopy");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty, left by a start that ended while making it") << false << QByteArray();
    QTest::newRow("other content, left") << false << QByteArray("not a lock\n");
    QTest::newRow("empty, its holder still running") << true << QByteArray();
    QTest::newRow("other content, its holder still running") << true << QByteArray("not a lock\n");
}

// A lock file that names no holder never holds the starts up for good: left
// behind, the next starts take it over and one of them runs; while the copy
// that made it still runs, they wait for it as for any holder.
void TestSingleInstance::takesOverALockThatNamesNoHolder()
{
    QFETCH(bool, heldByALiveCopy);
    QFETCH(QByteArray, content);
    const QString lockPath = m_runtimeDir->filePath(ElectionLockName);
    QProcess holder;
    const auto stopHolder = qScopeGuard([&] {
        if (holder.state() != QProcess::NotRunning) {
            holder.kill();
            holder.waitForFinished(5000);
        }
    });
    if (heldByALiveCopy) {
        holder.start(QCoreApplication::applicationFilePath(), {"--hold-election", lockPath});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
    }
    QFile lock(lockPath);
    QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate)); // the same file, holder or not
    QCOMPARE(lock.write(content), content.size());
    lock.close();

    QList<QProcess *> starts{start(), start(), start()};
    const auto running = [&] {
        return std::count_if(starts.begin(), starts.end(), [](QProcess *p) { return p->state() == QProcess::Running; });
    };
    if (heldByALiveCopy) {
        QTest::qWait(5000); // many rounds of the election
        QCOMPARE(running(), 3);
        QCOMPARE(allVisibleShellWindows(), QStringList());
        QVERIFY(QFileInfo::exists(lockPath));
        // The starts take the file over as soon as its holder is gone: held
        // still meanwhile, so that what the crash left is there to see.
        for (QProcess *process : starts)
            QCOMPARE(::kill(pid_t(process->processId()), SIGSTOP), 0);
        holder.kill(); // ends as a crash does: the nameless file stays
        QVERIFY(holder.waitForFinished(5000));
        QVERIFY(QFileInfo::exists(lockPath));
        for (QProcess *process : starts)
            QCOMPARE(::kill(pid_t(process->processId()), SIGCONT), 0);
    }
    QVERIFY2(QTest::qWaitFor([&] { return running() == 1; }, 60000), "the starts did not settle on one copy");
    QVERIFY(QTest::qWaitFor([&] { return allVisibleShellWindows().size() == 1; }, 30000));
    for (QProcess *process : starts) {
        if (process->state() == QProcess::NotRunning)
            QCOMPARE(process->exitCode(), 0);
    }
    QLockFile taken(lockPath); // now a lock that names the running copy
    qint64 pid = 0;
    QString host, application;
    QVERIFY(taken.getLockInfo(&pid, &host, &application));
    QVERIFY(std::any_of(starts.begin(), starts.end(), [pid](QProcess *p) { return p->processId() == pid; }));
}

// What the desktop gave the start to bring its window forward with is for
// that start alone: the programs the running copy starts (the engine's own,
// here; About's browser, an opened file's program) find neither in their
// environment.
void TestSingleInstance::theDesktopsTokensGoToNoProgramItStarts()
{
    QProcessEnvironment launched;
    launched.insert("XDG_ACTIVATION_TOKEN", "token-of-this-start");
    launched.insert("DESKTOP_STARTUP_ID", "launcher-1-host-appshell-0_TIME1");
    QProcess *running = start(launched);
    QVERIFY(!waitForMainWindow(running).isEmpty());
    const auto children = [pid = QByteArray::number(running->processId())] {
        QStringList found;
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            // pid (name) state ppid ...: the name may hold blanks.
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1 && fields[1] == pid)
                found.append(entry);
        }
        return found;
    };
    QStringList started;
    QVERIFY(QTest::qWaitFor([&] { return !(started = children()).isEmpty(); }, 30000));
    int read = 0;
    for (const QString &child : std::as_const(started)) {
        QFile environment("/proc/" + child + "/environ");
        if (!environment.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        ++read;
        const QList<QByteArray> variables = environment.readAll().split('\0');
        for (const QByteArray &variable : variables) {
            QVERIFY2(!variable.startsWith("XDG_ACTIVATION_TOKEN=") && !variable.startsWith("DESKTOP_STARTUP_ID="),
                     variable.constData());
        }
    }
    QVERIFY(read > 0);
}

int main(int argc, char **argv)
{
    // The helper of startsWaitWhileTheElectedStartIsStopped: holds the
    // election lock until killed.
    if (argc == 3 && qstrcmp(argv[1], "--hold-election") == 0) {
        QLockFile election(QFile::decodeName(argv[2]));
        if (!election.tryLock(0))
            return 2;
        std::printf("held\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    QApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
