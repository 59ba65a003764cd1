#include "engine/DialogGate.h"

#include "engine/BrowserControl.h"
#include "engine/PageWindow.h"

#include <QCheckBox>
#include <QDialog>
#include <QEventLoop>
#include <QPointer>
#include <QWidget>

namespace engine {

DialogGate::DialogGate(QObject *parent) : QObject(parent)
{
    m_steady.start();
    m_clock = [this] { return m_steady.elapsed(); };
}

DialogGate::~DialogGate()
{
    // Nobody waits any more: every loop still running returns.
    endAll();
}

void DialogGate::setClock(Clock clock)
{
    if (clock)
        m_clock = std::move(clock);
    else
        m_clock = [this] { return m_steady.elapsed(); };
}

void DialogGate::watch(QWidget &view)
{
    if (m_watched.contains(&view))
        return;
    m_watched.insert(&view);
    const QWidget *key = &view;
    // A new document may show dialogs again: a new top document, every
    // document of the page; a frame's, the documents of its origin.
    if (auto *control = qobject_cast<BrowserControl *>(&view)) {
        connect(control, &BrowserControl::documentChanged, this, [this, key] { newDocument(key, QString()); });
        connect(control, &BrowserControl::frameDocumentStarting, this,
                [this, key](const QUrl &address) { newDocument(key, dialogOrigin(address)); });
    }
    connect(&view, &QObject::destroyed, this, [this, key] {
        m_documents.removeIf([key](const auto &entry) { return entry.key().first == key; });
        m_pages.remove(key);
        m_watched.remove(key);
        m_ending.remove(key);
        m_viewWasEnabled.remove(key);
    });
}

void DialogGate::newDocument(const QWidget *view, const QString &origin)
{
    // The stop ends with the document; how soon the page asks again still
    // counts (a page that reloads itself after each dialog is offered the stop).
    const qint64 now = m_clock();
    if (const auto page = m_pages.find(view); page != m_pages.end()) {
        if (origin.isNull())
            newTopDocument(*page);
        else
            newFrameDocument(*page, now);
    }
    for (auto it = m_documents.begin(); it != m_documents.end(); ++it) {
        if (it.key().first != view || (!origin.isNull() && it.key().second != origin))
            continue;
        if (origin.isNull())
            newTopDocument(it->dialogs);
        else
            newFrameDocument(it->dialogs, now);
        if (!it->dialogs.stopped)
            it->downloads.clear();
    }
}

DialogGate::Document &DialogGate::documentOf(QWidget &view, const QString &origin)
{
    watch(view);
    return m_documents[Key(&view, origin)];
}

DialogGate::Ticket DialogGate::open(QWidget &view, const QUrl &origin)
{
    Ticket ticket;
    ticket.view = &view;
    ticket.origin = dialogOrigin(origin);
    if (m_endingAll || m_ending.contains(&view))
        return ticket; // its window is closing: nobody would see it
    Document &document = documentOf(view, ticket.origin);
    PageDialogs &page = m_pages[&view];
    const qint64 now = m_clock();
    const DialogAnswer answer = nextDialog(page, document.dialogs, now, &ticket.stopsPage);
    if (answer == DialogAnswer::Refuse) {
        dialogRefused(document.dialogs, now);
        dialogRefused(page, now);
        reportStopped(&view);
        return ticket;
    }
    ticket.granted = true;
    ticket.offerStop = answer == DialogAnswer::ShowOfferingStop;
    ++document.dialogs.open;
    dialogOpened(page, now);
    return ticket;
}

void DialogGate::close(const Ticket &ticket, bool stopChosen)
{
    if (!ticket.granted || !ticket.view)
        return;
    const qint64 now = m_clock();
    dialogClosed(documentOf(*ticket.view, ticket.origin).dialogs, now, stopChosen);
    dialogClosed(m_pages[ticket.view.data()], now, stopChosen && ticket.stopsPage);
}

QCheckBox *DialogGate::stopBox(const Ticket &ticket, QWidget *parent) const
{
    if (!ticket.granted || !ticket.offerStop)
        return nullptr;
    auto *box = new QCheckBox(StopDialogsText, parent);
    box->setObjectName(QStringLiteral("stopDialogs"));
    return box;
}

void DialogGate::reportStopped(QWidget *view) const
{
    if (PageWindow *window = PageWindow::of(view))
        window->tellUser(DialogsStoppedText);
}

int DialogGate::exec(QDialog &dialog, QWidget *view)
{
    // Not modal for the window system: a modal dialog keeps every close
    // request from the windows it blocks, and a page asking for the next
    // one as each closes would hold the program for good.
    dialog.setWindowModality(Qt::NonModal);
    return run(dialog, view, [&dialog] {
        QPointer<QDialog> guard(&dialog);
        QEventLoop loop;
        int result = QDialog::Rejected;
        connect(&dialog, &QDialog::finished, &loop, [&](int code) {
            result = code;
            loop.quit();
        });
        connect(&dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        if (guard && guard->isVisible())
            loop.exec();
        return result;
    });
}

int DialogGate::execOwnLoop(QDialog &dialog, QWidget *view)
{
    Q_ASSERT(!dialog.parentWidget());
    // Modal to a window of no parent: blocks none (exec() would make a
    // dialog without modality modal to the whole program).
    dialog.setWindowModality(Qt::WindowModal);
    QPointer<QDialog> guard(&dialog);
    return run(dialog, view, [guard] { return guard->exec(); });
}

int DialogGate::run(QDialog &dialog, QWidget *view, const std::function<int()> &loop)
{
    if (m_endingAll || (view && m_ending.contains(view)))
        return QDialog::Rejected;
    if (view)
        watch(*view);
    m_running.append({&dialog, view});
    updateInput(view);
    QPointer<QDialog> guard(&dialog);
    int result = QDialog::Rejected;
    if (!m_endingAll)
        result = loop();
    m_running.removeIf([&](const Running &running) { return running.dialog == guard || !running.dialog; });
    if (guard)
        guard->hide();
    updateInput(view);
    const bool ended = m_endingAll || (view && m_ending.contains(view));
    if (ended && view && !isRunning(view))
        emit endedFor(view);
    return ended ? int(QDialog::Rejected) : result;
}

bool DialogGate::isRunning(const QWidget *view) const
{
    for (const Running &running : m_running) {
        if (running.dialog && running.view == view)
            return true;
    }
    return false;
}

bool DialogGate::isEnding(const QWidget *view) const
{
    return m_endingAll || m_ending.contains(view);
}

// The view takes no input while a dialog of its page is up; afterwards it is
// as it was. Its own setting, not its effective state: a view disabled only
// by a disabled part around it has no setting of its own.
void DialogGate::updateInput(QWidget *view)
{
    if (!view)
        return;
    const bool waiting = isRunning(view);
    if (waiting && !m_viewWasEnabled.contains(view)) {
        m_viewWasEnabled.insert(view, !view->testAttribute(Qt::WA_ForceDisabled));
        view->setEnabled(false);
    } else if (!waiting && m_viewWasEnabled.contains(view)) {
        view->setEnabled(m_viewWasEnabled.take(view));
    }
}

void DialogGate::endFor(QWidget &view)
{
    watch(view);
    m_ending.insert(&view);
    const QList<Running> running = m_running;
    for (const Running &entry : running) {
        if (entry.dialog && entry.view == &view)
            entry.dialog->reject();
    }
    if (!isRunning(&view))
        emit endedFor(&view);
}

void DialogGate::endAll()
{
    if (m_endingAll)
        return;
    m_endingAll = true;
    emit endingAll();
    const QList<Running> running = m_running;
    for (const Running &entry : running) {
        if (entry.dialog)
            entry.dialog->reject();
    }
}

void DialogGate::noteDownload(const Ticket &ticket, const QUrl &address)
{
    if (!ticket.view)
        return;
    QList<QUrl> &places = documentOf(*ticket.view, ticket.origin).downloads;
    for (const QUrl &place : std::as_const(places)) {
        if (sameDownloadPlace(place, address))
            return;
    }
    places.append(address);
}

bool DialogGate::blocksRequest(QWidget &view, const QUrl &origin, const QUrl &address)
{
    const auto found = m_documents.find(Key(&view, dialogOrigin(origin)));
    if (found == m_documents.end() || !(found->dialogs.stopped || m_pages.value(&view).stopped))
        return false;
    for (const QUrl &place : found->downloads) {
        if (sameDownloadPlace(place, address)) {
            dialogRefused(found->dialogs, m_clock());
            dialogRefused(m_pages[&view], m_clock());
            reportStopped(&view);
            return true;
        }
    }
    return false;
}

} // namespace engine
