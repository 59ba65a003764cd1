#pragma once

#include <QObject>

class DownloadManager;

namespace engine {
class BrowserProfile;
}
namespace legacy {
class DialogRegistry;
}

namespace app {

// What must happen before the application object exists: the shell's URL
// schemes, and the way pages reach the screen with the OpenGL set-up the
// engine needs for it. Used by the program, the tests and the benches.
void prepareEngine();

// The program object: owns what every window of the program shares (the
// browser profile with its scripts and schemes, the page dialogs' registry,
// the downloads). One exists while windows do; it is made after the
// application object and goes after the last window.
class Program : public QObject
{
    Q_OBJECT

public:
    explicit Program(QObject *parent = nullptr);
    ~Program() override;

    engine::BrowserProfile &browserProfile() const { return *m_profile; }
    legacy::DialogRegistry &dialogs() const { return *m_dialogs; }
    DownloadManager &downloads() const { return *m_downloads; }

private:
    engine::BrowserProfile *m_profile = nullptr;
    legacy::DialogRegistry *m_dialogs = nullptr;
    DownloadManager *m_downloads = nullptr;
};

} // namespace app
