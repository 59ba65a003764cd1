#include "services/DownloadManager.h"

#include "platform/MessageBoxes.h"

#include <QApplication>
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

QPointer<DownloadManager> currentManager;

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
    m_name = new QLabel(QFileInfo(targetPath).fileName(), this);
    m_name->setTextFormat(Qt::PlainText);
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

    connect(openFileButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_targetPath)); });
    connect(openFolderButton, &QPushButton::clicked, this,
            [this] { QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(m_targetPath).absolutePath())); });
    setProgress(m_progress);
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

DownloadManager::DownloadManager(QWebEngineProfile *profile, QObject *owner) : QObject(owner), m_profile(profile)
{
    currentManager = this;
    m_chooser = &DownloadManager::askSavePath;
    connect(profile, &QWebEngineProfile::downloadRequested, this, [this](QWebEngineDownloadRequest *request) {
        platform::guarded([&] { onDownloadRequested(request); });
    });
}

DownloadManager::~DownloadManager()
{
    // Closing the program stops what still runs; the engine then removes
    // its unfinished files.
    for (const Download &download : std::as_const(m_downloads)) {
        if (download.request && !download.request->isFinished())
            download.request->cancel();
    }
    delete m_window;
}

DownloadManager *DownloadManager::current()
{
    return currentManager;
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

QString DownloadManager::askSavePath(QWidget *parent, const QString &suggestedPath)
{
    // On the heap: the window it belongs to may be closed, and deleted,
    // while the dialog is open.
    QPointer<QFileDialog> dialog = new QFileDialog(parent, services::SaveDialogTitle);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDirectory(QFileInfo(suggestedPath).absolutePath());
    dialog->selectFile(QFileInfo(suggestedPath).fileName());
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return QString();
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

    const QString folder = downloadFolder();
    QDir().mkpath(folder);
    const QString suggested = services::suggestedSavePath(folder, request->suggestedFileName());
    QPointer<QWebEngineDownloadRequest> guard(request);
    const QString chosen = m_chooser(windowOf(request, parent()), suggested);
    if (!guard)
        return;
    if (chosen.isEmpty()) {
        request->cancel();
        return;
    }

    const QFileInfo target(chosen);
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
