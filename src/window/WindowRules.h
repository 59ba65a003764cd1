#pragma once

#include <QEvent>
#include <QKeySequence>
#include <QtGlobal>
#include <QString>

// The decisions of the shell's windows, free of any widget.
namespace window {

inline const QString MakerName = QStringLiteral("Quorvane");
inline constexpr int AboutCommandId = 200;
inline const QString AboutCommandText = QStringLiteral("关于...(&A)");
// Opens the window's own menu (the one with About) whatever the page does
// with its context menu: Alt+Space is the desktop's, F-keys and most
// Ctrl/Alt letters are the pages' or the browser's; Alt+- is the key old
// desktops gave a document window's system menu, and nothing here uses it.
inline const QKeySequence WindowMenuKey = QKeySequence(Qt::ALT | Qt::Key_Minus);

// The main window's caption: appName as read, unless it is blank once the
// characters up to U+0020 are stripped from both ends.
QString mainWindowCaption(const QString &appName);

// What the user is told when the configured start address (`url`) cannot be
// opened: blank, or not an address at all.
QString startAddressFaultText(const QString &address);

// F5 key-downs whatever Shift and Ctrl say (not with Alt), and Ctrl+N alone,
// never reach a page.
bool isDroppedKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers);

} // namespace window

namespace window {

inline constexpr int StatusBarHeight = 19;
inline const QString RequestingText = QStringLiteral("正在请求网络资源...");
inline const QString LoadingText = QStringLiteral("正在加载网络资源...");
inline const QString RightsNotice = QStringLiteral("版权所有 © Quorvane");

struct PanelWidths
{
    int state = 1000;
    int progress = 150;
    int notice = 300;
    friend bool operator==(const PanelWidths &, const PanelWidths &) = default;
};

// Widths after the window was resized to `outerWidth` (frame included).
PanelWidths resizedPanelWidths(PanelWidths current, int outerWidth);

// The state text for a ready state of the browser control; an unknown state
// keeps the current text.
QString stateText(int readyState, const QString &current);

// Painting the status bar at most once per frame of the screen.
// The length of one frame (ms) at a screen's refresh rate (Hz); a rate the
// screen does not tell (0) counts as 60 Hz.
int frameMs(qreal refreshRate);
// How long a change waits before it is painted, `sinceLastPaintMs` after the
// last paint (negative: never painted): none once a frame has passed.
int paintDelayMs(qint64 sinceLastPaintMs, int frameMs);

} // namespace window
