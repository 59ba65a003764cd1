#pragma once

#include "handoff/FramePostQueue.h"
#include "login/HandOffRule.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace engine {
class BrowserProfile;
}

class BrowserControl;

// The browser object a navigation belongs to: the top-level page, or one of
// its frames. A frame is known by the ticket its navigation was given: a
// login navigation of a frame brings that frame to the shell's hand-off page,
// which answers to the ticket (see handoff/FrameHandOff.h).
struct BrowserTarget
{
    bool isTopLevel = true;
    QString frameTicket;
    QUrl topDocument; // for a frame: the top document when it navigated
};

struct NavigationRequest
{
    QUrl url;
    QWebEnginePage::NavigationType type = QWebEnginePage::NavigationTypeOther;
    BrowserTarget target;
    // For a frame: the address of the top document it is in.
    QUrl topDocument;
    // At the top level: the document the navigation leaves.
    QUrl sourceDocument;
    // A redirect of a request that carries the login data (the hand-off's
    // POST, at the top level or in a frame): a 307 or 308 would send the
    // body again to where it leads.
    bool carriesLoginData = false;
};

// What the window answers for its browser control. Called on the GUI thread
// with the engine's arguments, unfiltered.
class BrowserEvents
{
public:
    virtual ~BrowserEvents() = default;
    virtual void WebBrowserMainBeforeNavigate2(BrowserControl &browser,
                                               const NavigationRequest &request, bool &cancel) = 0;
    virtual BrowserControl *WebBrowserMainNewWindow2() = 0;
    virtual void WebBrowserMainCloseQuery() = 0;
    virtual void WebBrowserMainDownloadBegin() = 0;
    virtual void WebBrowserMainDownloadComplete() = 0;
    virtual void WebBrowserMainProgressChange(int progress, int progressMax) = 0;
};

// Who answers a page's alert, confirm and prompt (the window's page dialogs).
class PageBoxes
{
public:
    virtual ~PageBoxes() = default;
    virtual void alert(const QString &caption, const QString &message) = 0;
    virtual bool confirm(const QString &caption, const QString &message) = 0;
    virtual bool prompt(const QString &caption, const QString &message, const QString &defaultValue,
                        QString *result) = 0;
    // A new document in the page.
    virtual void pageChanged() = 0;
    // Answers every open box with "cancel", and every further one at once.
    virtual void endAll() = 0;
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
// Its page belongs to the program's profile (engine::BrowserProfile).
class BrowserControl : public QWebEngineView
{
    Q_OBJECT

public:
    BrowserControl(BrowserEvents &events, QWidget *parent);

    // Starts loading an address. Throws platform::Error for an address
    // that cannot be loaded at all.
    void Navigate(const QString &address);

    // Loads `address` into `target` as a POST of `postData` with the header
    // lines of `headers`. Throws platform::Error when it cannot be issued.
    // Into a frame: the fields are posted once the frame shows its hand-off
    // page; a frame that is gone by then gets nothing.
    void Navigate2(const QString &address, const BrowserTarget &target,
                   const QByteArray &postData, const QString &headers);

    // No login request will come for `target`: a frame waiting for one says
    // so instead of waiting on.
    void AbandonNavigate2(const BrowserTarget &target);

    int ReadyState() const { return m_readyState; }

    // This control's login hand-offs in a row (login::HandOffLoop): input
    // anywhere in the program, an address the shell loads itself, or a page
    // of the application other than a login page (startCountAgain) starts
    // the count again.
    bool mayHandOff() const { return m_handOffs.allows(m_clock.elapsed()); }
    void handOffIssued(const BrowserTarget &target);
    void startCountAgain();
    // Called from the before-navigate event: the navigation is stopped
    // outright (in a frame too, where a cancelled login navigation is
    // otherwise brought to the frame's hand-off page).
    void stopNavigation() { m_stopNavigation = true; }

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

signals:
    // A new top document: what was stopped for the last one (boxes,
    // dialogs, downloads) may start again.
    void documentChanged();

private:
    friend class BrowserPage;
    void setReadyState(int state);
    void recoverFromRendererLoss();
    void renewEnginePage();
    void reportProgress();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void userActed();

    BrowserEvents &m_events;
    engine::BrowserProfile &m_profile;
    handoff::FramePostQueue m_framePosts;
    PageBoxes *m_boxes = nullptr;
    int m_readyState = ReadyStateUninitialized;
    int m_progress = 0;
    QString m_dialogCaption;
    QElapsedTimer m_clock;
    QList<qint64> m_rendererLosses;
    QUrl m_pageAddress;
    QUrl m_renewedAddress; // brought back after a renderer loss, until its load ends
    login::HandOffLoop m_handOffs;
    QUrl m_issuedLogin;           // the top-level hand-off just loaded, until its navigation starts
    bool m_loginInFlight = false; // the top-level navigation is the hand-off's POST (and its redirects)
    QSet<QString> m_framesAwaitingAnswer; // tickets of this top document's frame hand-offs not yet answered
    bool m_stopNavigation = false;
};
