/*
 * Gives a frame a waiting page under the program's own URL scheme and keeps a record of frame
 * navigations until they are claimed. A 32-digit ticket ties the steps together: makeFrameTicket
 * creates it, frameHandOffAddress puts it in a URL, frameHandOffTicket reads it back, and the page
 * from frameHandOffPage reports it to the top document. In the ledger, announce and divert add
 * entries and take removes them, oldest first for each URL. registerBrowserSchemes has to run
 * before the Qt application object is created, since the engine reads the scheme list at startup.
 */
#include "window/FrameHandOff.h"

#include "window/LegacyDialogRules.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QWebEngineUrlScheme>

namespace window {
namespace {

QString ledgerKey(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

} // namespace

void registerBrowserSchemes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    QWebEngineUrlScheme scheme(FrameHandOffScheme);
    // With Path syntax everything after the colon is the path, with no host or port, so
    // frameHandOffTicket can read the ticket from path().
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(scheme);

    // Pages' scripts ask it for dialogs: from any origin, from secure pages
    // too, whatever their content security policy.
    QWebEngineUrlScheme dialogs(DialogScheme);
    dialogs.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    dialogs.setFlags(QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::SecureScheme
                     | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(dialogs);
}

QString makeFrameTicket()
{
    // Four 32-bit words at eight digits each give 32 characters. The zero padding matters: the
    // word 0x2a becomes 0000002a, and without it the ticket would come out too short for
    // isFrameTicket.
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    QString ticket;
    for (quint32 word : words)
        ticket += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0'));
    return ticket;
}

bool isFrameTicket(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}$"));
    return pattern.match(text).hasMatch();
}

QUrl frameHandOffAddress(const QString &ticket)
{
    return QUrl(QString::fromLatin1(FrameHandOffScheme) + QLatin1Char(':') + ticket);
}

QString frameHandOffTicket(const QUrl &address)
{
    // An empty result means that the address is no hand-off: it has another scheme, or its path is
    // not a ticket.
    if (address.scheme() != QLatin1String(FrameHandOffScheme))
        return {};
    const QString ticket = address.path();
    return isFrameTicket(ticket) ? ticket : QString();
}

QByteArray frameHandOffPage(const QString &ticket)
{
    // The frame takes a name no other frame has, keeping its own name behind
    // it (the next document in the frame puts it back), and reports to the
    // top document. If the top document answers that no login request comes,
    // the frame says so and takes its own name back.
    const QString page = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
        "<body style=\"font: 12px sans-serif; color: #444; margin: 1em;\">"
        "<p id=\"state\">%1</p>"
        "<script>(() => {"
        "const ticket = \"%3\";"
        "const original = window.name;"
        "window.name = \"appshell-login-\" + ticket + \":\" + original;"
        "window.addEventListener(\"message\", (event) => {"
        "  if (event.source !== window.top || !event.data || event.data.appshellLoginFailed !== ticket) return;"
        "  window.name = original;"
        "  const state = document.getElementById(\"state\");"
        "  state.textContent = \"%2\";"
        "  state.style.color = \"#b00000\";"
        "});"
        "window.addEventListener(\"load\", () => window.top.postMessage({appshellLoginFrame: ticket, name: window.name}, \"*\"));"
        "})();</script></body></html>")
                             .arg(FrameHandOffWaitingText.toHtmlEscaped(), FrameHandOffFailedText.toHtmlEscaped(),
                                  isFrameTicket(ticket) ? ticket : QString());
    return page.toUtf8();
}

void FrameNavigationLedger::announce(const QUrl &url)
{
    const QString key = ledgerKey(url);
    m_entries[key].append(Entry{Kind::Announced, {}});
    // Every entry has one slot in m_order under the same key; the trimming below and take both
    // rely on the two staying in step.
    m_order.append(key);
    while (m_order.size() > MaxEntries) {
        // Forget the oldest announced navigation; a diverted one is kept.
        bool dropped = false;
        for (qsizetype i = 0; i < m_order.size() && !dropped; ++i) {
            QList<Entry> &list = m_entries[m_order.at(i)];
            for (qsizetype j = 0; j < list.size(); ++j) {
                if (list.at(j).kind == Kind::Announced) {
                    list.removeAt(j);
                    if (list.isEmpty())
                        m_entries.remove(m_order.at(i));
                    // Slots of one URL are interchangeable, since they hold only the key. The slot
                    // may have been added for a diverted entry of the same URL, and the counts
                    // still match.
                    m_order.removeAt(i);
                    dropped = true;
                    break;
                }
            }
        }
        // Only diverted entries are left, so the ledger stays above MaxEntries; without this exit
        // the loop would never end.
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
    if (found == m_entries.end() || found->isEmpty())
        return {};
    // Entries of one URL come out in the order they went in: after announce and then divert, the
    // first take gives the announced entry and the second the diverted one. An unknown URL gives a
    // default Entry.
    const Entry entry = found->takeFirst();
    if (found->isEmpty())
        m_entries.erase(found);
    m_order.removeOne(key);
    return entry;
}

// Empties the ledger and returns the tickets of diverted navigations nobody took, so the caller
// can still settle them; announced entries are just dropped.
QStringList FrameNavigationLedger::clear()
{
    QStringList tickets;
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

} // namespace window
