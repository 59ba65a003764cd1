#include "ShellTestBed.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>

// The shell as a screen reader finds it on the accessibility bus (AT-SPI,
// read with pyatspi, as the screen reader reads it). The test runs on a
// session bus of its own, whose accessibility bus is its own too.
class TestAccessibility : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aScreenReaderFindsTheWindowAndItsPage();
    void aScreenReaderRunningBeforeTheProgramStarts();
    void aScreenReaderHearsTheWindowMenu();

private:
    // Debian's own Python, which has Debian's pyatspi.
    // Runs a program while the shell's event loop answers the bus.
    static QByteArray runAnswering(const QString &program, const QStringList &arguments)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel); // its faults in the test's log
        process.start(program, arguments);
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60000)) {
            process.kill();
            process.waitForFinished();
        }
        return process.readAllStandardOutput();
    }

    // Says on the accessibility bus that a screen reader runs (or no more).
    static void announceScreenReader(bool running)
    {
        runAnswering("dbus-send", {"--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                                   "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                                   "string:ScreenReaderEnabled", running ? "variant:boolean:true" : "variant:boolean:false"});
    }

    struct Tree
    {
        QString name;
        QList<QJsonArray> nodes; // depth, role, name, value
        bool has(const QString &role, const QString &nodeName) const
        {
            for (const QJsonArray &node : nodes) {
                if (node[1].toString() == role && node[2].toString() == nodeName)
                    return true;
            }
            return false;
        }
        QJsonArray first(const QString &role) const
        {
            for (const QJsonArray &node : nodes) {
                if (node[1].toString() == role)
                    return node;
            }
            return {};
        }
        QString dump() const
        {
            QStringList lines{name};
            for (const QJsonArray &node : nodes)
                lines.append(QString(node[0].toInt(), ' ') + node[1].toString() + " \"" + node[2].toString() + "\" "
                             + node[3].toVariant().toString());
            return lines.join('\n');
        }
    };

    // What the screen reader finds of the program with process id `pid`
    // (this one, unless told).
    static Tree readTree(qint64 pid = QCoreApplication::applicationPid())
    {
        const QJsonObject read = QJsonDocument::fromJson(
                                     runAnswering("/usr/bin/python3", {APPSHELL_ACCESSIBLE_TREE, QString::number(pid)}))
                                     .object();
        Tree tree;
        tree.name = read["name"].toString();
        for (const QJsonValue &node : read["nodes"].toArray())
            tree.nodes.append(node.toArray());
        return tree;
    }
};

void TestAccessibility::init()
{
    setUpShell({{"appName", u8"订单管理"}});
    server->setPage("/start", "<html><head><meta charset='utf-8'><title>/start</title></head><body>"
                              "<h1>订单录入</h1><p>请输入客户编号。</p>"
                              "<label for='c'>客户编号</label> <input id='c'></body></html>");
}

void TestAccessibility::cleanup()
{
    // The accessibility bus goes with this test; programs started on the display
    // after it must not find its address there and wait on it for every key.
    QProcess::execute("xprop", {"-root", "-remove", "AT_SPI_BUS"});
    announceScreenReader(false);
    tearDownShell();
}

// With no screen reader the shell keeps off the bus; once one is announced
// (here after the shell started, as when the user starts one later) it finds
// the program by its title, the status bar's texts, the progress bar's value
// and the page's heading, text and field, with nothing set.
void TestAccessibility::aScreenReaderFindsTheWindowAndItsPage()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(!QAccessible::isActive());

    announceScreenReader(true);
    QVERIFY(waitUntil([] { return QAccessible::isActive(); }, 10000));
    Tree tree;
    const auto pageIsRead = [&] {
        tree = readTree();
        return tree.has("heading", u8"订单录入") && tree.has("text", u8"客户编号");
    };
    QVERIFY2(waitUntil(pageIsRead, 60000), qPrintable(tree.dump()));
    QCOMPARE(tree.name, u8"订单管理");
    QVERIFY2(tree.has("status bar", ""), qPrintable(tree.dump()));
    QVERIFY2(tree.has("label", window::MakerName), qPrintable(tree.dump())); // the state text, idle
    QVERIFY2(tree.has("label", window::RightsNotice), qPrintable(tree.dump()));

    // The state text as it changes, the progress bar with its value.
    form->WebBrowserMainDownloadBegin();
    form->WebBrowserMainProgressChange(40, 100);
    form->StatusBarMain->setPanelText(0, u8"正在加载网络资源...");
    QVERIFY2(waitUntil([&] {
        tree = readTree();
        return tree.has("label", u8"正在加载网络资源...") && tree.first("progress bar").at(3).toDouble() == 40;
    }, 30000), qPrintable(tree.dump()));
}

