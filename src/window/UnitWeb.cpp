#include "window/UnitWeb.h"

#include "config/ConfigFile.h"
#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "engine/EngineRules.h"
#include "handoff/LoginHandOff.h"
#include "platform/Error.h"
#include "platform/FloatingPoint.h"
#include "platform/MessageBoxes.h"
#include "platform/NativeWindow.h"
#include "platform/WarningBox.h"
#include "platform/WindowTitle.h"
#include "services/PageDialogs.h"
#include "services/PageServices.h"
#include "window/FocusKeeper.h"
#include "window/StatusBar.h"
#include "window/WindowRules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QMenu>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Every message of the application passes the window's handler first.
class ApplicationEventsHook : public QObject
{
public:
    explicit ApplicationEventsHook(TMainForm &form) : QObject(&form), m_form(form)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        return m_form.ApplicationEventsMessage(receiver, event);
    }

private:
    TMainForm &m_form;
};

} // namespace

namespace {

// A pop-up belongs to the main window: no taskbar entry of its own, in front
// of the main window, minimised with it. It keeps the buttons of a window.
constexpr Qt::WindowFlags PopUpWindowFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
    | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;

Qt::WindowFlags formWindowFlags(QWidget *owner, Qt::WindowFlags asked)
{
    if (asked != Qt::WindowFlags())
        return asked;
    return owner ? PopUpWindowFlags : Qt::WindowFlags(Qt::Window);
}

} // namespace

TMainForm::TMainForm(window::WindowContext &context, QWidget *owner, StartPage startPage, Qt::WindowFlags flags)
    : QMainWindow(owner, formWindowFlags(owner, flags)), m_context(context), m_startPage(startPage)
{
    context.formMade(*this);
    // A closed pop-up is gone: its page stops and its memory returns.
    setAttribute(Qt::WA_DeleteOnClose, this != MainForm());
    // Every window besides the main one counts towards what pages may open.
    if (this != MainForm())
        context.browserProfile().countOpenWindow(this);

    setWindowTitle(QString());
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setBackgroundRole(QPalette::Button);

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    m_layout = layout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    WebBrowserMain = new BrowserControl(context.browserProfile(), *this, client);
    m_pageDialogs = new PageDialogs(*WebBrowserMain, WebBrowserMain->dialogGate());
    WebBrowserMain->setPageBoxes(m_pageDialogs);
    StatusBarMain = new StatusBar(client);
    StatusBarMain->setPanelText(0, window::MakerName);
    StatusBarMain->setPanelText(2, window::RightsNotice);
    StatusBarMain->onDrawPanel = [this](int panel, const QRect &rect) {
        platform::guarded([&] { StatusBarMainDrawPanel(panel, rect); });
    };
    layout->addWidget(WebBrowserMain, 1);
    layout->addWidget(StatusBarMain);
    setCentralWidget(client);
    new FocusKeeper(*this, *WebBrowserMain); // the part a page's dialog turns off
    connect(WebBrowserMain, &QWebEngineView::loadFinished, this, [this] { m_context.returnFreedMemorySoon(); });
    m_loginHandOff = new handoff::LoginHandOff(*WebBrowserMain, this == MainForm() ? nullptr : MainForm()->m_loginHandOff,
                                               warnings(), this);
    connect(WebBrowserMain, &QWebEngineView::loadFinished, m_loginHandOff, &handoff::LoginHandOff::pageLoaded);
    connect(WebBrowserMain, &BrowserControl::documentChanged, m_loginHandOff, &handoff::LoginHandOff::documentChanged);
    connect(WebBrowserMain, &BrowserControl::navigatedByShell, m_loginHandOff, &handoff::LoginHandOff::startCountAgain);
    connect(m_loginHandOff, &handoff::LoginHandOff::noteChanged, this, &TMainForm::showLoginNote);
    m_services = new PageServices(*this);
    // The size in normal state; whoever shows the window shows it maximised
    // (a state set before the first show is lost once the engine's view exists).
    resize(1113, 655);

    new ApplicationEventsHook(*this);
    // A close that waited for the page's dialogs to be answered goes on.
    connect(&WebBrowserMain->dialogGate(), &engine::DialogGate::endedFor, this, [this](QWidget *view) {
        if (m_closeAfterDialogs && view == WebBrowserMain)
            QTimer::singleShot(0, this, &QWidget::close);
    });

    platform::guarded([this] { FormCreate(); });
    WebBrowserMain->createEngineView();
}

TMainForm::~TMainForm()
{
    m_context.returnFreedMemorySoon();
    if (ProgressBar && !ProgressBar->parent())
        delete ProgressBar;
    const bool main = this == MainForm();
    m_context.formGone(*this);
    if (main) {
        // Gone with its windows: pages of a window made later ask again.
        WebBrowserMain->dialogGate().resume();
        // The program ends with it: no page outlives its window any more.
        for (BrowserControl *control : findChildren<BrowserControl *>())
            control->keepPageForDownloads(false);
    }
}

