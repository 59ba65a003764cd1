// Memory over many pop-ups: a page opens a pop-up, the pop-up's page closes
// it, again and again. Prints the summed PSS of the process tree (the program
// and the engine's processes) after a warm-up and after the measured cycles,
// and the growth per cycle (POPUPS_CYCLES sets the count, 100 by default).
// With --bare: the same with a plain web view whose pop-ups are deleted when
// their page asks to close, as a floor: the engine itself does not stay
// quite flat either. With --dialogs: the shell with a modal dialog
// (showModalDialog) in place of the pop-up. With --mixed: a pop-up, a modal
// and a modeless dialog in turn, as a long day's windows come.
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "WarningRecorder.h"
#include "window/UnitWeb.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QWebEngineProfile>
#include <cstdio>

namespace {

qint64 processTreePssKb(qint64 root)
{
    QMap<qint64, QList<qint64>> children;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        children[fields.value(1).toLongLong()].append(pid);
    }
    qint64 total = 0;
    QList<qint64> todo{root};
    while (!todo.isEmpty()) {
        const qint64 pid = todo.takeLast();
        todo += children.value(pid);
        QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
        if (!rollup.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : rollup.readAll().split('\n')) {
            if (line.startsWith("Pss:"))
                total += line.mid(4).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return total;
}

// A plain view: pop-ups in views of their own, deleted when their page closes.
class BarePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    QWebEnginePage *createWindow(WebWindowType) override
    {
        auto *view = new QWebEngineView;
        view->setAttribute(Qt::WA_DeleteOnClose);
        auto *page = new BarePage(profile(), view);
        view->setPage(page);
        connect(page, &QWebEnginePage::windowCloseRequested, view, &QWidget::close);
        view->resize(800, 600);
        view->show();
        return page;
    }
};

int countPopUps()
{
    int count = 0;
    for (QWidget *widget : QApplication::topLevelWidgets())
        count += widget->isVisible();
    return count - 1;
}

} // namespace

int main(int argc, char **argv)
{
    app::prepareEngine();
    QApplication application(argc, argv);
    ShellProgram program;
    const bool bare = application.arguments().contains(QStringLiteral("--bare"));
    const bool dialogs = !bare && application.arguments().contains(QStringLiteral("--dialogs"));
    const bool mixed = !bare && application.arguments().contains(QStringLiteral("--mixed"));
    const int warmUp = 10;
    const int cycles = qEnvironmentVariableIntValue("POPUPS_CYCLES") > 0 ? qEnvironmentVariableIntValue("POPUPS_CYCLES") : 100;
    HttpCaptureServer server;
    // The pop-up closes itself once loaded; the opener counts the closings.
    server.setPage("/start", "<html><head><title>/start</title></head><body><script>"
                             "window.closings = 0;"
                             "window.cycle = () => { const w = window.open('/popup');"
                             "  const poll = setInterval(() => { if (w.closed) { clearInterval(poll); ++window.closings; } }, 20); };"
                             "window.dialogCycle = () => setTimeout(() => { showModalDialog('/popup'); ++window.closings; });"
                             "window.modelessCycle = () => { const h = showModelessDialog('/popup');"
                             "  const poll = setInterval(() => { if (h.closed) { clearInterval(poll); ++window.closings; } }, 20); };"
                             "window.turn = 0;"
                             "window.mixedCycle = () => [window.cycle, window.dialogCycle, window.modelessCycle][window.turn++ % 3]();"
                             "</script></body></html>");
    server.setPage("/popup", "<html><head><title>/popup</title></head><body><h1>pop-up</h1>"
                             "<script>addEventListener('load', () => setTimeout(() => window.close(), 50));</script>"
                             "</body></html>");
    WarningRecorder warnings(program.warnings());
    writeAppConfig({{"url", server.urlString("/start")}, {"customerNumber", "C-1"}});

    std::unique_ptr<QWidget> window;
    QWebEngineView *view = nullptr;
    if (bare) {
        auto *plain = new QWebEngineView;
        plain->setPage(new BarePage(new QWebEngineProfile(QStringLiteral("bench"), plain), plain));
        plain->load(QUrl(server.urlString("/start")));
        window.reset(plain);
        view = plain;
    } else {
        auto *form = new TMainForm(program);
        window.reset(form);
        view = form->WebBrowserMain;
    }
    window->showMaximized();
    waitUntil([&] { return view->title() == "/start"; }, 30000);

    auto runCycles = [&](int count) {
        for (int i = 0; i < count; ++i) {
            const int before = evaluate(view, "window.closings").toInt();
            view->page()->runJavaScript(mixed ? "window.mixedCycle()" : dialogs ? "window.dialogCycle()" : "window.cycle()");
            if (!waitUntil([&] { return evaluate(view, "window.closings").toInt() > before && countPopUps() == 0; },
                           30000)) {
                std::fprintf(stderr, "a pop-up did not close\n");
                std::exit(1);
            }
        }
        settle(2000); // the engine lets go of closed pages' processes
    };
    runCycles(warmUp);
    const qint64 afterWarmUp = processTreePssKb(QCoreApplication::applicationPid());
    runCycles(cycles);
    const qint64 afterCycles = processTreePssKb(QCoreApplication::applicationPid());
    std::printf("popups_kind %s\npopups_cycles %d\npopups_pss_warm_kb %lld\npopups_pss_end_kb %lld\n"
                "popups_growth_kb_per_cycle %.1f\n",
                mixed ? "mixed" : dialogs ? "dialogs" : "popups", cycles, afterWarmUp, afterCycles,
                double(afterCycles - afterWarmUp) / cycles);
    return 0;
}
