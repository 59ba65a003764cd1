#include "legacy/LegacyDialogs.h"

#include "channel/PageProtocol.h"
#include "channel/Tokens.h"
#include "engine/BrowserControl.h"
#include "engine/DialogGate.h"
#include "engine/EngineRules.h"
#include "engine/PageWindow.h"
#include "legacy/LegacyDialogRules.h"
#include "platform/NativeWindow.h"
#include "platform/WindowTitle.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>
#include <algorithm>

namespace legacy {
namespace {

// A page's dialog: in front of the window that opened it, no taskbar entry,
// a close box and nothing else.
constexpr Qt::WindowFlags DialogWindowFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

void replyWith(QWebEngineUrlRequestJob *job, const QByteArray &body)
{
    auto *buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply("application/json", buffer);
}

// Requests admitted and not yet answered: a handful at most, each taken at
// once by the scheme handler. The bound only keeps requests that never reach
// it (cancelled on the way) from piling up; one page's own bound keeps it
// from pushing out the requests of others.
constexpr qsizetype MaxAdmittedRequests = 64;
constexpr qsizetype MaxAdmittedRequestsPerPage = 8;

QString requestKey(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

// One dialog a page opened: its window, and for a modal one the request its
// caller waits in.
class PageDialog : public QObject
{
public:
    PageDialog(DialogRegistry &registry, const DialogRequest &request, BrowserControl &caller,
               const QUrl &callerOrigin, QWebEngineUrlRequestJob *job, const engine::DialogGate::Ticket &ticket);
    ~PageDialog() override;

    QString id() const { return m_id; }
    // The control whose page opened the dialog.
    const BrowserControl *owner() const { return m_owner; }
    // The control the dialog's page is shown in.
    const BrowserControl *shownIn() const { return m_form ? m_browser.data() : nullptr; }
    QJsonArray arguments() const { return m_arguments; }
    QUrl callerOrigin() const { return m_callerOrigin; }
    bool isOpen() const { return m_state == State::Open; }
    bool blocks(qint64 pid) const { return m_job && m_state != State::Done && m_callerPid == pid; }
    // A modal dialog, open: its caller's window waits for it.
    bool holds(const QWidget *window) const { return m_holding && m_callerWindow == window; }

    // Closes the dialog as its close box does.
    void close();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class State { Open, Closing, Done };
    void beginClosing();
    void finish(const QJsonArray &returnValue);
    void finishWith(const QByteArray &returnValueJson);
    void fail(const QString &message);
    void checkProcess();
    void release();
    void closeTicket(bool stopChosen);
    void removeForm();
    void updateCallerInput(QWidget *window);
    QHash<QString, QPointer<PageDialog>> &all() { return m_registry.dialogs(); }

    DialogRegistry &m_registry;
    QString m_id = channel::makeToken();
    QPointer<BrowserControl> m_owner;
    QJsonArray m_arguments;
    QUrl m_callerOrigin;
    QPointer<QWidget> m_form;
    QPointer<BrowserControl> m_browser;
    QPointer<QWidget> m_callerWindow;
    bool m_holding = false;
    QPointer<QWebEngineUrlRequestJob> m_job;
    engine::DialogGate::Ticket m_ticket; // the one rule for every page dialog
    QPointer<QCheckBox> m_stop; // "stop this document's dialogs", when offered
    qint64 m_callerPid = 0;
    State m_state = State::Open;
};

PageDialog::PageDialog(DialogRegistry &registry, const DialogRequest &request, BrowserControl &caller,
                       const QUrl &callerOrigin, QWebEngineUrlRequestJob *job, const engine::DialogGate::Ticket &ticket)
    : m_registry(registry), m_owner(&caller), m_arguments(request.arguments), m_callerOrigin(callerOrigin), m_job(job), m_ticket(ticket), m_callerPid(caller.page()->renderProcessPid())
{
    QWidget *owner = caller.window();
    m_callerWindow = owner;
    engine::PageWindow &made = registry.windows().makeDialogWindow(owner, DialogWindowFlags);
    QWidget *form = &made.widget();
    m_form = form;
    m_browser = &made.browser();
    form->setProperty("appshellDialogId", m_id);
    setParent(form);
    form->installEventFilter(this);

    const DialogFeatures features = parseDialogFeatures(request.features);
    made.showStatusBar(features.status);
    int below = made.statusBarHeight();
    // A page that opens dialogs again and again (a frame of another site,
    // each time one closes) is offered the way out every page dialog offers.
    m_stop = caller.dialogGate().stopBox(ticket, form);
    if (m_stop) {
        made.addBar(*m_stop, engine::PageWindow::BarPlace::AboveStatusBar);
        below += m_stop->sizeHint().height();
    }
    QScreen *screen = owner && owner->screen() ? owner->screen() : form->screen();
    const QRect placed = placeDialog(features, screen->availableGeometry(), below);
    form->resize(placed.size());
    form->move(placed.topLeft());
    if (!features.resizable)
        form->setFixedSize(placed.size());

    BrowserControl *browser = &made.browser();
    connect(browser, &QWebEngineView::titleChanged, form,
            [form](const QString &title) { form->setWindowTitle(platform::titleAsWritten(title)); });
    connect(browser, &QWebEngineView::loadStarted, this, &PageDialog::checkProcess);
    if (job) {
        // The caller went away (its page closed, or its process ended): nobody waits.
        connect(job, &QObject::destroyed, this, [this] {
            if (m_state != State::Done)
                close();
        });
        // Modal: the caller's window takes no input until the dialog closes,
        // and brings the dialog to the front when it is activated. Its close
        // box still works, so that a page opening dialogs without end cannot
        // keep the user from closing the window.
        m_holding = true;
        owner->installEventFilter(this);
    }

    all().insert(m_id, this);
    updateCallerInput(owner);
    form->winId();
    platform::setSkipTaskbar(form->windowHandle());
    form->show();
    form->raise();
    form->activateWindow();
    browser->load(request.address);
}

PageDialog::~PageDialog()
{
    all().remove(m_id);
    closeTicket(false);
    // Gone with its caller's window: the waiting script must still be let go,
    // or its process, and every page in it, would wait for ever.
    if (m_job && m_state != State::Done)
        m_job->fail(QWebEngineUrlRequestJob::RequestAborted);
    release();
}

bool PageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_callerWindow.data() && watched != m_form.data()) {
        if (event->type() == QEvent::WindowActivate && m_holding && m_state == State::Open && m_form) {
            QTimer::singleShot(0, m_form, [form = m_form] {
                form->raise();
                form->activateWindow();
            });
        }
        return false;
    }
    if (watched != m_form.data() || event->type() != QEvent::Close || m_state == State::Done)
        return false;
    event->ignore();
    beginClosing();
    return true;
}

void PageDialog::close()
{
    beginClosing();
}

void PageDialog::beginClosing()
{
    if (m_state != State::Open)
        return;
    m_state = State::Closing;
    closeTicket(m_stop && m_stop->isChecked());
    if (m_form)
        m_form->hide();
    // Its own dialogs go first; a modal one gives its value to this page.
    for (const QPointer<PageDialog> &dialog : all().values()) {
        if (dialog && dialog != this && dialog->m_callerWindow.data() == m_form.data())
            dialog->close();
    }
    // A box of the dialog's page holds its script: answered, so that the
    // page can give its returnValue, and no further one comes.
    if (m_form && m_browser)
        m_browser->dialogGate().endFor(*m_browser);
    if (!m_job || !m_form) {
        finish({});
        return;
    }
    // Only a page of the caller's origin hands its value back, as only such
    // a page got the arguments; checked again once the value comes.
    if (!mayGiveReturnValue(m_browser->page()->url(), m_callerOrigin)) {
        finish({});
        return;
    }
    QPointer<PageDialog> self(this);
    QPointer<QWebEnginePage> page = m_browser->page();
    m_browser->page()->runJavaScript(readReturnValueScript(), QWebEngineScript::MainWorld,
                                     [self, page](const QVariant &value) {
                                         if (!self)
                                             return;
                                         // No value: the page is going away (asked nothing more of it).
                                         if (value.isValid() && !(page && mayGiveReturnValue(page->url(), self->m_callerOrigin)))
                                             self->finish({});
                                         else
                                             self->finishWith(value.toString().toUtf8());
                                     });
    QTimer::singleShot(ReturnValueWaitMs, this, [this] { finish({}); });
}

void PageDialog::finish(const QJsonArray &returnValue)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    closeTicket(false);
    all().remove(m_id);
    if (m_job)
        replyWith(m_job, returnValueReply(returnValue));
    release();
    // The page must not run on behind a closed dialog.
    removeForm();
}

