#include "handoff/FramePostQueue.h"

#include "channel/Tokens.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace handoff {

void FramePostQueue::post(const QString &ticket, const QString &action, const QList<QPair<QString, QString>> &fields,
                          const QString &topOrigin)
{
    enqueue(ticket, FramePost{action, fields, topOrigin, false});
}

void FramePostQueue::abandon(const QString &ticket)
{
    FramePost abandoned;
    abandoned.abandoned = true;
    enqueue(ticket, abandoned);
}

void FramePostQueue::enqueue(const QString &ticket, const FramePost &post)
{
    if (m_readyFrames.remove(ticket))
        deliver(ticket, post);
    else
        m_posts.insert(ticket, post);
}

void FramePostQueue::frameReady(const QString &ticket)
{
    if (!channel::isToken(ticket))
        return;
    if (m_posts.contains(ticket))
        deliver(ticket, m_posts.take(ticket));
    else
        m_readyFrames.insert(ticket);
}

void FramePostQueue::clear()
{
    m_posts.clear();
    m_readyFrames.clear();
}

namespace {

void tellAbandoned(QWebEnginePage *page, const QString &ticket)
{
    page->runJavaScript(QStringLiteral("window.appshellAbandonFrame && window.appshellAbandonFrame(\"%1\")").arg(ticket),
                        QWebEngineScript::ApplicationWorld);
}

} // namespace

void FramePostQueue::deliver(const QString &ticket, const FramePost &post)
{
    if (!m_page)
        return;
    if (post.abandoned) {
        tellAbandoned(m_page, ticket);
        return;
    }
    QJsonArray fields;
    for (const auto &[name, value] : post.fields)
        fields.append(QJsonArray{name, value});
    const QJsonArray arguments{ticket, post.action, fields, post.topOrigin};
    QByteArray argumentList = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    argumentList = argumentList.mid(1, argumentList.size() - 2); // [a,b,c] -> a,b,c
    const QString script =
        QStringLiteral("window.appshellPostIntoFrame ? window.appshellPostIntoFrame(%1) : \"unknown\"")
            .arg(QString::fromUtf8(argumentList));
    QPointer<QWebEnginePage> page = m_page;
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [page, ticket](const QVariant &result) {
        // A frame that is gone gets nothing; one still there hears why not.
        const QString outcome = result.toString();
        if (page && outcome != QLatin1String("posted") && outcome != QLatin1String("gone"))
            tellAbandoned(page, ticket);
    });
}

} // namespace handoff
