// A page with 20 frames loading, in a view whose profile runs the legacy page
// script in every frame and in one without it (same agent, nothing else
// different): load to the top page's load event, alternating.
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "engine/EngineRules.h"
#include "legacy/LegacyPage.h"

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>

static constexpr int Frames = 20;

// Returns the milliseconds from the load call to the view's loadFinished signal. The signal's
// success flag is ignored, so a failed load is timed like a good one.
static double measure(QWebEngineView &view, HttpCaptureServer &server, int round)
{
    bool finished = false;
    const auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, [&](bool) { finished = true; });
    QElapsedTimer timer;
    timer.start();
    // The round number goes into the address, so each measured load in a view asks for a top page
    // that view has not loaded before. The frames' addresses stay the same from round to round.
    view.load(QUrl(server.urlString(QStringLiteral("/frames?round=%1").arg(round))));
    // The wait runs the event loop that delivers the signal. If none comes within 30 seconds, the
    // figure is about 30000 ms.
    waitUntil([&] { return finished; }, 30000);
    const double ms = timer.nsecsElapsed() / 1e6;
    // The lambda refers to a local of this call, so it must not stay connected after the return:
    // the next load in the same view would write to a dead variable.
    QObject::disconnect(connection);
    return ms;
}

int main(int argc, char **argv)
{
    app::prepareEngine();
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 15;
    HttpCaptureServer server;
    QByteArray top = "<!DOCTYPE html><html><head><title>frames</title></head><body>";
    for (int i = 0; i < Frames; ++i)
        top += "<iframe src=\"/frame?n=" + QByteArray::number(i) + "\" width=\"200\" height=\"80\"></iframe>";
    top += "</body></html>";
    server.setPage("/frames", top);
    // What a frame of the web application does on load: its own scripts,
    // some DOM work, an event handler.
    server.setPage("/frame", QByteArray("<!DOCTYPE html><html><head><script>"
                                        "function build() { var t = document.createElement('table');"
                                        " for (var i = 0; i < 50; ++i) { var r = t.insertRow(-1); r.insertCell(-1).innerHTML = 'row ' + i; }"
                                        " document.body.appendChild(t);"
                                        " document.body.addEventListener('click', function () {}); }"
                                        "</script></head><body onload=\"build()\">frame</body></html>"));

    QWebEngineProfile withScript(QStringLiteral("bench-frames-script"));
    QWebEngineProfile without(QStringLiteral("bench-frames-plain"));
    // Agent and cache type are set alike on both profiles, so that the page script remains the one
    // difference.
    for (QWebEngineProfile *profile : {&withScript, &without}) {
        profile->setHttpUserAgent(engine::UserAgent);
        profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    }
    legacy::attachLegacyPages(withScript);
    // Declared after the profiles and before the views, so that destruction runs views, pages,
    // profiles: a profile must outlive its pages.
    QWebEnginePage scriptPage(&withScript), plainPage(&without);
    QWebEngineView scriptView, plainView;
    scriptView.setPage(&scriptPage);
    plainView.setPage(&plainPage);
    scriptView.resize(1000, 700);
    plainView.resize(1000, 700);
    scriptView.show();
    plainView.show();
    // Results are dropped, as a view's first load also pays for starting its renderer. Round -1
    // keeps these addresses apart from the measured ones.
    measure(scriptView, server, -1); // both warm
    measure(plainView, server, -1);

    QList<double> script, plain;
    for (int round = 0; round < rounds; ++round) {
        script.append(measure(scriptView, server, round));
        plain.append(measure(plainView, server, round));
    }
    // Sorts its own copy. For 15 values it takes index 7, the middle one; for an even count, the
    // upper of the middle two.
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("frames %d\nframes_script_ms %.2f\nframes_plain_ms %.2f\n", Frames, median(script), median(plain));
    return 0;
}
