#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QRect>
#include <QString>
#include <QUrl>
#include <optional>

// The decisions behind pages' modal and modeless dialogs, free of any widget.
//
// A page's script asks for a dialog with a synchronous request to an address
// of the shell's own scheme; the shell answers it when the dialog closes, so
// the calling script waits exactly as long as the dialog is open. The dialog's
// page asks the same way for its arguments. Values cross between the two pages
// as JSON (see the transfer functions below).
namespace legacy {

// Sizes in pixels; a size or place that is not given is left to the shell.
struct DialogFeatures
{
    std::optional<int> width;  // of the page, status bar and frame not included
    std::optional<int> height;
    std::optional<int> left;   // of the window, on the desktop
    std::optional<int> top;
    bool center = true;
    bool resizable = false;
    bool status = true;
    friend bool operator==(const DialogFeatures &, const DialogFeatures &) = default;
};

inline constexpr int DefaultDialogWidth = 640;
inline constexpr int DefaultDialogHeight = 480;
inline constexpr int MinimumDialogSide = 100;

// Reads "dialogWidth:300px; dialogHeight:20em; center:yes; ..." (names in
// any letter case, ':' or '=' between name and value, ';' or ',' between
// items). Lengths take px (the default), pt, pc, in, cm, mm, em and ex;
// switches take yes/no, on/off, 1/0, true/false. Anything unreadable keeps
// its default; names the shell does not use (help, scroll, edge, unadorned)
// are ignored.
DialogFeatures parseDialogFeatures(const QString &features);

// Where the window's client area goes (the page plus the status bar when
// shown): the asked size, limited to `available`; placed where asked, else
// centred on `available`, and kept on it.
QRect placeDialog(const DialogFeatures &features, const QRect &available, int statusBarHeight);

// Every request of the dialog scheme the page script makes carries, in this
// header, a key made anew for each run of the program that only the page
// script holds (never a page's own script): so only its synchronous call,
// not a page's own request to the scheme, is answered. A header every page
// may send without asking the scheme first (a safelisted one).
inline constexpr char DialogKeyHeader[] = "Content-Language";
// The key of this run.
QString dialogRequestKey();

// What a page asked for through the dialog scheme. Which page asked is not
// in the address: the page's request interceptor tells (LegacyPage.h).
struct DialogRequest
{
    // Refused: the page's window.open was given no window (the page script
    // tells, so its window can say why).
    enum class Kind { Modal, Modeless, Close, State, Arguments, Refused };
    Kind kind = Kind::Modal;
    QString requestId;  // a fresh token for every request
    QString dialogId;   // Close, State: one of the page's modeless dialogs
    QUrl address;       // Modal, Modeless: the dialog's page
    QString features;
    QJsonArray arguments; // a transfer value (see below)
};

// The request an address of the dialog scheme carries; nothing for an
// address that is not a well-formed request.
std::optional<DialogRequest> parseDialogRequest(const QUrl &url);

// The addresses a dialog may show: web pages, and local files to a page that
// is itself a local file. Never the shell's own schemes, scripts or data.
bool mayShowInDialog(const QUrl &address, const QUrl &initiator);

// Whether a page of `reader`'s origin, shown in a dialog, gets the arguments
// its caller of `caller`'s origin gave: only of the same origin, so that what
// an application hands its own dialog stays with it when the dialog is sent
// to another site. Opaque origins get nothing.
bool mayReadDialogArguments(const QUrl &reader, const QUrl &caller);

// Whether a closing dialog whose page is at `dialogPage` hands its
// returnValue to its caller of `caller`'s origin: the same rule as for the
// arguments, so a dialog that went on to another site gives the caller
// nothing (undefined, as when the user closes it without a value).
bool mayGiveReturnValue(const QUrl &dialogPage, const QUrl &caller);

// A value on its way from one page to another: a JSON array with no element
// (the value was undefined) or with the value as its one element. Strings,
// numbers, booleans, null, arrays and plain objects cross; the page side
// turns dates into ISO text and leaves out functions, windows, nodes and
// cycles before it gets here.
std::optional<QJsonArray> parseTransfer(const QByteArray &json);

// The page-side conversion (js/05-transfer.js): a script function declaration
// `toTransfer(value)` returning the transfer array. The legacy page script
// hands arguments over with it, and a closing dialog's page its returnValue.
QString transferFunctionSource();

// Script run in a closing dialog's page: its window.returnValue as transfer JSON.
QString readReturnValueScript();

// The answers to the waiting page.
QByteArray returnValueReply(const QJsonArray &transfer);
QByteArray argumentsReply(const QJsonArray &transfer);
QByteArray modelessDialogReply(const QString &dialogId);
QByteArray dialogStateReply(bool closed);
QByteArray dialogErrorReply(const QString &message);

} // namespace legacy
