#pragma once

#include <QEvent>
#include <QString>

// The decisions of the shell's windows, free of any widget.
namespace window {

inline const QString MakerName = QStringLiteral("Quorvane");
inline const QString UserAgent =
    QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322)");
inline constexpr int AboutCommandId = 200;
inline const QString AboutCommandText = QStringLiteral("关于...(&A)");

// The main window's caption: appName as read, unless it is blank once the
// characters up to U+0020 are stripped from both ends.
QString mainWindowCaption(const QString &appName);

// A caption as Qt must be given it to show it as written: Qt reads "[*]" in
// a window title as the place of its modified marker, and "[*][*]" as "[*]".
QString titleAsWritten(const QString &caption);

// F5 key-downs whatever Shift and Ctrl say (not with Alt), and Ctrl+N alone,
// never reach a page.
bool isDroppedKey(QEvent::Type type, int key, Qt::KeyboardModifiers modifiers);

} // namespace window

#include <QByteArray>
#include <QList>
#include <QPair>

namespace window {

// "Name: value" lines of a header text; line ends of any kind (CR, LF, NUL)
// separate lines, empty lines and lines without a name are skipped.
QList<QPair<QByteArray, QByteArray>> headerFields(const QString &headers);

// The name=value pairs of a form body, decoded ('+' is a blank, %XX a byte,
// bytes read as Latin-1), for re-posting them through a form.
QList<QPair<QString, QString>> formFields(const QByteArray &body);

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

} // namespace window

#include <QUrl>

namespace window {

// A page whose renderer died is loaded again after a pause, as long as it has
// not died too often lately; then the window shows what happened instead.
inline constexpr int RendererRestartDelayMs = 1000;
inline constexpr int MaxRendererRestarts = 3;
inline constexpr qint64 RendererLossWindowMs = 60000;

enum class RendererRecovery { Reload, GiveUp };

// `lossTimesMs` holds the times of recent losses; the new one is added and
// the ones older than the window are dropped.
RendererRecovery recoverRenderer(QList<qint64> &lossTimesMs, qint64 nowMs);

// The page shown once the shell gives up: what happened, and a way to try again.
QString rendererLostPage(const QUrl &address);

// Whether an address is one to load again after a renderer loss: the page
// the user was on, not the shell's own page about the loss (nor a blank one).
bool isPageAddress(const QUrl &address);

// Page dialogs (alert, confirm, prompt). From the second one a page shows
// since it was loaded, the box offers to stop that page from showing more.
inline const QString StopDialogsText = QStringLiteral("禁止此页再显示对话框");
bool offerToStopDialogs(int shownBefore);

} // namespace window
