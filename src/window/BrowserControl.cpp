#include "window/BrowserControl.h"

#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "window/FrameHandOff.h"
#include "window/LegacyDialogRules.h"
#include "window/LegacyDialogs.h"
#include "window/LegacyPage.h"
#include "window/PageDialogs.h"
#include "window/WindowRules.h"

#include <QApplication>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageBox>
#include <QTimer>
#include <QUuid>
#include <QWebEngineHttpRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace {

// Reports from the scripts below reach the program as console messages that
// start with this per-run secret; pages cannot guess it, so cannot forge one.
const QString ReportToken = QStringLiteral("\x01") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':');

// Runs in a world of its own, so pages see none of it. Every document gets
// back the name its frame had before a login hand-off renamed it. The top
// document reports its ready state, and keeps the frames that show a hand-off
// page (they report themselves by message) until their login form is posted.
const char ReportingScript[] = R"JS(
(() => {
  const report = console.debug.bind(console);
  const token = "%1";
  if (location.protocol === "appshell-login:")
    return;
  const handOffName = /^appshell-login-[0-9a-f]{32}:/;
  if (handOffName.test(window.name))
    window.name = window.name.replace(handOffName, "");
  if (window.top !== window)
    return;

  const send = () => report(token + "ready:" + document.readyState);
  send();
  document.addEventListener("readystatechange", send, true);

  const loginFrames = new Map();
  window.addEventListener("message", (event) => {
    const data = event.data;
    if (!data || typeof data !== "object" || typeof data.appshellLoginFrame !== "string"
        || typeof data.name !== "string" || !/^[0-9a-f]{32}$/.test(data.appshellLoginFrame)
        || loginFrames.has(data.appshellLoginFrame) || !event.source || event.source === window)
      return;
    loginFrames.set(data.appshellLoginFrame, { source: event.source, name: data.name });
    report(token + "login-frame:" + data.appshellLoginFrame);
  }, true);

  const isInTree = (w, frame) => {
    if (w === frame) return true;
    for (let i = 0; i < w.frames.length; ++i)
      if (isInTree(w.frames[i], frame)) return true;
    return false;
  };

  // Posts the fields into the frame of `ticket`; "posted", or why not.
  Object.defineProperty(window, "appshellPostIntoFrame", { value: (ticket, action, fields) => {
    const entry = loginFrames.get(ticket);
    if (!entry) return "unknown";
    loginFrames.delete(ticket);
    const { source, name } = entry;
    let parent = null;
    try { parent = source.parent; } catch (e) { parent = null; }
    if (!parent || parent === source || !isInTree(window, source)) return "gone";
    const form = document.createElement("form");
    form.method = "post";
    form.action = action;
    form.target = name;
    form.acceptCharset = "ISO-8859-1";
    form.style.display = "none";
    for (const [field, value] of fields) {
      const input = document.createElement("input");
      input.type = "hidden";
      input.name = field;
      input.value = value;
      form.appendChild(input);
    }
    (document.body || document.documentElement).appendChild(form);
    form.submit();
    form.remove();
    return "posted";
  } });

  // Tells a waiting frame that no login request comes.
  Object.defineProperty(window, "appshellAbandonFrame", { value: (ticket) => {
    const entry = loginFrames.get(ticket);
    if (!entry) return false;
    loginFrames.delete(ticket);
    try { entry.source.postMessage({ appshellLoginFailed: ticket }, "*"); } catch (e) { return false; }
    return true;
  } });
})();
)JS";

// The engine lets a page close its window only while the window's history
// holds one entry; the shell decides instead, so window.close() always asks it.
const char CloseScript[] = R"JS(
(() => {
  const report = console.debug.bind(console);
  const message = "%1close";
  window.close = function close() { report(message); };
})();
)JS";

platform::Error cannotOpen(const QString &address)
{
    return platform::Error(QStringLiteral("The address \"%1\" cannot be opened").arg(address));
}

QWebEngineScript makeScript(const char *name, const char *source, QWebEngineScript::ScriptWorldId world,
                            bool subFrames)
{
    QWebEngineScript script;
    script.setName(QString::fromLatin1(name));
    script.setSourceCode(QString::fromUtf8(source).arg(ReportToken));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(world);
    script.setRunsOnSubFrames(subFrames);
    return script;
}

} // namespace

