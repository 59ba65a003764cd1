#include "ShellTestBed.h"
#include "engine/EngineRules.h"
#include "window/UnitWeb.h"

#include <QElapsedTimer>
#include <QUrlQuery>

// The page script over a long run of the program: a few hundred pop-ups and
// dialogs opened and closed, renderers lost now and then. Every new page
// (pop-up, modal and modeless dialog, the main window's next page and its
// frame) says over HTTP whether it has showModalDialog and ActiveXObject;
// what reaches the server is what is checked.
class TestLegacyWindows : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keptOverHundredsOfWindows_data();
    void keptOverHundredsOfWindows();

private:
    struct Probe
    {
        QString where;
        QString window;
        QString batch;
        QString modalDialog;
        QString activeX;
        QString arguments;
        bool hasScript() const { return modalDialog == "function" && activeX == "function"; }
    };

    static Probe probe(const HttpCaptureServer::Request &request)
    {
        const QUrlQuery query(QString::fromLatin1(request.target.mid(request.target.indexOf('?') + 1)));
        const QUrlQuery body(QString::fromLatin1(request.body));
        return {query.queryItemValue("where"), query.queryItemValue("i"), query.queryItemValue("b"),
                body.queryItemValue("smd"), body.queryItemValue("ax"), body.queryItemValue("args", QUrl::FullyDecoded)};
    }

    // The reports of pages at `where` (and of window `window`, when given).
    QList<Probe> probes(const QString &where, const QString &window = {}) const
    {
        QList<Probe> found;
        for (const auto &request : server->requestsFor("/probe")) {
            const Probe seen = probe(request);
            if (seen.where == where && (window.isEmpty() || seen.window == window))
                found.append(seen);
        }
        return found;
    }

    // What the driver page was told when window `window` closed: the modal
    // dialog's returnValue, or "closed".
    QList<QByteArray> closings(int window) const
    {
        QList<QByteArray> found;
        for (const auto &request : server->requestsFor("/done")) {
            if (request.target == "/done?i=" + QByteArray::number(window))
                found.append(request.body);
        }
        return found;
    }

    // Every report of the main window's pages and their frames so far.
    bool driverPagesHaveScript() const
    {
        for (const QString &where : {QString("main"), QString("frame")}) {
            for (const Probe &page : probes(where)) {
                if (!page.hasScript()) {
                    qWarning("%s of batch %s: showModalDialog %s, ActiveXObject %s", qPrintable(where),
                             qPrintable(page.batch), qPrintable(page.modalDialog), qPrintable(page.activeX));
                    return false;
                }
            }
        }
        return true;
    }

    // The main window shows the driver page of batch `batch` with its
    // frame, both reported (`reports` times: once more after each reload).
    bool driverShown(int batch, qsizetype reports = 1) const
    {
        const QString b = QString::number(batch);
        const auto count = [&](const QString &where) {
            qsizetype n = 0;
            for (const Probe &seen : probes(where))
                n += seen.batch == b;
            return n;
        };
        return waitUntil([&] {
            return count("main") >= reports && count("frame") >= reports
                && main->WebBrowserMain->ReadyState() == ReadyStateComplete;
        }, 20000);
    }
};

namespace {

// Every page says, as its first script runs, what it has: the page script's
// calls, and in a dialog the caller's arguments.
const QByteArray ProbeScript =
    "<script>function probe(where) {"
    "  var args = '';"
    "  try { args = window.dialogArguments === undefined ? 'undefined' : JSON.stringify(window.dialogArguments); }"
    "  catch (e) { args = 'threw'; }"
    "  var x = new XMLHttpRequest();"
    "  x.open('POST', '/probe?where=' + where + '&' + location.search.substring(1), false);"
    "  x.send('smd=' + typeof window.showModalDialog + '&ax=' + typeof window.ActiveXObject"
    "         + '&args=' + encodeURIComponent(args));"
    "}</script>";

// The main window's page: opens a window of each kind on request and tells
// the server when it has closed.
const QByteArray DriverPage =
    "<html><head><title>driver</title>" + ProbeScript + "<script>probe('main');"
    "function closed(i, value) {"
    "  var x = new XMLHttpRequest(); x.open('POST', '/done?i=' + i, true); x.send(String(value));"
    "}"
    "function whenClosed(i, isClosed) {"
    "  var poll = setInterval(function () { if (isClosed()) { clearInterval(poll); closed(i, 'closed'); } }, 20);"
    "}"
    "function popUp(i) {"
    "  var w = window.open('/popup?i=' + i);"
    "  if (!w) { closed(i, 'refused'); return; }"
    "  whenClosed(i, function () { return w.closed; });"
    "}"
    "function modal(i) {"
    "  setTimeout(function () {"
    "    var value;"
    "    try { value = showModalDialog('/dialog?i=' + i, { n: i }, 'dialogWidth:300px;dialogHeight:200px'); }"
    "    catch (e) { value = 'threw ' + e.message; }"
    "    closed(i, value);"
    "  }, 0);"
    "}"
    "function modeless(i, hold) {"
    "  var h;"
    "  try { h = showModelessDialog('/dialog?i=' + i + (hold ? '&hold=1' : ''), { n: i }, 'dialogWidth:300px;dialogHeight:200px'); }"
    "  catch (e) { closed(i, 'threw ' + e.message); return; }"
    "  window.held = h;"
    "  whenClosed(i, function () { return h.closed; });"
    "}"
    "</script></head><body><script>document.write('<iframe src=\"/frame' + location.search + '\"></iframe>');</script>"
    "</body></html>";

const QByteArray FramePage = "<html><head>" + ProbeScript + "<script>probe('frame');</script></head><body>frame</body></html>";

const QByteArray PopUpPage =
    "<html><head><title>pop-up</title>" + ProbeScript + "<script>probe('popup');"
    "addEventListener('load', function () { setTimeout(function () { window.close(); }, 0); });"
    "</script></head><body>pop-up</body></html>";

// A dialog gives its caller twice the number it was given, then closes; one
// held stays open until its caller closes it.
const QByteArray DialogPage =
    "<html><head><title>dialog</title>" + ProbeScript + "<script>probe('dialog');"
    "if (!/hold=1/.test(location.search))"
    "  addEventListener('load', function () {"
    "    setTimeout(function () { window.returnValue = 'twice ' + (2 * window.dialogArguments.n); window.close(); }, 0);"
    "  });"
    "</script></head><body>dialog</body></html>";

} // namespace

