#include "ShellTestBed.h"
#include "platform/GraphicsDevice.h"

#include <QFile>
#include <QOpenGLContext>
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

private:
    static QColor onScreen(QWidget *widget)
    {
        const QPoint at = widget->mapToGlobal(widget->rect().center());
        return widget->screen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixelColor(0, 0);
    }

    static QStringList openGlDriversMapped()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("(/proc/self/maps unreadable)")};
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
    if (platform::hasHardwareRenderingDevice() || qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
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

APPSHELL_GUI_TEST_MAIN(TestDrawing)
#include "tst_drawing.moc"
