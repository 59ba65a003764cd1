#include "services/DownloadManager.h"

#include "engine/BrowserControl.h"
#include "engine/DialogGate.h"
#include "engine/PageWindow.h"
#include "platform/MessageBoxes.h"
#include "services/ServerText.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QMessageBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

using services::DownloadPhase;
using services::DownloadProgress;

namespace {

DownloadPhase phaseOf(QWebEngineDownloadRequest::DownloadState state)
{
    switch (state) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        return DownloadPhase::Finished;
    case QWebEngineDownloadRequest::DownloadCancelled:
        return DownloadPhase::Cancelled;
    case QWebEngineDownloadRequest::DownloadInterrupted:
        return DownloadPhase::Failed;
    default:
        return DownloadPhase::Running;
    }
}

// The shell window whose page asked for the download, while it exists.
// A file's name in one line, elided in the middle when the window is
// narrower: a long name never stretches the window past the screen.
class ElidedLabel : public QLabel
{
public:
    ElidedLabel(const QString &text, QWidget *parent) : QLabel(parent), m_full(text)
    {
        setTextFormat(Qt::PlainText);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(1);
        QLabel::setText(text);
    }
    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        QLabel::setText(fontMetrics().elidedText(m_full, Qt::ElideMiddle, contentsRect().width()));
    }

private:
    QString m_full;
};

// The page of the shell window `window`, not of one of the windows it owns.
QWidget *browserIn(QWidget *window)
{
    engine::PageWindow *shown = window ? engine::PageWindow::of(window) : nullptr;
    return shown && &shown->widget() == window ? &shown->browser() : nullptr;
}

QWidget *windowOf(QWebEngineDownloadRequest *request, QObject *fallback)
{
    if (QWebEnginePage *page = request->page()) {
        if (auto *view = qobject_cast<QWidget *>(page->parent()))
            return view->window();
    }
    return qobject_cast<QWidget *>(fallback);
}

} // namespace

DownloadRow::DownloadRow(const QString &targetPath, QWidget *parent) : QWidget(parent), m_targetPath(targetPath)
{
    auto *layout = new QVBoxLayout(this);
    m_name = new ElidedLabel(QFileInfo(targetPath).fileName(), this);
    m_name->setToolTip(QDir::toNativeSeparators(targetPath));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, 0);
    m_bar->setTextVisible(false);
    m_status = new QLabel(this);
    m_status->setTextFormat(Qt::PlainText);
    // Wide enough for the running figures, so the window does not widen
    // (and leave its place over the main window) as they grow.
    DownloadProgress widest;
    widest.received = widest.total = 1000LL * 1024 * 1024 - 1;
    m_status->setMinimumWidth(m_status->fontMetrics().horizontalAdvance(services::downloadStatusText(widest)));
    auto *buttons = new QHBoxLayout;
    openFileButton = new QPushButton(services::OpenFileText, this);
    openFolderButton = new QPushButton(services::OpenFolderText, this);
    cancelButton = new QPushButton(services::CancelDownloadText, this);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(openFileButton);
    buttons->addWidget(openFolderButton);
    buttons->addWidget(cancelButton);
    layout->addWidget(m_name);
    layout->addWidget(m_bar);
    layout->addLayout(buttons);

    connect(openFileButton, &QPushButton::clicked, this, &DownloadRow::openFile);
    connect(openFolderButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_targetPath).absolutePath())); });
    setProgress(m_progress);
}

// The desktop runs what it is handed when that is a program, a script or a
// launcher: such a file is not opened; its folder is offered instead.
void DownloadRow::openFile()
{
    const QFileInfo file(m_targetPath);
    if (!services::desktopWouldRunFile(m_targetPath)) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(m_targetPath));
        return;
    }
    QMessageBox box(QMessageBox::Warning, services::RefusedToOpenTitle, services::refusedToOpenText(file.fileName()),
                    QMessageBox::NoButton, window());
    box.setObjectName(QStringLiteral("refusedToOpen"));
    QPushButton *folder = box.addButton(services::OpenFolderText, QMessageBox::AcceptRole);
    box.addButton(services::CancelText, QMessageBox::RejectRole);
    box.setDefaultButton(folder);
    box.exec();
    if (box.clickedButton() == folder)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}

QString DownloadRow::statusText() const
{
    return m_status->text();
}

