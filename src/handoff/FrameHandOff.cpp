/*
 * Builds the address, page and scripts of a frame's hand-off, and keeps the ledger that pairs
 * announced navigations with later requests. The ticket travels in the address as its path and
 * comes back out only if it is a well-formed token. In the ledger, announce() and divert() add
 * entries under an address and take() uses up the oldest, so a repeated navigation needs one entry
 * for each request.
 */
#include "handoff/FrameHandOff.h"

#include "channel/PageProtocol.h"
#include "channel/PageSource.h"
#include "channel/Tokens.h"

namespace handoff {
namespace {

// Requests are sent without the fragment, so "page#a" and "page" must meet under one key.
QString ledgerKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

QUrl frameHandOffAddress(const QString &ticket)
{
    return QUrl(QString::fromLatin1(channel::HandOffScheme) + QLatin1Char(':') + ticket);
}

QString frameHandOffTicket(const QUrl &address)
{
    if (address.scheme() != QLatin1String(channel::HandOffScheme))
        return {};
    const QString ticket = address.path();
    return channel::isToken(ticket) ? ticket : QString();
}

QByteArray frameHandOffPage(const QString &ticket, const QJsonObject &protocol)
{
    QJsonObject frameProtocol = protocol;
    frameProtocol.remove(QStringLiteral("reportPrefix")); // the page's own world: no secret of the shell's
    // The ticket goes into a script, so anything that is not a token is replaced by an empty
    // string.
    frameProtocol.insert(QStringLiteral("ticket"), channel::isToken(ticket) ? ticket : QString());
    frameProtocol.insert(QStringLiteral("failedText"), FrameHandOffFailedText);
    return channel::pageFile(QStringLiteral("handoff/frame.html"))
        .arg(FrameHandOffWaitingText.toHtmlEscaped(),
             channel::pageScript(QStringLiteral("handoff/js/frame.js"), frameProtocol))
        .toUtf8();
}

QString topDocumentScriptSource(const QJsonObject &protocol)
{
    return channel::pageScript(QStringLiteral("handoff/js/top.js"), protocol);
}

void FrameNavigationLedger::announce(const QUrl &url)
{
    const QString key = ledgerKey(url);
    m_entries[key].append(Entry{Kind::Announced, {}});
    m_order.append(key);
    // Only announce() trims. The search runs from the oldest key and passes over keys that hold
    // nothing but diverted entries.
    while (m_order.size() > MaxEntries) {
        // Forget the oldest announced navigation; a diverted one is kept.
        bool dropped = false;
        for (qsizetype i = 0; i < m_order.size() && !dropped; ++i) {
            QList<Entry> &list = m_entries[m_order.at(i)];
            for (qsizetype j = 0; j < list.size(); ++j) {
                if (list.at(j).kind == Kind::Announced) {
                    list.removeAt(j);
                    // This ends the life of `list`, a reference into the hash; the break below
                    // leaves before it is used again.
                    if (list.isEmpty())
                        m_entries.remove(m_order.at(i));
                    m_order.removeAt(i);
                    dropped = true;
                    break;
                }
            }
        }
        // Only diverted entries are left, so the ledger stays over the bound rather than loop for
        // ever.
        if (!dropped)
            break;
    }
}

void FrameNavigationLedger::divert(const QUrl &url, const QString &ticket)
{
    const QString key = ledgerKey(url);
    m_entries[key].append(Entry{Kind::Diverted, ticket});
    m_order.append(key);
}

FrameNavigationLedger::Entry FrameNavigationLedger::take(const QUrl &url)
{
    const QString key = ledgerKey(url);
    auto found = m_entries.find(key);
    // Unknown address: the default entry says Unannounced and has no ticket.
    if (found == m_entries.end() || found->isEmpty())
        return {};
    const Entry entry = found->takeFirst();
    if (found->isEmpty())
        m_entries.erase(found);
    // Drops one occurrence of the key, so m_order still holds as many keys as there are entries.
    m_order.removeOne(key);
    return entry;
}

QStringList FrameNavigationLedger::clear()
{
    QStringList tickets;
    // Hash order: the tickets do not come back by age.
    for (const QList<Entry> &list : std::as_const(m_entries)) {
        for (const Entry &entry : list) {
            if (entry.kind == Kind::Diverted)
                tickets.append(entry.ticket);
        }
    }
    m_entries.clear();
    m_order.clear();
    return tickets;
}

} // namespace handoff
