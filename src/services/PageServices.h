#pragma once

#include "services/PageServiceRules.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

class BrowserControl;
class FindBar;
class PagePrinter;
class QAction;
class QWebEngineCertificateError;
class QWebEngineClientCertificateSelection;
class QWebEngineFullScreenRequest;
class QWebEngineView;
class QWidget;

namespace engine {
class DialogGate;
class PageWindow;
}

// What a shell window does for its page's requests to the host, and the
// keys users know: printing, sign-in, certificates, client certificates,
// permissions, fullscreen, find in page, zoom, back and forward. Downloads
// are the program's (DownloadManager). Each window has its own.
class PageServices : public QObject
{
    Q_OBJECT

public:
    // For the page of `window`; the find bar goes right below the page, the
    // first time it is asked for.
    explicit PageServices(engine::PageWindow &window);

    FindBar *findBar();
    PagePrinter *printer() const { return m_printer; }
    QAction *action(services::ShellCommand command) const { return m_actions.value(command); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(services::ShellCommand command);
    engine::DialogGate &gate() const;
    void refuseCertificate(const QWebEngineCertificateError &error);
    void showRefusedCertificate(bool loaded);
    void chooseClientCertificate(QWebEngineClientCertificateSelection selection);
    void changeFullScreen(QWebEngineFullScreenRequest request);
    void watchForWheel(QObject *child);

    engine::PageWindow &m_shellWindow;
    QWidget &m_window;
    BrowserControl &m_view;
    FindBar *m_findBar = nullptr;
    PagePrinter *m_printer = nullptr;
    QMap<services::ShellCommand, QAction *> m_actions;
    QAction *m_leaveFullScreen = nullptr;
    Qt::WindowStates m_stateBeforeFullScreen;
    QUrl m_refusedAddress;
    QString m_refusedFault;
};
