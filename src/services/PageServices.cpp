/*
 * Answers what a page asks of the window around it and turns shortcuts and the wheel into page
 * actions. The constructor connects the engine page's signals to handlers here and installs the
 * event filter; shortcuts and Ctrl with the wheel then meet in run(). A refused certificate takes
 * two steps that share stored state: refuseCertificate() notes address and fault, and
 * showRefusedCertificate() uses them up when a load finishes. Choosing a client certificate goes
 * through the dialog gate in the order open, exec, close, and each way out answers the selection.
 */
#include "services/PageServices.h"

#include "engine/BrowserControl.h"
#include "engine/DialogGate.h"
#include "engine/PageWindow.h"
#include "platform/MessageBoxes.h"
#include "services/FindBar.h"
#include "services/PagePrinter.h"
#include "services/SignInDialog.h"

#include <QAction>
#include <QAuthenticator>
#include <QChildEvent>
#include <QInputDialog>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineClientCertificateSelection>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

using services::ShellCommand;

// The window's widget is the QObject parent and deletes this object with itself, so the references
// kept here must stay valid until then.
PageServices::PageServices(engine::PageWindow &window)
    : QObject(&window.widget()), m_shellWindow(window), m_window(window.widget()), m_view(window.browser())
{
    BrowserControl &browser = m_view;
    QWebEnginePage *page = browser.page();

    // gate() goes through m_view, which the initialiser list has already bound.
    m_printer = new PagePrinter(browser, gate());

    for (ShellCommand command : services::ShellCommands) {
        auto *action = new QAction(&m_window);
        action->setShortcuts(services::shortcutsFor(command));
        action->setShortcutContext(Qt::WindowShortcut);
        // command is captured by value, since the loop variable is gone when a key is pressed.
        connect(action, &QAction::triggered, this, [this, command] { platform::guarded([&] { run(command); }); });
        // An action's shortcut works only once a widget holds the action; on the window it answers
        // whichever child has the focus.
        m_window.addAction(action);
        m_actions.insert(command, action);
    }
    // Escape belongs to the page, except while it is shown fullscreen.
    m_leaveFullScreen = new QAction(&m_window);
    m_leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    m_leaveFullScreen->setShortcutContext(Qt::WindowShortcut);
    // A disabled action's shortcut does not match, so Escape reaches the page until
    // changeFullScreen() enables it.
    m_leaveFullScreen->setEnabled(false);
    connect(m_leaveFullScreen, &QAction::triggered, this,
            [this] { m_view.triggerPageAction(QWebEnginePage::ExitFullScreen); });
    m_window.addAction(m_leaveFullScreen);

    // window.print() asks here; the dialog opens once the engine's call returned.
    connect(page, &QWebEnginePage::printRequested, this, [this] {
        QMetaObject::invokeMethod(this, [this] { m_printer->print(&m_window, true); }, Qt::QueuedConnection);
    });

    // A sign-in counts as a dialog of the site that asks for it (the engine
    // tells only the address asked for): a frame of another site that asks
    // again and again is stopped as that site, not as the top page.
    connect(page, &QWebEnginePage::authenticationRequired, this, [this](const QUrl &url, QAuthenticator *authenticator) {
        SignInDialog::ask(gate(), m_view, url, services::hostText(url), false, authenticator);
    });
    // The proxy is named by its host, while the dialog counts against the address the view shows.
    connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl &, QAuthenticator *authenticator, const QString &proxyHost) {
                SignInDialog::ask(gate(), m_view, m_view.url(), proxyHost, true, authenticator);
            });

    connect(page, &QWebEnginePage::certificateError, this, &PageServices::refuseCertificate);
    connect(page, &QWebEnginePage::loadFinished, this, &PageServices::showRefusedCertificate);
    connect(page, &QWebEnginePage::selectClientCertificate, this, &PageServices::chooseClientCertificate);

    // Each request is answered at once, granted or denied, so the page is not left waiting.
    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            [page](const QUrl &origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature,
                                           services::grantsPermission(feature) ? QWebEnginePage::PermissionGrantedByUser
                                                                             : QWebEnginePage::PermissionDeniedByUser);
            });

    // Off by default in the engine; without it a page's request for fullscreen would not get here.
    page->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    connect(page, &QWebEnginePage::fullScreenRequested, this, &PageServices::changeFullScreen);

    // Ctrl with the wheel zooms; the engine's own widget inside the view
    // gets the wheel, and it is made anew now and then.
    browser.installEventFilter(this);
    // Children made before the filter was installed sent their ChildAdded unseen, so they are
    // taken here; later ones come through eventFilter().
    for (QObject *child : browser.children())
        watchForWheel(child);
}

engine::DialogGate &PageServices::gate() const
{
    return m_view.dialogGate();
}

FindBar *PageServices::findBar()
{
    // Made when first asked for: most windows never search, and a start
    // that builds it holds the page's first load back.
    if (!m_findBar) {
        m_findBar = new FindBar(m_view, &m_window);
        m_shellWindow.addBar(*m_findBar, engine::PageWindow::BarPlace::BelowPage);
    }
    return m_findBar;
}

