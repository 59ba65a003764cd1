// What a page's read of document.all costs: in a bare page without the
// legacy page script (same agent), with it, and with it on a page where a
// Dojo loader has been seen (each read then asks whether Dojo's own code
// made it); and what a walk of a 1000-row table through table.rows and
// row.cells costs, with and without the page script (which hands out those
// collections as callable views). Timed inside the page, alternating pages.
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "engine/EngineRules.h"
#include "legacy/LegacyPage.h"

#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <algorithm>
#include <cstdio>

static constexpr int Reads = 20000;

static double microsPerRead(QWebEnginePage &page)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(QStringLiteral("(() => { let found = 0; const start = performance.now();"
                                      " for (let i = 0; i < %1; ++i) if (document.all) ++found;"
                                      " return (performance.now() - start) * 1000 / %1 + found * 0; })()")
                           .arg(Reads),
                       [&](const QVariant &value) {
                           result = value;
                           done = true;
                       });
    waitUntil([&] { return done; }, 60000);
    return result.toDouble();
}

static constexpr int TableRows = 1000;

// One walk of the table as the pages of the time total a column: rows and
// cells asked for anew at each step.
static double millisPerTableWalk(QWebEnginePage &page)
{
    QVariant result;
    bool done = false;
    page.runJavaScript(QStringLiteral("(() => { let t = document.getElementById('big'); if (!t) {"
                                      " t = document.createElement('table'); t.id = 'big'; const b = t.createTBody();"
                                      " for (let i = 0; i < %1; ++i) { const r = b.insertRow(); r.insertCell().textContent = i;"
                                      " r.insertCell().textContent = 'x' + i; } document.body.appendChild(t); }"
                                      " let n = 0; const walks = 20; const start = performance.now();"
                                      " for (let w = 0; w < walks; ++w) for (let i = 0; i < t.rows.length; i++)"
                                      " n += t.rows[i].cells[1].innerHTML.length + t.rows[i].cells.length;"
                                      " return (performance.now() - start) / walks + n * 0; })()")
                           .arg(TableRows),
                       [&](const QVariant &value) {
                           result = value;
                           done = true;
                       });
    waitUntil([&] { return done; }, 60000);
    return result.toDouble();
}

static void load(QWebEnginePage &page, const QString &address)
{
    bool finished = false;
    const auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, [&](bool) { finished = true; });
    page.load(QUrl(address));
    waitUntil([&] { return finished; }, 30000);
    QObject::disconnect(connection);
}

int main(int argc, char **argv)
{
    app::prepareEngine();
    QApplication application(argc, argv);
    const int rounds = argc > 1 ? atoi(argv[1]) : 15;
    HttpCaptureServer server;
    server.setPage("/plain.html", "<!DOCTYPE html><html><body><p id='p'>x</p></body></html>");
    server.setPage("/dojo.html", "<!DOCTYPE html><html><head><script src='/lib/dojo/dojo.js'></script></head>"
                                 "<body><p id='p'>x</p></body></html>");
    HttpCaptureServer::Response loader;
    loader.contentType = "text/javascript";
    // The feature test by which Dojo's loader is told.
    loader.body = "(function (userConfig) { var has = { add: function (name, value) { return value; } };"
                  " has.add('ie-event-behavior', document.attachEvent && typeof Windows === 'undefined'); })(this.dojoConfig || {});";
    server.setPage("/lib/dojo/dojo.js", loader);

    QWebEngineProfile withScript(QStringLiteral("bench-reads-script"));
    QWebEngineProfile without(QStringLiteral("bench-reads-plain"));
    for (QWebEngineProfile *profile : {&withScript, &without})
        profile->setHttpUserAgent(engine::UserAgent);
    legacy::attachLegacyPages(withScript);
    QWebEnginePage scriptPage(&withScript), dojoPage(&withScript), plainPage(&without);
    load(scriptPage, server.urlString(QStringLiteral("/plain.html")));
    load(dojoPage, server.urlString(QStringLiteral("/dojo.html")));
    load(plainPage, server.urlString(QStringLiteral("/plain.html")));
    for (QWebEnginePage *page : {&scriptPage, &dojoPage, &plainPage})
        microsPerRead(*page); // warm
    millisPerTableWalk(scriptPage);
    millisPerTableWalk(plainPage);

    QList<double> script, dojo, plain, tableScript, tablePlain;
    for (int round = 0; round < rounds; ++round) {
        script.append(microsPerRead(scriptPage));
        dojo.append(microsPerRead(dojoPage));
        plain.append(microsPerRead(plainPage));
        tableScript.append(millisPerTableWalk(scriptPage));
        tablePlain.append(millisPerTableWalk(plainPage));
    }
    auto median = [](QList<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("reads %d\nreads_script_us %.4f\nreads_dojo_us %.4f\nreads_plain_us %.4f\n", Reads, median(script),
                median(dojo), median(plain));
    std::printf("table_rows %d\ntable_script_ms %.4f\ntable_plain_ms %.4f\n", TableRows, median(tableScript),
                median(tablePlain));
    return 0;
}
