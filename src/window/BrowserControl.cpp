#include "window/BrowserControl.h"

#include "platform/Error.h"
#include "platform/MessageBoxes.h"
#include "window/WindowRules.h"

#include <QApplication>
#include <QInputDialog>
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

namespace {

// Reports from the scripts below reach the program as console messages that
// start with this per-run secret; pages cannot guess it, so cannot forge one.
const QString ReportToken = QStringLiteral("\x01") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char(':');

// A frame's report is taken for the navigation that follows it at once.
constexpr qint64 FrameReportFreshMs = 2000;

// Runs in a world of its own, so pages see none of it. The top document
// reports its ready state; a frame names itself if unnamed and reports its
// name whenever it may be about to navigate.
const char ReportingScript[] = R"JS(
(() => {
  const report = console.debug.bind(console);
  const token = "%1";
  if (window.top === window) {
    const send = () => report(token + "ready:" + document.readyState);
    send();
    document.addEventListener("readystatechange", send, true);
    return;
  }
  const announce = () => {
    if (!window.name)
      window.name = "appshell-frame-" + Math.random().toString(36).slice(2);
    report(token + "frame:" + window.name);
  };
  window.addEventListener("click", announce, true);
  window.addEventListener("submit", announce, true);
  window.addEventListener("beforeunload", announce, true);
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

// Posts fields into a frame from the top document. The frame is the one
// named, else the frame element created with the given address; a frame that
// is gone gets nothing (a form aimed at an unknown name would open a window).
const char FramePostScript[] = R"JS(
((frameName, frameAddress, action, fields) => {
  const isWindow = (w) => { try { return !!w && w.window === w; } catch (e) { return false; } };
  const holdsFrame = (w, name) => {
    let child;
    try { child = w[name]; } catch (e) { child = undefined; }
    if (isWindow(child) && child !== w) return true;
    for (let i = 0; i < w.frames.length; ++i)
      if (holdsFrame(w.frames[i], name)) return true;
    return false;
  };
  const frameElementAt = (doc, address) => {
    for (const element of doc.querySelectorAll("iframe, frame")) {
      if (element.src === address) return element;
      let inner = null;
      try { inner = element.contentDocument; } catch (e) { inner = null; }
      const found = inner ? frameElementAt(inner, address) : null;
      if (found) return found;
    }
    return null;
  };
  let target = frameName;
  if (!target && frameAddress) {
    const element = frameElementAt(document, frameAddress);
    if (element) {
      // The frame's own name counts, not the attribute; a frame still on its
      // first, empty document belongs to this page and can be named from here.
      let name = element.name;
      try {
        if (!element.contentWindow.name)
          element.contentWindow.name = name || "appshell-frame-" + Math.random().toString(36).slice(2);
        name = element.contentWindow.name;
      } catch (e) { /* another origin: its name stays as it is */ }
      target = name;
    }
  }
  if (!target || !holdsFrame(window, target)) return false;
  const form = document.createElement("form");
  form.method = "post";
  form.action = action;
  form.target = target;
  form.acceptCharset = "ISO-8859-1";
  form.style.display = "none";
  for (const [name, value] of fields) {
    const input = document.createElement("input");
    input.type = "hidden";
    input.name = name;
    input.value = value;
    form.appendChild(input);
  }
  (document.body || document.documentElement).appendChild(form);
  form.submit();
  form.remove();
  return true;
})(%1)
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
        connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
            platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        NavigationRequest request;
        request.url = url;
        request.type = type;
        request.target.isTopLevel = isMainFrame;
        if (!isMainFrame) {
            if (m_frameReport.isValid() && m_frameReport.elapsed() < FrameReportFreshMs)
                request.target.frameName = m_lastFrameName;
            m_frameReport.invalidate();
            request.target.frameAddress = url;
        }
        bool cancel = false;
        platform::guarded([&] { m_events.WebBrowserMainBeforeNavigate2(m_control, request, cancel); });
        return !cancel;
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
            if (state == QLatin1String("loading"))
                m_control.setReadyState(ReadyStateLoaded);
            else if (state == QLatin1String("interactive"))
                m_control.setReadyState(ReadyStateInteractive);
            else if (state == QLatin1String("complete"))
                m_control.setReadyState(ReadyStateComplete);
        } else if (report.startsWith(QLatin1String("frame:"))) {
            m_lastFrameName = report.mid(6);
            m_frameReport.start();
        } else if (report == QLatin1String("close")) {
            platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
        }
    }

    void javaScriptAlert(const QUrl &, const QString &message) override
    {
        QMessageBox::information(&m_control, m_control.dialogCaption(), message);
    }

    bool javaScriptConfirm(const QUrl &, const QString &message) override
    {
        return QMessageBox::question(&m_control, m_control.dialogCaption(), message,
                                     QMessageBox::Ok | QMessageBox::Cancel)
            == QMessageBox::Ok;
    }

    bool javaScriptPrompt(const QUrl &, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        bool accepted = false;
        const QString text = QInputDialog::getText(&m_control, m_control.dialogCaption(), message,
                                                   QLineEdit::Normal, defaultValue, &accepted);
        if (accepted && result)
            *result = text;
        return accepted;
    }

private:
    BrowserControl &m_control;
    BrowserEvents &m_events;
    QString m_lastFrameName;
    QElapsedTimer m_frameReport;
};

BrowserControl::BrowserControl(BrowserEvents &events, QWidget *parent)
    : QWebEngineView(parent), m_events(events)
{
    m_clock.start();
    setPage(new BrowserPage(*this, events));
    setFocusPolicy(Qt::ClickFocus); // not in the window's tab order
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
        return p;
    }();
    return profile;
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
    QJsonArray fields;
    for (const auto &[name, value] : window::formFields(postData))
        fields.append(QJsonArray{name, value});
    const QJsonArray arguments{target.frameName, target.frameAddress.toString(QUrl::FullyEncoded),
                               url.toString(QUrl::FullyEncoded), fields};
    QByteArray argumentList = QJsonDocument(arguments).toJson(QJsonDocument::Compact);
    argumentList = argumentList.mid(1, argumentList.size() - 2); // [a,b,c,d] -> a,b,c,d
    page()->runJavaScript(QString::fromUtf8(FramePostScript).arg(QString::fromUtf8(argumentList)),
                          QWebEngineScript::ApplicationWorld);
}

void BrowserControl::recoverFromRendererLoss()
{
    const QUrl address = url();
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
