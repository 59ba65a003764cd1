#pragma once

#include <QString>

namespace platform {

// The warning box: title "Warning", warning icon, one default button "&Yes",
// application-modal, centred; its result is ignored. The GUI installs the real
// box at start; tests install a recorder, so code that warns runs without a
// display.
using WarningPresenter = void (*)(const QString &text);

// While a box with the same text is open, a second one is not shown.
void showWarningBox(const QString &text);

// Returns the previous presenter.
WarningPresenter setWarningPresenter(WarningPresenter presenter);

} // namespace platform
