#include "handoff/LoginHandOff.h"

#include "config/ConfigFile.h"
#include "login/LoginRequest.h"
#include "platform/Error.h"
#include "platform/WarningBox.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace handoff {

LoginHandOff::LoginHandOff(LoginBrowser &browser, const LoginHandOff *mainWindow, platform::WarningBox &warnings,
                           QObject *parent)
    : QObject(parent), m_browser(browser), m_warnings(warnings), m_mainWindow(mainWindow ? mainWindow : this)
{
    m_clock.start();
}

QStringList LoginHandOff::applicationOrigins()
{
    const QString configured = ReadConfigValue(config::UrlKey, m_warnings); // as it is now
    const login::ListedOrigins listed = login::ParseLoginOrigins(ReadConfigValue(config::LoginOriginsKey, m_warnings));
    if (!listed.malformed.isEmpty())
        m_warnings.show(config::warningPrefix(config::LoginOriginsKey)
                                 + login::MalformedOriginsText(listed.malformed));
    m_lastOrigins = login::ApplicationOrigins(configured, m_mainWindow ? m_mainWindow->m_startOrigins : QStringList(),
                                              listed.origins);
    return m_lastOrigins;
}

void LoginHandOff::followRedirect(const QUrl &url, bool redirect)
{
    if (m_startNavigation == StartNavigation::Opening) {
        m_startNavigation = StartNavigation::Redirecting; // the start navigation itself
    } else if (m_startNavigation == StartNavigation::Redirecting && redirect) {
        if (login::IsServersWord(m_startRequest, ReadConfigValue(config::UrlKey, m_warnings)))
            m_startOrigins.append(login::WebOrigin(url));
    } else {
        m_startNavigation = StartNavigation::None;
    }
    m_startRequest = url;
}

void LoginHandOff::pageLoaded(bool ok)
{
    m_startNavigation = StartNavigation::None;
    const QUrl address = m_browser.topAddress();
    // The hand-off's own answer is no page in between: a server that refuses
    // by way of an error page that goes back to its login by itself still
    // gets its three POSTs only.
    if (ok && login::IsApplicationAddress(address, m_lastOrigins) && !login::IsLoginPage(address)
        && !m_browser.showsHandOffAnswer())
        startCountAgain();
}

void LoginHandOff::startCountAgain()
{
    if (!m_loop.counting())
        return;
    m_loop.startAgain();
    qApp->removeEventFilter(this);
}

bool LoginHandOff::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::KeyPress:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
        // The user's own, from the window system; not the engine handing a
        // key the page left alone back to the view (the same key again).
        if (event->spontaneous())
            startCountAgain();
        break;
    default:
        break;
    }
    return false;
}

void LoginHandOff::showNote(const QString &text)
{
    m_note = text;
    emit noteChanged(m_note);
}

void LoginHandOff::clearNote()
{
    if (m_note.isEmpty())
        return;
    m_note.clear();
    emit noteChanged(m_note);
}

void LoginHandOff::beforeNavigate(const NavigationRequest &request, bool &cancel)
{
    const bool redirect = request.type == QWebEnginePage::NavigationTypeRedirect;
    if (request.target.isTopLevel) {
        if (!redirect)
            clearNote();
        followRedirect(request.url, redirect);
    }
    const QString address = QString::fromUtf8(request.url.toEncoded());
    const bool loginAddress = IsLoginNavigation(address);
    if (!m_enabled || (!loginAddress && !request.carriesLoginData))
        return;
    const QStringList origins = applicationOrigins();
    if (request.carriesLoginData && !login::IsApplicationAddress(request.url, origins)) {
        // A 307 or 308 would post the login data there again.
        cancel = true;
        m_browser.stopNavigation();
        showNote(login::RedirectStoppedText(address));
        return;
    }
    login::HandOffContext context;
    context.applicationOrigins = origins;
    context.inFrame = !request.target.isTopLevel;
    context.topDocument = request.topDocument;
    context.loopAllows = m_loop.allows(m_clock.elapsed());
    context.formOfLoginPage = request.type == QWebEnginePage::NavigationTypeFormSubmitted
        && request.userSubmittedLoginForm && login::IsLoginPage(request.sourceDocument);
    switch (login::DecideHandOff(address, context)) {
    case login::HandOffDecision::HandOff:
        break;
    case login::HandOffDecision::NotApplication:
        showNote(login::NotSentText(address));
        return;
    case login::HandOffDecision::LoopBound:
        showNote(login::LoopBoundText());
        return;
    default:
        return; // an ordinary navigation: nothing identifying goes
    }
    cancel = true;
    m_startNavigation = StartNavigation::None;
    if (!m_loop.counting()) {
        // The user's input, in any window of the program, is seen on its
        // way while the count runs.
        qApp->installEventFilter(this);
    }
    m_loop.handedOff(m_clock.elapsed());
    m_browser.handOffIssued(request.target);
    // A navigation of the page's own (a link, a form, a script; the engine
    // reports location.replace as a redirect too) may be posted to as the
    // page wrote it, if its document kept that text; at the top level by
    // the document it leaves, if that is the application's.
    AsWritten asWritten;
    if (request.type != QWebEnginePage::NavigationTypeTyped) {
        asWritten.navigation = request.url;
        if (request.target.isTopLevel) {
            asWritten.leftDocument = request.sourceDocument;
            asWritten.leftIsApplication = login::IsApplicationAddress(request.sourceDocument, origins);
        }
    }
    // Re-issued once the engine is done with this navigation.
    QTimer::singleShot(0, this, [this, address, target = request.target, asWritten] {
        handOff(address, target, asWritten);
    });
}

void LoginHandOff::handOff(const QString &address, const BrowserTarget &target, AsWritten asWritten)
{
    const QPointer<LoginHandOff> self(this);
    try {
        const LoginRequest login = BuildLoginRequest(address, m_warnings);
        if (!self)
            return; // its window went away while the settings were read
        asWritten.token = login.token;
        m_browser.Navigate2(login.address, target, login.bodyBytes, login.headers, asWritten);
        return;
    } catch (const platform::Error &error) {
        m_warnings.show(error.message());
    } catch (const std::exception &error) {
        m_warnings.show(QString::fromLocal8Bit(error.what()));
    }
    // Nothing is re-issued: a frame waiting for the login page says so.
    if (self)
        m_browser.AbandonNavigate2(target);
}

} // namespace handoff
