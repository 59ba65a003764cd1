#include "DialogDriver.h"
#include "LegacyCorpus.h"
#include "ShellTestBed.h"
#include "app/QtTranslations.h"
#include "engine/EngineRules.h"
#include "legacy/LegacyDialogRules.h"
#include "services/PagePrinter.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QRadioButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

// The everyday idioms of the old control's data-entry and report pages
// (tests/legacy/pages/idioms.html), driven by real keys and clicks: in the
// shell, and where it tells the shell's part from the engine's, in a bare
// view that sends the same agent without the page script.
class TestLegacyIdioms : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enterMovesToTheNextField_data();
    void enterMovesToTheNextField();
    void captureFollowsTheDrag_data();
    void captureFollowsTheDrag();
    void propertyChangeAsTheUserTypes_data();
    void propertyChangeAsTheUserTypes();
    void clipboardForTheUsersOwnAction();
    void favoriteSaysItIsNotKept();
    void textRangeAtAPoint();
    void printCommandsOpenTheWindowsDialogs_data();
    void printCommandsOpenTheWindowsDialogs();
    void pageSetUpHoldsForThePrint();

private:
    // The idioms page in the shell's window, or in a bare view with the
    // shell's agent; ready for input.
    QWebEngineView *openIdioms(bool inShell)
    {
        const QString address = QString::fromLatin1(server->url("/legacy/idioms.html"));
        QWebEngineView *view = nullptr;
        if (inShell) {
            writeAppConfig({{"url", address}});
            view = openMain()->WebBrowserMain;
        } else {
            m_bareProfile = std::make_unique<QWebEngineProfile>();
            m_bareProfile->setHttpUserAgent(engine::UserAgent);
            m_bare = std::make_unique<QWebEngineView>();
            m_bare->setPage(new QWebEnginePage(m_bareProfile.get(), m_bare.get()));
            m_bare->resize(1100, 700);
            m_bare->show();
            m_bare->load(QUrl(address));
            view = m_bare.get();
        }
        if (!waitForTitle(view, QStringLiteral("录入")))
            return nullptr;
        view->window()->activateWindow();
        if (!QTest::qWaitForWindowActive(view->window()) || !waitUntilDrawn(view))
            return nullptr;
        return view;
    }

    static QString pageLog(QWebEngineView *view) { return evaluate(view, "log.join('|')").toString(); }
    static QString activeId(QWebEngineView *view) { return evaluate(view, "document.activeElement.id").toString(); }
    static QString value(QWebEngineView *view, const QString &id)
    {
        return evaluate(view, QString("document.getElementById('%1').value").arg(id)).toString();
    }

    // Where the middle of the element is on the screen, once the page has
    // drawn it there.
    static QPoint onScreen(QWebEngineView *view, const QString &id)
    {
        const QPoint at = whereSelectorIs(view, "#" + id);
        return at.x() < 0 ? at : view->mapToGlobal(at);
    }

    // Each event as the window system makes it; the window takes them meanwhile.
    static void xdotool(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xdotool"), arguments);
        const bool finished = process.waitForStarted(5000)
            && waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000);
        QVERIFY2(finished && process.exitCode() == 0, qPrintable(process.readAllStandardError()));
    }
    static void click(QWebEngineView *view, const QString &id)
    {
        const QPoint at = onScreen(view, id);
        QVERIFY2(at.x() >= 0, qPrintable(id));
        xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "sleep", "0.1", "click", "1"});
    }
    static void key(const QString &name) { xdotool({"key", name}); }
    static void type(const QString &text) { xdotool({"type", "--delay", "30", text}); }

    std::unique_ptr<QWebEngineProfile> m_bareProfile;
    std::unique_ptr<QWebEngineView> m_bare;
};

