/*
 * Opens pages written for the old browser control in the shell's main window and compares the
 * outcome with fixed text. Results come back two ways: read out of the page by script, or posted
 * by the page to the local test server, which records what it was asked. A test puts its own
 * answers on the server, opens the window, waits for a title or a request that shows the page's
 * script has got far enough, and only then compares. The server and the window come from the
 * shared test bed.
 */
#include "engine/EngineRules.h"
#include "LegacyCorpus.h"
#include "ShellTestBed.h"
#include "window/UnitWeb.h"
#include "window/WindowRules.h"

#include <QWindow>

// The corpus of pages written for the old browser control, on the real
// engine: what they send and what they show.
class TestLegacyPages : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row added there. init and cleanup go around each row, so request counts start afresh and a
    // count of 1 means one within that row.
    void activeXRequests_data();
    void activeXRequests();
    void msxmlDocuments_data();
    void msxmlDocuments();
    void xmlIslands_data();
    void xmlIslands();
    void attachEventForm();
    void styleAndTextRanges();
    void featureTestsEndInWorkingCode();
    void everyFrameAndPopUpHasIt();
    void runsOnceInEveryPopUp();

private:
    // The address goes into the configuration before the window is opened. Nothing is waited for
    // here: the caller has to wait for a title or a request before it reads the page. Server
    // answers that the page needs while loading have to be set before this call.
    TMainForm *openCorpus(const QByteArray &path)
    {
        writeAppConfig({{"url", QString::fromLatin1(server->url(path))}});
        return openMain();
    }

    // The id is put into the script between single quotes as it is, so it must not contain a quote
    // itself.
    static QString text(TMainForm *form, const QString &id)
    {
        return evaluate(form->WebBrowserMain, QString("document.getElementById('%1').innerText").arg(id)).toString();
    }
};

// setUpShell goes first, since serveCorpus is handed the server by reference. A test that needs
// another answer for one of the corpus addresses sets it afterwards, as xmlIslands does.
void TestLegacyPages::init()
{
    setUpShell();
    serveCorpus(*server);
}

// Qt Test calls this after a failed check too, so a test may return early from any QVERIFY without
// clearing up.
void TestLegacyPages::cleanup()
{
    tearDownShell();
}

void TestLegacyPages::activeXRequests_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("mode");
    // Four ids by two modes give eight rows, named like "Microsoft.XMLHTTP sync".
    for (const char *progId : {"Microsoft.XMLHTTP", "Msxml2.XMLHTTP", "MSXML2.XMLHTTP.3.0", "Msxml2.XMLHTTP.6.0"}) {
        for (const char *mode : {"sync", "async"})
            QTest::newRow(qPrintable(QString("%1 %2").arg(progId, mode))) << QString(progId) << QString(mode);
    }
}

