// Runs the real program against pages that keep it asking (print, sign-in,
// save dialogs without end) and closes its main window the ways a user does:
// the program must be gone at once, whatever the pages have open.

#include "HttpCaptureServer.h"
#include "Wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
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

// The program's windows the window manager manages and shows (they carry
// WM_STATE; a page's own native window inside a shell window does not).
QStringList visibleWindowsOf(qint64 pid)
{
    QStringList managed;
    const QStringList found =
        run("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", ""}).split('\n', Qt::SkipEmptyParts);
    for (const QString &window : found) {
        if (run("xprop", {"-id", window, "WM_STATE"}).contains("window state: Normal"))
            managed.append(window);
    }
    return managed;
}

bool isShellWindow(const QString &window)
{
    return run("xprop", {"-id", window, "WM_CLASS"}).contains(ClassPattern, Qt::CaseInsensitive)
        && run("xprop", {"-id", window, "WM_TRANSIENT_FOR"}).contains("not found");
}

// A connection of the test's own to the display: what the window manager
// gets asked, and what the program's windows do.
class Display
{
public:
    Display() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~Display() { xcb_disconnect(m_connection); }

    xcb_atom_t atom(const char *name)
    {
        auto *reply = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    }

    // The window manager's own close (a pager's, a taskbar's): it asks the
    // window's program to close it, as its close box does.
    void askWindowManagerToClose(quint32 window)
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_CLOSE_WINDOW");
        event.data.data32[0] = XCB_CURRENT_TIME;
        event.data.data32[1] = 2; // from a pager
        xcb_send_event(m_connection, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&event));
        xcb_flush(m_connection);
    }

    // Where the close box of the window manager's frame around `window` is:
    // the title bar's last button, at the right end (openbox's layout).
    QPoint closeBox(quint32 window)
    {
        auto *geometry = xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr);
        auto *place = xcb_translate_coordinates_reply(
            m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr);
        auto *extents = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
            nullptr);
        QPoint at;
        if (geometry && place && extents && xcb_get_property_value_length(extents) == 16) {
            const auto *sides = static_cast<const quint32 *>(xcb_get_property_value(extents)); // left right top bottom
            const int title = int(sides[2]) - int(sides[3]);
            at = QPoint(place->dst_x + geometry->width + int(sides[1]) - title / 2 - 2, place->dst_y - title / 2);
        }
        free(geometry);
        free(place);
        free(extents);
        return at;
    }

    // Whether `window` is on the screen: mapped, and so are its parents.
    bool isOnScreen(quint32 window)
    {
        auto *attributes = xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, window), nullptr);
        const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes); // none: the window is destroyed
        return shown;
    }

private:
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace

class TestCloseBox : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closingTheMainWindowEndsWhatThePagesKeepOpen_data();
    void closingTheMainWindowEndsWhatThePagesKeepOpen();
    void everyWayOfClosingTheMainWindowEndsTheProgram_data();
    void everyWayOfClosingTheMainWindowEndsTheProgram();
    void closingTheMainWindowEndsEachKindOfDialog_data();
    void closingTheMainWindowEndsEachKindOfDialog();

private:
    void serve(const QByteArray &served);
    void start(const QByteArray &page);
    QString waitForMainWindow();
    QString waitForDialog(const QString &mainWindow, const QStringList &notThese = {}, int timeout = 60000);
    void close(const QString &window, const QString &how);
    bool waitUntilActive(const QString &window);
    void expectGoneAtOnce(const QString &mainWindow, const QString &how);

    std::unique_ptr<QTemporaryDir> m_programDir;
    std::unique_ptr<QTemporaryDir> m_homeDir;
    std::unique_ptr<HttpCaptureServer> m_server;
    std::unique_ptr<QProcess> m_program;
    std::unique_ptr<Display> m_display;
};

