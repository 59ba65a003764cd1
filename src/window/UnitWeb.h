#pragma once

#include "engine/BrowserControl.h"
#include "engine/PageWindow.h"
#include "window/WindowContext.h"

#include <QMainWindow>
#include <QPointer>
#include <QRect>

class QMenu;
class QVBoxLayout;
class PageDialogs;
class PagePrinter;
class PageServices;
class PanelProgressBar;
class StatusBar;

namespace handoff {
class LoginHandOff;
}

// The one window class of the shell: a browser control above a status bar.
// The first instance is the main window (the program keeps it, see
// window::WindowContext); every window a page opens is another.
class TMainForm : public QMainWindow, public BrowserEvents, public engine::PageWindow
{
    Q_OBJECT

public:
    // What a new window loads first: the configured address, or nothing (a
    // page's dialog window is handed its page by whoever opens it).
    enum class StartPage { Configured, None };

    // `context` is the program's. `owner` is the main window for a pop-up,
    // none for the main window. A page's dialog window names the window that
    // opened it, and its own window flags (none given: those of a pop-up or
    // of the main window).
    explicit TMainForm(window::WindowContext &context, QWidget *owner = nullptr,
                       StartPage startPage = StartPage::Configured, Qt::WindowFlags flags = {});
    ~TMainForm() override;

    BrowserControl *WebBrowserMain = nullptr;
    StatusBar *StatusBarMain = nullptr;
    PanelProgressBar *ProgressBar = nullptr;
    QRect ProgressBarRect;

    // The page's printing, for what a page asks of its window (the program's).
    PagePrinter *printer() const;

    // Handlers.
    void FormCreate();
    void FormResize();
    void StatusBarMainDrawPanel(int panel, const QRect &rect);
    void SystemMenuCommand(int commandId);
    bool ApplicationEventsMessage(QObject *receiver, QEvent *event);
    void RestoreRequest();

    void WebBrowserMainBeforeNavigate2(BrowserControl &browser, const NavigationRequest &request,
                                       bool &cancel) override;
    BrowserControl *WebBrowserMainNewWindow2(bool askedByUser) override;
    void WebBrowserMainNewWindowRefused() override;
    void WebBrowserMainCloseQuery() override;
    void WebBrowserMainDownloadBegin() override;
    void WebBrowserMainDownloadComplete() override;
    void WebBrowserMainProgressChange(int progress, int progressMax) override;

    // The menu that holds the About command (the system menu's stand-in
    // where the platform has none of its own).
    QMenu *systemMenu() const { return m_systemMenu; }
    // The alert, confirm and prompt boxes of this window's page.
    PageDialogs *pageDialogs() const { return m_pageDialogs; }

    // What the window's services and dialogs use of it.
    QWidget &widget() override { return *this; }
    BrowserControl &browser() override { return *WebBrowserMain; }
    void addBar(QWidget &bar, BarPlace place) override;
    void tellUser(const QString &text) override;
    void showStatusBar(bool shown) override;
    int statusBarHeight() const override;
    void showChrome(bool shown) override;
    void setTakesInput(bool takes) override;

    // The login hand-off of this window's page.
    handoff::LoginHandOff &loginHandOff() const { return *m_loginHandOff; }

signals:
    void closed();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray &eventType, void *message, qintptr *result) override;
#endif

private:
    TMainForm *MainForm() const { return m_context.MainForm(); }
    platform::WarningBox &warnings() const { return m_context.warnings(); }
    void showLoginNote(const QString &note);

    window::WindowContext &m_context;
    QVBoxLayout *m_layout = nullptr; // the page above its bars and the status bar
    QList<QPointer<QWidget>> m_hiddenChrome;
    QMenu *m_systemMenu = nullptr;
    PageDialogs *m_pageDialogs = nullptr;
    bool m_progressBarVisible = true;
    bool m_closeAfterDialogs = false;
    StartPage m_startPage = StartPage::Configured;
    handoff::LoginHandOff *m_loginHandOff = nullptr;
    PageServices *m_services = nullptr;
};
