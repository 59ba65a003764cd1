/*
 * Decides whether a page's next dialog is shown, shown with an offer to stop, or refused.
 * DialogGate keeps one record for the asking document and one for its whole page, asks nextDialog
 * first, then reports the outcome through dialogOpened, dialogClosed or dialogRefused. Nothing is
 * stored here, so both records must be fed from the same clock.
 */
#include "engine/DialogRules.h"

namespace engine {

namespace {

// A dialog is still up (a flood), or the last one closed a moment ago: the
// page keeps the user busy.
bool keepsTheUserBusy(const DocumentDialogs &dialogs, qint64 nowMs)
{
    // The bound is inclusive: 3000 ms after a closing still counts as busy, 3001 does not. A
    // record without any closing is busy only while a dialog is open.
    return dialogs.open > 0 || (dialogs.lastClosedAt && nowMs - *dialogs.lastClosedAt <= StopOfferWindowMs);
}

} // namespace

DialogAnswer nextDialog(const DocumentDialogs &document, qint64 nowMs)
{
    if (document.stopped)
        return DialogAnswer::Refuse;
    return keepsTheUserBusy(document, nowMs) ? DialogAnswer::ShowOfferingStop : DialogAnswer::Show;
}

void dialogClosed(DocumentDialogs &document, qint64 nowMs, bool stopChosen)
{
    if (document.open > 0)
        --document.open;
    document.lastClosedAt = nowMs;
    // A stop sticks: when two dialogs are open, closing the second unticked does not undo the
    // first one's tick.
    document.stopped = document.stopped || stopChosen;
}

void dialogRefused(DocumentDialogs &document, qint64 nowMs)
{
    // A refusal counts as a closing, so a page that keeps asking keeps its quiet time from running
    // out in newFrameDocument.
    document.lastClosedAt = nowMs;
}

void newTopDocument(DocumentDialogs &document)
{
    document.stopped = false;
}

void newFrameDocument(DocumentDialogs &document, qint64 nowMs)
{
    if (!keepsTheUserBusy(document, nowMs))
        document.stopped = false;
}

namespace {

// The page's run the next dialog at `nowMs` goes on with (0: a new one).
int runGoingOn(const PageDialogs &page, qint64 nowMs)
{
    return keepsTheUserBusy(page, nowMs) ? page.quickRun : 0;
}

} // namespace

DialogAnswer nextDialog(const PageDialogs &page, const DocumentDialogs &document, qint64 nowMs, bool *stopsPage)
{
    if (stopsPage)
        *stopsPage = false;
    if (page.stopped)
        return DialogAnswer::Refuse;
    const DialogAnswer own = nextDialog(document, nowMs);
    if (own != DialogAnswer::Show)
        return own;
    // With two dialogs in the current run, 2 + 1 reaches the bound of 3 and the page-wide stop is
    // offered.
    if (runGoingOn(page, nowMs) + 1 >= PageRunOfferingStop) {
        if (stopsPage)
            *stopsPage = true;
        return DialogAnswer::ShowOfferingStop;
    }
    return DialogAnswer::Show;
}

void dialogOpened(PageDialogs &page, qint64 nowMs)
{
    // Must come before the count goes up: an open dialog makes the page busy, which would carry on
    // a run that is over.
    page.quickRun = runGoingOn(page, nowMs) + 1;
    ++page.open;
}

QString dialogOrigin(const QUrl &address)
{
    if (address.isEmpty() || !address.isValid())
        return QString();
    if (address.host().isEmpty())
        return address.scheme() + QLatin1Char(':'); // about:blank, data:, file:
    const QString scheme = address.scheme().toLower();
    const int schemePort = scheme == QLatin1String("https") ? 443 : scheme == QLatin1String("http") ? 80 : -1;
    return QStringLiteral("%1://%2:%3").arg(scheme, address.host().toLower()).arg(address.port(schemePort));
}

bool sameDownloadPlace(const QUrl &download, const QUrl &request)
{
    const auto place = [](const QUrl &url) {
        return url.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo | QUrl::NormalizePathSegments);
    };
    return download.isValid() && place(download) == place(request);
}

} // namespace engine