void TestCloseBox::init()
{
    m_programDir = std::make_unique<QTemporaryDir>();
    m_homeDir = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(m_homeDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(QDir(m_homeDir->path()).mkpath("runtime"));
    QFile::setPermissions(m_homeDir->filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir bin(APPSHELL_BIN_DIR);
    QVERIFY(QFile::copy(bin.filePath("appshell"), m_programDir->filePath("appshell")));
    QVERIFY(QFile::link(bin.filePath("libappshell-gui.so"), m_programDir->filePath("libappshell-gui.so")));
    m_server = std::make_unique<HttpCaptureServer>();
    m_display = std::make_unique<Display>();
}

void TestCloseBox::cleanup()
{
    // No key or button stays down on the display for the tests after: a key
    // left down keeps the window manager's grab of Alt+F4 active, and no
    // window on the display gets a key again.
    run("xdotool", {"keyup", "F4", "Alt_L", "Alt_R", "Control_L", "Shift_L"});
    run("xdotool", {"mouseup", "1"});
    if (m_program && m_program->state() != QProcess::NotRunning) {
        m_program->kill();
        m_program->waitForFinished(5000);
    }
    m_program.reset();
    m_display.reset();
    m_server.reset();
    m_programDir.reset();
    m_homeDir.reset();
}

// What the server has besides the page: "secret" (a sign-in), "file" (a
// download), "dialog" (a page for a dialog).
void TestCloseBox::serve(const QByteArray &served)
{
    if (served == "secret") {
        HttpCaptureServer::Response secret;
        secret.body = "<html><body>secret</body></html>";
        secret.basicAuthRealm = "orders";
        m_server->setPage("/secret", secret);
    } else if (served == "file") {
        HttpCaptureServer::Response file;
        file.contentType = "application/octet-stream";
        file.body = QByteArray(1000, 'x');
        file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=\"export.bin\"")});
        m_server->setPage("/file", file);
    } else if (served == "dialog") {
        m_server->setPage("/dialog", "<html><head><title>dialog</title></head><body>dialog</body></html>");
    }
}

void TestCloseBox::start(const QByteArray &page)
{
    m_server->setPage("/trap", page);
    QFile config(m_programDir->filePath("app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>" + m_server->url("/trap")
                 + "</url><appName>Trapped</appName><dialogBoxTitle>Trapped</dialogBoxTitle>"
                   "</appSettings></configuration>");
    config.close();
    m_program = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", m_homeDir->path());
    environment.insert("XDG_RUNTIME_DIR", m_homeDir->filePath("runtime"));
    m_program->setProcessEnvironment(environment);
    m_program->setProgram(m_programDir->filePath("appshell"));
    m_program->setProcessChannelMode(QProcess::ForwardedChannels);
    m_program->start();
    QVERIFY(m_program->waitForStarted(10000));
}

QString TestCloseBox::waitForMainWindow()
{
    QString window;
    waitUntil([&] {
        for (const QString &candidate : visibleWindowsOf(m_program->processId())) {
            if (isShellWindow(candidate) && run("xprop", {"-id", candidate, "_NET_WM_NAME"}).contains("\"Trapped\""))
                window = candidate;
        }
        return !window.isEmpty();
    }, 90000); // a start on a busy machine
    return window;
}

// A window of the program over the main window, other than `notThese`.
QString TestCloseBox::waitForDialog(const QString &mainWindow, const QStringList &notThese, int timeout)
{
    QString dialog;
    waitUntil([&] {
        for (const QString &candidate : visibleWindowsOf(m_program->processId())) {
            if (candidate != mainWindow && !notThese.contains(candidate))
                dialog = candidate;
        }
        return !dialog.isEmpty();
    }, timeout);
    return dialog;
}

// The window manager has made `window` the active one (a dialog is made
// active as it comes up, a moment after it is on the screen).
bool TestCloseBox::waitUntilActive(const QString &window)
{
    return waitUntil([&] { return run("xdotool", {"getactivewindow"}) == window; }, 15000);
}

void TestCloseBox::close(const QString &window, const QString &how)
{
    if (how == "close box") {
        const QPoint at = m_display->closeBox(window.toUInt());
        QVERIFY(!at.isNull());
        run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "1"});
    } else if (how == "Alt+F4") {
        // The keys go to the window that has the focus: the main window, not
        // the dialog in front of it (Alt+F4 there closes the dialog).
        QVERIFY(waitUntil([&] {
            if (run("xdotool", {"getactivewindow"}) == window)
                return true;
            run("xdotool", {"windowactivate", window});
            return false;
        }, 10000));
        // Pressed as a keyboard does, through the server: keys sent to a window
        // directly never release the key the window manager grabbed.
        run("xdotool", {"key", "alt+F4"});
    } else {
        m_display->askWindowManagerToClose(window.toUInt());
    }
}

