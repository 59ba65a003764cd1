#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace platform {

// The warning box: title "Warning", warning icon, one default button "&Yes",
// application-modal, centred; its result is ignored. One belongs to the
// program object, which hands it to whatever warns; the first copy gives it
// the real box (platform/MessageBoxes.h), tests a recorder, so code that
// warns runs without a display. Until given one (command-line tools,
// fuzzers), a warning is printed on the error stream: it still reaches a
// person.
class WarningBox
{
public:
    using Presenter = std::function<void(const QString &text)>;

    // While a box with the same text is open, a second one is not shown.
    void show(const QString &text);

    // Returns the previous presenter; an empty one prints again.
    Presenter setPresenter(Presenter presenter);

private:
    Presenter m_present;
    QStringList m_open;
};

} // namespace platform