void TestLegacyIdioms::initTestCase()
{
    // Qt's dialogs as the users see them.
    QVERIFY(app::installQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
}

void TestLegacyIdioms::init()
{
    setUpShell();
    serveCorpus(*server);
}

void TestLegacyIdioms::cleanup()
{
    m_bare.reset();
    m_bareProfile.reset();
    tearDownShell();
}

void TestLegacyIdioms::enterMovesToTheNextField_data()
{
    QTest::addColumn<bool>("inShell");
    QTest::newRow("shell") << true;
    QTest::newRow("bare view, same agent") << false;
}

// `if (event.keyCode == 13) event.keyCode = 9;` in onkeydown: Enter moves on
// as Tab does, past a field hidden by visibility that Tab passes over too,
// and submits nothing; a letter retyped in onkeypress is the one typed.
void TestLegacyIdioms::enterMovesToTheNextField()
{
    QFETCH(bool, inShell);
    QWebEngineView *view = openIdioms(inShell);
    QVERIFY(view);
    click(view, "code");
    QVERIFY(waitUntil([&] { return activeId(view) == "code"; }));
    type("A1");
    key("Return");
    if (!inShell) {
        // The assignment does nothing there: the caret stays.
        settle(300);
        QCOMPARE(activeId(view), QString("code"));
        click(view, "upper");
        QVERIFY(waitUntil([&] { return activeId(view) == "upper"; }));
        type("ab");
        QVERIFY(waitUntil([&] { return value(view, "upper") == "ab"; }));
        return;
    }
    QVERIFY(waitUntil([&] { return activeId(view) == "qty"; }));
    type("3");
    key("Return");
    QVERIFY(waitUntil([&] { return activeId(view) == "upper"; }));
    type("ab9");
    QVERIFY(waitUntil([&] { return value(view, "upper") == "AB9"; }));
    // Shift+Enter goes back, as Shift+Tab.
    key("shift+Return");
    QVERIFY(waitUntil([&] { return activeId(view) == "qty"; }));
    QCOMPARE(value(view, "code"), QString("A1"));
    QCOMPARE(value(view, "qty"), QString("3"));
    settle(300);
    QVERIFY(server->requestsFor("/submitted").isEmpty());
}

void TestLegacyIdioms::captureFollowsTheDrag_data()
{
    QTest::addColumn<bool>("inShell");
    QTest::addColumn<QString>("expected");
    QTest::newRow("shell") << true << "down|lost|up:handle:true";
    QTest::newRow("bare view, same agent") << false << "";
}

// setCapture in onmousedown: the element gets the moves and the release
// where the mouse is elsewhere; releaseCapture gives it back (losecapture).
void TestLegacyIdioms::captureFollowsTheDrag()
{
    QFETCH(bool, inShell);
    QFETCH(QString, expected);
    QWebEngineView *view = openIdioms(inShell);
    QVERIFY(view);
    const QPoint from = onScreen(view, "handle");
    const QPoint to = onScreen(view, "elsewhere");
    QVERIFY(from.x() >= 0 && to.x() >= 0);
    QStringList chain{"mousemove", QString::number(from.x()), QString::number(from.y()), "sleep", "0.1", "mousedown", "1"};
    for (int i = 1; i <= 6; ++i)
        chain << "sleep" << "0.05" << "mousemove" << QString::number(from.x() + (to.x() - from.x()) * i / 6)
              << QString::number(from.y() + (to.y() - from.y()) * i / 6);
    chain << "sleep" << "0.1" << "mouseup" << "1";
    xdotool(chain);
    if (inShell)
        QVERIFY2(waitUntil([&] { return pageLog(view) == expected; }), qPrintable(pageLog(view)));
    settle(300);
    QCOMPARE(pageLog(view), expected);
    // There, setCapture threw in the page's mousedown handler: the drag
    // begun never got its release.
    QCOMPARE(evaluate(view, "dragging").toBool(), !inShell);
}

void TestLegacyIdioms::propertyChangeAsTheUserTypes_data()
{
    QTest::addColumn<bool>("inShell");
    QTest::newRow("shell") << true;
    QTest::newRow("bare view, same agent") << false;
}

// onpropertychange in the markup, told of the value as the user types.
void TestLegacyIdioms::propertyChangeAsTheUserTypes()
{
    QFETCH(bool, inShell);
    QWebEngineView *view = openIdioms(inShell);
    QVERIFY(view);
    click(view, "watched");
    QVERIFY(waitUntil([&] { return activeId(view) == "watched"; }));
    type("note 7");
    QVERIFY(waitUntil([&] { return value(view, "watched") == "note 7"; }));
    const auto echo = [&] { return evaluate(view, "document.getElementById('echo').innerText").toString(); };
    if (inShell)
        QVERIFY(waitUntil([&] { return echo() == "note 7"; }));
    else
        QCOMPARE(echo(), QString());
}

// The "复制" button puts the text on the clipboard when the user clicks it;
// the page's paste handler reads what the user pastes. A script that tries
// on its own gets false and the clipboard stays as it was.
void TestLegacyIdioms::clipboardForTheUsersOwnAction()
{
    QWebEngineView *view = openIdioms(true);
    QVERIFY(view);
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText("before");
    evaluate(view, "document.getElementById('code').value = '订单-1001'");
    evaluate(view, "copyCode()");
    QCOMPARE(pageLog(view), QString("not copied"));
    settle(200);
    QCOMPARE(clipboard->text(), QString("before"));

    click(view, "copy");
    QVERIFY(waitUntil([&] { return pageLog(view) == "not copied|copied"; }));
    QVERIFY(waitUntil([&] { return clipboard->text() == QString("订单-1001"); }));

    click(view, "pasteBox");
    QVERIFY(waitUntil([&] { return activeId(view) == "pasteBox"; }));
    key("ctrl+v");
    QVERIFY(waitUntil([&] { return pageLog(view) == "not copied|copied|paste:订单-1001"; }));
    QVERIFY(waitUntil([&] { return value(view, "pasteBox") == QString("订单-1001"); }));
    // Outside the paste, nothing is read.
    QCOMPARE(evaluate(view, "String(window.clipboardData.getData('Text'))").toString(), QString("null"));
}

// "加入收藏": the status bar says favourites are not kept, and the rest of
// the handler runs.
void TestLegacyIdioms::favoriteSaysItIsNotKept()
{
    QWebEngineView *view = openIdioms(true);
    QVERIFY(view);
    click(view, "favorite");
    QVERIFY(waitUntil([&] { return pageLog(view) == "after favorite"; }));
    QVERIFY(waitUntil([&] { return main->StatusBarMain->panelText(0) == legacy::FavoritesNotKeptText; }));
}

// moveToPoint: the range goes where the point is in the page's text.
void TestLegacyIdioms::textRangeAtAPoint()
{
    QWebEngineView *view = openIdioms(true);
    QVERIFY(view);
    const QPoint at = whereSelectorIs(view, "#word");
    QVERIFY(at.x() >= 0);
    const qreal zoom = view->zoomFactor(); // the page's own pixels
    QCOMPARE(evaluate(view, QString("wordAt(%1, %2)").arg(qRound(at.x() / zoom)).arg(qRound(at.y() / zoom))).toString(),
             QString("elsewhere"));
}

void TestLegacyIdioms::printCommandsOpenTheWindowsDialogs_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("title");
    QTest::newRow("ExecWB(6, 1): print") << "print" << "打印";
    QTest::newRow("ExecWB(7, 1): print preview") << "preview" << "打印预览";
    QTest::newRow("ExecWB(8, 1): page set-up") << "setup" << "页面设置";
}