// A value the caller cannot be given is an error in the caller, never a
// silent undefined (which would read as the user cancelling).
void PageDialog::finishWith(const QByteArray &returnValueJson)
{
    if (const std::optional<QJsonArray> transfer = parseTransfer(returnValueJson))
        finish(*transfer);
    else if (returnValueJson.size() > channel::MaxTransferBytes)
        fail(QStringLiteral("The dialog's return value is too large"));
    else
        fail(QStringLiteral("The dialog's return value cannot be read"));
}

void PageDialog::fail(const QString &message)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    closeTicket(false);
    all().remove(m_id);
    if (m_job)
        replyWith(m_job, dialogErrorReply(message));
    release();
    removeForm();
}

// The dialog's window goes once no call of its page waits in a dialog of
// the shell's any more: the engine returns into its page first.
void PageDialog::removeForm()
{
    if (!m_form)
        return;
    m_form->hide();
    if (m_browser)
        m_browser->dialogGate().endFor(*m_browser);
    if (m_browser && m_browser->dialogGate().isRunning(m_browser)) {
        QPointer<QWidget> form = m_form;
        const QWidget *browser = m_browser;
        connect(&m_browser->dialogGate(), &engine::DialogGate::endedFor, form, [form, browser](QWidget *view) {
            if (view == browser && form)
                form->deleteLater();
        });
        return;
    }
    m_form->deleteLater();
}

