#pragma once

#include "services/PageServiceRules.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;
class QWebEngineDownloadRequest;
class QWebEnginePage;
class QWebEngineProfile;

namespace engine {
class DialogGate;
}

// One download as the user sees it: name, progress, what happened, and what
// can be done with it.
class DownloadRow : public QWidget
{
    Q_OBJECT

public:
    DownloadRow(const QString &targetPath, QWidget *parent);

    QString targetPath() const { return m_targetPath; }
    QString statusText() const;
    services::DownloadPhase phase() const { return m_progress.phase; }
    void setProgress(const services::DownloadProgress &progress);
    // "打开文件": hands the file to the desktop, unless the desktop would run it.
    void openFile();

    QPushButton *openFileButton = nullptr;
    QPushButton *openFolderButton = nullptr;
    QPushButton *cancelButton = nullptr;

private:
    QString m_targetPath;
    services::DownloadProgress m_progress;
    QLabel *m_name = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_bar = nullptr;
};

// Every download of the program. Lives as long as the main window, so a
// download started from a pop-up goes on, and stays in view, after the
// pop-up closed. Nothing is saved before the user chose where; the engine
// writes into "<name>.download" and renames it only once complete, so a
// failed or cancelled download never leaves a partial file under the name
// the user chose; the partial file itself is removed when a download fails
// or the program ends while it runs.
class DownloadManager : public QObject
{
    Q_OBJECT

public:
    // Asks where to save: the suggested path in, the chosen path out, empty
    // when the user cancelled. A download's save dialog is one of its page's
    // dialogs: with `stopFurther` (the program's rule for page dialogs offers
    // it), it also offers to stop that document's dialogs, and says whether
    // the user chose so. A stopped document's downloads are cancelled before
    // anything is asked.
    using SavePathChooser =
        std::function<QString(QWidget *parent, const QString &suggestedPath, bool *stopFurther)>;

    // The downloads of `profile`'s pages, whose save dialogs run under `gate`.
    DownloadManager(QWebEngineProfile *profile, engine::DialogGate &gate, QObject *owner);
    ~DownloadManager() override;

    // The folder the save dialog starts in; the user's download folder
    // unless set.
    void setDownloadFolder(const QString &folder) { m_folder = folder; }
    QString downloadFolder() const;

    // Replaces the save dialog (tests); an empty chooser brings it back.
    void setSavePathChooser(SavePathChooser chooser);

    // The window the download window belongs to (the main window): it is
    // kept in front of that window and centred over it. Told by the window
    // layer; none: a window of its own, centred on the screen.
    void setOwnerWindow(QWidget *owner);

    QWidget *downloadWindow() const { return m_window; }
    QList<DownloadRow *> rows() const;

    // Where the engine writes a download to `path` until it is complete.
    static QString partialFilePath(const QString &path);

private:
    struct Download
    {
        QPointer<QWebEngineDownloadRequest> request;
        QPointer<DownloadRow> row;
        QString directory;
        QString fileName;
    };

    // Qt's save dialog, starting on `suggestedPath`.
    QString askSavePath(QWidget *parent, const QString &suggestedPath, bool *stopFurther);
    void onDownloadRequested(QWebEngineDownloadRequest *request);
    void follow(quint32 id, QWebEngineDownloadRequest *request);
    void update(quint32 id);
    void makeWindow();
    void showWindow();
    void removePartialFile(const Download &download);

    QWebEngineProfile *m_profile = nullptr;
    engine::DialogGate &m_gate;
    QPointer<QWidget> m_owner;
    QString m_folder;
    SavePathChooser m_chooser;
    QPointer<QWidget> m_window;
    QVBoxLayout *m_list = nullptr;
    QHash<quint32, Download> m_downloads;
};