void TestLegacyPages::activeXRequests()
{
    QFETCH(QString, progId);
    QFETCH(QString, mode);
    // Both answers are in place before the window opens, because the page sends its requests
    // without a click from the test.
    HttpCaptureServer::Response orders;
    orders.contentType = "text/xml; charset=utf-8";
    orders.body = corpusPage("orders.xml");
    server->setPage("/api/orders", orders);
    HttpCaptureServer::Response saved;
    saved.contentType = "text/plain";
    saved.body = "saved 1";
    server->setPage("/api/save", saved);

    TMainForm *form = openCorpus("/legacy/ajax.html?progid=" + progId.toLatin1() + "&mode=" + mode.toLatin1());
    QVERIFY(waitForTitle(form->WebBrowserMain, "done"));

    // Requests are looked up by path: "/api/orders" also finds the target that carries
    // "?customer=C-1". QCOMPARE leaves the function on a mismatch, so read[0] is reached only when
    // there is exactly one request.
    const auto read = server->requestsFor("/api/orders");
    QCOMPARE(read.size(), 1);
    QCOMPARE(read[0].method, "GET");
    QCOMPARE(read[0].target, "/api/orders?customer=C-1");
    QCOMPARE(read[0].headers.value("user-agent"), engine::UserAgent.toLatin1());
    const auto save = server->requestsFor("/api/save");
    QCOMPARE(save.size(), 1);
    QCOMPARE(save[0].method, "POST");
    QCOMPARE(save[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    // %u738B is how JavaScript's escape() writes 王 (U+738B); encodeURIComponent would give
    // %E7%8E%8B. The body has to reach the server in the first form, not encoded again.
    QCOMPARE(save[0].body, "name=%u738B&qty=3");

    QCOMPARE(evaluate(form->WebBrowserMain, "[...document.querySelectorAll('#orders li')].map(li => li.innerText).join('|')").toString(),
             "A1:Paper|A2:纸张");
    // Two orders, and the blanks between them dropped as MSXML does.
    QCOMPARE(text(form, "status"), "200 2 2 text/xml; charset=utf-8");
    QCOMPARE(text(form, "saved"), "200 saved 1");
}

void TestLegacyPages::msxmlDocuments_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("firstByIndex0");
    // The older documents select with XSL Patterns (counted from 0), the newest with XPath.
    QTest::newRow("Microsoft.XMLDOM") << "Microsoft.XMLDOM" << "b1";
    QTest::newRow("Msxml2.DOMDocument") << "Msxml2.DOMDocument" << "b1";
    QTest::newRow("Msxml2.DOMDocument.3.0") << "Msxml2.DOMDocument.3.0" << "b1";
    // XPath counts positions from 1, so index 0 matches no node and the page reports "none" where
    // the rows above get b1.
    QTest::newRow("Msxml2.DOMDocument.6.0") << "Msxml2.DOMDocument.6.0" << "none";
}

// The page sends all its findings in a single post to /result, one to a line, and the whole list
// is compared, so both the order and the number of lines matter.
void TestLegacyPages::msxmlDocuments()
{
    QFETCH(QString, progId);
    QFETCH(QString, firstByIndex0);
    HttpCaptureServer::Response missing;
    missing.status = 404;
    server->setPage("/nothing-here.xml", missing);
    TMainForm *form = openCorpus("/legacy/xmldom.html?progid=" + progId.toLatin1());
    QVERIFY(waitForTitle(form->WebBrowserMain, "done"));
    const auto result = server->requestsFor("/result");
    QCOMPARE(result.size(), 1);
    // split keeps empty parts: a line break at the end of the body would add an empty last entry
    // and fail the comparison.
    const QStringList lines = QString::fromUtf8(result[0].body).split('\n');
    const QStringList expected{
        "loaded=true error=0",
        "first=xml root=catalog children=2 firstBook=b1",
        "index0=" + firstByIndex0,
        "title=[三体]",
        "dear=1 b2 book",
        "walk=b1b2",
        "xml=<price>9.5</price>",
        "language=XPath",
        "bad=false true line=2 src=<b></a> root=true",
        "load=true fast 4",
        "missing=false true",
        "ns=7",
        "built=<order><item qty=\"2\">Paper</item><note/></order>",
        "async=2",
    };
    QCOMPARE(lines, expected);
    // The document the page built is also sent off as a request body. It has to match the "built="
    // line above: the empty note element stays self-closed and no XML declaration is put in front.
    const auto order = server->requestsFor("/api/order");
    QCOMPARE(order.size(), 1);
    QCOMPARE(order[0].body, "<order><item qty=\"2\">Paper</item><note/></order>");
}

void TestLegacyPages::xmlIslands_data()
{
    QTest::addColumn<bool>("posted");
    QTest::newRow("the answer to a GET") << false;
    QTest::newRow("the answer to a POST") << true;
}

// An inline island is taken from the document as the HTML parser left it
// (names in lower case, an empty-element tag holding what follows it); the
// page's address is never asked for again, whatever answered it. An island
// with `src` is read from its own address.
void TestLegacyPages::xmlIslands()
{
    QFETCH(bool, posted);
    // This takes the place of the corpus page served in init. The replacement puts a complete new
    // run() before the old one, then opens "function unused() {" so that the old body still has a
    // heading and the script stays well formed. The catch lets the title become "done" even after
    // an error, whose text then shows up in the comparison of "out".
    server->setPage("/legacy/islands.html",
                    corpusPage("islands.html")
                        .replace("function run() {", "function run() { var out = []; try { out.push('children=' + menuData.documentElement.childNodes.length);"
                                                     " out.push('remote=' + remote.XMLDocument.selectSingleNode(\"//setting[@name='lang']\").getAttribute('value'));"
                                                     " out.push('shown=' + menuData.offsetHeight); } catch (e) { out.push(String(e)); }"
                                                     " document.getElementById('out').innerText = out.join('|'); document.title = 'done'; }"
                                                     " function unused() {"));
    // The form posts to the same path with a query added. The lookup by path below therefore
    // counts this request and any later one for the page together.
    server->setPage("/post-island", "<html><head><title>form</title></head><body>"
                                    "<form id='f' method='post' action='/legacy/islands.html?delete=7'>"
                                    "<input name='x' value='1'></form></body></html>");
    TMainForm *form = openCorpus(posted ? "/post-island" : "/legacy/islands.html");
    // The script has to run in the form page, so that page's title is awaited before the form is
    // submitted.
    if (posted) {
        QVERIFY(waitForTitle(form->WebBrowserMain, "form"));
        form->WebBrowserMain->page()->runJavaScript("document.getElementById('f').submit()");
    }
    QVERIFY(waitForTitle(form->WebBrowserMain, "done"));
    QCOMPARE(text(form, "out"), "children=1|remote=zh|shown=0");
    QCOMPARE(evaluate(form->WebBrowserMain, "menuData.XMLDocument.selectNodes('//menuitem').length").toInt(), 3);
    QCOMPARE(evaluate(form->WebBrowserMain, "menuData.XMLDocument.selectSingleNode('//menuitem').getAttribute('code')").toString(), "A1");
    QCOMPARE(evaluate(form->WebBrowserMain, "menuData.XMLDocument.selectSingleNode('//note').text").toString(), QString("月报"));
    // A second request for the page could come late; without this pause the count of 1 might be
    // taken before it arrived.
    settle(500);
    const auto asked = server->requestsFor("/legacy/islands.html");
    QCOMPARE(asked.size(), 1); // the page's own request, nothing more
    QCOMPARE(asked[0].method, posted ? "POST" : "GET");
    QCOMPARE(server->requestsFor("/legacy/settings.xml").size(), 1);
}

// The page keeps a running log, and the steps add to it in a fixed order. The link and inner
// clicks have no wait of their own: the wait for "fired:true" covers them, as it is the last entry
// of that series.
void TestLegacyPages::attachEventForm()
{
    TMainForm *form = openCorpus("/legacy/events.html");
    QVERIFY(waitForTitle(form->WebBrowserMain, "ready"));
    const auto log = [&] { return evaluate(form->WebBrowserMain, "log.join('|')").toString(); };

    QVERIFY(clickElement(form->WebBrowserMain, "#send")); // no customer yet: the handler cancels the submission
    QVERIFY(waitUntil([&] { return log().endsWith("blocked"); }));
    QVERIFY(clickElement(form->WebBrowserMain, "#link")); // return false keeps the link from being followed
    QVERIFY(clickElement(form->WebBrowserMain, "#inner")); // cancelBubble keeps the click from the outer box
    QVERIFY(clickElement(form->WebBrowserMain, "#pickB")); // fireEvent runs the select's handler with the given keyCode
    QVERIFY(waitUntil([&] { return log().endsWith("fired:true"); }));
    QVERIFY(clickElement(form->WebBrowserMain, "#customer"));
    // Keys go to the view's focus proxy, the widget through which the engine takes its input. The
    // click before it puts the caret in the field.
    QTest::keyClicks(form->WebBrowserMain->focusProxy(), "Wang");
    QVERIFY(clickElement(form->WebBrowserMain, "#send"));
    QVERIFY(server->waitForRequest("/submit"));

    // The log travels inside the submitted form, so it ends with the second submit entry; no
    // "blocked" follows, because the customer is filled in by then.
    const QString expected = "load:true:load|once|submit:orderForm:true|blocked|link:A|inner:inner|kind:b:13|fired:true"
                             "|submit:orderForm:true";
    const auto submitted = server->requestsFor("/submit");
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted[0].method, "POST");
    // Form encoding writes a blank as "+". It is turned back before the percent decoding; the
    // other way round, a real plus sent as %2B would become a blank too.
    QCOMPARE(QUrl::fromPercentEncoding(QByteArray(submitted[0].body).replace('+', ' ')),
             "customer=Wang&kind=b&log=" + expected);
    QVERIFY(server->requestsFor("/never").isEmpty());
}