namespace {

// Serves the hand-off pages of frames: each ticket once, and only tickets the
// shell redirected a frame's request to.
class FrameHandOffSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    static void issue(const QString &ticket) { issued().insert(ticket); }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const QString ticket = window::frameHandOffTicket(job->requestUrl());
        if (ticket.isEmpty() || !issued().remove(ticket)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        auto *page = new QBuffer(job);
        page->setData(window::frameHandOffPage(ticket));
        job->reply("text/html", page);
    }

private:
    static QSet<QString> &issued()
    {
        static QSet<QString> tickets;
        return tickets;
    }
};

bool isNetworkAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

// Translates the engine's callbacks into calls of the window's handlers; it
// decides nothing itself.
class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(BrowserControl &control, BrowserEvents &events)
        : QWebEnginePage(BrowserControl::sharedProfile(), &control), m_control(control), m_events(events)
    {
        scripts().insert(makeScript("appshell-reports", ReportingScript,
                                    QWebEngineScript::ApplicationWorld, true));
        scripts().insert(makeScript("appshell-close", CloseScript, QWebEngineScript::MainWorld, false));
        m_interceptor = new FrameRequestInterceptor(*this);
        setUrlRequestInterceptor(m_interceptor);
        connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
            platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
        });
    }

    void forgetFrames() { m_frameNavigations.clear(); }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        // A page the engine opened for a new window gets its engine side only
        // after creation, without the interceptor: give it again.
        setUrlRequestInterceptor(m_interceptor);
        if (isMainFrame) {
            NavigationRequest request;
            request.url = url;
            request.type = type;
            bool cancel = false;
            platform::guarded([&] { m_events.WebBrowserMainBeforeNavigate2(m_control, request, cancel); });
            return !cancel;
        }
        if (!window::frameHandOffTicket(url).isEmpty())
            return true; // the shell's own page, in place of a frame's login navigation
        const QString ticket = frameNavigation(url, type);
        if (ticket.isEmpty()) {
            if (isNetworkAddress(url))
                m_frameNavigations.announce(url);
            return true;
        }
        if (!isNetworkAddress(url))
            return false; // nothing to send it anywhere: cancelled, the frame stays as it is
        // Cancelled as far as the page is concerned: its request is sent to
        // the frame's hand-off page instead (see interceptFrameRequest).
        m_frameNavigations.divert(url, ticket);
        return true;
    }

    QWebEnginePage *createWindow(WebWindowType) override
    {
        BrowserControl *browser = nullptr;
        platform::guarded([&] { browser = m_events.WebBrowserMainNewWindow2(); });
        return browser ? browser->page() : nullptr;
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        // Pages' console output is not the shell's business: only our reports count.
        if (!message.startsWith(ReportToken))
            return;
        const QString report = message.mid(ReportToken.size());
        if (report.startsWith(QLatin1String("ready:"))) {
            const QString state = report.mid(6);
            if (state == QLatin1String("loading")) {
                // A new top document: the frames of the last one are gone,
                // and the page may show dialogs again.
                forgetFrames();
                m_control.forgetFrames();
                m_control.dialogs().pageChanged();
                m_control.setReadyState(ReadyStateLoaded);
            } else if (state == QLatin1String("interactive")) {
                m_control.setReadyState(ReadyStateInteractive);
            } else if (state == QLatin1String("complete")) {
                m_control.setReadyState(ReadyStateComplete);
            }
        } else if (report.startsWith(QLatin1String("login-frame:"))) {
            m_control.frameReady(report.mid(12));
        } else if (report == QLatin1String("close")) {
            platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
        }
    }

    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        m_control.dialogs().alert(m_control.dialogCaption(), message);
    }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        return m_control.dialogs().confirm(m_control.dialogCaption(), message);
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        return m_control.dialogs().prompt(m_control.dialogCaption(), message, defaultValue, result);
    }