void TestLegacyWindows::init()
{
    setUpShell();
    writeAppConfig({{"url", server->urlString("/start?b=0")}});
    server->setPage("/start", DriverPage);
    server->setPage("/frame", FramePage);
    server->setPage("/popup", PopUpPage);
    server->setPage("/dialog", DialogPage);
}

void TestLegacyWindows::cleanup()
{
    tearDownShell();
}

void TestLegacyWindows::keptOverHundredsOfWindows_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<bool>("rendererLosses");
    // Pop-ups, modal and modeless dialogs in turn, checked as each opens;
    // the main window's next page and its frame after every batch.
    QTest::newRow("windows") << 300 << false;
    // One renderer lost in every batch: the main window's (and so its
    // pop-ups'), or a dialog's.
    QTest::newRow("windows and renderer losses") << 300 << true;
}

void TestLegacyWindows::keptOverHundredsOfWindows()
{
    QFETCH(int, windows);
    QFETCH(bool, rendererLosses);
    constexpr int BatchSize = 30;
    QElapsedTimer clock;
    clock.start();
    openMain();
    QVERIFY(driverShown(0));
    int mainLosses = 0;
    for (int window = 1, batch = 0; window <= windows; ++window) {
        const QString id = QString::number(window);
        switch (window % 3) {
        case 0:
            main->WebBrowserMain->page()->runJavaScript(QString("popUp(%1)").arg(window));
            break;
        case 1:
            main->WebBrowserMain->page()->runJavaScript(QString("modal(%1)").arg(window));
            break;
        default:
            main->WebBrowserMain->page()->runJavaScript(QString("modeless(%1)").arg(window));
            break;
        }
        const QString where = window % 3 == 0 ? "popup" : "dialog";
        QVERIFY2(waitUntil([&] { return !probes(where, id).isEmpty(); }, 15000),
                 qPrintable(QString("window #%1 (%2) never reported").arg(window).arg(where)));
        const Probe seen = probes(where, id).first();
        QVERIFY2(seen.hasScript(), qPrintable(QString("window #%1 (%2): showModalDialog %3, ActiveXObject %4")
                                                  .arg(window).arg(where, seen.modalDialog, seen.activeX)));
        if (where == "dialog")
            QCOMPARE(seen.arguments, QString("{\"n\":%1}").arg(window));
        QVERIFY2(waitUntil([&] { return !closings(window).isEmpty() && shellWindowCount() == 1; }, 15000),
                 qPrintable(QString("window #%1 (%2) did not close").arg(window).arg(where)));
        QCOMPARE(closings(window).first(), window % 3 == 1 ? "twice " + QByteArray::number(2 * window) : "closed");

        if (window % BatchSize != 0)
            continue;
        ++batch;
        // The main window's next page, and the frame in it.
        main->WebBrowserMain->page()->runJavaScript(QString("location.href = '/start?b=%1'").arg(batch));
        QVERIFY2(driverShown(batch), qPrintable(QString("the main window's page after %1 windows").arg(window)));
        QVERIFY(driverPagesHaveScript());
        if (!rendererLosses)
            continue;
        // The main window's renderer three times in the run (a fourth
        // within a minute would make the shell give the page up), a held
        // dialog's in the other batches.
        if (batch % 3 == 2) {
            QVERIFY(killRenderer(main->WebBrowserMain));
            ++mainLosses;
            QVERIFY2(driverShown(batch, 2), qPrintable(QString("the main window after renderer loss %1").arg(mainLosses)));
            QVERIFY(driverPagesHaveScript());
        } else {
            const QString held = id + "h";
            main->WebBrowserMain->page()->runJavaScript(QString("modeless('%1', true)").arg(held));
            QVERIFY(waitUntil([&] { return !probes("dialog", held).isEmpty() && shellWindowCount() == 2; }, 15000));
            TMainForm *dialog = nullptr;
            for (TMainForm *form : shellWindows()) {
                if (form != main.get())
                    dialog = form;
            }
            QVERIFY(dialog);
            QVERIFY(waitUntil([&] { return dialog->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
            QVERIFY(killRenderer(dialog->WebBrowserMain));
            QVERIFY2(waitUntil([&] { return probes("dialog", held).size() == 2; }, 20000), "the held dialog after its renderer loss");
            main->WebBrowserMain->page()->runJavaScript("window.held.close()");
            QVERIFY(waitUntil([&] { return shellWindowCount() == 1; }, 15000));
            for (const Probe &page : probes("dialog", held))
                QVERIFY2(page.hasScript(), qPrintable(QString("held dialog of batch %1: showModalDialog %2, ActiveXObject %3")
                                                          .arg(batch).arg(page.modalDialog, page.activeX)));
        }
    }
    qInfo("%d windows%s in %lld ms", windows, rendererLosses ? " with renderer losses" : "", clock.elapsed());
    QVERIFY(warnings->warnings().isEmpty());
}

APPSHELL_GUI_TEST_MAIN(TestLegacyWindows)
#include "tst_legacywindows.moc"