// The dialog counts as closed for the rule of page dialogs, once.
void PageDialog::closeTicket(bool stopChosen)
{
    if (m_owner && m_ticket.granted)
        m_owner->dialogGate().close(m_ticket, stopChosen);
    m_ticket.granted = false;
}

// The caller's window takes input again once none of its modal dialogs is open.
void PageDialog::release()
{
    if (!m_holding)
        return;
    m_holding = false;
    if (m_callerWindow) {
        m_callerWindow->removeEventFilter(this);
        updateCallerInput(m_callerWindow);
    }
}

void PageDialog::updateCallerInput(QWidget *window)
{
    engine::PageWindow *shellWindow = engine::PageWindow::of(window);
    if (!shellWindow)
        return;
    bool waiting = false;
    for (const QPointer<PageDialog> &dialog : std::as_const(all()))
        waiting = waiting || (dialog && dialog->holds(window));
    shellWindow->setTakesInput(!waiting);
}

// A dialog's page given a process whose script waits for a dialog could
// never load: its caller is told instead of waiting for ever.
void PageDialog::checkProcess()
{
    if (!m_form || m_state == State::Done)
        return;
    const qint64 pid = m_browser->page()->renderProcessPid();
    if (pid <= 0)
        return;
    for (const QPointer<PageDialog> &dialog : std::as_const(all())) {
        if (dialog && dialog->blocks(pid)) {
            fail(QStringLiteral("The dialog page was given the process of a page that waits for a dialog"));
            return;
        }
    }
}

