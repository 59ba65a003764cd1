#pragma once

#include <QByteArray>

class QObject;
class QWidget;
class QWindow;

// What Qt does not say to the window system about a top-level window.
namespace platform {

// Qt gives a window with an empty title the application's name instead;
// this puts the empty title back in the window system's own properties.
void clearNativeTitle(QWindow *window);

// No taskbar entry for `window`, before it is first shown. (On Windows an
// owned window has none anyway.)
void setSkipTaskbar(QWindow *window);

// Keeps every empty window title of the application empty on screen, for
// windows to come as well, as long as `owner` lives (the program object).
void keepEmptyTitlesEmpty(QObject &owner);

// Asks the window system to draw the user's eye to `window` without
// activating it: a flashing taskbar button, the attention state. The window
// system, not Qt's idea of the focus, decides whether the window is already
// in front (Qt can go on taking itself for active after the focus left).
void requestAttention(QWindow *window);

// Brings `window` forward at a second start's request, with what the desktop
// gave that start (empty for none): on Wayland the compositor's activation
// token, which a compositor that prevents focus stealing asks for; on X11 the
// startup identifier, whose launch time tells the window manager that the
// user asked just now, and whose end stops the launcher's busy feedback.
void bringForward(QWidget *window, const QByteArray &activationToken);

} // namespace platform
