/*
 * Answers a request for a hand-off address with the frame's waiting page, provided its ticket was
 * issued and not yet used.
 */
#include "handoff/HandOffScheme.h"

#include "handoff/FrameHandOff.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

namespace handoff {

HandOffScheme::HandOffScheme(const QJsonObject &protocol, QObject *parent)
    : QWebEngineUrlSchemeHandler(parent), m_protocol(protocol)
{
}

void HandOffScheme::requestStarted(QWebEngineUrlRequestJob *job)
{
    const QString ticket = frameHandOffTicket(job->requestUrl());
    // remove() checks and spends the ticket in one step, so loading the address again fails.
    if (ticket.isEmpty() || !m_issued.remove(ticket)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    // Owned by the job, since the reply is read after this method has returned.
    auto *page = new QBuffer(job);
    page->setData(frameHandOffPage(ticket, m_protocol));
    job->reply("text/html", page);
}

} // namespace handoff
