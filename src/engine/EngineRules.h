#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

// The decisions of the browser control adapter, free of the engine.
namespace engine {

// The user agent every request and page of the shell carries.
inline const QString UserAgent =
    QStringLiteral("Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR 1.1.4322)");

// "Name: value" lines of a header text; line ends of any kind (CR, LF, NUL)
// separate lines, empty lines and lines without a name are skipped.
QList<QPair<QByteArray, QByteArray>> headerFields(const QString &headers);

// The name=value pairs of a form body, decoded ('+' is a blank, %XX a byte,
// bytes read as Latin-1), for re-posting them through a form.
QList<QPair<QString, QString>> formFields(const QByteArray &body);

// An address's origin as a page writes it (location.origin): "scheme://host",
// and ":port" only when it is not the scheme's own; empty for an address of
// no web origin.
QString pageOrigin(const QUrl &address);

// A page whose renderer died is loaded again after a pause, as long as it has
// not died too often lately; then the window shows what happened instead.
inline constexpr int RendererRestartDelayMs = 1000;
inline constexpr int MaxRendererRestarts = 3;
inline constexpr qint64 RendererLossWindowMs = 60000;

enum class RendererRecovery { Reload, GiveUp };

// `lossTimesMs` holds the times of recent losses; the new one is added and
// the ones older than the window are dropped.
RendererRecovery recoverRenderer(QList<qint64> &lossTimesMs, qint64 nowMs);

// Whether a page loaded again after a renderer loss failed only because it
// answered a form, which the engine does not send again by itself (its
// "cache miss" error): the shell then asks for the address anew, never
// sending the form a second time (an order is not placed twice).
inline constexpr int FormNotSentAgainError = -400;
inline bool isFormNotSentAgain(int engineErrorCode) { return engineErrorCode == FormNotSentAgainError; }

// The page shown once the shell gives up: what happened, and a way to try again.
QString rendererLostPage(const QUrl &address);

// Whether an address is one to load again after a renderer loss: the page
// the user was on, not the shell's own page about the loss (nor a blank one).
bool isPageAddress(const QUrl &address);

// What pages open by themselves is bounded for the whole program, not per
// page: a page (any page, of any window) may open a window without the
// user's action (a pop-up, a modal or modeless dialog) only while fewer than
// this many shell windows besides the main window are open. A frameset
// application has up to about eight open at once (three or four record or
// report windows, a dialog over a dialog, a modeless picker or two): the
// bound is twice that. Each window costs about 20-25 MB. A window the
// user asks for (a click, a key) always opens, past the bound too. A
// refused request is answered at once (window.open gives null, a dialog is
// cancelled) and the asking window says so in its status bar.
inline constexpr int MaxWindowsOpenedByPages = 16;
bool mayOpenWindow(int openNow, bool askedByUser);
inline const QString TooManyWindowsText =
    QStringLiteral("已打开的窗口过多，已阻止此页自行打开新窗口：请先关闭用不到的窗口");

// A key or mouse button the user pressed in a page lets that page open one
// window or dialog within this time (as browsers let a click open a pop-up).
inline constexpr qint64 UserActivationLifespanMs = 5000;

// The file type choices of the file dialog an <input type=file accept=...>
// opens: first every accepted type together, then each one, then every
// file (the user may still pick another). `.ext` entries are suffixes,
// `type/subtype` one type of the desktop's type database, `type/*` all of
// its kind. Nothing accepted: every file only.
QStringList uploadNameFilters(const QStringList &accepted);
inline const QString AcceptedFilesText = QStringLiteral("可接受的文件");
inline const QString AllFilesText = QStringLiteral("所有文件");

} // namespace engine
