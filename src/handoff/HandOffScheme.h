#pragma once

#include <QJsonObject>
#include <QSet>
#include <QWebEngineUrlSchemeHandler>

namespace handoff {

// Serves the hand-off pages of frames: each ticket once, and only tickets the
// shell redirected a frame's request to.
class HandOffScheme : public QWebEngineUrlSchemeHandler
{
public:
    HandOffScheme(const QJsonObject &protocol, QObject *parent);

    void issue(const QString &ticket) { m_issued.insert(ticket); }
    void requestStarted(QWebEngineUrlRequestJob *job) override;

private:
    QJsonObject m_protocol;
    QSet<QString> m_issued;
};

} // namespace handoff
