/*
 * Opens shell windows for the dialogs that page scripts request through the dialog scheme, and
 * answers those requests. DialogSchemeHandler parses a request, finds the calling control by its
 * page token, and then closes, queries or creates a PageDialog. A PageDialog moves from Open
 * through Closing to Done, or straight to Done on failure, and never back; the map in all() finds
 * it by id until then. A modal request stays unanswered until finish or fail replies to it, while
 * a modeless one is answered at once with the dialog's id, which later Close and State requests
 * carry.
 */
#include "window/LegacyDialogs.h"

#include "window/BrowserControl.h"
#include "window/LegacyDialogRules.h"
#include "window/LegacyPage.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QHash>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

namespace window {
namespace {

void replyWith(QWebEngineUrlRequestJob *job, const QByteArray &body)
{
    // The job owns the buffer, so the data stays alive while the engine reads it and goes away
    // with the job.
    auto *buffer = new QBuffer(job);
    buffer->setData(body);
    job->reply("application/json", buffer);
}

// One dialog a page opened: its window, and for a modal one the request its
// caller waits in.
class PageDialog : public QObject
{
public:
    PageDialog(const DialogRequest &request, BrowserControl &caller, QWebEngineUrlRequestJob *job);

    QString id() const { return m_id; }
    QString ownerToken() const { return m_ownerToken; }
    bool isOpen() const { return m_state == State::Open; }
    // True while the script of process `pid` is held up by this dialog's unanswered request. The
    // state is tested as well because the job object can outlive its reply.
    bool blocks(qint64 pid) const { return m_job && m_state != State::Done && m_callerPid == pid; }

    // Closes the dialog as its close box does.
    void close();

