#include "app/Program.h"

#include "app/SceneGraph.h"
#include "channel/PageProtocol.h"
#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "legacy/LegacyDialogs.h"
#include "legacy/LegacyPage.h"
#include "services/DownloadManager.h"
#include "services/PagePrinter.h"
#include "window/Accessibility.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QCoreApplication>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

namespace app {
namespace {

void registerBrowserSchemes()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // A frame's hand-off page (handoff/).
    QWebEngineUrlScheme handOff(channel::HandOffScheme);
    handOff.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    QWebEngineUrlScheme::registerScheme(handOff);

    // Pages' scripts ask it for dialogs (legacy/): from any origin, from
    // secure pages too, whatever their content security policy.
    QWebEngineUrlScheme dialogs(channel::DialogScheme);
    dialogs.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    dialogs.setFlags(QWebEngineUrlScheme::CorsEnabled | QWebEngineUrlScheme::SecureScheme
                     | QWebEngineUrlScheme::ContentSecurityPolicyIgnored);
    QWebEngineUrlScheme::registerScheme(dialogs);
}

// A page's dialog is a shell window that loads nothing by itself.
engine::PageWindow &makeDialogWindow(QWidget *owner, Qt::WindowFlags flags)
{
    return *new TMainForm(owner, TMainForm::StartPage::None, flags);
}

} // namespace

void prepareEngine()
{
    // The engine shows pages to a screen reader only when told so at start.
    // Told, it builds a page's tree only while an assistive tool is announced
    // on the accessibility bus (ScreenReaderEnabled, as a screen reader sets
    // it), which Qt follows from start on, also when one starts later.
    qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    registerBrowserSchemes();
    chooseSceneGraph();
}

Program::Program(QObject *parent) : QObject(parent)
{
    window::installAccessibility();
    m_profile = new engine::BrowserProfile(this);
    QWebEngineProfile &profile = *m_profile->profile();
    m_dialogs = new legacy::DialogRegistry(profile, &makeDialogWindow, this);
    m_profile->admitRequests(channel::DialogScheme,
                             [dialogs = m_dialogs](BrowserControl &control, const QUrl &url,
                                                   QWebEngineUrlRequestInfo::ResourceType type) {
                                 return dialogs->admit(control, url, type);
                             });
    m_dialogs->setRefusalReporter([](QWidget *window, const QString &text) {
        if (auto *form = qobject_cast<TMainForm *>(window))
            form->tellUser(text);
    });
    // What a page asks of its window: said in its status bar, printed
    // through its printer (a page's dialogs, as the program's rule for them
    // allows), with each dialog over that window.
    m_dialogs->setWindowCommandHandler([](BrowserControl &control, legacy::WindowCommand command) {
        QWidget *window = control.window();
        auto *printer = control.findChild<PagePrinter *>(QString(), Qt::FindDirectChildrenOnly);
        switch (command) {
        case legacy::WindowCommand::FavoriteNotKept:
            if (auto *form = qobject_cast<TMainForm *>(window))
                form->tellUser(legacy::FavoritesNotKeptText);
            return;
        case legacy::WindowCommand::Print:
            if (printer)
                printer->print(window, true);
            return;
        case legacy::WindowCommand::PrintPreview:
            if (printer)
                printer->preview(window);
            return;
        case legacy::WindowCommand::PageSetUp:
            if (printer)
                printer->setUpPage(window);
            return;
        }
    });
    // A page whose dialogs the user stopped is told so in its window.
    m_profile->dialogGate().setReporter([](QWidget *window, const QString &text) {
        if (auto *form = qobject_cast<TMainForm *>(window))
            form->tellUser(text);
    });
    legacy::attachLegacyPages(profile);
    // Downloads outlive the pop-ups they come from.
    m_downloads = new DownloadManager(&profile, this);
}

Program::~Program()
{
    delete m_downloads;
    delete m_dialogs;
    delete m_profile;
}

} // namespace app
