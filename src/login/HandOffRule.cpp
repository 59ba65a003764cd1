#include "login/HandOffRule.h"

#include "login/LoginRequest.h"

namespace login {

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The address as the server is sent it: without its fragment.
QString withoutFragment(const QString &address)
{
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    return hash < 0 ? address : address.left(hash);
}

} // namespace

bool IsSameWebOrigin(const QUrl &a, const QUrl &b)
{
    if (!a.isValid() || !b.isValid() || a.host().isEmpty() || b.host().isEmpty())
        return false;
    const QString scheme = a.scheme().toLower();
    if (!isWebScheme(scheme) || b.scheme().toLower() != scheme)
        return false;
    const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
    return a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(defaultPort) == b.port(defaultPort);
}

QUrl ConfiguredOrigin(const QString &configuredUrl)
{
    if (configuredUrl.trimmed().isEmpty())
        return QUrl();
    return QUrl::fromUserInput(configuredUrl);
}

HandOffDecision DecideHandOff(const QString &address, const HandOffContext &context)
{
    if (!IsLoginNavigation(address))
        return HandOffDecision::NotLogin;
    // "login.aspx" only in the fragment: the server is never sent it, and
    // the POST would go to another page. Not a login navigation.
    if (!IsLoginNavigation(withoutFragment(address)))
        return HandOffDecision::NotLogin;
    const QUrl origin = ConfiguredOrigin(context.configuredUrl);
    if (!IsSameWebOrigin(QUrl(address), origin))
        return HandOffDecision::Ordinary;
    if (context.inFrame && !IsSameWebOrigin(context.topDocument, origin))
        return HandOffDecision::Ordinary;
    if (context.awaitingUserAction)
        return HandOffDecision::Ordinary;
    return HandOffDecision::HandOff;
}

} // namespace login