void TestLegacyPages::styleAndTextRanges()
{
    TMainForm *form = openCorpus("/legacy/text.html");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    QVERIFY(waitForTitle(form->WebBrowserMain, "done"));
    const QStringList lines = text(form, "out").split('|');
    // The caret figures follow from one another: the three characters "-X-" go in at 5, after
    // "hello", which leaves the caret at 8, and "hello-X- world" is 14 characters long, hence
    // end=14.
    const QStringList expected{
        "width=120px color=rgb(255, 0, 0) pad=4",
        "wide=240px",
        "caret=5,5",
        "inserted=hello-X- world caret=8",
        "end=14",
        "found=world type=Text",
        "area=7",
        "words=[first second ]",
        "selected=Some note text parent=note",
        "empty=None",
        "pasted=<b id=\"bold\">new</b>",
    };
    QCOMPARE(lines, expected);
}

void TestLegacyPages::featureTestsEndInWorkingCode()
{
    TMainForm *form = openCorpus("/legacy/fallbacks.html");
    QVERIFY(waitForTitle(form->WebBrowserMain, "done"));
    const auto reported = server->requestsFor("/fallback");
    QCOMPARE(reported.size(), 1);
    const QStringList lines = QString::fromUtf8(reported[0].body).split('\n');
    // The chain goes on until an id can be created: 5.0 and 4.0 are refused, then Msxml2.XMLHTTP
    // works and its request gets 200. The "all=" figure is read from the live page, so the page
    // must not gain or lose elements after it has reported.
    const QStringList expected{
        "ready=doScroll",
        "no Msxml2.XMLHTTP.5.0:-2146827859",
        "no Msxml2.XMLHTTP.4.0:-2146827859",
        "chain=Msxml2.XMLHTTP",
        "chainResult=200",
        "noFlash:Automation server can't create object",
        "parsed=12",
        "native=1",
        "htmlText=true xml=true",
        "expando=expando:div",
        "enumerated=text",
        "globals=0 function true",
        "all=truthy:" + evaluate(form->WebBrowserMain, "document.all.length").toString(),
        "styleSheets=0",
        "clicks=1",
    };
    QCOMPARE(lines, expected);
}