// The main window and every other window of the program leave the screen
// at once, and the program ends by itself, with success.
void TestCloseBox::expectGoneAtOnce(const QString &mainWindow, const QString &how)
{
    const QStringList windows = visibleWindowsOf(m_program->processId());
    QVERIFY(windows.contains(mainWindow));
    close(mainWindow, how);
    if (QTest::currentTestFailed())
        return;
    QElapsedTimer since;
    since.start();
    const auto allGone = [&] {
        for (const QString &window : windows) {
            if (m_display->isOnScreen(window.toUInt()))
                return false;
        }
        return true;
    };
    QVERIFY2(waitUntil(allGone, 1000), qPrintable(QString("still on the screen %1 ms after the close (the program %2)")
                                                         .arg(since.elapsed())
                                                         .arg(m_program->state() == QProcess::NotRunning ? "ended" : "runs")));
    QVERIFY2(m_program->waitForFinished(10000), "the program did not end");
    QCOMPARE(m_program->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_program->exitCode(), 0);
    qInfo("windows gone, program ended %lld ms after the close (%s)", since.elapsed(), qPrintable(how));
}

void TestCloseBox::closingTheMainWindowEndsWhatThePagesKeepOpen_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QByteArray>("served"); // what else the server has: "file", "secret"

    QTest::newRow("print loop") << QByteArray("<script>setInterval(() => print(), 200)</script>") << QByteArray();
    QTest::newRow("print from onafterprint")
        << QByteArray("<script>onafterprint = () => print(); setTimeout(() => print(), 100)</script>") << QByteArray();
    QTest::newRow("sign-in loop (frames answered 401 one after another)")
        << QByteArray("<body><script>let n = 0; function next() { const f = document.createElement('iframe');"
                      " f.onload = next; f.src = '/secret?' + (++n); document.body.appendChild(f); } next();</script></body>")
        << QByteArray("secret");
    QTest::newRow("sign-in plus reload (a frame that reloads itself)")
        << QByteArray("<body><iframe id='f' src='/secret' onload='setTimeout(() => this.contentWindow.location.reload(), 50)'>"
                      "</iframe></body>")
        << QByteArray("secret");
    QTest::newRow("downloads plus reload")
        << QByteArray("<script>setTimeout(() => { location.href = '/file'; setTimeout(() => location.reload(), 300); }, 100)</script>")
        << QByteArray("file");
    QTest::newRow("download flood")
        << QByteArray("<body><script>for (let i = 0; i < 20; ++i) { const f = document.createElement('iframe');"
                      " f.src = '/file?' + i; document.body.appendChild(f); }</script></body>")
        << QByteArray("file");
}

// Each page asks for its next dialog as soon as the last one goes: closing
// a dialog closes it (and the page brings the next); closing the main
// window by its close box ends the program.
void TestCloseBox::closingTheMainWindowEndsWhatThePagesKeepOpen()
{
    QFETCH(QByteArray, page);
    QFETCH(QByteArray, served);
    serve(served);
    start("<html><head><title>trap</title></head>" + page + "</html>");
    const QString mainWindow = waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    const QString first = waitForDialog(mainWindow);
    QVERIFY2(!first.isEmpty(), "the page's dialog did not come");
    // A dialog's own close closes it; the page asks again.
    close(first, "window manager");
    QVERIFY(waitUntil([&] { return !m_display->isOnScreen(first.toUInt()); }, 10000));
    const QString next = waitForDialog(mainWindow, {first});
    QVERIFY2(!next.isEmpty(), "the page did not ask again");
    expectGoneAtOnce(mainWindow, "close box");
}

void TestCloseBox::everyWayOfClosingTheMainWindowEndsTheProgram_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close box";
    QTest::newRow("Alt+F4") << "Alt+F4";
    QTest::newRow("the window manager's close") << "window manager";
}

// A page asking to confirm without end: every way a user closes a window
// ends the program.
void TestCloseBox::everyWayOfClosingTheMainWindowEndsTheProgram()
{
    QFETCH(QString, how);
    start("<html><head><title>trap</title></head><script>"
          "setTimeout(() => { for (;;) confirm('again?'); }, 100)</script></html>");
    const QString mainWindow = waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    const QString dialog = waitForDialog(mainWindow);
    QVERIFY(!dialog.isEmpty());
    // A key goes to the active window: the box first takes it, then the
    // user makes the main window active again and presses Alt+F4.
    if (how == "Alt+F4")
        QVERIFY(waitUntilActive(dialog));
    expectGoneAtOnce(mainWindow, how);
}

