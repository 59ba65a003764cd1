#include "engine/BrowserControl.h"

#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "engine/EngineRules.h"
#include "engine/PageReports.h"
#include "handoff/FrameHandOff.h"
#include "handoff/HandOffScheme.h"
#include "login/HandOffRule.h"
#include "login/LoginRequest.h"
#include "channel/Tokens.h"
#include "platform/Error.h"
#include "platform/MessageBoxes.h"

#include <QAction>
#include <QApplication>
#include <QChildEvent>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>
#include <utility>

namespace {

platform::Error cannotOpen(const QString &address)
{
    return platform::Error(QStringLiteral("无法打开网址“%1”。").arg(address));
}

bool isNetworkAddress(const QUrl &url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

// Tells a view that the user pressed a key or a mouse button in it (its
// engine widget inside it gets them). One watch for every view.
class UserInputWatch : public QObject
{
public:
    explicit UserInputWatch(QObject &owner) : QObject(&owner) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
                break; // a way out, not a request
            Q_FALLTHROUGH();
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
            if (!watched->isWidgetType())
                break;
            for (QWidget *widget = static_cast<QWidget *>(watched); widget; widget = widget->parentWidget()) {
                if (auto *control = qobject_cast<BrowserControl *>(widget)) {
                    control->noteUserInput();
                    break;
                }
            }
            break;
        default:
            break;
        }
        return false;
    }
};

} // namespace

// Translates the engine's callbacks into calls of the window's handlers; it
// decides nothing itself.
class BrowserPage : public QWebEnginePage
{
public:
    BrowserPage(BrowserControl &control, BrowserEvents &events)
        : QWebEnginePage(control.m_profile.profile(), &control), m_control(control), m_events(events)
    {
        for (const QWebEngineScript &script : control.m_profile.pageScripts())
            scripts().insert(script);
        m_interceptor = new FrameRequestInterceptor(*this);
        setUrlRequestInterceptor(m_interceptor);
        connect(this, &QWebEnginePage::newWindowRequested, this, &BrowserPage::newWindowRefused);
        connect(this, &QWebEnginePage::windowCloseRequested, this, [this] {
            if (!m_retired)
                platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
        });
    }

    void forgetFrames()
    {
        m_frameNavigations.clear();
        m_ownLoginForms.clear();
    }

