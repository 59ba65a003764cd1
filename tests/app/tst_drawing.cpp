#include "ShellTestBed.h"
#include "app/SceneGraph.h"
#include "platform/GraphicsDevice.h"

#include <QDir>
#include <QFile>
#include <QOpenGLContext>
#include <QProcess>
#include <QTemporaryDir>
#include <QQuickWindow>
#include <QScreen>

// Where no graphics device would draw, pages reach the screen through Qt
// Quick's software renderer, and the program loads no OpenGL driver at all:
// neither the window system connection nor the engine's start-up brings in
// the processor's OpenGL.
class TestDrawing : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesReachTheScreenWithoutOpenGl();
    void theProgramLoadsNoOpenGl_data();
    void theProgramLoadsNoOpenGl();

private:
    static bool drawnInSoftware()
    {
        return app::useSoftwareSceneGraph(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"),
                                          platform::hasHardwareRenderingDevice());
    }

    static QColor onScreen(QWidget *widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return widget->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    static QStringList openGlDriversMapped(const QString &process = QStringLiteral("self"))
    {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(process));
        if (!maps.open(QIODevice::ReadOnly))
            return {maps.fileName() + QStringLiteral(" unreadable")};
        QStringList drivers;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
            if ((path.endsWith(QLatin1String("_dri.so")) || path.contains(QLatin1String("libLLVM"))
                 || path.contains(QLatin1String("_mesa.so")))
                && !drivers.contains(path))
                drivers.append(path);
        }
        return drivers;
    }
};

void TestDrawing::init()
{
    setUpShell();
}

void TestDrawing::cleanup()
{
    tearDownShell();
}

void TestDrawing::pagesReachTheScreenWithoutOpenGl()
{
    if (!drawnInSoftware())
        QSKIP("a graphics device draws here (or the user chose the renderer): Qt's usual OpenGL path");
    server->setPage("/start", "<html><head><title>/start</title></head>"
                              "<body style='margin:0;background:#2e8b57'></body></html>");
    server->setPage("/popup", "<html><head><title>/popup</title></head>"
                              "<body style='margin:0;background:#cd5c5c'></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY2(waitUntil([&] { return onScreen(form->WebBrowserMain) == QColor("#2e8b57"); }, 10000),
             qPrintable(onScreen(form->WebBrowserMain).name()));
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    TMainForm *popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY2(waitUntil([&] { return onScreen(popup->WebBrowserMain) == QColor("#cd5c5c"); }, 10000),
             qPrintable(onScreen(popup->WebBrowserMain).name()));

    QCOMPARE(QQuickWindow::sceneGraphBackend(), QStringLiteral("software"));
    QCOMPARE(openGlDriversMapped(), QStringList());
    // The engine found a global context, so it made none; it was never created.
    QVERIFY(QOpenGLContext::globalShareContext());
    QVERIFY(!QOpenGLContext::globalShareContext()->isValid());
    // Programs started from here get the environment as it was.
    QVERIFY(!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"));
    popup->close();
}

void TestDrawing::theProgramLoadsNoOpenGl_data()
{
    QTest::addColumn<QString>("usersSetting"); // QT_XCB_GL_INTEGRATION as the user set it
    QTest::addColumn<bool>("openGlLoaded");
    QTest::newRow("as installed") << QString() << false;
    QTest::newRow("the user's own X11 OpenGL stands") << QStringLiteral("xcb_glx") << true;
}

// The program as a user starts it: its page loads, it maps no OpenGL driver,
// and it says nothing about graphics back ends on its way; unless the user
// asked Qt for X11's OpenGL, which the shell leaves as it is.
void TestDrawing::theProgramLoadsNoOpenGl()
{
    QFETCH(QString, usersSetting);
    QFETCH(bool, openGlLoaded);
    if (!drawnInSoftware())
        QSKIP("a graphics device draws here (or the user chose the renderer): Qt's usual OpenGL path");
    server->setPage("/loaded", "");
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<script>addEventListener('load', () => fetch('/loaded'))</script></body></html>");
    QTemporaryDir folder;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QDir bin(APPSHELL_BIN_DIR);
    QVERIFY(QFile::copy(bin.filePath("appshell"), folder.filePath("appshell")));
    QVERIFY(QFile::link(bin.filePath("libappshell-gui.so"), folder.filePath("libappshell-gui.so")));
    QFile config(folder.filePath("app.config"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("<configuration><appSettings><url>" + server->url("/start")
                 + "</url></appSettings></configuration>");
    config.close();

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_RUNTIME_DIR", runtime.path()); // a copy of its own, not the test's windows
    environment.remove("QT_XCB_GL_INTEGRATION");
    if (!usersSetting.isEmpty())
        environment.insert("QT_XCB_GL_INTEGRATION", usersSetting);
    program.setProcessEnvironment(environment);
    program.start(folder.filePath("appshell"));
    QVERIFY(program.waitForStarted());
    const bool loaded = server->waitForRequest("/loaded", 30000);
    const QStringList drivers = openGlDriversMapped(QString::number(program.processId()));
    program.terminate();
    program.waitForFinished(10000);
    const QString errors = QString::fromLocal8Bit(program.readAllStandardError());
    QVERIFY2(loaded, qPrintable(errors));
    if (openGlLoaded) {
        QVERIFY(!drivers.isEmpty());
        return;
    }
    QCOMPARE(drivers, QStringList());
    QVERIFY2(!errors.contains("graphics backend"), qPrintable(errors));
}

APPSHELL_GUI_TEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
