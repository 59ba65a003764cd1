/*
 * Drives a real main window against a local HTTP server and checks its status bar: how the panels
 * divide the width, when the progress bar shows, which state text appears, and how a bad maximum
 * is rejected. Tests that need a load in progress register a delayed page first, then open the
 * window and load it. Loads, resizes and painting finish in their own time, so the tests wait for
 * a condition with a time limit before they compare.
 */
#include "ShellTestBed.h"
#include "platform/MessageBoxes.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QDir>
#include <QProgressBar>
#include <QScreen>
#include <QSignalSpy>
#include <memory>

// QObject has to stay the first base class: moc requires that under multiple inheritance.
class TestStatusBar : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each test function, so no test inherits another's
    // window or pages.
    void init();
    void cleanup();

    void panelsFollowTheWindowWidth();
    void progressBarSitsInItsPanelWhileLoading();
    void progressReachesTheScreen();
    void stateTextFollowsTheLoad();
    void negativeMaximumIsRefused();

private:
    // The frame's extra width is taken off first, as resize() sets the size without the frame:
    // with a frame 8 pixels wider than its contents, 1280 becomes resize(1272, 500). False means
    // the window never reached that width.
    bool resizeOuterWidth(TMainForm *form, int outerWidth)
    {
        form->resize(outerWidth - (form->frameGeometry().width() - form->width()), 500);
        return waitUntil([&] { return form->frameGeometry().width() == outerWidth; }, 15000);
    }

};

void TestStatusBar::init()
{
    setUpShell();
}

void TestStatusBar::cleanup()
{
    tearDownShell();
}


void TestStatusBar::panelsFollowTheWindowWidth()
{
    TMainForm *form = openMain();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    StatusBar *bar = form->StatusBarMain;
    QCOMPARE(bar->height(), 19);
    QCOMPARE(bar->panelText(0), "Quorvane");
    QVERIFY(bar->panelText(2).contains("Quorvane"));

    form->showNormal();
    QVERIFY(resizeOuterWidth(form, 1280));
    // 1280 - (150 + 300) leaves 830 for the first panel.
    QCOMPARE(bar->panelWidths(), (window::PanelWidths{830, 150, 300}));
    QCOMPARE(bar->panelRect(1), QRect(830, 0, 150, 19));
    // 830 + 150. The right edge is compared with the widget's width, not with 980 + 300, because
    // the frame takes its share of the 1280.
    QCOMPARE(bar->panelRect(2).left(), 980);
    QCOMPARE(bar->panelRect(2).right(), bar->width() - 1); // the last panel reaches the edge

    // Must follow the 1280 step: the 830 expected next is the width kept from there, which puts
    // the last panel's start at 980, outside a 600 wide window.
    QVERIFY(resizeOuterWidth(form, 600));
    QCOMPARE(bar->panelWidths().state, 830); // 600 - 450 is not above 150: unchanged
    QCOMPARE(bar->panelRect(2).width(), 0); // pushed past the edge by the panels before it
}

void TestStatusBar::progressBarSitsInItsPanelWhileLoading()
{
    HttpCaptureServer::Response slow;
    slow.body = "<html><head><title>/slow</title></head><body>" + QByteArray(4000, 'x') + "</body></html>";
    slow.bodyDelayMs = 1500;
    server->setPage("/slow", slow);

    TMainForm *form = openMain();
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/start"; }, 15000));
    QVERIFY(waitUntil([&] { return form->ProgressBar->parentWidget() == form->StatusBarMain; }, 15000));
    QCOMPARE(form->ProgressBar->geometry(), form->StatusBarMain->panelRect(1));
    QCOMPARE(form->ProgressBarRect, form->StatusBarMain->panelRect(1));
    QVERIFY(waitUntil([&] { return !form->ProgressBar->isVisible(); }, 15000)); // load complete

    form->WebBrowserMain->load(QUrl(server->urlString("/slow")));
    QVERIFY(waitUntil([&] { return form->ProgressBar->isVisible(); }, 15000));
    // Optional picture for a person to look at, taken only when the variable names a directory.
    // The 500 ms pause fits within the 1500 ms body delay.
    if (const QString dir = qEnvironmentVariable("APPSHELL_SCREENSHOTS"); !dir.isEmpty()) {
        settle(500);
        form->screen()->grabWindow(0).save(QDir(dir).filePath("status-bar-mid-load.png"));
    }
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/slow"; }, 15000));
    QVERIFY(waitUntil([&] { return !form->ProgressBar->isVisible(); }, 15000));
    QCOMPARE(form->ProgressBar->geometry(), form->StatusBarMain->panelRect(1));

    // A second load shows that the bar comes back after it has been hidden once.
    form->WebBrowserMain->load(QUrl(server->urlString("/slow")));
    QVERIFY(waitUntil([&] { return form->ProgressBar->isVisible(); }, 15000)); // again
}

