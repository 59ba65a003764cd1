#pragma once

class TMainForm;

namespace engine {
class BrowserProfile;
}
namespace platform {
class WarningBox;
}

namespace window {

// What a shell window gets from the program that owns it (app::Program):
// the profile its page belongs to, the main window, and the warning box
// (a setting that cannot be read, a login that cannot be sent). Every window tells
// the program when it is made, comes to the front and goes.
class WindowContext
{
public:
    virtual ~WindowContext() = default;

    virtual engine::BrowserProfile &browserProfile() const = 0;
    // The main window: the first window made, while it exists.
    virtual TMainForm *MainForm() const = 0;
    virtual platform::WarningBox &warnings() const = 0;

    // Called first in the window's constructor, before its page exists.
    virtual void formMade(TMainForm &form) = 0;
    virtual void formActivated(TMainForm &form) = 0;
    // Called in the window's destructor, before its parts go.
    virtual void formGone(TMainForm &form) = 0;

    // A page loaded or a window went: once the program has been idle for a
    // moment, what it freed meanwhile goes back to the system.
    virtual void returnFreedMemorySoon() = 0;
};

} // namespace window
