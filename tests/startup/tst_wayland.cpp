// Runs the real program on a Wayland desktop: weston, with its X11 back end
// in a virtual display of this test's own, so that no other test shares its
// keyboard, its windows or its compositor.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr QRgb PageColour = qRgb(0x20, 0xA0, 0x60);
const QString WaylandSocket = QStringLiteral("appshell-wayland-test");

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}

// The display, the compositor and the programs end with the test however it
// ends (killed, or crashed): left running, they would hold a
// display number, its socket and lock file, and a copy of the program.
void endWithTheTest(QProcess &process)
{
    const pid_t test = getpid();
    process.setChildProcessModifier([test] {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != test) // the test ended before the line above
            _exit(1);
    });
}

// How many pixels of `image` have the page's colour.
int pagePixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) {
            if ((image.pixel(x, y) & 0xFFFFFF) == (PageColour & 0xFFFFFF))
                ++count;
        }
    }
    return count;
}

} // namespace

class TestWayland : public QObject
{
    Q_OBJECT

public:
    // A failing init() is not followed by cleanup().
    ~TestWayland() override { tearDown(); }

private slots:
    void init();
    void cleanup();
    void showsItsPageAndHandsOver();

private:
    void tearDown();
    QProcessEnvironment waylandEnvironment() const;
    QProcess *startProgram(const QProcessEnvironment &extra);
    // What weston shows, as its screenshooter saves it.
    QImage screenshot();

    std::unique_ptr<QTemporaryDir> m_dir; // program, runtime directory, home
    QProcess m_xvfb;
    QProcess m_weston;
    QList<QProcess *> m_programs;
    QByteArray m_said; // the running copy's Wayland requests
    QByteArray m_lastOutput; // for a failure's message
};

void TestWayland::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    const QDir dir(m_dir->path());
    for (const char *sub : {"program", "runtime", "home", "shots"})
        QVERIFY(dir.mkdir(sub));
    QFile::setPermissions(dir.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir bin(APPSHELL_BIN_DIR);
    QVERIFY(QFile::copy(bin.filePath("appshell"), dir.filePath("program/appshell")));
    QVERIFY(QFile::link(bin.filePath("libappshell-gui.so"), dir.filePath("program/libappshell-gui.so")));

    // A display number nobody uses, chosen by the server itself.
    // Their logs go to files: a pipe nobody reads would stop them once full.
    m_xvfb.setStandardErrorFile(dir.filePath("xvfb.log"));
    endWithTheTest(m_xvfb);
    m_xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1100x800x24", "-nolisten", "tcp"});
    QVERIFY(m_xvfb.waitForStarted(10000));
    QByteArray number;
    QVERIFY2(QTest::qWaitFor([&] {
        number += m_xvfb.readAllStandardOutput();
        return number.endsWith('\n') || m_xvfb.state() == QProcess::NotRunning;
    }, 20000), "the virtual display did not start");
    QVERIFY2(m_xvfb.state() == QProcess::Running, "the virtual display ended");

    QProcessEnvironment westonEnvironment = QProcessEnvironment::systemEnvironment();
    westonEnvironment.insert("DISPLAY", ":" + QString::fromLatin1(number.trimmed()));
    westonEnvironment.insert("XDG_RUNTIME_DIR", dir.filePath("runtime"));
    westonEnvironment.insert("HOME", dir.filePath("home"));
    westonEnvironment.remove("WAYLAND_DISPLAY");
    m_weston.setProcessEnvironment(westonEnvironment);
    endWithTheTest(m_weston);
    m_weston.setStandardOutputFile(dir.filePath("weston.log"));
    m_weston.setStandardErrorFile(dir.filePath("weston.log"), QIODevice::Append);
    // --debug lets the screenshooter in.
    m_weston.start("weston", {"--backend=x11-backend.so", "--use-pixman", "--socket=" + WaylandSocket,
                              "--width=1000", "--height=700", "--idle-time=0", "--debug"});
    QVERIFY(m_weston.waitForStarted(10000));
    QVERIFY2(QTest::qWaitFor([&] {
        return QFile::exists(dir.filePath("runtime/" + WaylandSocket)) || m_weston.state() == QProcess::NotRunning;
    }, 20000), "weston did not start");
    QVERIFY2(m_weston.state() == QProcess::Running, "weston ended");
}

void TestWayland::cleanup()
{
    tearDown();
}

void TestWayland::tearDown()
{
    for (QProcess *program : std::as_const(m_programs)) {
        stop(*program);
        delete program;
    }
    m_programs.clear();
    stop(m_weston);
    stop(m_xvfb);
    m_dir.reset();
    m_said.clear();
    m_lastOutput.clear();
}