void TestLegacyPages::everyFrameAndPopUpHasIt()
{
    // The child's address is percent-encoded so that it stays one piece within the query. The
    // child reports twice, once from a frame and once as a top document.
    TMainForm *form = openCorpus("/legacy/frames.html?"
                                 + QUrl::toPercentEncoding(QString::fromLatin1(server->urlAt("localhost", "/legacy/child.html"))));
    QVERIFY(waitUntil([&] { return server->requestsFor("/child-ok").size() == 2; }, 15000));
    QStringList bodies;
    for (const auto &request : server->requestsFor("/child-ok"))
        bodies.append(QString::fromUtf8(request.body));
    // The two reports may arrive in either order, so they are sorted before the comparison.
    bodies.sort();
    QCOMPARE(bodies, QStringList({"frame function click:BODY", "top function click:BODY"}));
    Q_UNUSED(form);
}

// Pop-ups share their opener's process, where the engine runs a closed
// page's own scripts again in the next page: the script still runs once in
// each (it adds one style sheet, for the XML islands, each time it runs; the
// shell's scroll bar script, also once, adds the top document's other). A
// renderer loss does not take it away, from the page nor from the pop-ups it
// opens afterwards (the engine would start the lost process again without
// the profile's scripts, and put those pop-ups there too).
void TestLegacyPages::runsOnceInEveryPopUp()
{
    server->setPage("/popup", "<html><head><title>/popup</title></head><body>pop-up</body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    // One pop-up would not show a closed page's scripts running again in the next, so each round
    // closes its pop-up before another is opened. A script run twice would make the count of style
    // sheets 3 instead of 2.
    for (int round = 0; round < 6; ++round) {
        form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
        QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
        QVERIFY(popup);
        QVERIFY(waitUntil([&] { return popup->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
        QCOMPARE(evaluate(popup->WebBrowserMain, "document.adoptedStyleSheets.length").toInt(), 2);
        QCOMPARE(evaluate(popup->WebBrowserMain, "typeof ActiveXObject").toString(), "function");
        popup->windowHandle()->close();
        // The QPointer turns null when the window object is destroyed, so the next round starts
        // only after this pop-up is really gone.
        QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
    }
    QCOMPARE(evaluate(form->WebBrowserMain, "document.adoptedStyleSheets.length").toInt(), 2);

    // After a renderer loss the page and its next pop-ups have it still.
    for (int round = 0; round < 2; ++round) {
        // The old process id is kept because title and ready state alone could still be those of
        // the lost page. Only a positive id that differs from it shows that a new renderer is
        // running; the second round loses that recovered one in turn.
        const qint64 lost = form->WebBrowserMain->page()->renderProcessPid();
        QVERIFY(killRenderer(form->WebBrowserMain));
        QVERIFY(waitUntil([&] {
            const qint64 pid = form->WebBrowserMain->page()->renderProcessPid();
            return pid > 0 && pid != lost && form->WebBrowserMain->title() == "/start"
                && form->WebBrowserMain->ReadyState() == ReadyStateComplete;
        }, 15000));
        QCOMPARE(evaluate(form->WebBrowserMain, "typeof ActiveXObject").toString(), "function");
        QCOMPARE(evaluate(form->WebBrowserMain, "document.adoptedStyleSheets.length").toInt(), 2);
        for (int popUps = 0; popUps < 3; ++popUps) {
            form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
            QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
            QVERIFY(popup);
            QVERIFY(waitUntil([&] { return popup->WebBrowserMain->ReadyState() == ReadyStateComplete; }, 15000));
            QCOMPARE(evaluate(popup->WebBrowserMain, "typeof ActiveXObject").toString(), "function");
            QCOMPARE(evaluate(popup->WebBrowserMain, "document.adoptedStyleSheets.length").toInt(), 2);
            popup->windowHandle()->close();
            QVERIFY(waitUntil([&] { return popup.isNull(); }, 15000));
        }
    }
}

APPSHELL_GUI_TEST_MAIN(TestLegacyPages)
#include "tst_legacypages.moc"
