#include "engine/PageReports.h"

#include "channel/PageProtocol.h"
#include "channel/Tokens.h"

namespace engine {

QString makeReportPrefix()
{
    return QStringLiteral("\x01") + channel::makeToken() + QLatin1Char(':');
}

std::optional<PageReport> readPageReport(const QString &message, const QString &prefix)
{
    if (prefix.isEmpty() || !message.startsWith(prefix))
        return std::nullopt;
    const QString report = message.mid(prefix.size());
    const QLatin1String ready(channel::ReadyReport);
    const QLatin1String loginFrame(channel::LoginFrameReport);
    if (report.startsWith(ready))
        return PageReport{PageReport::Kind::Ready, report.mid(ready.size())};
    if (report.startsWith(loginFrame))
        return PageReport{PageReport::Kind::LoginFrame, report.mid(loginFrame.size())};
    const QLatin1String loginAnswered(channel::LoginAnsweredReport);
    if (report.startsWith(loginAnswered))
        return PageReport{PageReport::Kind::LoginAnswered, report.mid(loginAnswered.size())};
    const QLatin1String ownLoginForm(channel::OwnLoginFormReport);
    if (report.startsWith(ownLoginForm))
        return PageReport{PageReport::Kind::OwnLoginForm, report.mid(ownLoginForm.size())};
    if (report == QLatin1String(channel::CloseReport))
        return PageReport{PageReport::Kind::Close, {}};
    return std::nullopt;
}

} // namespace engine
