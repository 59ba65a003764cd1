#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

class QWebEnginePage;

namespace handoff {

// The login forms of one page's frames, each waiting for its frame to show
// the hand-off page, or the frames waiting for their form: whichever comes
// second has the top document post the form into the frame (top.js).
class FramePostQueue
{
public:
    explicit FramePostQueue(QWebEnginePage *page = nullptr) : m_page(page) {}
    void setPage(QWebEnginePage *page) { m_page = page; }

    // The form for the frame of `ticket`: `fields` posted to `action` by the
    // top document, if it is still of `topOrigin` (as a page writes an
    // origin: "scheme://host[:port]", no default port).
    void post(const QString &ticket, const QString &action, const QList<QPair<QString, QString>> &fields,
              const QString &topOrigin);
    // No form comes for the frame of `ticket`: it says so.
    void abandon(const QString &ticket);
    // The frame of `ticket` shows its hand-off page.
    void frameReady(const QString &ticket);
    // A new top document: the frames of the last one are gone.
    void clear();

private:
    struct FramePost
    {
        QString action;
        QList<QPair<QString, QString>> fields;
        QString topOrigin;
        bool abandoned = false;
    };
    void enqueue(const QString &ticket, const FramePost &post);
    void deliver(const QString &ticket, const FramePost &post);

    QPointer<QWebEnginePage> m_page;
    QHash<QString, FramePost> m_posts;
    QSet<QString> m_readyFrames;
};

} // namespace handoff
