#include "handoff/FramePostQueue.h"

#include "channel/Tokens.h"
#include "login/HandOffRule.h"
#include "login/LoginRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace handoff {

void FramePostQueue::post(const QString &ticket, const QString &action, const FormFields &fields,
                          const QString &topOrigin, const WrittenNavigation &written)
{
    enqueue(ticket, FramePost{action, fields, topOrigin, written, false});
}

void FramePostQueue::abandon(const QString &ticket)
{
    FramePost abandoned;
    abandoned.abandoned = true;
    enqueue(ticket, abandoned);
}

void FramePostQueue::enqueue(const QString &ticket, const FramePost &post)
{
    // remove() both tests and uses up the readiness, so one ready report serves one post. A second
    // post waiting for the same ticket replaces the first.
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

QJsonArray fieldsArray(const FormFields &fields)
{
    QJsonArray array;
    for (const auto &[name, value] : fields)
        array.append(QJsonArray{name, value});
    return array;
}

// [a,b,c] as the arguments a,b,c of a call.
QString argumentList(const QJsonArray &arguments)
{
    const QByteArray list = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(list.mid(1, list.size() - 2));
}

void tellAbandoned(QWebEnginePage *page, const QString &ticket)
{
    // The ticket stands unescaped between quotes: it gets here only after frameReady() has checked
    // it as a token. Without the function in the page, nothing happens.
    page->runJavaScript(QStringLiteral("window.appshellAbandonFrame && window.appshellAbandonFrame(\"%1\")").arg(ticket),
                        QWebEngineScript::ApplicationWorld);
}

void postIntoFrame(QWebEnginePage *target, const QString &ticket, const QString &action, const FormFields &fields,
                   const QString &topOrigin)
{
    const QJsonArray arguments{ticket, action, fieldsArray(fields), topOrigin};
    const QString script =
        QStringLiteral("window.appshellPostIntoFrame ? window.appshellPostIntoFrame(%1) : \"unknown\"")
            .arg(argumentList(arguments));
    QPointer<QWebEnginePage> page = target;
    target->runJavaScript(script, QWebEngineScript::ApplicationWorld, [page, ticket](const QVariant &result) {
        // A frame that is gone gets nothing; one still there hears why not.
        const QString outcome = result.toString();
        if (page && outcome != QLatin1String("posted") && outcome != QLatin1String("gone"))
            tellAbandoned(page, ticket);
    });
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
    if (!post.written.navigation.isValid()) {
        postIntoFrame(m_page, ticket, post.action, post.fields, post.topOrigin);
        return;
    }
    // By now the frame's own document has sent the top document its text:
    // the frame shows the page its request was sent to instead.
    QPointer<QWebEnginePage> page = m_page;
    askAddressesAsWritten(m_page, [page, ticket, post](const QStringList &written) {
        if (!page)
            return;
        const QString text = login::AddressAsWritten(written, post.written.navigation);
        postIntoFrame(page, ticket, text.isEmpty() ? post.action : AppendMachineMarker(text, post.written.token),
                      post.fields, post.topOrigin);
    });
}

void askAddressesAsWritten(QWebEnginePage *page, const std::function<void(const QStringList &)> &answer)
{
    page->runJavaScript(QStringLiteral("window.appshellLoginAddresses ? window.appshellLoginAddresses() : []"),
                        QWebEngineScript::ApplicationWorld, [answer](const QVariant &result) {
                            QStringList written;
                            for (const QVariant &address : result.toList()) {
                                if (address.typeId() == QMetaType::QString)
                                    written.append(address.toString());
                            }
                            answer(written);
                        });
}

void postFromTopDocument(QWebEnginePage *page, const QString &action, const FormFields &fields,
                         const QString &pageOrigin, const std::function<void(bool posted)> &answer)
{
    const QJsonArray arguments{action, fieldsArray(fields), pageOrigin};
    const QString script = QStringLiteral("window.appshellPostTop ? window.appshellPostTop(%1) : \"unknown\"")
                               .arg(argumentList(arguments));
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [answer](const QVariant &result) {
        answer(result.toString() == QLatin1String("posted"));
    });
}

} // namespace handoff
