#include "app/Program.h"

#include "app/SceneGraph.h"
#include "channel/PageProtocol.h"
#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "engine/PageWindow.h"
#include "legacy/LegacyDialogs.h"
#include "legacy/LegacyPage.h"
#include "platform/FreedMemory.h"
#include "platform/NativeWindow.h"
#include "services/DownloadManager.h"
#include "services/PagePrinter.h"
#include "window/Accessibility.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlScheme>

namespace app {
namespace {

void registerBrowserSchemes()
{
    // Makes a repeated call harmless: each scheme is registered once per process.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // A frame's hand-off page (handoff/).
    QWebEngineUrlScheme handOff(channel::HandOffScheme);
    // Path syntax means addresses of the form scheme:path, with no host or port.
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

// The program as a screen reader announces it: by the main window's title,
// not by its technical name (which is its window class). Qt asks a factory
// of plain functions for it, and keeps what it made for the application
// object: the program is looked up at each question.
Program *accessibleProgram = nullptr;

class ProgramInterface : public QAccessibleApplication
{
public:
    QString text(QAccessible::Text t) const override
    {
        const TMainForm *main = accessibleProgram ? accessibleProgram->MainForm() : nullptr;
        if (t == QAccessible::Name && main && !main->windowTitle().isEmpty())
            return main->windowTitle();
        return QAccessibleApplication::text(t);
    }
};

QAccessibleInterface *programInterface(const QString &className, QObject *object)
{
    if (object == qApp && className == QLatin1String("QApplication"))
        return new ProgramInterface;
    return nullptr;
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
    accessibleProgram = this;
    QAccessible::installFactory(&programInterface);
    window::installAccessibility();
    platform::keepEmptyTitlesEmpty(*this);
    m_profile = new engine::BrowserProfile(this);
    QWebEngineProfile &profile = *m_profile->profile();
    m_dialogs = new legacy::DialogRegistry(*m_profile, *this, this);
    legacy::attachLegacyPages(profile);
    // Downloads outlive the pop-ups they come from.
    m_downloads = new DownloadManager(&profile, m_profile->dialogGate(), this);
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(1000);
    connect(m_idle, &QTimer::timeout, &platform::returnFreedMemory);
}

Program::~Program()
{
    delete m_downloads;
    delete m_dialogs;
    delete m_profile;
    if (accessibleProgram == this)
        accessibleProgram = nullptr;
}

void Program::formMade(TMainForm &form)
{
    if (m_mainForm)
        return;
    m_mainForm = &form;
    // The program's download window belongs to the main window.
    m_downloads->setOwnerWindow(&form);
}

void Program::formActivated(TMainForm &form)
{
    m_lastActive = &form;
}

void Program::formGone(TMainForm &form)
{
    if (m_mainForm == &form)
        m_mainForm = nullptr;
}

void Program::returnFreedMemorySoon()
{
    m_idle->start();
}

TMainForm *Program::MainForm() const
{
    return m_mainForm;
}

TMainForm *Program::frontMost() const
{
    if (m_lastActive && m_lastActive->isVisible())
        return m_lastActive;
    return m_mainForm;
}

engine::PageWindow &Program::makeDialogWindow(QWidget *owner, Qt::WindowFlags flags)
{
    return *new TMainForm(*this, owner, TMainForm::StartPage::None, flags);
}

void Program::carryOut(BrowserControl &control, legacy::WindowCommand command)
{
    // Each dialog over the window of the page that asked.
    QWidget *window = control.window();
    auto *form = qobject_cast<TMainForm *>(window);
    PagePrinter *printer = form ? form->printer() : nullptr;
    switch (command) {
    case legacy::WindowCommand::FavoriteNotKept:
        if (engine::PageWindow *shown = engine::PageWindow::of(window))
            shown->tellUser(legacy::FavoritesNotKeptText);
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
}

} // namespace app