// The program as the user starts it, a screen reader already running: the
// page is read from the first moment, the program is named by its title.
void TestAccessibility::aScreenReaderRunningBeforeTheProgramStarts()
{
    announceScreenReader(true);
    QTemporaryDir programDir, home;
    QVERIFY(programDir.isValid() && home.isValid());
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir bin(APPSHELL_BIN_DIR);
    QVERIFY(QFile::copy(bin.filePath("appshell"), programDir.filePath("appshell")));
    QVERIFY(QFile::link(bin.filePath("libappshell-gui.so"), programDir.filePath("libappshell-gui.so")));
    QFile config(programDir.filePath("app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>" + server->url("/start")
                 + "</url><appName>Orders</appName></appSettings></configuration>");
    config.close();
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_RUNTIME_DIR", home.path());
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(programDir.filePath("appshell"), {});
    QVERIFY(program.waitForStarted());
    Tree tree;
    const auto pageIsRead = [&] {
        tree = readTree(program.processId());
        return tree.has("heading", u8"订单录入") && tree.has("text", u8"客户编号");
    };
    const bool read = waitUntil(pageIsRead, 60000);
    program.kill();
    program.waitForFinished(5000);
    QVERIFY2(read, qPrintable(tree.dump()));
    QCOMPARE(tree.name, "Orders");
    QVERIFY2(tree.has("label", window::RightsNotice), qPrintable(tree.dump()));
}

// Alt+- opens the window's own menu: the screen reader hears its About item
// as the item the keyboard is on, named as it reads ("&" marks the key and
// is not read).
void TestAccessibility::aScreenReaderHearsTheWindowMenu()
{
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    announceScreenReader(true);
    QVERIFY(waitUntil([] { return QAccessible::isActive(); }, 10000));
    QVERIFY(waitUntil([&] { return readTree().has("text", u8"客户编号"); }, 60000));
    form->activateWindow();
    form->raise();
    QVERIFY(waitUntil([&] { return QApplication::activeWindow() == form; }, 10000));

    QProcess listener;
    listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener.start("/usr/bin/python3", {APPSHELL_ACCESSIBLE_EVENTS, QString::number(QCoreApplication::applicationPid())});
    const auto stopListener = qScopeGuard([&] {
        listener.kill();
        listener.waitForFinished(5000);
    });
    QByteArray said;
    const auto heard = [&](const QString &event, const QString &role, const QString &name) {
        said += listener.readAllStandardOutput();
        for (const QByteArray &line : said.split('\n')) {
            if (QJsonDocument::fromJson(line).array() == QJsonArray{event, role, name})
                return true;
        }
        return false;
    };
    QVERIFY2(waitUntil([&] {
        said += listener.readAllStandardOutput();
        return said.startsWith("\"listening\"");
    }, 30000), said.constData());
    // The page's field has the keyboard, as the screen reader hears. The
    // program learns of a new listener a moment after it listens and says
    // nothing to it before: the field takes the focus again until it is heard.
    QElapsedTimer sinceFocused;
    QVERIFY2(waitUntil([&] {
        if (heard("object:state-changed:focused", "text", u8"客户编号"))
            return true;
        if (!sinceFocused.isValid() || sinceFocused.elapsed() > 500) {
            evaluate(form->WebBrowserMain, "document.getElementById('c').blur(); document.getElementById('c').focus()");
            sinceFocused.start();
        }
        return false;
    }, 30000), said.constData());

    QProcess::execute("xdotool", {"key", "--clearmodifiers", "alt+minus"});
    QVERIFY2(waitUntil([&] { return heard("object:state-changed:focused", "menu item", u8"关于...(A)"); }, 20000),
             said.constData());
    QProcess::execute("xdotool", {"key", "--clearmodifiers", "Escape"});
    QVERIFY(waitUntil([&] { return !form->systemMenu()->isVisible(); }, 5000));
}

APPSHELL_GUI_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