    // Its control is gone: the page answers nothing any more and reaches
    // neither its control nor its window; `empty`: kept on, it is emptied too.
    void retire(bool empty)
    {
        m_retired = true;
        setProperty(RetiredProperty, true);
        if (!empty)
            return;
        triggerAction(Stop);
        load(QUrl(QStringLiteral("about:blank")));
    }
    static constexpr char RetiredProperty[] = "appshellRetired";

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override
    {
        if (m_retired)
            return isMainFrame && url.scheme() == QLatin1String("about");
        // A page the engine opened for a new window gets its engine side only
        // after creation, without the interceptor: give it again.
        setUrlRequestInterceptor(m_interceptor);
        if (isMainFrame) {
            NavigationRequest request;
            request.url = url;
            request.type = type;
            request.sourceDocument = QWebEnginePage::url();
            request.userSubmittedLoginForm = type == NavigationTypeFormSubmitted && !takeOwnLoginForm(url).isEmpty();
            if (type != NavigationTypeRedirect)
                m_control.m_loginInFlight = !m_control.m_issuedLogin.isEmpty() && url == std::exchange(m_control.m_issuedLogin, QUrl());
            request.carriesLoginData = type == NavigationTypeRedirect && m_control.m_loginInFlight;
            bool cancel = false;
            platform::guarded([&] { m_events.WebBrowserMainBeforeNavigate2(m_control, request, cancel); });
            m_control.m_stopNavigation = false;
            return !cancel;
        }
        if (!handoff::frameHandOffTicket(url).isEmpty())
            return true; // the shell's own page, in place of a frame's login navigation
        emit m_control.frameDocumentStarting(url);
        const QString ticket = frameNavigation(url, type);
        if (std::exchange(m_control.m_stopNavigation, false))
            return false; // stopped before anything is sent, the frame stays as it is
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

    // The engine asks here first, without saying whether the user asked;
    // refused, it says so with newWindowRequested (see the constructor).
    QWebEnginePage *createWindow(WebWindowType) override
    {
        if (m_retired)
            return nullptr;
        BrowserControl *browser = nullptr;
        platform::guarded([&] { browser = m_events.WebBrowserMainNewWindow2(false); });
        if (!browser)
            return nullptr;
        m_control.takeUserActivation(); // the user's press, if any, opened this one
        return browser->page();
    }

    void newWindowRefused(QWebEngineNewWindowRequest &request)
    {
        BrowserControl *browser = nullptr;
        if (request.isUserInitiated())
            platform::guarded([&] { browser = m_events.WebBrowserMainNewWindow2(true); });
        if (browser) {
            m_control.takeUserActivation();
            request.openIn(browser->page());
        } else
            platform::guarded([this] { m_events.WebBrowserMainNewWindowRefused(); });
    }

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &) override
    {
        if (m_retired)
            return;
        // Pages' console output is not the shell's business: only our reports count.
        const std::optional<engine::PageReport> report =
            engine::readPageReport(message, m_control.m_profile.reportPrefix());
        if (!report)
            return;
        switch (report->kind) {
        case engine::PageReport::Kind::Ready:
            if (report->value == QLatin1String("loading")) {
                // A new top document: the frames of the last one are gone,
                // and the page may show dialogs again.
                forgetFrames();
                m_control.m_framePosts.clear();
                m_control.m_framesAwaitingAnswer.clear();
                // The hand-off's answer is a document now: a later redirect
                // is the page's own (a meta refresh, a script), no re-post.
                m_control.m_showsHandOffAnswer = std::exchange(m_control.m_loginInFlight, false);
                emit m_control.documentChanged();
                m_control.setReadyState(ReadyStateLoaded);
            } else if (report->value == QLatin1String("interactive")) {
                m_control.setReadyState(ReadyStateInteractive);
            } else if (report->value == QLatin1String("complete")) {
                m_control.setReadyState(ReadyStateComplete);
            }
            break;
        case engine::PageReport::Kind::LoginFrame:
            m_control.m_framePosts.frameReady(report->value);
            break;
        case engine::PageReport::Kind::LoginAnswered:
            m_control.m_framesAwaitingAnswer.remove(report->value);
            break;
        case engine::PageReport::Kind::OwnLoginForm: {
            const qsizetype blank = report->value.indexOf(QLatin1Char(' '));
            if (blank < 0)
                break;
            m_ownLoginForms.append({QUrl(report->value.mid(blank + 1)), QUrl(report->value.left(blank))});
            while (m_ownLoginForms.size() > 8)
                m_ownLoginForms.removeFirst();
            break;
        }
        case engine::PageReport::Kind::Close:
            platform::guarded([this] { m_events.WebBrowserMainCloseQuery(); });
            break;
        }
    }