PagePrinter *TMainForm::printer() const
{
    return m_services->printer();
}

void TMainForm::FormCreate()
{
    platform::setFloatingPointControlWord();

    ProgressBar = new PanelProgressBar();
    StatusBarMain->setProgressBar(ProgressBar);
    ProgressBar->setRange(0, 100);
    ProgressBar->setValue(0);
    ProgressBar->setTextVisible(false);
    m_progressBarVisible = true;

    // An address that cannot be opened stops nothing else: the window gets
    // its dialog caption, its About item and the main window's title all the
    // same, and the user is told once the window is up.
    QString startFault;
    if (m_startPage == StartPage::Configured) {
        const QString address = ReadConfigValue(config::UrlKey, warnings());
        try {
            if (this == MainForm())
                m_loginHandOff->followStartNavigation();
            WebBrowserMain->Navigate(address);
        } catch (const platform::Error &) {
            startFault = window::startAddressFaultText(address);
        }
    }

    WebBrowserMain->setDialogCaption(ReadConfigValue(config::DialogBoxTitleKey, warnings()));

#ifdef Q_OS_WIN
    HMENU menu = GetSystemMenu(HWND(winId()), FALSE);
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, window::AboutCommandId,
                reinterpret_cast<LPCWSTR>(window::AboutCommandText.utf16()));
#endif
    // Elsewhere the same item lives in the status bar's context menu.
    m_systemMenu = new QMenu(this);
    m_systemMenu->addSeparator();
    QAction *about = m_systemMenu->addAction(window::AboutCommandText);
    about->setData(window::AboutCommandId);
    connect(about, &QAction::triggered, this, [this, about] {
        platform::guarded([&] { SystemMenuCommand(about->data().toInt()); });
    });
    // The status bar takes no focus: from the keyboard, About is the last
    // item of the page's context menu (the menu key, Shift+F10).
    WebBrowserMain->setWindowCommands({about});
    StatusBarMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StatusBarMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_systemMenu->popup(StatusBarMain->mapToGlobal(at)); });
    // A page that keeps its context menu to itself (oncontextmenu="return
    // false", common on intranet pages) leaves Shift+F10 and the menu key
    // nothing: this key opens the status bar's menu from the keyboard, at
    // the status bar, with About ready for Return.
    auto *menuKey = new QShortcut(window::WindowMenuKey, this);
    connect(menuKey, &QShortcut::activated, this, [this, about] {
        const QPoint corner = StatusBarMain->mapToGlobal(QPoint(0, 0));
        m_systemMenu->popup(corner - QPoint(0, m_systemMenu->sizeHint().height()));
        m_systemMenu->setActiveAction(about);
    });

    const QString appName = ReadConfigValue(config::AppNameKey, warnings());
    if (TMainForm *main = MainForm())
        main->setWindowTitle(platform::titleAsWritten(window::mainWindowCaption(appName)));

    if (!startFault.isEmpty()) {
        // Nothing loads, so no load ends: the status bar settles now.
        WebBrowserMainDownloadComplete();
        QTimer::singleShot(0, this, [this, startFault] { platform::showDefaultErrorBox(startFault, this); });
    }
}

void TMainForm::SystemMenuCommand(int commandId)
{
    if ((commandId & 0xFFFF) != window::AboutCommandId)
        return;
    QDesktopServices::openUrl(QUrl::fromUserInput(ReadConfigValue(config::AppUrlKey, warnings())));
}

bool TMainForm::ApplicationEventsMessage(QObject *, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (!window::isDroppedKey(type, key->key(), key->modifiers()))
        return false;
    event->accept();
    return true;
}

