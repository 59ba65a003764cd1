#include "app/SceneGraph.h"

#include "platform/GraphicsDevice.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

QT_BEGIN_NAMESPACE
// Qt's global share context, set the way Qt's own modules set it.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);
QT_END_NAMESPACE

namespace app {
namespace {

// Qt's own setting of the X11 connection's OpenGL; "none" looks none up.
constexpr char XcbOpenGl[] = "QT_XCB_GL_INTEGRATION";

QOpenGLContext *standInShareContext = nullptr;
QtMessageHandler otherMessages = nullptr;

// Given no OpenGL, the engine says once that it found no graphics back end:
// what was meant, and not for whoever reads the program's output.
void dropNoOpenGlNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.trimmed() == QLatin1String("No suitable graphics backend found"))
        return;
    otherMessages(type, context, message);
}

void dropStandInShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete standInShareContext;
    standInShareContext = nullptr;
}

// Runs as the application object is made, once its window system connection
// exists: asking it about OpenGL settles that it has none, for good, and the
// setting goes again, so that programs started from here (the user's browser
// for the About command, a download opened) get the environment as it was.
void settleX11WithoutOpenGl()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QOpenGLContext::supportsThreadedOpenGL();
    qunsetenv(XcbOpenGl);
}

} // namespace

bool useSoftwareSceneGraph(bool rendererChosenByUser, bool hardwareRenderingDevice)
{
    return !rendererChosenByUser && !hardwareRenderingDevice;
}

void chooseSceneGraph()
{
    // QT_QUICK_BACKEND is Qt's own setting: whoever set it keeps their choice.
    if (!useSoftwareSceneGraph(qEnvironmentVariableIsSet("QT_QUICK_BACKEND"), platform::hasHardwareRenderingDevice())) {
        // The engine composes its frames with OpenGL in a context shared with Qt's.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        return;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    // Drawn in software, the engine uses no OpenGL at all. Yet on X11 the
    // connection looks up OpenGL as it starts, and the engine's start-up makes
    // Qt's global OpenGL context unless one is set: both load the processor's
    // OpenGL (Mesa's software rasteriser with LLVM), about a third of the
    // time to the first page and over 30 MB, for nothing. The connection is
    // told to look up none (unless the user set Qt's setting for it), and a
    // context that is never created stands in for the global one.
    if (!qEnvironmentVariableIsSet(XcbOpenGl)) {
        qputenv(XcbOpenGl, "none");
        qAddPreRoutine(&settleX11WithoutOpenGl);
    }
    if (!standInShareContext) {
        standInShareContext = new QOpenGLContext;
        qt_gl_set_global_share_context(standInShareContext);
        qAddPostRoutine(&dropStandInShareContext);
    }
    if (!otherMessages)
        otherMessages = qInstallMessageHandler(&dropNoOpenGlNotice);
}

} // namespace app
