// The page work of the shell's window against a bare view with the same
// agent and no page script, alternating, in one process: a page with 20
// frames loading, a frame's window and document read, IE's event code
// against the standard code, a modal dialog cycle against a pop-up cycle of
// the same page (both in the shell), the walk of a 1000-row table, and
// ordinary library work. The pieces are timed inside the page
// (pages/work.js, pages/libraries.js); a frames load from load() to the
// view's loadFinished. Prints "key median" lines for bench/run.py.
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "WarningRecorder.h"
#include "engine/EngineRules.h"
#include "window/UnitWeb.h"

#include <QElapsedTimer>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>
#include <map>

namespace {

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool load(QWebEngineView *view, const QUrl &address)
{
    bool finished = false;
    const auto connection = QObject::connect(view, &QWebEngineView::loadFinished, [&](bool) { finished = true; });
    view->load(address);
    const bool done = waitUntil([&] { return finished; }, 30000);
    QObject::disconnect(connection);
    return done;
}

double framesLoad(QWebEngineView *view, const QUrl &address)
{
    QElapsedTimer timer;
    timer.start();
    if (!load(view, address))
        qFatal("the frames page did not load");
    return double(timer.nsecsElapsed()) / 1e6;
}

// A piece of pages/*.js, in milliseconds; it may answer with a promise.
double piece(QWebEngineView *view, const QString &name)
{
    view->page()->runJavaScript(QStringLiteral("window.benchResult = undefined;"
                                               " Promise.resolve(benchWork('%1')).then((ms) => { window.benchResult = ms; });"
                                               " 0")
                                    .arg(name));
    QVariant result;
    if (!waitUntil([&] {
            result = evaluate(view, QStringLiteral("window.benchResult"), 60000);
            return result.isValid() && !result.isNull();
        }, 120000))
        qFatal("the piece %s gave no time", qPrintable(name));
    return result.toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    app::prepareEngine();
    QApplication application(argc, argv);
    ShellProgram program;
    const int rounds = argc > 1 ? atoi(argv[1]) : 14;
    HttpCaptureServer server;
    server.serveFolder(QStringLiteral(APPSHELL_BENCH_PAGES), "/");
    server.serveFolder(QStringLiteral(APPSHELL_LIBRARY_CORPUS "/lib"), "/libraries/lib/");
    server.serveFolder(QStringLiteral(APPSHELL_LIBRARY_CORPUS "/suites/backbone-0.9.2"),
                       "/libraries/suites/backbone-0.9.2/");
    WarningRecorder warnings;
    writeAppConfig({{"url", server.urlString("/work.html")}, {"customerNumber", "C-1"}});

    TMainForm shell(program);
    shell.showMaximized();
    QWebEngineProfile bareProfile(QStringLiteral("bench-pages-bare"));
    bareProfile.setHttpUserAgent(engine::UserAgent);
    QWebEngineView bare;
    bare.setPage(new QWebEnginePage(&bareProfile, &bare));
    bare.showMaximized();
    QWebEngineView *const shellView = shell.WebBrowserMain;
    if (!waitUntil([&] { return shellView->title() == "work"; }, 30000))
        qFatal("the shell did not load the work page");

    // Frames: both warm first.
    QList<double> framesShell, framesBare;
    for (int round = -1; round < rounds; ++round) {
        const QUrl address(QString::fromLatin1(server.url(QByteArray("/frames.html?round=") + QByteArray::number(round))));
        const double inShell = framesLoad(shellView, address);
        const double inBare = framesLoad(&bare, address);
        if (round >= 0) {
            framesShell.append(inShell);
            framesBare.append(inBare);
        }
    }
    std::printf("frames_shell_ms %.3f\nframes_base_ms %.3f\n", median(framesShell), median(framesBare));

    // (key, page, the shell's piece, the baseline's piece, and whether the
    // baseline is the shell too: a pop-up cycle against its modal dialog).
    struct Row
    {
        const char *key;
        const char *page;
        const char *shellPiece;
        const char *barePiece;
        bool bothInShell = false;
    };
    const Row rows[] = {
        {"frame_reads", "/work.html", "frame-reads", "frame-reads"},
        {"event_reads", "/work.html", "ie-event-reads", "event-reads"},
        {"event_reads_standard", "/work.html", "event-reads", "event-reads"},
        {"event_attach", "/work.html", "ie-event-attach", "event-attach"},
        {"event_attach_standard", "/work.html", "event-attach", "event-attach"},
        {"table_walk", "/work.html", "table-walk", "table-walk"},
        {"modal_dialog", "/work.html", "modal-dialog", "pop-up", true},
        {"jquery_1_12", "/lib-jquery-1.12.4.html", "jquery", "jquery"},
        {"jquery_1_8", "/lib-jquery-1.8.3.html", "jquery", "jquery"},
        {"yui2", "/lib-yui2.html", "yui2", "yui2"},
        {"backbone", "/lib-backbone.html", "backbone", "backbone"},
        {"slickspeed", "/lib-jquery-1.12.4.html", "slickspeed", "slickspeed"},
    };
    QByteArray loaded;
    for (const Row &row : rows) {
        if (loaded != row.page) {
            const QUrl address(QString::fromLatin1(server.url(row.page)));
            if (!load(shellView, address) || !load(&bare, address))
                qFatal("%s did not load", row.page);
            loaded = row.page;
        }
        QWebEngineView *const second = row.bothInShell ? shellView : &bare;
        piece(shellView, QString::fromLatin1(row.shellPiece)); // both warm
        piece(second, QString::fromLatin1(row.barePiece));
        QList<double> inShell, inSecond;
        for (int round = 0; round < rounds; ++round) {
            inShell.append(piece(shellView, QString::fromLatin1(row.shellPiece)));
            inSecond.append(piece(second, QString::fromLatin1(row.barePiece)));
        }
        std::printf("%s_shell_ms %.4f\n%s_base_ms %.4f\n", row.key, median(inShell), row.key, median(inSecond));
        std::fflush(stdout);
    }
    if (!warnings.warnings().isEmpty())
        std::fprintf(stderr, "warnings: %s\n", qPrintable(warnings.warnings().join(QStringLiteral(" | "))));
    shell.hide();
    return 0;
}
