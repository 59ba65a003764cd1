#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

// A login navigation inside a frame cannot be re-issued into that frame by
// the host: the engine names no frame to its host. Instead the frame's own
// request is sent to a page of the shell's scheme, which loads in that very
// frame, gives the frame a name of its own and tells the top document; the
// top document then posts the login form into the frame by that name.
namespace handoff {

inline const QString FrameHandOffWaitingText = QStringLiteral("正在打开登录页面...");
inline const QString FrameHandOffFailedText = QStringLiteral("无法打开登录页面。");

// A frame's hand-off is known by a ticket (channel/Tokens.h): a page cannot
// guess another's.
QUrl frameHandOffAddress(const QString &ticket);
// The ticket of a hand-off address; empty for any other address.
QString frameHandOffTicket(const QUrl &address);

// The page a frame shows while its login request is prepared (frame.html
// with frame.js): it tells the top document about itself by message.
QByteArray frameHandOffPage(const QString &ticket, const QJsonObject &protocol);

// The top document's half (top.js), for every document of every page.
QString topDocumentScriptSource(const QJsonObject &protocol);

// Frame navigations as the engine announces them, matched with the requests
// its interceptor sees afterwards. A diverted navigation (a login navigation
// of a frame) is sent to its hand-off page; an announced one goes on; a
// request nobody announced is news to the window.
class FrameNavigationLedger
{
public:
    enum class Kind { Unannounced, Announced, Diverted };
    struct Entry
    {
        Kind kind = Kind::Unannounced;
        QString ticket;
    };

    void announce(const QUrl &url);
    void divert(const QUrl &url, const QString &ticket);
    // The oldest entry for this address, removed.
    Entry take(const QUrl &url);
    // Diverted entries whose request never came, as their tickets.
    QStringList clear();

    // Announced navigations whose request never came (replaced by another
    // navigation, say) are forgotten beyond this many.
    static constexpr int MaxEntries = 256;

private:
    QHash<QString, QList<Entry>> m_entries;
    QList<QString> m_order; // keys, oldest first, one per entry
};

} // namespace handoff
