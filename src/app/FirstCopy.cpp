// The first copy: the application object, the instance channel and the main
// window. Lives in the GUI library (appshell-gui) so that a second start, which only
// hands over, never loads the browser engine.

#include "app/FirstCopy.h"

#include "app/Program.h"
#include "app/QtTranslations.h"
#include "config/ConfigFile.h"
#include "platform/FreedMemory.h"
#include "platform/MessageBoxes.h"
#include "platform/NativeWindow.h"
#include "startup/InstanceServer.h"
#include "window/UnitWeb.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>

namespace {

void handleRequest(const app::Program &program, startup::Request request, const QByteArray &activationToken)
{
    platform::guarded([&] {
        if (request == startup::Request::Restore) {
            if (TMainForm *main = program.MainForm())
                main->RestoreRequest();
            return;
        }
        if (TMainForm *front = program.frontMost())
            platform::bringForward(front, activationToken);
    });
}

} // namespace

void startup::showStartupRefusal()
{
    platform::showSystemErrorBox(RefusalText, RefusalCaption);
}

extern "C" Q_DECL_EXPORT void appshell_refuse_start(const char *textUtf8, const char *captionUtf8)
{
    int argc = 1;
    char name[] = "appshell";
    char *argv[] = {name, nullptr};
    QCoreApplication::setApplicationName(startup::WindowClassName); // the program's X11 WM_CLASS
    QApplication application(argc, argv);
    app::installQtTranslations();
    platform::showSystemErrorBox(QString::fromUtf8(textUtf8), QString::fromUtf8(captionUtf8));
}

extern "C" Q_DECL_EXPORT int appshell_run_first_copy(int argc, char **argv, QLockFile *election)
{
    platform::keepLargeBlocksMapped();
    // The engine's own start-up comes before the application object.
    app::prepareEngine();
    QCoreApplication::setApplicationName(startup::WindowClassName); // also the X11 WM_CLASS
    // No command-line argument acts: neither Qt's own (-qwindowtitle,
    // -reverse, -platform...) nor the engine's, which it takes from the
    // application's arguments. Only the program's name is passed on.
    int applicationArgc = argc > 0 ? 1 : 0;
    char *applicationArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(applicationArgc, applicationArgv);
    // The engine's start-up report is not for the user.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    QGuiApplication::setDesktopFileName(QStringLiteral("appshell"));
    app::installQtTranslations(); // Qt's own dialogs in the system's language
    // What the desktop gave this start to bring its window forward with is
    // for this start alone. On X11 Qt takes the startup identifier out of the
    // environment but leaves Wayland's token, which means nothing there and
    // would go on, stale, to every program this one starts (the engine's,
    // About's browser, an opened file's program).
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        qunsetenv("XDG_ACTIVATION_TOKEN");

    if (!QFile::exists(config::configFilePath())) {
        if (election)
            election->unlock();
        startup::showStartupRefusal();
        return 0;
    }

    // The election stays held while this copy runs (see main.cpp). Requests
    // are served once the event loop runs, the program made by then.
    const app::Program *running = nullptr;
    startup::InstanceServer server([&running](startup::Request request, const QByteArray &activationToken) {
        if (running)
            handleRequest(*running, request, activationToken);
    });
    server.listen();

    app::Program program;
    program.warnings().setPresenter(&platform::showWarningMessageBox);
    running = &program;
    TMainForm *main = new TMainForm(program);
    QObject::connect(main, &TMainForm::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    main->showMaximized();
    const int result = application.exec();
    delete main;
    running = nullptr;
    return result;
}
