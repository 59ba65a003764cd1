#include "login/HandOffRule.h"

#include "login/LoginRequest.h"

#include <QRegularExpression>

namespace login {

namespace {

bool isWebScheme(const QString &scheme)
{
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int defaultPort(const QString &scheme)
{
    return scheme == QLatin1String("https") ? 443 : 80;
}

// The address as the server is sent it: without its fragment.
QString withoutFragment(const QString &address)
{
    const qsizetype hash = address.indexOf(QLatin1Char('#'));
    return hash < 0 ? address : address.left(hash);
}

QString originText(const QString &scheme, const QString &host, int port)
{
    return scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port);
}

void addOnce(QStringList &list, const QString &origin)
{
    if (!origin.isEmpty() && !list.contains(origin))
        list.append(origin);
}

} // namespace

QString WebOrigin(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return QString();
    const QString scheme = url.scheme().toLower();
    if (!isWebScheme(scheme))
        return QString();
    return originText(scheme, url.host().toLower(), url.port(defaultPort(scheme)));
}

bool IsSameWebOrigin(const QUrl &a, const QUrl &b)
{
    const QString origin = WebOrigin(a);
    return !origin.isEmpty() && origin == WebOrigin(b);
}

QUrl ConfiguredOrigin(const QString &configuredUrl)
{
    if (configuredUrl.trimmed().isEmpty())
        return QUrl();
    return QUrl::fromUserInput(configuredUrl);
}

ListedOrigins ParseLoginOrigins(const QString &setting)
{
    // scheme://host[:port], an optional "/" and nothing else; the host a
    // name or an address (IPv6 in brackets), never a pattern such as "*".
    static const QRegularExpression shape(
        QStringLiteral("^(https?)://([^/?#@:*\\s\\[\\]]+|\\[[0-9a-f:.]+\\])(?::([0-9]{1,5}))?/?$"),
                                          QRegularExpression::CaseInsensitiveOption);
    ListedOrigins listed;
    for (const QString &entry : setting.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = shape.match(entry);
        const QString origin = match.hasMatch() ? WebOrigin(QUrl(entry)) : QString();
        const bool portInRange = !match.hasMatch() || match.captured(3).isEmpty()
            || (match.captured(3).toInt() >= 1 && match.captured(3).toInt() <= 65535);
        if (origin.isEmpty() || !portInRange)
            listed.malformed.append(entry);
        else
            addOnce(listed.origins, origin);
    }
    return listed;
}

QString MalformedOriginsText(const QStringList &malformed)
{
    QStringList quoted;
    for (const QString &entry : malformed)
        quoted.append(QStringLiteral("“%1”").arg(entry));
    return QStringLiteral("loginOrigins 中的 %1 不是 scheme://host[:port] 形式的地址（如 https://sso.example.com），"
                          "已忽略；登录信息不会发送到那里。")
        .arg(quoted.join(QStringLiteral("、")));
}

QStringList ApplicationOrigins(const QString &configuredUrl, const QStringList &startRedirectOrigins,
                               const QStringList &listedOrigins)
{
    QStringList origins;
    const QUrl configured = ConfiguredOrigin(configuredUrl);
    const QString own = WebOrigin(configured);
    addOnce(origins, own);
    // The same host over https: an upgrade only, never a downgrade.
    if (!own.isEmpty() && configured.scheme().toLower() == QLatin1String("http"))
        addOnce(origins, originText(QStringLiteral("https"), configured.host().toLower(), 443));
    for (const QString &origin : startRedirectOrigins)
        addOnce(origins, origin);
    for (const QString &origin : listedOrigins)
        addOnce(origins, origin);
    return origins;
}

bool IsApplicationAddress(const QUrl &url, const QStringList &applicationOrigins)
{
    const QString origin = WebOrigin(url);
    return !origin.isEmpty() && applicationOrigins.contains(origin);
}

bool IsServersWord(const QUrl &answered, const QString &configuredUrl)
{
    return answered.scheme().toLower() != QLatin1String("http")
        || ConfiguredOrigin(configuredUrl).scheme().toLower() != QLatin1String("https");
}

bool IsLoginPage(const QUrl &url)
{
    return withoutFragment(QString::fromUtf8(url.toEncoded())).contains(QLatin1String("login.aspx"), Qt::CaseInsensitive);
}

HandOffDecision DecideHandOff(const QString &address, const HandOffContext &context)
{
    if (!IsLoginNavigation(address))
        return HandOffDecision::NotLogin;
    // "login.aspx" only in the fragment: the server is never sent it, and
    // the POST would go to another page. Not a login navigation.
    if (!IsLoginNavigation(withoutFragment(address)))
        return HandOffDecision::NotLogin;
    if (!IsApplicationAddress(QUrl(address), context.applicationOrigins))
        return HandOffDecision::NotApplication;
    // A page of another site framing the application's login page must not
    // see the form its top document would build.
    if (context.inFrame && !IsApplicationAddress(context.topDocument, context.applicationOrigins))
        return HandOffDecision::Ordinary;
    // What the user typed into a login page goes as the user sent it.
    if (context.formOfLoginPage)
        return HandOffDecision::Ordinary;
    if (!context.loopAllows)
        return HandOffDecision::LoopBound;
    return HandOffDecision::HandOff;
}

bool HandOffLoop::allows(qint64 nowMs) const
{
    int recent = 0;
    for (qint64 at : m_times)
        recent += nowMs - at < WithinMs;
    return recent < MaxHandOffs;
}

void HandOffLoop::handedOff(qint64 nowMs)
{
    m_times.removeIf([nowMs](qint64 at) { return nowMs - at >= WithinMs; });
    m_times.append(nowMs);
}

// The address comes last: a long one is cut where the status bar ends, the
// reason never is.
QString AddressAsWritten(const QStringList &written, const QUrl &navigation)
{
    const QByteArray engines = navigation.toEncoded();
    for (auto it = written.crbegin(); it != written.crend(); ++it) {
        const QUrl parsed(*it);
        if (parsed.isValid() && parsed.toEncoded() == engines)
            return *it;
    }
    return QString();
}

bool IsRewrittenByEngine(const QString &address)
{
    return QString::fromLatin1(QUrl(address).toEncoded()) != address;
}

QString NotSentText(const QString &address)
{
    return QStringLiteral("登录信息未发送，此地址不是本应用程序的地址：%1").arg(address);
}

QString RedirectStoppedText(const QString &address)
{
    return QStringLiteral("登录信息未发送：服务器要把登录请求转到不是本应用程序的地址，已阻止：%1").arg(address);
}

QString LoopBoundText()
{
    return QStringLiteral("登录信息未发送：%1 秒内已自动登录 %2 次，请在页面上自行登录")
        .arg(HandOffLoop::WithinMs / 1000)
        .arg(HandOffLoop::MaxHandOffs);
}

} // namespace login