// What the user sees in panel 1 is the display's content: mid-load, the
// progress bar exactly as a QProgressBar of that size and position draws
// itself; once loaded, the bare panel and nothing of the bar beside it.
void TestStatusBar::progressReachesTheScreen()
{
    HttpCaptureServer::Response slow;
    slow.body = "<html><head><title>/slow</title></head><body>" + QByteArray(4000, 'x') + "</body></html>";
    slow.bodyDelayMs = 3000;
    server->setPage("/slow", slow);

    TMainForm *form = openMain();
    QSignalSpy finished(form->WebBrowserMain, &QWebEngineView::loadFinished);
    // The start page's load has ended (a title comes before the load does,
    // and the engine merges a load into one still running).
    QVERIFY(finished.wait(15000));
    // From here the count covers the slow load alone, which the check for 0 further down relies
    // on.
    finished.clear();
    // The grabs below read the screen itself, so another window lying on top would end up in the
    // picture.
    form->raise();
    QVERIFY(waitUntil([&] { return form->isActiveWindow(); }));
    StatusBar *bar = form->StatusBarMain;
    // Both sides of each comparison are converted to RGB32, since QImages of different formats
    // never compare equal.
    const auto onScreen = [&] {
        const QRect panel = bar->panelRect(1);
        const QPoint at = bar->mapToGlobal(panel.topLeft());
        return form->screen()->grabWindow(0, at.x(), at.y(), panel.width(), panel.height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto drawnByAProgressBar = [&] {
        QProgressBar reference(bar);
        reference.setTextVisible(false);
        reference.setGeometry(bar->panelRect(1));
        // The range goes in before the value: QProgressBar ignores a value outside its current
        // range, which starts as 0 to 100.
        reference.setRange(form->ProgressBar->minimum(), form->ProgressBar->maximum());
        reference.setValue(form->ProgressBar->value());
        return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };

    form->WebBrowserMain->load(QUrl(server->urlString("/slow")));
    QVERIFY(waitUntil([&] { return form->ProgressBar->isVisible() && form->ProgressBar->value() > 0; }, 15000));
    QImage expected;
    // The reference is redrawn on each attempt because the real bar's value may have moved on
    // meanwhile.
    QVERIFY(waitUntil([&] {
        expected = drawnByAProgressBar();
        return onScreen() == expected;
    }, 10000));
    QCOMPARE(finished.count(), 0); // still loading: the page's second half is held back
    bool filled = false; // part of the bar shows progress: not one colour across
    // Scans the middle row for a second colour. Without this, two equally blank pictures would
    // match and pass.
    for (int x = 1; x < expected.width() && !filled; ++x)
        filled = expected.pixel(x, expected.height() / 2) != expected.pixel(1, expected.height() / 2);
    QVERIFY(filled);

    QVERIFY(finished.wait(15000));
    QCOMPARE(form->WebBrowserMain->title(), "/slow");
    QVERIFY(waitUntil([&] {
        const QImage panel = onScreen();
        for (int y = 0; y < panel.height(); ++y) {
            for (int x = 0; x < panel.width(); ++x) {
                if (panel.pixel(x, y) != panel.pixel(0, 0))
                    return false;
            }
        }
        return true;
    }, 15000)); // the bare panel
    // Nor is any of the bar left beside its panel: the whole status bar on
    // screen is what the widget paints now.
    const auto wholeBarOnScreen = [&] {
        const QPoint at = bar->mapToGlobal(QPoint(0, 0));
        return form->screen()->grabWindow(0, at.x(), at.y(), bar->width(), bar->height()).toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // grab() paints the widget afresh, so stale pixels left on the screen show up as a difference.
    QVERIFY(waitUntil([&] {
        return wholeBarOnScreen() == bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }, 15000));
}

void TestStatusBar::stateTextFollowsTheLoad()
{
    // One delay before the first byte and one within the body keep both states up long enough for
    // the 5 ms watcher to sample them.
    HttpCaptureServer::Response held;
    held.body = "<html><head><title>/held</title></head><body>" + QByteArray(4000, 'x') + "</body></html>";
    held.firstByteDelayMs = 1200;
    held.bodyDelayMs = 1200;
    server->setPage("/held", held);

    TMainForm *form = openMain();
    QSignalSpy finished(form->WebBrowserMain, &QWebEngineView::loadFinished);
    QVERIFY(finished.wait(15000)); // the engine merges a load into one still running
    QCOMPARE(form->StatusBarMain->panelText(0), "Quorvane");

    QStringList seen;
    QTimer watcher;
    // Records changes only, so a text that stays up for many ticks appears once. The timer fires
    // while the waits below run the event loop.
    connect(&watcher, &QTimer::timeout, [&] {
        const QString text = form->StatusBarMain->panelText(0);
        if (seen.isEmpty() || seen.last() != text)
            seen.append(text);
    });
    watcher.start(5);
    form->WebBrowserMain->load(QUrl(server->urlString("/held")));
    QVERIFY(waitUntil([&] { return form->WebBrowserMain->title() == "/held"; }, 15000));
    // The idle text may be the first sample too, so the last entry alone proves nothing; more than
    // two entries show that other texts came between.
    QVERIFY(waitUntil([&] { return seen.last() == "Quorvane" && seen.size() > 2; }, 15000));
    watcher.stop();
    const qsizetype requesting = seen.indexOf(u8"正在请求网络资源...");
    const qsizetype loading = seen.indexOf(u8"正在加载网络资源...");
    // indexOf gives -1 for a missing text, so loading > requesting >= 0 proves both were seen, and
    // in that order.
    QVERIFY2(requesting >= 0 && loading > requesting, qPrintable(seen.join(" | ")));
    QCOMPARE(seen.last(), "Quorvane");
}

void TestStatusBar::negativeMaximumIsRefused()
{
    TMainForm *form = openMain();
    // The start page must be completely done, or its own progress could change the maximum or the
    // text between the saving and the comparing.
    QVERIFY(waitUntil([&] {
        return form->WebBrowserMain->title() == "/start" && form->WebBrowserMain->ReadyState() == ReadyStateComplete
            && !form->ProgressBar->isVisible();
    }, 15000));
    const QString before = form->StatusBarMain->panelText(0);
    const int maximum = form->ProgressBar->maximum();
    DialogCatcher catcher;
    platform::guarded([&] { form->WebBrowserMainProgressChange(5, -1); });
    QCOMPARE(catcher.seen.size(), 1);
    QCOMPARE(catcher.seen[0].text, "QProgressBar property out of range.");
    QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
    // The refused call must leave no trace: neither the maximum nor the state text may have
    // changed.
    QCOMPARE(form->ProgressBar->maximum(), maximum);
    QCOMPARE(form->StatusBarMain->panelText(0), before);
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
APPSHELL_GUI_TEST_MAIN(TestStatusBar)
#include "tst_statusbar.moc"
