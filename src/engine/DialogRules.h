#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The one rule for every dialog a page can cause: its boxes (alert, confirm,
// prompt), its modal and modeless dialogs, printing, sign-in and the save
// dialog of a download. Free of any widget, and of the clock: the time is
// always given.
namespace engine {

// The way to stop a document's dialogs is offered when it asks for the next
// one this soon after the last one closed (or while one is still open): a
// user who answers one box a minute after another is never asked.
inline constexpr qint64 StopOfferWindowMs = 3000;

// What one document (a page's document of one origin) did with dialogs.
struct DocumentDialogs
{
    int open = 0;
    std::optional<qint64> lastClosedAt; // ms, on the caller's clock
    bool stopped = false;
};

enum class DialogAnswer {
    Show,              // shown as it is
    ShowOfferingStop,  // shown with the way to stop this document's dialogs
    Refuse,            // the user stopped them: answered as cancelled at once
};

// Whether the next dialog `document` asks for at `nowMs` is shown.
DialogAnswer nextDialog(const DocumentDialogs &document, qint64 nowMs);

// The document's dialog closed at `nowMs`; the user ticked the stop or not.
void dialogClosed(DocumentDialogs &document, qint64 nowMs, bool stopChosen);
// A stopped document's request was answered at `nowMs` (at once, as cancelled).
void dialogRefused(DocumentDialogs &document, qint64 nowMs);

// What a page did with dialogs: its top document and its frames together,
// whatever their origins, as the user sees one page. A page that spreads
// its dialogs over frames of many origins is offered the stop once it asks
// for the third in a quick run (each within StopOfferWindowMs of the last
// closing); a page that shows one box from each of two frames is not.
// Its dialogs open, closed and stopped are kept as a document's, with the
// same calls (dialogClosed, dialogRefused, newTopDocument, newFrameDocument).
struct PageDialogs : DocumentDialogs
{
    int quickRun = 0; // dialogs in the run that ended with the last one
};
inline constexpr int PageRunOfferingStop = 3;

// Whether the next dialog of `document`, a document of `page`, is shown;
// `stopsPage`, when given, says whether the stop it offers is the page's
// (offered for the page's run, not for the document's own).
DialogAnswer nextDialog(const PageDialogs &page, const DocumentDialogs &document, qint64 nowMs,
                        bool *stopsPage = nullptr);
// A dialog of the page was shown at `nowMs`.
void dialogOpened(PageDialogs &page, qint64 nowMs);

// The page has a new document of the document's origin: a new top document
// always ends the stop. A frame's new document ends it once the stopped
// document has been quiet for StopOfferWindowMs: a page that makes frames
// (or reloads one) as fast as its dialogs are answered makes no new
// document of its own; a frame the user goes on to later does.
void newTopDocument(DocumentDialogs &document);
void newFrameDocument(DocumentDialogs &document, qint64 nowMs);

// The document a page's dialog comes from, as far as the engine tells: the
// origin of the document that asks. A new document of that origin in the
// page (top page or frame) has its dialogs again.
QString dialogOrigin(const QUrl &address);

inline const QString StopDialogsText = QStringLiteral("禁止此页再显示对话框");
// Said in the page's window when a stopped document's dialog, print,
// sign-in or download is answered as cancelled.
inline const QString DialogsStoppedText = QStringLiteral("已禁止此页再显示对话框，此页的请求已按“取消”处理");

// A download address the stopped document already asked for is not asked of
// the server again: the same place, whatever its query.
bool sameDownloadPlace(const QUrl &download, const QUrl &request);

} // namespace engine