namespace {

// Said in the status bar of the window of `control`'s page.
void tellUser(BrowserControl &control, const QString &text)
{
    if (engine::PageWindow *window = engine::PageWindow::of(&control))
        window->tellUser(text);
}

class DialogSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    DialogSchemeHandler(DialogRegistry &registry, QObject *parent)
        : QWebEngineUrlSchemeHandler(parent), m_registry(registry)
    {
    }

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const std::optional<DialogRequest> request = parseDialogRequest(job->requestUrl());
        BrowserControl *caller = m_registry.takeCaller(job->requestUrl());
        // Only the page script's own synchronous call carries the run's key.
        const bool keyed = job->requestHeaders().value(DialogKeyHeader) == dialogRequestKey().toLatin1();
        if (!request || !caller || !keyed || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        switch (request->kind) {
        case DialogRequest::Kind::Arguments: {
            // A dialog's own page of its caller's origin: what its caller
            // gave; any other: nothing.
            QJsonArray arguments;
            for (const QPointer<PageDialog> &dialog : std::as_const(m_registry.dialogs())) {
                if (dialog && dialog->shownIn() == caller
                    && mayReadDialogArguments(job->initiator(), dialog->callerOrigin()))
                    arguments = dialog->arguments();
            }
            replyWith(job, argumentsReply(arguments));
            return;
        }
        case DialogRequest::Kind::Close:
        case DialogRequest::Kind::State: {
            // Only the page's own dialogs; any other is closed as far as it can tell.
            PageDialog *dialog = m_registry.dialogs().value(request->dialogId);
            if (dialog && dialog->owner() != caller)
                dialog = nullptr;
            if (dialog && request->kind == DialogRequest::Kind::Close)
                dialog->close();
            replyWith(job, dialogStateReply(!dialog || !dialog->isOpen()));
            return;
        }
        case DialogRequest::Kind::Window: {
            // Answered at once: the page's script goes on, and its window
            // acts once it has.
            replyWith(job, windowCommandReply());
            QPointer<BrowserControl> control(caller);
            QTimer::singleShot(0, this, [this, control, command = request->command] {
                if (control)
                    m_registry.windows().carryOut(*control, command);
            });
            return;
        }
        case DialogRequest::Kind::Refused:
            // Said only while the program is at its bound: the page's word
            // alone makes no window say what is not so.
            if (!m_registry.profile().mayOpenWindow(false))
                tellUser(*caller, engine::TooManyWindowsText);
            replyWith(job, dialogStateReply(true));
            return;
        case DialogRequest::Kind::Modal:
        case DialogRequest::Kind::Modeless:
            break;
        }
        if (!mayShowInDialog(request->address, job->initiator())) {
            replyWith(job, dialogErrorReply(QStringLiteral("Access is denied: %1 cannot be shown in a dialog")
                                                .arg(request->address.scheme())));
            return;
        }
        // Bounded for the whole program, unless the user just asked for it.
        const bool tooMany = !m_registry.profile().mayOpenWindow(caller->takeUserActivation());
        if (tooMany)
            tellUser(*caller, engine::TooManyWindowsText);
        // The program's one rule for page dialogs: a stopped document's
        // request is answered at once, as if cancelled (its window says so).
        const engine::DialogGate::Ticket ticket =
            tooMany ? engine::DialogGate::Ticket() : caller->dialogGate().open(*caller, job->initiator());
        if (!ticket.granted) {
            // Answered at once, as if cancelled: a modal dialog gives
            // undefined, a modeless one is closed already.
            replyWith(job, request->kind == DialogRequest::Kind::Modal ? returnValueReply({})
                                                                        : modelessDialogReply(channel::makeToken()));
            return;
        }
        if (request->kind == DialogRequest::Kind::Modal) {
            // answers the job when it closes
            new PageDialog(m_registry, *request, *caller, job->initiator(), job, ticket);
            return;
        }
        auto *dialog = new PageDialog(m_registry, *request, *caller, job->initiator(), nullptr, ticket);
        replyWith(job, modelessDialogReply(dialog->id()));
    }

private:
    DialogRegistry &m_registry;
};

} // namespace

DialogRegistry::DialogRegistry(engine::BrowserProfile &profile, DialogWindows &windows, QObject *parent)
    : QObject(parent), m_profile(profile), m_windows(windows)
{
    profile.profile()->installUrlSchemeHandler(channel::DialogScheme, new DialogSchemeHandler(*this, this));
    profile.admitRequests(channel::DialogScheme, *this);
}

DialogRegistry::~DialogRegistry()
{
    // A dialog still open as the program ends lets its caller go, and no
    // page dialog is left pointing here.
    const QList<QPointer<PageDialog>> open = m_dialogs.values(); // each removes itself
    for (const QPointer<PageDialog> &dialog : open) {
        if (dialog)
            delete dialog.data();
    }
}

bool DialogRegistry::admits(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type)
{
    if (type != QWebEngineUrlRequestInfo::ResourceTypeXhr || !parseDialogRequest(url))
        return false;
    m_admitted.removeIf([](const auto &entry) { return entry.second.isNull(); });
    const auto own = [&control](const auto &entry) { return entry.second == &control; };
    if (std::count_if(m_admitted.cbegin(), m_admitted.cend(), own) >= MaxAdmittedRequestsPerPage)
        m_admitted.removeAt(std::find_if(m_admitted.cbegin(), m_admitted.cend(), own) - m_admitted.cbegin());
    else if (m_admitted.size() >= MaxAdmittedRequests)
        m_admitted.removeFirst();
    m_admitted.append({requestKey(url), &control});
    return true;
}

BrowserControl *DialogRegistry::takeCaller(const QUrl &url)
{
    const QString key = requestKey(url);
    for (qsizetype i = 0; i < m_admitted.size(); ++i) {
        if (m_admitted[i].first == key)
            return m_admitted.takeAt(i).second.data();
    }
    return nullptr;
}

} // namespace legacy
