// Time from a navigation to the login address until the request reaches a
// local server: with the hand-off (a POST) and without it (the plain GET).
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "WarningRecorder.h"
#include "handoff/LoginHandOff.h"
#include "window/UnitWeb.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

static double measure(TMainForm &form, HttpCaptureServer &server, int round)
{
    server.clear();
    bool finished = false;
    const auto connection = QObject::connect(form.WebBrowserMain, &QWebEngineView::loadFinished,
                                             [&](bool) { finished = !server.requestsFor("/login.aspx").isEmpty(); });
    QElapsedTimer timer;
    timer.start();
    // As the shell loads an address itself: such a load starts the count of
    // hand-offs in a row again (login/HandOffRule.h), so every round hands off.
    form.WebBrowserMain->Navigate(server.urlString(QStringLiteral("/login.aspx?round=%1").arg(round)));
    waitUntil([&] { return !server.requestsFor("/login.aspx").isEmpty(); }, 15000);
    const double ms = timer.nsecsElapsed() / 1e6;
    waitUntil([&] { return finished; }, 15000);
    QObject::disconnect(connection);
    return ms;
}

int main(int argc, char **argv)
{
    app::prepareEngine();
    QApplication application(argc, argv);
    ShellProgram program;
    const int rounds = argc > 1 ? atoi(argv[1]) : 15;
    HttpCaptureServer server;
    WarningRecorder warnings(program.warnings());
    writeAppConfig({{"url", server.urlString("/start")}, {"customerNumber", "C-1"}});
    TMainForm form(program);
    form.showMaximized();
    waitUntil([&] { return form.WebBrowserMain->title() == "/start"; }, 15000);
    settle(500);

    QList<double> withHandOff, plain;
    for (int round = 0; round < rounds; ++round) { // alternating
        form.loginHandOff().setEnabled(true);
        withHandOff.append(measure(form, server, round));
        form.loginHandOff().setEnabled(false);
        plain.append(measure(form, server, round));
    }
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("handoff_ms %.2f\nplain_ms %.2f\n", median(withHandOff), median(plain));
    return 0;
}