    // The file dialog of an <input type=file>, run as every dialog a page
    // causes: not modal for the window system, so the window's close box
    // still works while it is up (the engine's own is modal and held it).
    QStringList chooseFiles(FileSelectionMode mode, const QStringList &oldFiles,
                            const QStringList &acceptedMimeTypes) override
    {
        if (m_retired)
            return {};
        // On the heap: its window may be closed, and deleted, while it is up.
        QPointer<QFileDialog> dialog = new QFileDialog(m_control.window());
        dialog->setOption(QFileDialog::HideNameFilterDetails);
        switch (mode) {
        case FileSelectOpenMultiple:
            dialog->setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileSelectUploadFolder:
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly);
            break;
        case FileSelectSave:
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            break;
        case FileSelectOpen:
            dialog->setFileMode(QFileDialog::ExistingFile);
            break;
        }
        if (mode != FileSelectUploadFolder)
            dialog->setNameFilters(engine::uploadNameFilters(acceptedMimeTypes));
        if (!oldFiles.isEmpty())
            dialog->selectFile(oldFiles.first());
        QPointer<QWebEnginePage> self(this);
        const bool accepted = m_control.dialogGate().exec(*dialog, &m_control) == QDialog::Accepted;
        if (!dialog)
            return {};
        const QStringList chosen = accepted && self && !m_retired ? dialog->selectedFiles() : QStringList();
        delete dialog;
        return chosen;
    }

    void javaScriptAlert(const QUrl &origin, const QString &message) override
    {
        if (!m_retired && m_control.m_boxes)
            m_control.m_boxes->alert(origin, m_control.dialogCaption(), message);
    }

    bool javaScriptConfirm(const QUrl &origin, const QString &message) override
    {
        return !m_retired && m_control.m_boxes && m_control.m_boxes->confirm(origin, m_control.dialogCaption(), message);
    }

    bool javaScriptPrompt(const QUrl &origin, const QString &message, const QString &defaultValue,
                          QString *result) override
    {
        return !m_retired && m_control.m_boxes
            && m_control.m_boxes->prompt(origin, m_control.dialogCaption(), message, defaultValue, result);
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
            if (m_page.m_retired) {
                info.block(info.requestUrl().scheme() != QLatin1String("about"));
                return;
            }
            if (!m_page.m_control.m_profile.admits(m_page.m_control, info)) {
                info.block(true);
                return;
            }
            // A download of a document whose dialogs the user stopped is not
            // asked of the server again (downloads are the page's document's).
            const auto type = info.resourceType();
            if ((type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
                 || type == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
                && m_page.m_control.dialogGate().blocksRequest(m_page.m_control, m_page.url(), info.requestUrl())) {
                info.block(true);
                return;
            }
            if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame)
                m_page.interceptFrameRequest(info);
            // The engine sends a request its host loads with "Origin: null"
            // whatever the host sets on it; here it takes the one a form of
            // the application's would send.
            BrowserControl &control = m_page.m_control;
            if (type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame && info.requestMethod() == "POST"
                && !control.m_loginPostUrl.isEmpty() && info.requestUrl() == control.m_loginPostUrl) {
                control.m_loginPostUrl.clear();
                if (!control.m_loginPostOrigin.isEmpty())
                    info.setHttpHeader("Origin", control.m_loginPostOrigin);
            }
        }

    private:
        BrowserPage &m_page;
    };

    void interceptFrameRequest(QWebEngineUrlRequestInfo &info)
    {
        const QUrl url = info.requestUrl();
        if (!isNetworkAddress(url))
            return;
        const handoff::FrameNavigationLedger::Entry entry = m_frameNavigations.take(url);
        QString ticket = entry.ticket;
        if (entry.kind == handoff::FrameNavigationLedger::Kind::Unannounced)
            ticket = frameNavigation(url, NavigationTypeOther); // one the engine did not announce
        if (std::exchange(m_control.m_stopNavigation, false)) {
            info.block(true);
            return;
        }
        if (ticket.isEmpty())
            return;
        m_control.m_profile.handOffScheme().issue(ticket);
        info.redirect(handoff::frameHandOffAddress(ticket));
    }

    // The login page whose form the user submitted to `url`, as its document
    // said before the engine asked; none: empty.
    QUrl takeOwnLoginForm(const QUrl &url)
    {
        for (qsizetype i = 0; i < m_ownLoginForms.size(); ++i) {
            if (m_ownLoginForms.at(i).first == url)
                return m_ownLoginForms.takeAt(i).second;
        }
        return QUrl();
    }

    // Raises the before-navigate event for a frame; the ticket that now
    // stands for the frame if the window cancelled the navigation, else empty.
    QString frameNavigation(const QUrl &url, NavigationType type)
    {
        NavigationRequest request;
        request.url = url;
        request.type = type;
        request.target.isTopLevel = false;
        request.target.frameTicket = channel::makeToken();
        request.topDocument = QWebEnginePage::url(); // the top document now
        request.target.topDocument = request.topDocument;
        if (type == NavigationTypeFormSubmitted) {
            request.sourceDocument = takeOwnLoginForm(url);
            request.userSubmittedLoginForm = !request.sourceDocument.isEmpty();
        }
        // A frame's redirect is not told from which request it comes: while
        // a hand-off into a frame of this document awaits its answer (however
        // long the server takes), any counts.
        request.carriesLoginData = type == NavigationTypeRedirect && !m_control.m_framesAwaitingAnswer.isEmpty();
        bool cancel = false;
        platform::guarded([&] { m_events.WebBrowserMainBeforeNavigate2(m_control, request, cancel); });
        return cancel ? request.target.frameTicket : QString();
    }

    BrowserControl &m_control;
    BrowserEvents &m_events;
    bool m_retired = false;
    FrameRequestInterceptor *m_interceptor = nullptr;
    handoff::FrameNavigationLedger m_frameNavigations;
    QList<QPair<QUrl, QUrl>> m_ownLoginForms; // where a login page's form the user submitted goes, from which document
};

