#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QWebEnginePage;

namespace handoff {

using FormFields = QList<QPair<QString, QString>>;

// The addresses of the page's own login navigations as its documents wrote
// them (the top document's, and those its frames sent it), the latest last.
void askAddressesAsWritten(QWebEnginePage *page, const std::function<void(const QStringList &)> &answer);

// The top document posts `fields` to `action` itself, if it is still of
// `pageOrigin`; `answer` hears whether it did.
void postFromTopDocument(QWebEnginePage *page, const QString &action, const FormFields &fields,
                         const QString &pageOrigin, const std::function<void(bool posted)> &answer);

// Which login navigation a frame's form stands for: posted to its address
// as the page wrote it, where the top document kept that (see
// askAddressesAsWritten), marked with `token`.
struct WrittenNavigation
{
    QUrl navigation; // as the engine handed it over; none: `action` as it is
    QString token;
};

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
    void post(const QString &ticket, const QString &action, const FormFields &fields,
              const QString &topOrigin, const WrittenNavigation &written = {});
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
        FormFields fields;
        QString topOrigin;
        WrittenNavigation written;
        bool abandoned = false;
    };
    void enqueue(const QString &ticket, const FramePost &post);
    void deliver(const QString &ticket, const FramePost &post);

    QPointer<QWebEnginePage> m_page;
    QHash<QString, FramePost> m_posts;
    QSet<QString> m_readyFrames;
};

} // namespace handoff
