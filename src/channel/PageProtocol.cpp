#include "channel/PageProtocol.h"

#include "channel/Tokens.h"

namespace channel {

QJsonObject pageProtocol(const QString &reportPrefix)
{
    QJsonObject protocol{
        {QStringLiteral("readyReport"), QLatin1String(ReadyReport)},
        {QStringLiteral("loginFrameReport"), QLatin1String(LoginFrameReport)},
        {QStringLiteral("loginAnsweredReport"), QLatin1String(LoginAnsweredReport)},
        {QStringLiteral("closeReport"), QLatin1String(CloseReport)},
        {QStringLiteral("ownLoginFormReport"), QLatin1String(OwnLoginFormReport)},
        {QStringLiteral("handOffScheme"), QLatin1String(HandOffScheme)},
        {QStringLiteral("handOffFramePrefix"), QLatin1String(HandOffFramePrefix)},
        {QStringLiteral("dialogScheme"), QLatin1String(DialogScheme)},
        {QStringLiteral("loginFrameMessage"), QLatin1String(LoginFrameMessage)},
        {QStringLiteral("loginAddressMessage"), QLatin1String(LoginAddressMessage)},
        {QStringLiteral("loginFailedMessage"), QLatin1String(LoginFailedMessage)},
        {QStringLiteral("tokenPattern"), tokenPattern()},
        {QStringLiteral("maxTransferBytes"), double(MaxTransferBytes)},
    };
    if (!reportPrefix.isEmpty())
        protocol.insert(QStringLiteral("reportPrefix"), reportPrefix);
    return protocol;
}

} // namespace channel
