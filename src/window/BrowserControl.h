#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

class BrowserControl;

// The browser object a navigation belongs to: the top-level page, or one of
// its frames. The engine does not say which frame navigates; the frame tells
// its own name just before (see BrowserPage), and a frame being created is
// found by its address.
struct BrowserTarget
{
    bool isTopLevel = true;
    QString frameName;
    QUrl frameAddress;
};

struct NavigationRequest
{
    QUrl url;
    QWebEnginePage::NavigationType type = QWebEnginePage::NavigationTypeOther;
    BrowserTarget target;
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

enum BrowserReadyState {
    ReadyStateUninitialized = 0,
    ReadyStateLoading = 1,
    ReadyStateLoaded = 2,
    ReadyStateInteractive = 3,
    ReadyStateComplete = 4,
};

// The browser control of one shell window: a web view whose page reports
// every navigation, new window, close request and load step to the window.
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
    void Navigate2(const QString &address, const BrowserTarget &target,
                   const QByteArray &postData, const QString &headers);

    int ReadyState() const { return m_readyState; }

    void setDialogCaption(const QString &caption) { m_dialogCaption = caption; }
    QString dialogCaption() const { return m_dialogCaption; }

    // The one profile of the program: its user agent, its storage.
    static QWebEngineProfile *sharedProfile();

private:
    friend class BrowserPage;
    void setReadyState(int state);
    void recoverFromRendererLoss();
    void reportProgress();

    BrowserEvents &m_events;
    int m_readyState = ReadyStateUninitialized;
    int m_progress = 0;
    QString m_dialogCaption;
    QElapsedTimer m_clock;
    QList<qint64> m_rendererLosses;
};