void TestCloseBox::closingTheMainWindowEndsEachKindOfDialog_data()
{
    // Report pages print through the WebBrowser control placed in the page.
    const QByteArray webBrowserObject = "(document.body.insertAdjacentHTML('beforeend', '<object id=\"wb\" "
                                        "classid=\"CLSID:8856F961-340A-11D0-A96B-00C04FD705A2\"></object>'), 0) || ";
    QTest::addColumn<QByteArray>("script"); // brings one dialog up, once
    QTest::addColumn<QByteArray>("served");
    QTest::addColumn<QString>("how");
    const QList<QPair<const char *, QPair<QByteArray, QByteArray>>> kinds{
        {"alert", {"alert('a')", ""}},
        {"confirm", {"confirm('c')", ""}},
        {"prompt", {"prompt('p', 'x')", ""}},
        {"modal dialog", {"showModalDialog('/dialog')", "dialog"}},
        {"modeless dialog", {"showModelessDialog('/dialog')", "dialog"}},
        {"print", {"print()", ""}},
        {"print preview", {webBrowserObject + "wb.ExecWB(7, 1)", ""}},
        {"page set-up", {webBrowserObject + "wb.ExecWB(8, 1)", ""}},
        {"sign-in", {"document.body.appendChild(Object.assign(document.createElement('iframe'), {src: '/secret'}))", "secret"}},
        {"save", {"location.href = '/file'", "file"}},
        // Opened only by the user's click, on the field that fills the page.
        {"file chooser", {"document.body.insertAdjacentHTML('beforeend', '<input type=file accept=\".xls\" "
                          "style=\"position:fixed;left:0;top:0;width:100%;height:100%\">'), requestAnimationFrame(() => requestAnimationFrame(() => new Image().src = '/ready'))", ""}},
        {"colour picker", {"document.body.insertAdjacentHTML('beforeend', '<input type=color "
                           "style=\"position:fixed;left:0;top:0;width:100%;height:100%\">'), requestAnimationFrame(() => requestAnimationFrame(() => new Image().src = '/ready'))", ""}},
    };
    for (const auto &[kind, asked] : kinds) {
        // The main window cannot be made active over a modal dialog: its
        // close box and the window manager's close reach it all the same.
        const bool holdsTheWindow = QByteArray(kind) == "modal dialog" || QByteArray(kind) == "page set-up";
        for (const QString &how : {QString("close box"), holdsTheWindow ? QString("window manager") : QString("Alt+F4")})
            QTest::addRow("%s, %s", kind, qPrintable(how)) << asked.first << asked.second << how;
    }
}

// One dialog of each kind a page can cause is up: closing the main window
// ends it and the program.
void TestCloseBox::closingTheMainWindowEndsEachKindOfDialog()
{
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, served);
    QFETCH(QString, how);
    serve(served);
    start("<html><head><title>trap</title></head><body><script>onload = () => setTimeout(() => " + script
          + ", 100)</script></body></html>");
    const QString mainWindow = waitForMainWindow();
    QVERIFY(!mainWindow.isEmpty());
    const QByteArray kind = QTest::currentDataTag();
    if (kind.startsWith("file chooser") || kind.startsWith("colour picker")) {
        // One click once the field is on the screen (the engine drops input
        // before a page's first frame): a click on the window while the
        // dialog comes would make the window the active one again.
        QVERIFY(waitUntil([&] { return !m_server->requestsFor("/ready").isEmpty(); }, 60000));
        QVERIFY(waitUntilActive(mainWindow));
        run("xdotool", {"mousemove", "--window", mainWindow, "200", "200", "click", "1"});
    }
    QString dialog = waitForDialog(mainWindow, {}, kind.startsWith("colour picker") ? 2000 : 60000);
    // The engine opened no colour picker for a click just after the field
    // was first drawn (every run; 3 s later it does): the user clicks again.
    for (int click = 0; dialog.isEmpty() && kind.startsWith("colour picker") && click < 30; ++click) {
        run("xdotool", {"mousemove", "--window", mainWindow, "200", "200", "click", "1"});
        dialog = waitForDialog(mainWindow, {}, 2000);
    }
    QVERIFY2(!dialog.isEmpty(), "the page's dialog did not come");
    if (how == "Alt+F4")
        QVERIFY(waitUntilActive(dialog));
    expectGoneAtOnce(mainWindow, how);
}

QTEST_GUILESS_MAIN(TestCloseBox)
#include "tst_closebox.moc"