void PageServices::run(ShellCommand command)
{
    switch (command) {
    case ShellCommand::Find:
        findBar()->open();
        break;
    case ShellCommand::Print:
        m_printer->print(&m_window, false);
        break;
    case ShellCommand::ZoomIn:
        m_view.setZoomFactor(services::zoomedIn(m_view.zoomFactor()));
        break;
    case ShellCommand::ZoomOut:
        m_view.setZoomFactor(services::zoomedOut(m_view.zoomFactor()));
        break;
    case ShellCommand::ZoomReset:
        m_view.setZoomFactor(1.0);
        break;
    case ShellCommand::Back:
        m_view.triggerPageAction(QWebEnginePage::Back);
        break;
    case ShellCommand::Forward:
        m_view.triggerPageAction(QWebEnginePage::Forward);
        break;
    }
}

void PageServices::refuseCertificate(const QWebEngineCertificateError &error)
{
    // Never an exception for a bad certificate: the connection stops here.
    QWebEngineCertificateError refused = error;
    // The signal hands over a const error and rejecting is not const; copies share one state, so
    // rejecting the copy answers the engine.
    refused.rejectCertificate();
    m_refusedAddress = error.url();
    m_refusedFault = services::certificateFaultText(error.type());
}

void PageServices::showRefusedCertificate(bool loaded)
{
    // An empty address means no refusal is pending.
    if (m_refusedAddress.isEmpty())
        return;
    const QUrl refused = m_refusedAddress;
    // Cleared before any comparison: one refusal is spent by the next finished load, so it cannot
    // replace a later page.
    m_refusedAddress.clear();
    // Only the page itself is replaced; a frame that was refused shows the
    // engine's error in its place.
    const QUrl shown = m_view.url();
    // Scheme, host and port decide, not the path: a refusal for /a still counts when the view
    // shows /b on the same server.
    if (loaded || shown.host() != refused.host() || shown.port() != refused.port()
        || shown.scheme() != refused.scheme())
        return;
    // setHtml() ends in another loadFinished; with the address already cleared, that call returns
    // at once.
    m_view.setHtml(services::certificateErrorPage(services::hostText(refused), m_refusedFault));
}

void PageServices::chooseClientCertificate(QWebEngineClientCertificateSelection selection)
{
    const QList<QSslCertificate> certificates = selection.certificates();
    QStringList labels;
    // Labels keep the order of the certificates, so a position in one list serves for the other.
    for (const QSslCertificate &certificate : certificates) {
        labels.append(services::clientCertificateLabel(
            certificate.subjectInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")),
            certificate.issuerInfo(QSslCertificate::CommonName).join(QStringLiteral(", ")),
            certificate.expiryDate()));
    }
    const engine::DialogGate::Ticket ticket = gate().open(m_view, m_view.url());
    if (!ticket.granted) {
        selection.selectNone();
        return;
    }
    // The window may close while the dialog is open.
    QPointer<QInputDialog> dialog = new QInputDialog(&m_window);
    dialog->setWindowTitle(services::ClientCertificateTitle);
    dialog->setLabelText(services::clientCertificatePrompt(services::hostText(selection.host())));
    dialog->setComboBoxItems(labels);
    dialog->setComboBoxEditable(false);
    dialog->setOkButtonText(QStringLiteral("确定"));
    dialog->setCancelButtonText(QStringLiteral("不使用证书"));
    const bool accepted = gate().exec(*dialog, &m_view) == QDialog::Accepted;
    gate().close(ticket, false);
    // A dialog deleted meanwhile gives -1, which ends in selectNone() as a cancel does.
    const qsizetype chosen = dialog ? labels.indexOf(dialog->textValue()) : -1;
    delete dialog;
    if (accepted && chosen >= 0)
        selection.select(certificates.at(chosen));
    else
        selection.selectNone();
}

void PageServices::changeFullScreen(QWebEngineFullScreenRequest request)
{
    request.accept();
    if (request.toggleOn()) {
        // A repeated request must not overwrite the saved state with a fullscreen one.
        if (m_window.isFullScreen())
            return;
        m_stateBeforeFullScreen = m_window.windowState();
        m_shellWindow.showChrome(false); // the page alone
        m_window.showFullScreen();
        m_leaveFullScreen->setEnabled(true);
        return;
    }
    m_leaveFullScreen->setEnabled(false);
    m_shellWindow.showChrome(true);
    // A window that was maximized comes back maximized, as only the fullscreen bit is masked out.
    m_window.setWindowState(m_stateBeforeFullScreen & ~Qt::WindowFullScreen);
}

void PageServices::watchForWheel(QObject *child)
{
    // ChildAdded can arrive while the child is still being constructed, so only its being a widget
    // is asked.
    if (child->isWidgetType())
        child->installEventFilter(this);
}

bool PageServices::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_view) {
        if (event->type() == QEvent::ChildAdded)
            watchForWheel(static_cast<QChildEvent *>(event)->child());
        return false;
    }
    if (event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        const int direction = services::wheelZoomDirection(wheel->angleDelta().y(), wheel->modifiers());
        if (direction != 0) {
            // Swallowed afterwards so that the page does not scroll too; a plain wheel gives 0 and
            // passes on.
            run(direction > 0 ? ShellCommand::ZoomIn : ShellCommand::ZoomOut);
            return true;
        }
    }
    return false;
}
