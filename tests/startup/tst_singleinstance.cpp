// Runs the real program, copied with an app.config into a folder of its own,
// on the test display; watches its windows with the X tools.

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <signal.h>

namespace {

const QString ClassPattern = QStringLiteral("CAF49BBB-AF40-4FDE-8757-51D5AEB5BBBF");

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
}

QStringList visibleShellWindows(qint64 pid)
{
    return run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--class", ClassPattern})
        .split('\n', Qt::SkipEmptyParts);
}

QString windowState(const QString &window)
{
    return run("xprop", {"-id", window, "_NET_WM_STATE"});
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restoresAMinimisedCopy();
    void flashesAVisibleCopyAndBringsItForward();
    void refusesWithoutConfiguration();
    void handsOverEvenWithoutConfiguration();
    void killedCopyLeavesNothingInTheWay();
    void simultaneousStartsLeaveOneCopy();

private:
    QProcess *start();
    QString waitForMainWindow(QProcess *process);
    void writeConfig();

    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    QList<QProcess *> m_processes;
};

void TestSingleInstance::init()
{
    m_programDir = std::make_unique<QTemporaryDir>();
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_runtimeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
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
}

void TestSingleInstance::writeConfig()
{
    QFile config(m_programDir->filePath("app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>about:blank</url><appName>Single</appName>"
                 "</appSettings></configuration>");
}

QProcess *TestSingleInstance::start()
{
    auto *process = new QProcess;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", m_runtimeDir->path());
    process->setProcessEnvironment(environment);
    process->setProgram(m_programDir->filePath("appshell"));
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_processes.append(process);
    process->start();
    return process;
}

QString TestSingleInstance::waitForMainWindow(QProcess *process)
{
    QString window;
    QTest::qWaitFor([&] {
        const QStringList windows = visibleShellWindows(process->processId());
        window = windows.value(0);
        return !window.isEmpty();
    }, 30000);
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

void TestSingleInstance::flashesAVisibleCopyAndBringsItForward()
{
    QProcess *running = start();
    const QString window = waitForMainWindow(running);
    QVERIFY(!window.isEmpty());

    // Another window in front, so that flashing the copy means something.
    QWidget other;
    other.setWindowTitle("other");
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));

    QProcess spy;
    spy.start("xprop", {"-spy", "-id", window, "_NET_WM_STATE"});
    QVERIFY(spy.waitForStarted());
    QTest::qWait(300);

    QProcess *second = start();
    QVERIFY(second->waitForFinished(15000));
    QCOMPARE(second->exitCode(), 0);
    QTest::qWait(1000);
    spy.kill();
    spy.waitForFinished();
    const QString seen = QString::fromLocal8Bit(spy.readAllStandardOutput());
    QVERIFY2(seen.contains("_NET_WM_STATE_DEMANDS_ATTENTION"), qPrintable(seen));
    // The foreground request brought the running copy's window to the front.
    QVERIFY(QTest::qWaitFor([&] { return run("xdotool", {"getactivewindow"}) == window; }, 5000));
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
    run("xdotool", {"key", "--window", box, "Return"});
    QVERIFY(refused->waitForFinished(10000));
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

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