QProcessEnvironment TestWayland::waylandEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY"); // no falling back to X11
    environment.remove("XDG_ACTIVATION_TOKEN");
    environment.remove("DESKTOP_STARTUP_ID");
    environment.insert("WAYLAND_DISPLAY", WaylandSocket);
    environment.insert("QT_QPA_PLATFORM", "wayland");
    environment.insert("XDG_RUNTIME_DIR", m_dir->filePath("runtime"));
    environment.insert("HOME", m_dir->filePath("home"));
    return environment;
}

QProcess *TestWayland::startProgram(const QProcessEnvironment &extra)
{
    auto *process = new QProcess;
    QProcessEnvironment environment = waylandEnvironment();
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    process->setProcessEnvironment(environment);
    process->setProgram(m_dir->filePath("program/appshell"));
    process->setStandardOutputFile(QProcess::nullDevice());
    endWithTheTest(*process);
    m_programs.append(process);
    process->start();
    return process;
}

QImage TestWayland::screenshot()
{
    QDir shots(m_dir->filePath("shots"));
    for (const QString &old : shots.entryList(QDir::Files))
        shots.remove(old);
    QProcess shooter;
    shooter.setProcessEnvironment(waylandEnvironment());
    shooter.setWorkingDirectory(shots.path());
    shooter.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    shooter.start("weston-screenshooter", QStringList());
    if (!shooter.waitForFinished(10000))
        return {};
    const QStringList saved = shots.entryList({"*.png"}, QDir::Files);
    return saved.isEmpty() ? QImage() : QImage(shots.filePath(saved.first()));
}

// The program runs on Wayland itself: its window, titled appName, shows the
// configured page; a second start given the desktop's activation token
// hands over and ends. (Debian 12's weston has no activation protocol, so
// the window cannot be seen coming forward here.)
void TestWayland::showsItsPageAndHandsOver()
{
    QTcpServer site;
    QVERIFY(site.listen(QHostAddress::LocalHost));
    QByteArray asked;
    connect(&site, &QTcpServer::newConnection, this, [&] {
        while (QTcpSocket *client = site.nextPendingConnection()) {
            connect(client, &QTcpSocket::readyRead, client, [&asked, client] {
                const QByteArray request = client->readAll();
                asked += request;
                if (!request.startsWith("GET /on-wayland "))
                    return;
                const QByteArray body = "<html><head><title>On Wayland</title></head>"
                                        "<body style='margin:0;background:#20a060;height:100vh'></body></html>";
                client->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: "
                              + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                client->disconnectFromHost();
            });
        }
    });
    QFile config(m_dir->filePath("program/app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>http://127.0.0.1:" + QByteArray::number(site.serverPort())
                 + "/on-wayland</url><appName>Single</appName></appSettings></configuration>");
    config.close();

    // Its requests to the compositor, as the Wayland library prints them.
    QProcessEnvironment debug;
    debug.insert("WAYLAND_DEBUG", "client");
    QProcess *running = startProgram(debug);
    connect(running, &QProcess::readyReadStandardError, running, [this, running] {
        const QByteArray got = running->readAllStandardError();
        m_lastOutput = (m_lastOutput + got).right(800);
        for (const QByteArray &line : got.split('\n')) {
            if (line.contains("set_title") || line.contains("set_app_id"))
                m_said += line + '\n';
        }
    });
    QVERIFY2(QTest::qWaitFor([&] { return m_said.contains("set_title(\"Single\")"); }, 30000),
             m_said.isEmpty() ? m_lastOutput.constData() : m_said.constData());
    QVERIFY(QTest::qWaitFor([&] { return asked.contains("GET /on-wayland "); }, 30000));
    // The page is on the screen, drawn in the window's greater part.
    QImage shot;
    const bool shown = QTest::qWaitFor([&] {
        shot = screenshot();
        return pagePixels(shot) > (1000 / 4) * (700 / 4) / 2;
    }, 30000);
    QVERIFY2(shown, qPrintable(QString("page pixels: %1 of a %2x%3 screenshot").arg(pagePixels(shot)).arg(shot.width()).arg(shot.height())));
    QCOMPARE(running->state(), QProcess::Running);

    QProcessEnvironment token;
    token.insert("XDG_ACTIVATION_TOKEN", "appshell-test-token");
    QProcess *second = startProgram(token);
    QVERIFY(second->waitForFinished(20000)); // a copy that did not answer would hold it in a box
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QCOMPARE(running->state(), QProcess::Running);
    QCOMPARE(asked.count("GET /on-wayland "), 1); // the second start opened no window of its own
}

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