private:
    // Sees every request before it is sent (a redirect's next request only
    // once the engine has sent it): a frame's diverted login navigation goes
    // to its hand-off page.
    class FrameRequestInterceptor : public QWebEngineUrlRequestInterceptor
    {
    public:
        explicit FrameRequestInterceptor(BrowserPage &page) : QWebEngineUrlRequestInterceptor(&page), m_page(page) {}
        void interceptRequest(QWebEngineUrlRequestInfo &info) override
        {
            if (info.requestUrl().scheme() == QLatin1String(window::DialogScheme)) {
                if (!window::admitDialogRequest(m_page.m_control, info.requestUrl(), info.resourceType()))
                    info.block(true);
                return;
            }
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
                m_page.interceptFrameRequest(info);
        }

    private:
        BrowserPage &m_page;
    };

    void interceptFrameRequest(QWebEngineUrlRequestInfo &info)
    {
        const QUrl url = info.requestUrl();
        if (!isNetworkAddress(url))
            return;
        const window::FrameNavigationLedger::Entry entry = m_frameNavigations.take(url);
        QString ticket = entry.ticket;
        if (entry.kind == window::FrameNavigationLedger::Kind::Unannounced)
            ticket = frameNavigation(url, NavigationTypeOther); // one the engine did not announce
        if (ticket.isEmpty())
            return;
        FrameHandOffSchemeHandler::issue(ticket);
        info.redirect(window::frameHandOffAddress(ticket));
    }

    // Raises the before-navigate event for a frame; the ticket that now
    // stands for the frame if the window cancelled the navigation, else empty.
    QString frameNavigation(const QUrl &url, NavigationType type)
    {
        NavigationRequest request;
        request.url = url;
        request.type = type;
        request.target.isTopLevel = false;
        request.target.frameTicket = window::makeFrameTicket();
        bool cancel = false;
        platform::guarded([&] { m_events.WebBrowserMainBeforeNavigate2(m_control, request, cancel); });
        return cancel ? request.target.frameTicket : QString();
    }

    BrowserControl &m_control;
    BrowserEvents &m_events;
    FrameRequestInterceptor *m_interceptor = nullptr;
    window::FrameNavigationLedger m_frameNavigations;
};

BrowserControl::BrowserControl(BrowserEvents &events, QWidget *parent)
    : QWebEngineView(parent), m_events(events)
{
    m_clock.start();
    m_dialogs = new PageDialogs(*this);
    setPage(new BrowserPage(*this, events));
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl &address) {
        if (window::isPageAddress(address))
            m_pageAddress = address;
    });
    setFocusPolicy(Qt::ClickFocus); // not in the window's tab order
    window::keepLegacyPageAfterLoss(*this); // before the recovery below reloads the page
    connect(page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    recoverFromRendererLoss();
            });
    connect(this, &QWebEngineView::loadStarted, this, [this] {
        m_progress = 0;
        m_readyState = ReadyStateLoading;
        platform::guarded([this] { m_events.WebBrowserMainDownloadBegin(); });
        reportProgress();
    });
    connect(this, &QWebEngineView::loadProgress, this, [this](int progress) {
        m_progress = progress;
        reportProgress();
    });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        m_readyState = ReadyStateComplete;
        platform::guarded([this] { m_events.WebBrowserMainDownloadComplete(); });
        reportProgress();
    });
}

QWebEngineProfile *BrowserControl::sharedProfile()
{
    static QWebEngineProfile *profile = [] {
        auto *p = new QWebEngineProfile(QStringLiteral("appshell"), qApp);
        p->setHttpUserAgent(window::UserAgent);
        QWebEngineSettings *settings = p->settings();
        settings->setAttribute(QWebEngineSettings::ShowScrollBars, false);
        settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
        settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        p->installUrlSchemeHandler(window::FrameHandOffScheme, new FrameHandOffSchemeHandler(p));
        p->installUrlSchemeHandler(window::DialogScheme, window::newDialogSchemeHandler(p));
        window::attachLegacyPages(*p);
        return p;
    }();
    return profile;
}

void BrowserControl::createEngineView()
{
    if (!focusProxy())
        page()->runJavaScript(QString(), QWebEngineScript::ApplicationWorld); // starts the page, loads nothing
}

