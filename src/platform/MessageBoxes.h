#pragma once

#include "platform/Error.h"

#include <QString>
#include <exception>

class QDialog;
class QWidget;

namespace platform {

// Makes a box (its contents set) at least as wide as its title, so that the
// title bar shows the whole title, up to the width of the screen: Qt sizes a
// box to its contents only, and the window manager cuts a longer title.
void widenToTitle(QDialog &box);

// The warning box: "Warning", warning icon, one default "&Yes" button,
// application-modal, centred on the screen of the active window.
void showWarningMessageBox(const QString &text);

// The application's standard error box: OK, error icon, the application's
// title, the message with a full stop appended unless it ends with one
// ("." or "。"). Over `owner`, or else over the active window.
void showDefaultErrorBox(const QString &message, QWidget *owner = nullptr);

// A plain system box: error icon, one OK button, nothing else.
void showSystemErrorBox(const QString &text, const QString &caption);

// Runs an event handler; an error escaping it is shown in the default
// error box and the program goes on.
template <typename Handler>
void guarded(Handler &&handler) noexcept
{
    try {
        handler();
    } catch (const Error &error) {
        showDefaultErrorBox(error.message());
    } catch (const std::exception &error) {
        showDefaultErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

} // namespace platform
