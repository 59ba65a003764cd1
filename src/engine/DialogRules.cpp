#include "engine/DialogRules.h"

namespace engine {

DialogAnswer nextDialog(const DocumentDialogs &document, qint64 nowMs)
{
    if (document.stopped)
        return DialogAnswer::Refuse;
    // Another while one is still up (a flood), or soon after the last one:
    // the page keeps the user busy, and may be stopped.
    if (document.open > 0)
        return DialogAnswer::ShowOfferingStop;
    if (document.lastClosedAt && nowMs - *document.lastClosedAt <= StopOfferWindowMs)
        return DialogAnswer::ShowOfferingStop;
    return DialogAnswer::Show;
}

void dialogClosed(DocumentDialogs &document, qint64 nowMs, bool stopChosen)
{
    if (document.open > 0)
        --document.open;
    document.lastClosedAt = nowMs;
    document.stopped = document.stopped || stopChosen;
}

void dialogRefused(DocumentDialogs &document, qint64 nowMs)
{
    document.lastClosedAt = nowMs;
}

void newTopDocument(DocumentDialogs &document)
{
    document.stopped = false;
}

void newFrameDocument(DocumentDialogs &document, qint64 nowMs)
{
    const bool quiet = document.open == 0
        && (!document.lastClosedAt || nowMs - *document.lastClosedAt > StopOfferWindowMs);
    if (quiet)
        document.stopped = false;
}

namespace {

// The page's run the next dialog at `nowMs` goes on with (0: a new one).
int runGoingOn(const PageDialogs &page, qint64 nowMs)
{
    const bool soon = page.open > 0 || (page.lastClosedAt && nowMs - *page.lastClosedAt <= StopOfferWindowMs);
    return soon ? page.quickRun : 0;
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
    if (runGoingOn(page, nowMs) + 1 >= PageRunOfferingStop) {
        if (stopsPage)
            *stopsPage = true;
        return DialogAnswer::ShowOfferingStop;
    }
    return DialogAnswer::Show;
}

void dialogOpened(PageDialogs &page, qint64 nowMs)
{
    page.quickRun = runGoingOn(page, nowMs) + 1;
    ++page.open;
}

void dialogClosed(PageDialogs &page, qint64 nowMs, bool stopChosen)
{
    if (page.open > 0)
        --page.open;
    page.lastClosedAt = nowMs;
    page.stopped = page.stopped || stopChosen;
}

void dialogRefused(PageDialogs &page, qint64 nowMs)
{
    page.lastClosedAt = nowMs;
}

void newTopDocument(PageDialogs &page)
{
    page.stopped = false;
}

void newFrameDocument(PageDialogs &page, qint64 nowMs)
{
    if (page.open == 0 && (!page.lastClosedAt || nowMs - *page.lastClosedAt > StopOfferWindowMs))
        page.stopped = false;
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
