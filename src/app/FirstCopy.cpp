// The first copy: the application object, the instance channel and the main
// window. Lives in the GUI library (appshell-gui) so that a second start, which only
// hands over, never loads the browser engine.

#include "app/FirstCopy.h"

#include "app/Program.h"
#include "app/QtTranslations.h"
#include "config/ConfigFile.h"
#include "platform/MessageBoxes.h"
#include "platform/NativeWindow.h"
#include "platform/WarningBox.h"
#include "startup/InstanceServer.h"
#include "window/UnitWeb.h"

#include <QApplication>
#include <QFile>
#include <QLockFile>
#include <QLoggingCategory>

namespace {

void handleRequest(startup::Request request, const QByteArray &activationToken)
{
    platform::guarded([request, &activationToken] {
        if (request == startup::Request::Restore) {
            if (MainForm)
                MainForm->RestoreRequest();
            return;
        }
        if (TMainForm *front = TMainForm::frontMost())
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

    if (!QFile::exists(config::configFilePath())) {
        if (election)
            election->unlock();
        startup::showStartupRefusal();
        return 0;
    }

    // The election stays held while this copy runs (see main.cpp).
    startup::InstanceServer server(&handleRequest);
    server.listen();

    platform::setWarningPresenter(&platform::showWarningMessageBox);

    app::Program program;
    TMainForm *main = new TMainForm();
    QObject::connect(main, &TMainForm::closed, &application, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    main->showMaximized();
    const int result = application.exec();
    delete main;
    return result;
}
