#pragma once

#include "legacy/LegacyDialogs.h"
#include "platform/WarningBox.h"
#include "window/WindowContext.h"

#include <QObject>
#include <QPointer>

class DownloadManager;
class QTimer;

namespace engine {
class BrowserProfile;
}

namespace app {

// What must happen before the application object exists: the shell's URL
// schemes, and the way pages reach the screen with the OpenGL set-up the
// engine needs for it. Used by the program, the tests and the benches.
void prepareEngine();

// The program object: owns what every window of the program shares (the
// browser profile with its scripts and schemes, the page dialogs' registry,
// the downloads, the warning box), keeps the main window, and hands them
// down: to each window as its context (window::WindowContext), to the
// dialog registry as the way to the windows (a dialog's window, a page's
// window commands). Nothing below app/ reaches it any other way. One exists
// while windows do; it is made after the application object and goes after
// the last window.
class Program : public QObject,
                public window::WindowContext,
                public legacy::DialogWindows
{
    Q_OBJECT

public:
    explicit Program(QObject *parent = nullptr);
    ~Program() override;

    engine::BrowserProfile &browserProfile() const override { return *m_profile; }
    legacy::DialogRegistry &dialogs() const { return *m_dialogs; }
    DownloadManager &downloads() const { return *m_downloads; }
    platform::WarningBox &warnings() const override { return m_warnings; }

    TMainForm *MainForm() const override;
    // The shell window the user had in front last, or the main window.
    TMainForm *frontMost() const;

    // window::WindowContext
    void formMade(TMainForm &form) override;
    void formActivated(TMainForm &form) override;
    void formGone(TMainForm &form) override;
    void returnFreedMemorySoon() override;

    // legacy::DialogWindows: a dialog's page is shown in a shell window that
    // loads nothing by itself; what a page asks of its window is said in
    // its status bar or printed through its printer.
    engine::PageWindow &makeDialogWindow(QWidget *owner, Qt::WindowFlags flags) override;
    void carryOut(BrowserControl &control, legacy::WindowCommand command) override;

private:
    engine::BrowserProfile *m_profile = nullptr;
    legacy::DialogRegistry *m_dialogs = nullptr;
    DownloadManager *m_downloads = nullptr;
    mutable platform::WarningBox m_warnings;
    QPointer<TMainForm> m_mainForm;
    QPointer<TMainForm> m_lastActive;
    QTimer *m_idle = nullptr;
};

} // namespace app
