#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QWebEngineScript>
#include <QWebEngineUrlRequestInfo>

class BrowserControl;
class QWebEnginePage;
class QWebEngineProfile;

namespace handoff {
class HandOffScheme;
}

namespace engine {

class DialogGate;

// Whether a request of a scheme of the shell's own, made by `control`'s
// page, may go on (see BrowserProfile::admitRequests).
class RequestAdmission
{
public:
    virtual ~RequestAdmission() = default;
    virtual bool admits(BrowserControl &control, const QUrl &url, QWebEngineUrlRequestInfo::ResourceType type) = 0;
};

// The one profile of the program: its user agent, its storage, the shell's
// own scripts and schemes. Owned by the program object (app/Program), which
// hands it to every browser control of the program.
class BrowserProfile : public QObject
{
    Q_OBJECT

public:
    explicit BrowserProfile(QObject *parent = nullptr);
    ~BrowserProfile() override;

    QWebEngineProfile *profile() const { return m_profile; }

    // The secret that starts every report of the shell's scripts, and the
    // constants those scripts get (channel/PageProtocol.h).
    QString reportPrefix() const { return m_reportPrefix; }
    QJsonObject scriptProtocol() const { return m_scriptProtocol; }

    // The scripts every page gets as its own (each page's world of the
    // shell's, and the page's close call).
    QList<QWebEngineScript> pageScripts() const { return m_pageScripts; }

    handoff::HandOffScheme &handOffScheme() const { return *m_handOffScheme; }
    // Keeps `page`, whose control is gone, until the profile goes (it goes first).
    void keepPage(QWebEnginePage *page);

    // The one rule for every dialog the program's pages cause.
    DialogGate &dialogGate() const { return *m_dialogGate; }

    // Requests of a scheme of the shell's own pass `admission` first, with
    // the control whose page makes them; refused ones are blocked.
    // `admission` outlives the profile's pages.
    void admitRequests(const QByteArray &scheme, RequestAdmission &admission);
    // Whether a request of `control`'s page may go on.
    bool admits(BrowserControl &control, const QWebEngineUrlRequestInfo &info) const;

    // The shell windows pages have open besides the main window (pop-ups,
    // modal and modeless dialogs) are counted for the whole program, each
    // until it is destroyed. At the bound (engine::mayOpenWindow) the
    // engine itself refuses the pop-ups pages ask for without the user's
    // action: window.open gives null; those the user asks for still come.
    void countOpenWindow(QObject *window);
    int openWindows() const { return int(m_openWindows.size()); }
    bool mayOpenWindow(bool askedByUser) const;

private:
    QWebEngineProfile *m_profile = nullptr;
    QString m_reportPrefix;
    QJsonObject m_scriptProtocol;
    QList<QWebEngineScript> m_pageScripts;
    handoff::HandOffScheme *m_handOffScheme = nullptr;
    DialogGate *m_dialogGate = nullptr;
    QList<QWebEnginePage *> m_keptPages;
    QHash<QByteArray, RequestAdmission *> m_admissions;
    QList<QObject *> m_openWindows;
    void openWindowsChanged();
};

} // namespace engine