// The WebBrowser object's commands, clicked: Qt's dialog for each, in
// Chinese, over the window that asked; the page runs on meanwhile.
void TestLegacyIdioms::printCommandsOpenTheWindowsDialogs()
{
    QFETCH(QString, button);
    QFETCH(QString, title);
    QWebEngineView *view = openIdioms(true);
    QVERIFY(view);
    QPointer<QWidget> parent;
    bool shown = false;
    QRect placed;
    QString shownTitle;
    bool pageRan = false;
    const auto act = [&](QDialog *dialog) {
        parent = dialog->parentWidget();
        shown = true;
        placed = dialog->frameGeometry();
        shownTitle = dialog->windowTitle();
        // The page goes on while the dialog is open.
        pageRan = evaluate(view, "note('open'), log.join('|')").toString() == "open";
        dialog->reject();
    };
    std::unique_ptr<QObject> driver;
    if (button == "print")
        driver = std::make_unique<DialogDriver<QPrintDialog>>(act);
    else if (button == "preview")
        driver = std::make_unique<DialogDriver<QPrintPreviewDialog>>(act);
    else
        driver = std::make_unique<DialogDriver<QPageSetupDialog>>(act);
    click(view, button);
    QVERIFY(waitUntil([&] { return shown; }, 20000));
    // The page set-up runs its own modal loop: it has no parent window to
    // hold, and is placed over the window all the same.
    if (button == "setup")
        QVERIFY2(!parent && main->frameGeometry().contains(placed.center()), qPrintable(QString("over %1").arg(placed.center().x())));
    else
        QCOMPARE(parent.data(), main.get());
    QVERIFY2(shownTitle.startsWith(title), qPrintable(shownTitle));
    QVERIFY(pageRan);
    QVERIFY(waitUntil([&] { return !main->WebBrowserMain->findChild<PagePrinter *>()->isPrinting(); }));
}

// What the user set up in the page set-up is the next print's.
void TestLegacyIdioms::pageSetUpHoldsForThePrint()
{
    QWebEngineView *view = openIdioms(true);
    QVERIFY(view);
    bool landscapeChosen = false;
    DialogDriver<QPageSetupDialog> setUp([&](QPageSetupDialog *dialog) {
        // As the user chooses it: the dialog's own button.
        if (auto *landscape = dialog->findChild<QRadioButton *>("landscape")) {
            landscape->click();
            landscapeChosen = true;
        }
        dialog->accept();
    });
    click(view, "setup");
    QVERIFY(setUp.wait(20000));
    QVERIFY(landscapeChosen);
    std::optional<QPageLayout::Orientation> printed;
    view->findChild<PagePrinter *>(QString(), Qt::FindDirectChildrenOnly)->setPrinterChooser([&](QPrinter &printer, QWidget *) {
        printed = printer.pageLayout().orientation();
        return false;
    });
    click(view, "print");
    QVERIFY(waitUntil([&] { return printed.has_value(); }, 20000));
    QCOMPARE(*printed, QPageLayout::Landscape);
}

APPSHELL_GUI_TEST_MAIN(TestLegacyIdioms)
#include "tst_legacyidioms.moc"