    static QHash<QString, QPointer<PageDialog>> &all()
    {
        // A dialog destroyed along with its form, without passing through finish or fail, leaves a
        // null pointer here, so readers test for null.
        static QHash<QString, QPointer<PageDialog>> dialogs;
        return dialogs;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Closing covers the time between hiding the window and getting the return value. isOpen is
    // already false then, and a second close has no effect.
    enum class State { Open, Closing, Done };
    void beginClosing();
    void finish(const QJsonArray &returnValue);
    void fail(const QString &message);
    void checkProcess();

    QString m_id = makeDialogToken();
    QString m_ownerToken;
    QPointer<TMainForm> m_form;
    // Null for a modeless dialog, and also once the engine has deleted the job.
    QPointer<QWebEngineUrlRequestJob> m_job;
    // Read once at creation: the process in which the caller's script waits.
    qint64 m_callerPid = 0;
    State m_state = State::Open;
};

PageDialog::PageDialog(const DialogRequest &request, BrowserControl &caller, QWebEngineUrlRequestJob *job)
    : m_ownerToken(request.pageToken), m_job(job), m_callerPid(caller.page()->renderProcessPid())
{
    QWidget *owner = caller.window();
    auto *form = new TMainForm(owner,
                               Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint,
                               TMainForm::StartPage::None);
    m_form = form;
    form->setProperty("appshellDialogId", m_id);
    // The form owns this object from here on, so deleting the form ends both.
    setParent(form);
    form->installEventFilter(this);
    if (job)
        form->setWindowModality(Qt::WindowModal);

    const DialogFeatures features = parseDialogFeatures(request.features);
    form->StatusBarMain->setVisible(features.status);
    QScreen *screen = owner && owner->screen() ? owner->screen() : form->screen();
    const QRect placed = placeDialog(features, screen->availableGeometry(), StatusBarHeight);
    form->resize(placed.size());
    form->move(placed.topLeft());
    if (!features.resizable)
        form->setFixedSize(placed.size());

    BrowserControl *browser = form->WebBrowserMain;
    // Inserted before load() below, so that the arguments are in place before any script of the
    // dialog's page runs. Frames inside the dialog do not get them.
    QWebEngineScript arguments;
    arguments.setName(QStringLiteral("appshell-dialog-arguments"));
    arguments.setSourceCode(dialogArgumentsScript(request.arguments));
    arguments.setInjectionPoint(QWebEngineScript::DocumentCreation);
    arguments.setWorldId(QWebEngineScript::MainWorld);
    arguments.setRunsOnSubFrames(false);
    browser->page()->scripts().insert(arguments);
    connect(browser, &QWebEngineView::titleChanged, form, &QWidget::setWindowTitle);
    // A load can move the page to another process, so the check is repeated at each start and not
    // made just once.
    connect(browser, &QWebEngineView::loadStarted, this, &PageDialog::checkProcess);
    if (job) {
        // The caller went away (its page closed, or its process ended): nobody waits.
        connect(job, &QObject::destroyed, this, [this] {
            if (m_state != State::Done)
                close();
        });
    }

    all().insert(m_id, this);
    form->show();
    form->raise();
    form->activateWindow();
    browser->load(request.address);
}

// Holds the close event back, because the page must still be alive to be asked for its
// returnValue. Further close events during Closing are swallowed too; once the state is Done they
// pass.
bool PageDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_form || event->type() != QEvent::Close || m_state == State::Done)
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
    if (m_form)
        m_form->hide();
    // Nobody waits for a value: the dialog is modeless or its job is gone. The page is not asked,
    // and finish runs at once.
    if (!m_job || !m_form) {
        finish({});
        return;
    }
    // The script's answer may arrive after the dialog is deleted, so the callback holds a guarded
    // pointer instead of `this`.
    QPointer<PageDialog> self(this);
    m_form->WebBrowserMain->page()->runJavaScript(readReturnValueScript(), QWebEngineScript::MainWorld,
                                                  [self](const QVariant &value) {
                                                      if (self)
                                                          self->finish(parseTransfer(value.toString().toUtf8()).value_or(QJsonArray()));
                                                  });
    // The script's answer and this timer race, and the first to call finish wins. An answer after
    // 200 ms is used; one after 6000 ms comes too late, and the caller has already been given an
    // empty array.
    QTimer::singleShot(ReturnValueWaitMs, this, [this] { finish({}); });
}

void PageDialog::finish(const QJsonArray &returnValue)
{
    if (m_state == State::Done)
        return;
    // Set before the reply, so that the job's destroyed signal, which follows it, finds the dialog
    // done and does not close it again.
    m_state = State::Done;
    all().remove(m_id);
    if (m_job)
        replyWith(m_job, returnValueReply(returnValue));
    // The page must not run on behind a closed dialog.
    if (m_form) {
        m_form->hide();
        m_form->deleteLater();
    }
}

void PageDialog::fail(const QString &message)
{
    if (m_state == State::Done)
        return;
    m_state = State::Done;
    all().remove(m_id);
    if (m_job)
        replyWith(m_job, dialogErrorReply(message));
    if (m_form) {
        m_form->hide();
        // This can run inside the browser's own loadStarted signal, so the form is deleted later,
        // from the event loop, and not while its child is still emitting.
        m_form->deleteLater();
    }
}

// A dialog's page given a process whose script waits for a dialog could
// never load: its caller is told instead of waiting for ever.
void PageDialog::checkProcess()
{
    if (!m_form || m_state == State::Done)
        return;
    const qint64 pid = m_form->WebBrowserMain->page()->renderProcessPid();
    // There is no renderer process yet, so there is nothing to compare.
    if (pid <= 0)
        return;
    // The search includes this dialog itself: if its caller waits in process 4100 and its own page
    // is also given 4100, it fails here. fail removes an entry from the map being walked, so the
    // return must follow directly.
    for (const QPointer<PageDialog> &dialog : std::as_const(all())) {
        if (dialog && dialog->blocks(pid)) {
            fail(QStringLiteral("The dialog page was given the process of a page that waits for a dialog"));
            return;
        }
    }
}

class DialogSchemeHandler : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    void requestStarted(QWebEngineUrlRequestJob *job) override
    {
        const std::optional<DialogRequest> request = parseDialogRequest(job->requestUrl());
        BrowserControl *caller = request ? legacyPageControl(request->pageToken) : nullptr;
        // Refused before any window opens: an address that does not parse, a token without a
        // control, or a method other than GET.
        if (!request || !caller || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        switch (request->kind) {
        case DialogRequest::Kind::Close:
        case DialogRequest::Kind::State: {
            // Only the page's own dialogs; any other is closed as far as it can tell.
            PageDialog *dialog = PageDialog::all().value(request->dialogId);
            if (dialog && dialog->ownerToken() != request->pageToken)
                dialog = nullptr;
            if (dialog && request->kind == DialogRequest::Kind::Close)
                dialog->close();
            // A Close request does not wait for the returnValue: close() has already left the Open
            // state, so the reply says closed. An unknown id gets the same answer.
            replyWith(job, dialogStateReply(!dialog || !dialog->isOpen()));
            return;
        }
        case DialogRequest::Kind::Modal:
        case DialogRequest::Kind::Modeless:
            break;
        }
        // The refusal is sent as a normal reply with an error text, so the caller receives a
        // reason instead of a failed request.
        if (!mayShowInDialog(request->address, job->initiator())) {
            replyWith(job, dialogErrorReply(QStringLiteral("Access is denied: %1 cannot be shown in a dialog")
                                                .arg(request->address.scheme())));
            return;
        }
        if (request->kind == DialogRequest::Kind::Modal) {
            new PageDialog(*request, *caller, job); // answers the job when it closes
            return;
        }
        // Without a job the window is not modal, and closing it later sends no reply; the page
        // gets the id now.
        auto *dialog = new PageDialog(*request, *caller, nullptr);
        replyWith(job, modelessDialogReply(dialog->id()));
    }
};

} // namespace

QWebEngineUrlSchemeHandler *newDialogSchemeHandler(QObject *parent)
{
    return new DialogSchemeHandler(parent);
}

} // namespace window