// The engine opens a colour field's picker modal for the window: the close
// box and the window manager's close would not reach the window while it is
// up. It is made to hold no window before it is shown, as every page dialog.
void BrowserControl::childEvent(QChildEvent *event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto *picker = qobject_cast<QColorDialog *>(event->child()))
            picker->setWindowModality(Qt::NonModal);
    }
    QWebEngineView::childEvent(event);
}

void BrowserControl::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu *menu = createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    bool separated = false;
    for (const QPointer<QAction> &command : std::as_const(m_windowCommands)) {
        if (!command)
            continue;
        if (!std::exchange(separated, true) && !menu->isEmpty())
            menu->addSeparator();
        menu->addAction(command);
    }
    menu->popup(event->globalPos());
}

BrowserControl::BrowserControl(engine::BrowserProfile &profile, BrowserEvents &events, QWidget *parent)
    : QWebEngineView(parent), m_events(events), m_profile(profile)
{
    m_clock.start();
    setPage(new BrowserPage(*this, events));
    m_framePosts.setPage(page());
    connect(this, &QWebEngineView::urlChanged, this, [this](const QUrl &address) {
        if (engine::isPageAddress(address))
            m_pageAddress = address;
    });
    setFocusPolicy(Qt::ClickFocus); // not in the window's tab order
    connect(page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus)
                    recoverFromRendererLoss();
            });
    connect(page(), &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo &loading) {
        if (m_renewedAddress.isEmpty() || loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
            return;
        const QUrl address = std::exchange(m_renewedAddress, QUrl());
        if (loading.status() == QWebEngineLoadingInfo::LoadFailedStatus && engine::isFormNotSentAgain(loading.errorCode()))
            load(address);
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

BrowserControl::~BrowserControl()
{
    // A page going with its control runs its scripts' pending callbacks as
    // it goes, after this control's parts: retired, it is no longer theirs.
    auto *own = static_cast<BrowserPage *>(page());
    own->retire(m_keepPage);
    if (m_keepPage)
        m_profile.keepPage(own);
}

void BrowserControl::watchUserInput(QObject &owner)
{
    new UserInputWatch(owner);
}

bool BrowserControl::isRetiredPage(const QWebEnginePage *page)
{
    return page && page->property(BrowserPage::RetiredProperty).toBool();
}

engine::DialogGate &BrowserControl::dialogGate() const
{
    return m_profile.dialogGate();
}

void BrowserControl::handOffIssued(const BrowserTarget &target)
{
    if (!target.isTopLevel)
        m_framesAwaitingAnswer.insert(target.frameTicket);
}

void BrowserControl::noteUserInput()
{
    m_userInputAtMs = m_clock.elapsed();
}

bool BrowserControl::takeUserActivation()
{
    const qint64 at = std::exchange(m_userInputAtMs, -1);
    return at >= 0 && m_clock.elapsed() - at <= engine::UserActivationLifespanMs;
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
    emit navigatedByShell();
    load(url);
}

void BrowserControl::Navigate2(const QString &address, const BrowserTarget &target,
                               const QByteArray &postData, const QString &headers, const AsWritten &asWritten)
{
    const QUrl url(address);
    if (!url.isValid())
        throw cannotOpen(address);
    if (!target.isTopLevel) {
        // A frame cannot be loaded with a request of our own: the top
        // document posts the same fields into it through a form.
        m_framePosts.post(target.frameTicket, url.toString(QUrl::FullyEncoded), engine::formFields(postData),
                          engine::pageOrigin(target.topDocument), {asWritten.navigation, asWritten.token});
        return;
    }
    const QString leftOrigin = engine::pageOrigin(asWritten.leftDocument);
    const QString origin = leftOrigin.isEmpty() ? engine::pageOrigin(url) : leftOrigin;
    const QString pageOrigin = asWritten.leftIsApplication ? leftOrigin : QString();
    if (!asWritten.navigation.isValid() || pageOrigin.isEmpty()) {
        loadLoginPost(url, postData, headers, origin);
        return;
    }
    m_issuedLogin = url; // until the page says how it wrote the address
    QPointer<BrowserControl> self(this);
    const QPointer<QWebEnginePage> asked(page());
    handoff::askAddressesAsWritten(page(), [self, asked, url, postData, headers, asWritten, origin, pageOrigin](const QStringList &written) {
        if (isRetiredPage(asked) || !self)
            return; // its window went
        if (self->m_issuedLogin != url)
            return; // another navigation since
        const QString text = login::AddressAsWritten(written, asWritten.navigation);
        if (text.isEmpty() || !login::IsRewrittenByEngine(text)) {
            self->loadLoginPost(url, postData, headers, origin);
            return;
        }
        const QString action = AppendMachineMarker(text, asWritten.token);
        self->m_issuedLogin = QUrl(action);
        handoff::postFromTopDocument(self->page(), action, engine::formFields(postData), pageOrigin,
                                     [self, asked, url, postData, headers, origin](bool posted) {
                                         // The document changed meanwhile: the shell's own request.
                                         if (!isRetiredPage(asked) && self && !posted)
                                             self->loadLoginPost(url, postData, headers, origin);
                                     });
    });
}

void BrowserControl::loadLoginPost(const QUrl &url, const QByteArray &postData, const QString &headers,
                                   const QString &origin)
{
    m_loginPostUrl = url;
    m_loginPostOrigin = origin.toLatin1();
    QWebEngineHttpRequest request(url, QWebEngineHttpRequest::Post);
    request.setPostData(postData);
    for (const auto &[name, value] : engine::headerFields(headers))
        request.setHeader(name, value);
    m_issuedLogin = url;
    load(request);
}

void BrowserControl::AbandonNavigate2(const BrowserTarget &target)
{
    if (target.isTopLevel)
        return;
    m_framePosts.abandon(target.frameTicket);
    m_framesAwaitingAnswer.remove(target.frameTicket);
}

void BrowserControl::recoverFromRendererLoss()
{
    // The page the user was on; not the shell's own page about the loss,
    // nor the blank one between a loss and the reload.
    const QUrl address = engine::isPageAddress(url()) ? url() : m_pageAddress;
    if (engine::recoverRenderer(m_rendererLosses, m_clock.elapsed()) == engine::RendererRecovery::GiveUp) {
        setHtml(engine::rendererLostPage(address));
        return;
    }
    // Never left blank: the page comes back after a pause, in a new process.
    QTimer::singleShot(engine::RendererRestartDelayMs, this, [this, address] {
        renewEnginePage(); // which loads the page's last document again
        if (url() != address)
            load(address);
        else
            m_renewedAddress = address; // watched: a page that answered a form is asked for anew
    });
}

void BrowserControl::renewEnginePage()
{
    // Loaded as it is, the page would go into the lost renderer's process
    // started again, which the engine gives none of the profile's scripts
    // (it gives them to a process once, when it first starts it); nor would
    // any page that the engine puts there later (the page's pop-ups, for
    // one). Discarded and brought back, the page is a new one in the engine,
    // with its history, and its next process is a new one that gets them.
    // The engine discards only a page that is not shown.
    QWebEnginePage *lost = page();
    lost->setVisible(false);
    lost->setLifecycleState(QWebEnginePage::LifecycleState::Discarded);
    lost->setLifecycleState(QWebEnginePage::LifecycleState::Active);
    lost->setVisible(isVisible());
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
