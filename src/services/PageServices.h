#pragma once

#include "services/PageServiceRules.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

class FindBar;
class PagePrinter;
class QAction;
class QBoxLayout;
class QWebEngineCertificateError;
class QWebEngineClientCertificateSelection;
class QWebEngineFullScreenRequest;
class QWebEngineView;
class QWidget;

namespace engine {
class DialogGate;
}

// What a shell window does for its page's requests to the host, and the
// keys users know: printing, sign-in, certificates, client certificates,
// permissions, fullscreen, find in page, zoom, back and forward. Downloads
// are the program's (DownloadManager). Each window has its own.
class PageServices : public QObject
{
    Q_OBJECT

public:
    // The find bar goes into `layout` right below the browser control, the
    // first time it is asked for. The page's dialogs run under `gate`.
    PageServices(QWidget &window, QWebEngineView &browser, QBoxLayout &layout, engine::DialogGate &gate);

    FindBar *findBar();
    PagePrinter *printer() const { return m_printer; }
    QAction *action(services::ShellCommand command) const { return m_actions.value(command); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run(services::ShellCommand command);
    engine::DialogGate &gate() const { return m_gate; }
    void refuseCertificate(const QWebEngineCertificateError &error);
    void showRefusedCertificate(bool loaded);
    void chooseClientCertificate(QWebEngineClientCertificateSelection selection);
    void changeFullScreen(QWebEngineFullScreenRequest request);
    void watchForWheel(QObject *child);

    QWidget &m_window;
    QWebEngineView &m_view;
    QBoxLayout &m_layout;
    engine::DialogGate &m_gate;
    FindBar *m_findBar = nullptr;
    PagePrinter *m_printer = nullptr;
    QMap<services::ShellCommand, QAction *> m_actions;
    QAction *m_leaveFullScreen = nullptr;
    Qt::WindowStates m_stateBeforeFullScreen;
    QList<QPointer<QWidget>> m_hiddenForFullScreen;
    QUrl m_refusedAddress;
    QString m_refusedFault;
};
