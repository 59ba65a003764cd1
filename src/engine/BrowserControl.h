#pragma once

#include "handoff/FramePostQueue.h"
#include "handoff/LoginBrowser.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace engine {
class BrowserProfile;
class DialogGate;
}

class BrowserControl;

// The navigations the control reports, as the login hand-off knows them.
using BrowserTarget = handoff::BrowserTarget;
using NavigationRequest = handoff::NavigationRequest;

// What the window answers for its browser control. Called on the GUI thread
// with the engine's arguments, unfiltered.
class BrowserEvents
{
public:
    virtual ~BrowserEvents() = default;
    virtual void WebBrowserMainBeforeNavigate2(BrowserControl &browser,
                                               const NavigationRequest &request, bool &cancel) = 0;
    // A page asks for a window, `askedByUser` when the user's click brought
    // it about; none: refused. A request refused while not known to be the
    // user's is asked again once the engine tells; one refused for good is
    // told with WebBrowserMainNewWindowRefused.
    virtual BrowserControl *WebBrowserMainNewWindow2(bool askedByUser) = 0;
    virtual void WebBrowserMainNewWindowRefused() = 0;
    virtual void WebBrowserMainCloseQuery() = 0;
    virtual void WebBrowserMainDownloadBegin() = 0;
    virtual void WebBrowserMainDownloadComplete() = 0;
    virtual void WebBrowserMainProgressChange(int progress, int progressMax) = 0;
};

// Who answers a page's alert, confirm and prompt (the window's page
// dialogs); `origin` is that of the document that asks.
class PageBoxes
{
public:
    virtual ~PageBoxes() = default;
    virtual void alert(const QUrl &origin, const QString &caption, const QString &message) = 0;
    virtual bool confirm(const QUrl &origin, const QString &caption, const QString &message) = 0;
    virtual bool prompt(const QUrl &origin, const QString &caption, const QString &message,
                        const QString &defaultValue, QString *result) = 0;
};

enum BrowserReadyState {
    ReadyStateUninitialized = 0,
    ReadyStateLoading = 1,
    ReadyStateLoaded = 2,
    ReadyStateInteractive = 3,
    ReadyStateComplete = 4,
};

// The browser control of one shell window: a web view whose page reports
// every navigation, new window, close request and load step to the window.
// Its page belongs to the program's profile (engine::BrowserProfile), which
// whoever makes the control hands it. Its window's login hand-off takes over
// its login navigations through it.
class BrowserControl : public QWebEngineView, public handoff::LoginBrowser
{
    Q_OBJECT

public:
    BrowserControl(engine::BrowserProfile &profile, BrowserEvents &events, QWidget *parent);
    ~BrowserControl() override;

    // Starts loading an address. Throws platform::Error for an address
    // that cannot be loaded at all.
    void Navigate(const QString &address);

    // The login request standing for a navigation (handoff::LoginBrowser).
    using AsWritten = handoff::AsWritten;
    void Navigate2(const QString &address, const BrowserTarget &target, const QByteArray &postData,
                   const QString &headers, const AsWritten &asWritten = {}) override;
    void AbandonNavigate2(const BrowserTarget &target) override;
    void handOffIssued(const BrowserTarget &target) override;
    void stopNavigation() override { m_stopNavigation = true; }
    QUrl topAddress() const override { return url(); }
    bool showsHandOffAnswer() const override { return m_showsHandOffAnswer; }

    int ReadyState() const { return m_readyState; }

    // Takes the user's last key or mouse button in this view when it came
    // within engine::UserActivationLifespanMs and nothing took it yet: one
    // press lets the page open one window, as a browser lets a click open
    // one pop-up. The user pressed one (seen for every view at once).
    bool takeUserActivation();
    void noteUserInput();
    // Watches the application's input for every control there is, as long
    // as `owner` lives (the profile's, made once for the program).
    static void watchUserInput(QObject &owner);

    // The engine's part of the view, even before anything is loaded. It must
    // exist before the window is first shown: added later, it makes the
    // window be created anew, and the window system forgets that the window
    // was maximised.
    void createEngineView();

    void setDialogCaption(const QString &caption) { m_dialogCaption = caption; }
    QString dialogCaption() const { return m_dialogCaption; }
    // Who answers the page's boxes; none: alert returns, the others cancel.
    void setPageBoxes(PageBoxes *boxes) { m_boxes = boxes; }
    PageBoxes *pageBoxes() const { return m_boxes; }
    // The program's one rule for the dialogs pages cause.
    engine::DialogGate &dialogGate() const;
    engine::BrowserProfile &profile() const { return m_profile; }

    // The window's own commands, offered below the page's context menu
    // (which the menu key and Shift+F10 open too), after a separator.
    void setWindowCommands(const QList<QAction *> &commands) { m_windowCommands = {commands.cbegin(), commands.cend()}; }

    // The page asked for a download. The engine may still hand over further
    // downloads of it after its window is gone (each waits for the one
    // before), naming the page: so such a page outlives its control, emptied
    // and answering nothing, until the program ends.
    // (Not once the program ends: the page goes with it.)
    void keepPageForDownloads(bool keep = true) { m_keepPage = keep; }
    static bool isRetiredPage(const QWebEnginePage *page);

signals:
    // A new top document: what was stopped for the last one (boxes,
    // dialogs, downloads) may start again.
    void documentChanged();
    // A frame of the page starts loading a new document from `address`.
    void frameDocumentStarting(const QUrl &address);
    // The shell itself loads an address (Navigate), not the page.
    void navigatedByShell();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void childEvent(QChildEvent *event) override;

private:
    friend class BrowserPage;
    void loadLoginPost(const QUrl &url, const QByteArray &postData, const QString &headers, const QString &origin);
    void setReadyState(int state);
    void recoverFromRendererLoss();
    void renewEnginePage();
    void reportProgress();

    BrowserEvents &m_events;
    engine::BrowserProfile &m_profile;
    handoff::FramePostQueue m_framePosts;
    PageBoxes *m_boxes = nullptr;
    QList<QPointer<QAction>> m_windowCommands;
    int m_readyState = ReadyStateUninitialized;
    int m_progress = 0;
    QString m_dialogCaption;
    QElapsedTimer m_clock;
    QList<qint64> m_rendererLosses;
    QUrl m_pageAddress;
    QUrl m_renewedAddress; // brought back after a renderer loss, until its load ends
    QUrl m_issuedLogin;           // the top-level hand-off just loaded, until its navigation starts
    bool m_loginInFlight = false; // the top-level navigation is the hand-off's POST (and its redirects)
    QUrl m_loginPostUrl;          // the shell's own hand-off POST, until its request goes out
    QByteArray m_loginPostOrigin; // with this Origin
    bool m_showsHandOffAnswer = false; // the top document is what the hand-off's POST was answered with
    QSet<QString> m_framesAwaitingAnswer; // tickets of this top document's frame hand-offs not yet answered
    bool m_stopNavigation = false;
    qint64 m_userInputAtMs = -1; // none, or taken
    bool m_keepPage = false;
};