void DownloadRow::setProgress(const DownloadProgress &progress)
{
    m_progress = progress;
    m_status->setText(services::downloadStatusText(progress));
    const bool running = progress.phase == DownloadPhase::Running;
    const int percent = services::downloadPercent(progress.received, progress.total);
    if (running && percent < 0) {
        m_bar->setRange(0, 0); // busy: the size is not known
    } else {
        m_bar->setRange(0, 100);
        m_bar->setValue(progress.phase == DownloadPhase::Finished ? 100 : qMax(percent, 0));
    }
    m_bar->setVisible(running);
    openFileButton->setEnabled(progress.phase == DownloadPhase::Finished);
    openFolderButton->setEnabled(progress.phase == DownloadPhase::Finished);
    cancelButton->setVisible(running);
}

DownloadManager::DownloadManager(QWebEngineProfile *profile, engine::DialogGate &gate, QObject *owner)
    : QObject(owner), m_profile(profile), m_gate(gate)
{
    setSavePathChooser({});
    connect(profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *request) {
        platform::guarded([&] { onDownloadRequested(request); });
    });
}

DownloadManager::~DownloadManager()
{
    // Closing the program stops what still runs, and what it wrote so far
    // goes: the engine, ending, does not always remove it.
    for (const Download &download : std::as_const(m_downloads)) {
        if (download.request && !download.request->isFinished()) {
            download.request->cancel();
            removePartialFile(download);
        }
    }
    delete m_window;
}

QString DownloadManager::partialFilePath(const QString &path)
{
    return path + services::PartialFileSuffix;
}

void DownloadManager::removePartialFile(const Download &download)
{
    const QString partial = partialFilePath(QDir(download.directory).filePath(download.fileName));
    // Only a file the engine wrote: never what a link there points to.
    const QFileInfo info(partial);
    if (info.isFile() && !info.isSymLink())
        QFile::remove(partial);
}

void DownloadManager::setSavePathChooser(SavePathChooser chooser)
{
    if (chooser)
        m_chooser = std::move(chooser);
    else
        m_chooser = [this](QWidget *parent, const QString &suggestedPath, bool *stopFurther) {
            return askSavePath(parent, suggestedPath, stopFurther);
        };
}

QString DownloadManager::downloadFolder() const
{
    if (!m_folder.isEmpty())
        return m_folder;
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return folder;
}

void DownloadManager::setOwnerWindow(QWidget *owner)
{
    m_owner = owner;
    if (m_window && m_window->parentWidget() != owner) {
        const bool shown = m_window->isVisible();
        m_window->setParent(owner, m_window->windowFlags());
        if (shown)
            showWindow();
    }
}

QList<DownloadRow *> DownloadManager::rows() const
{
    return m_window ? m_window->findChildren<DownloadRow *>() : QList<DownloadRow *>();
}

QString DownloadManager::askSavePath(QWidget *parent, const QString &suggestedPath, bool *stopFurther)
{
    // On the heap: the window it belongs to may be closed, and deleted,
    // while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, services::SaveDialogTitle);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    QCheckBox *stop = nullptr;
    if (stopFurther) {
        // Qt's own dialog, which takes one more line below its own.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        if (auto *grid = qobject_cast<QGridLayout *>(dialog->layout())) {
            stop = new QCheckBox(engine::StopDialogsText, dialog);
            stop->setObjectName(QStringLiteral("stopDialogs"));
            grid->addWidget(stop, grid->rowCount(), 0, 1, grid->columnCount());
        }
    }
    dialog->setDirectory(QFileInfo(suggestedPath).absolutePath());
    dialog->selectFile(QFileInfo(suggestedPath).fileName());
    // Run as every page dialog is: the window's close box keeps working.
    const bool accepted = m_gate.exec(*dialog, browserIn(parent)) == QDialog::Accepted;
    if (!dialog)
        return QString();
    if (stopFurther)
        *stopFurther = stop && stop->isChecked();
    const QString chosen = accepted ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return chosen;
}