void BrowserControl::Navigate(const QString &address)
{
    const QUrl url = QUrl::fromUserInput(address);
    if (address.trimmed().isEmpty() || !url.isValid())
        throw cannotOpen(address);
    load(url);
}

void BrowserControl::Navigate2(const QString &address, const BrowserTarget &target,
                               const QByteArray &postData, const QString &headers)
{
    const QUrl url(address);
    if (!url.isValid())
        throw cannotOpen(address);
    if (target.isTopLevel) {
        QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
        request.setPostData(postData);
        for (const auto &[name, value] : window::headerFields(headers))
            request.setHeader(name, value);
        load(request);
        return;
    }
    // A frame cannot be loaded with a request of our own: the top document
    // posts the same fields into it through a form.
    FramePost post;
    post.action = url.toString(QUrl::FullyEncoded);
    post.fields = window::formFields(postData);
    if (m_readyFrames.remove(target.frameTicket))
        postIntoFrame(target.frameTicket, post);
    else
        m_framePosts.insert(target.frameTicket, post);
}

void BrowserControl::AbandonNavigate2(const BrowserTarget &target)
{
    if (target.isTopLevel)
        return;
    FramePost abandoned;
    abandoned.abandoned = true;
    if (m_readyFrames.remove(target.frameTicket))
        postIntoFrame(target.frameTicket, abandoned);
    else
        m_framePosts.insert(target.frameTicket, abandoned);
}

void BrowserControl::frameReady(const QString &ticket)
{
    if (!window::isFrameTicket(ticket))
        return;
    if (m_framePosts.contains(ticket))
        postIntoFrame(ticket, m_framePosts.take(ticket));
    else
        m_readyFrames.insert(ticket);
}

void BrowserControl::postIntoFrame(const QString &ticket, const FramePost &post)
{
    if (post.abandoned) {
        page()->runJavaScript(QStringLiteral("window.appshellAbandonFrame && window.appshellAbandonFrame(\"%1\")")
                                  .arg(ticket),
                              QWebEngineScript::ApplicationWorld);
        return;
    }
    QJsonArray fields;
    for (const auto &[name, value] : post.fields)
        fields.append(QJsonArray{name, value});
    const QJsonArray arguments{ticket, post.action, fields};
    QByteArray argumentList = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    argumentList = argumentList.mid(1, argumentList.size() - 2); // [a,b,c] -> a,b,c
    const QString script =
        QStringLiteral("window.appshellPostIntoFrame ? window.appshellPostIntoFrame(%1) : \"unknown\"")
            .arg(QString::fromUtf8(argumentList));
    QPointer<BrowserControl> self(this);
    page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, ticket](const QVariant &result) {
        // A frame that is gone gets nothing; one still there hears why not.
        const QString outcome = result.toString();
        if (self && outcome != QLatin1String("posted") && outcome != QLatin1String("gone"))
            self->page()->runJavaScript(
                QStringLiteral("window.appshellAbandonFrame && window.appshellAbandonFrame(\"%1\")").arg(ticket),
                QWebEngineScript::ApplicationWorld);
    });
}

void BrowserControl::forgetFrames()
{
    m_framePosts.clear();
    m_readyFrames.clear();
}

void BrowserControl::recoverFromRendererLoss()
{
    // The page the user was on; not the shell's own page about the loss,
    // nor the blank one between a loss and the reload.
    const QUrl address = window::isPageAddress(url()) ? url() : m_pageAddress;
    if (window::recoverRenderer(m_rendererLosses, m_clock.elapsed()) == window::RendererRecovery::GiveUp) {
        setHtml(window::rendererLostPage(address));
        return;
    }
    // Never left blank: the page comes back after a pause.
    QTimer::singleShot(window::RendererRestartDelayMs, this, [this, address] { load(address); });
}

void BrowserControl::setReadyState(int state)
{
    if (m_readyState == state)
        return;
    m_readyState = state;
    reportProgress();
}

void BrowserControl::reportProgress()
{
    platform::guarded([this] { m_events.WebBrowserMainProgressChange(m_progress, 100); });
}