void TMainForm::RestoreRequest()
{
    TMainForm *main = MainForm();
    if (!main)
        return;
    if (main->windowState() & Qt::WindowMinimized) {
        main->setWindowState((main->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
        main->show();
        main->activateWindow();
        return;
    }
    // Flash without activating; the foreground request that follows brings it forward.
    platform::requestAttention(main->windowHandle());
}

void TMainForm::showLoginNote(const QString &note)
{
    // Gone, the state panel says the load state again.
    StatusBarMain->setPanelText(0, note.isEmpty() ? window::stateText(WebBrowserMain->ReadyState(), window::MakerName) : note);
}

void TMainForm::WebBrowserMainBeforeNavigate2(BrowserControl &, const NavigationRequest &request, bool &cancel)
{
    m_loginHandOff->beforeNavigate(request, cancel);
}

void TMainForm::tellUser(const QString &text)
{
    StatusBarMain->setPanelText(0, text);
}

void TMainForm::addBar(QWidget &bar, BarPlace place)
{
    bar.setParent(centralWidget());
    const int at = place == BarPlace::BelowPage ? m_layout->indexOf(WebBrowserMain) + 1 : m_layout->indexOf(StatusBarMain);
    m_layout->insertWidget(at, &bar);
}

void TMainForm::showStatusBar(bool shown)
{
    StatusBarMain->setVisible(shown);
}

int TMainForm::statusBarHeight() const
{
    return StatusBarMain->height();
}

void TMainForm::showChrome(bool shown)
{
    if (!shown) {
        for (int i = 0; i < m_layout->count(); ++i) {
            QWidget *widget = m_layout->itemAt(i)->widget();
            if (widget && widget != WebBrowserMain && widget->isVisible()) {
                m_hiddenChrome.append(widget);
                widget->hide();
            }
        }
        return;
    }
    for (const QPointer<QWidget> &widget : std::as_const(m_hiddenChrome)) {
        if (widget)
            widget->show();
    }
    m_hiddenChrome.clear();
}

void TMainForm::setTakesInput(bool takes)
{
    centralWidget()->setEnabled(takes);
}

BrowserControl *TMainForm::WebBrowserMainNewWindow2(bool askedByUser)
{
    // Pages open windows by themselves only up to the program's bound
    // (engine::mayOpenWindow); one the user asked for always opens.
    if (!m_context.browserProfile().mayOpenWindow(askedByUser))
        return nullptr;
    auto *popup = new TMainForm(m_context, MainForm());
    popup->winId();
    platform::setSkipTaskbar(popup->windowHandle());
    popup->showMaximized();
    popup->raise();
    popup->activateWindow();
    return popup->WebBrowserMain;
}

void TMainForm::WebBrowserMainNewWindowRefused()
{
    tellUser(engine::TooManyWindowsText);
}

void TMainForm::WebBrowserMainCloseQuery()
{
    close();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    engine::DialogGate &gate = WebBrowserMain->dialogGate();
    if (this == MainForm()) {
        // Whatever the pages have open, the program ends: every dialog of
        // every page is answered "cancel" (the loops they run in return),
        // none comes any more, and every window goes from the screen now.
        event->accept();
        gate.endAll();
        const QList<QWidget *> windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            for (QWidget *owner = window->parentWidget(); owner; owner = owner->parentWidget()) {
                if (owner == this) {
                    window->hide();
                    break;
                }
            }
        }
        emit closed();
        return;
    }
    // A dialog of the page is holding up its script: the window goes at
    // once, its dialogs are answered, and the close goes on once the engine's
    // calls that waited for them have returned.
    if (gate.isRunning(WebBrowserMain)) {
        m_closeAfterDialogs = true;
        hide();
        gate.endFor(*WebBrowserMain);
        event->ignore();
        return;
    }
    // Its page lives on until the window is deleted, later: a sign-in or
    // print it asks for before then is refused, not shown over a window
    // that is gone (a dialog's own loop would hold the deletion back).
    gate.endFor(*WebBrowserMain);
    event->accept();
}

void TMainForm::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_context.formActivated(*this);
    QMainWindow::changeEvent(event);
}

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    platform::guarded([this] { FormResize(); });
}

void TMainForm::FormResize()
{
    StatusBarMain->setPanelWidths(window::resizedPanelWidths(StatusBarMain->panelWidths(), frameGeometry().width()));
}

void TMainForm::StatusBarMainDrawPanel(int, const QRect &rect)
{
    if (!ProgressBar)
        return;
    ProgressBarRect = rect;
    if (ProgressBar->geometry() != rect)
        ProgressBar->setGeometry(rect);
    if (ProgressBar->parentWidget() != StatusBarMain) {
        ProgressBar->setParent(StatusBarMain); // keeps the geometry just set
        ProgressBar->setVisible(m_progressBarVisible);
    }
}

void TMainForm::WebBrowserMainDownloadBegin()
{
    m_progressBarVisible = true;
    if (ProgressBar && ProgressBar->parentWidget())
        ProgressBar->show();
}

void TMainForm::WebBrowserMainDownloadComplete()
{
    m_progressBarVisible = false;
    if (ProgressBar && ProgressBar->parentWidget())
        ProgressBar->hide();
}

void TMainForm::WebBrowserMainProgressChange(int progress, int progressMax)
{
    if (!ProgressBar)
        return;
    if (progressMax < ProgressBar->minimum())
        throw platform::Error(QStringLiteral("%1 property out of range")
                                  .arg(QString::fromLatin1(ProgressBar->metaObject()->className())));
    ProgressBar->setMaximum(progressMax);
    ProgressBar->setValue(progress);
    // A note about the login stays until the window's next navigation.
    if (m_loginHandOff->note().isEmpty())
        StatusBarMain->setPanelText(0, window::stateText(WebBrowserMain->ReadyState(), StatusBarMain->panelText(0)));
}

#ifdef Q_OS_WIN
bool TMainForm::nativeEvent(const QByteArray &eventType, void *message, qintptr *result)
{
    const MSG *msg = static_cast<const MSG *>(message);
    if (eventType == "windows_generic_MSG" && msg->message == WM_SYSCOMMAND)
        platform::guarded([&] { SystemMenuCommand(int(LOWORD(msg->wParam))); });
    return QMainWindow::nativeEvent(eventType, message, result);
}
#endif