void DownloadManager::onDownloadRequested(QWebEngineDownloadRequest *request)
{
    const quint32 id = request->id();
    const auto known = m_downloads.find(id);
    if (known != m_downloads.end() && known->row) {
        // The engine resumes an interrupted download as a new request for the
        // same download: it goes on where the user chose, without asking again.
        request->setDownloadDirectory(known->directory);
        request->setDownloadFileName(known->fileName);
        request->accept();
        follow(id, request);
        return;
    }

    // The save dialog is one of the page's dialogs: a document whose dialogs
    // the user stopped gets no download (and its window says so); its next
    // request for the same place is not even sent.
    QPointer<QWebEnginePage> page = request->page();
    if (BrowserControl::isRetiredPage(page)) {
        request->cancel(); // its window is gone
        return;
    }
    QPointer<BrowserControl> control = page ? qobject_cast<BrowserControl *>(page->parent()) : nullptr;
    if (control)
        control->keepPageForDownloads();
    engine::DialogGate::Ticket ticket;
    if (control) {
        engine::DialogGate &gate = control->dialogGate();
        ticket = gate.open(*control, page->url());
        gate.noteDownload(ticket, request->url());
        if (!ticket.granted) {
            request->cancel();
            return;
        }
    }
    const bool offerStop = ticket.offerStop;

    const QString folder = downloadFolder();
    QDir().mkpath(folder);
    // An old server's name in its system's code page reads as the server meant it.
    const QString suggested = services::suggestedSavePath(
        folder, services::textFromServerBytes(request->suggestedFileName(), services::legacyCodePageOfThisSystem()));
    QPointer<QWebEngineDownloadRequest> guard(request);
    bool stopFurther = false;
    const QString chosen = m_chooser(windowOf(request, parent()), suggested, offerStop ? &stopFurther : nullptr);
    m_gate.close(ticket, stopFurther);
    if (!guard)
        return;
    if (chosen.isEmpty()) {
        request->cancel();
        return;
    }

    // Also a name the user typed: the engine's working name must fit.
    const QFileInfo target(QDir(QFileInfo(chosen).absolutePath())
                               .filePath(services::fitDownloadFileName(QFileInfo(chosen).fileName())));
    Download download;
    download.directory = target.absolutePath();
    download.fileName = target.fileName();
    request->setDownloadDirectory(download.directory);
    request->setDownloadFileName(download.fileName);
    request->accept();

    makeWindow();
    auto *row = new DownloadRow(target.absoluteFilePath(), m_window);
    m_list->insertWidget(0, row); // the newest on top
    showWindow(); // with the row, so that it is sized and placed with it
    connect(row->cancelButton, &QPushButton::clicked, this, [this, id] {
        const Download found = m_downloads.value(id);
        if (found.request && !found.request->isFinished())
            found.request->cancel();
    });
    download.row = row;
    m_downloads.insert(id, download);
    follow(id, request);
}

void DownloadManager::follow(quint32 id, QWebEngineDownloadRequest *request)
{
    m_downloads[id].request = request;
    const auto changed = [this, id, request] {
        if (m_downloads.value(id).request == request)
            update(id);
    };
    connect(request, &QWebEngineDownloadRequest::receivedBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::totalBytesChanged, this, changed);
    connect(request, &QWebEngineDownloadRequest::stateChanged, this, changed);
    update(id);
}

void DownloadManager::update(quint32 id)
{
    const Download download = m_downloads.value(id);
    if (!download.request || !download.row)
        return;
    QWebEngineDownloadRequest *request = download.request;
    DownloadProgress progress;
    progress.phase = phaseOf(request->state());
    progress.received = request->receivedBytes();
    progress.total = request->totalBytes();
    progress.interruptReason = int(request->interruptReason());
    const DownloadPhase before = download.row->phase();
    download.row->setProgress(progress);
    if (progress.phase == DownloadPhase::Failed || progress.phase == DownloadPhase::Cancelled)
        removePartialFile(download); // the engine keeps what a failed download wrote
    if (before == DownloadPhase::Running && progress.phase != DownloadPhase::Running) {
        // Finished or failed: tell the user, wherever they are now.
        showWindow();
        QApplication::alert(m_window);
    }
}

void DownloadManager::makeWindow()
{
    if (!m_window) {
        // A dialog of the main window, not of the window the download came
        // from (that one may close first): in front of the main window,
        // without a taskbar entry, centred over it when first shown.
        m_window = new QDialog(m_owner);
        m_window->setWindowTitle(services::DownloadWindowTitle);
        m_window->setObjectName(QStringLiteral("downloads"));
        m_list = new QVBoxLayout(m_window);
    }
}

void DownloadManager::showWindow()
{
    makeWindow();
    // As large as its rows: the first show sizes it, a row added later
    // makes it grow.
    if (m_window->isVisible()) {
        QSize size = m_window->size().expandedTo(m_window->sizeHint());
        if (const QScreen *screen = m_window->screen())
            size = size.boundedTo(screen->availableGeometry().size() * 2 / 3);
        m_window->resize(size.expandedTo(m_window->size()));
    }
    m_window->show();
    // Forward whenever a download starts or ends, over the shell's other
    // windows; the keyboard stays where the user is.
    m_window->raise();
}
