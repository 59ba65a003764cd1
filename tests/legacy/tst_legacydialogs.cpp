/*
 * Runs pages in real shell windows against a local HTTP server and checks what showModalDialog and
 * showModelessDialog give the page that calls them. In most tests a script is started in the
 * caller, the window it opened is looked up, and the pages post what they saw to the server, where
 * the test reads it from the recorded requests. That detour is needed because a page waiting in
 * showModalDialog cannot answer a script. Window state, such as owner, size, title and whether
 * input is taken, is read directly from the forms. Tests that repeat in rounds clear the recorded
 * requests first, so that waits and counts concern the current round alone.
 */
#include "LegacyCorpus.h"
#include "ShellTestBed.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"
#include "engine/EngineRules.h"

#include <QCheckBox>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

// showModalDialog and showModelessDialog on the real engine: the dialog is a
// shell window, the caller waits until it closes and gets its returnValue.
class TestLegacyDialogs : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs slots by name: the one ending in _data fills the table, and the other runs
    // once for each row of it. Renaming one without the other cuts the test off from its rows.
    void modalPickerReturnsTheChoice_data();
    void modalPickerReturnsTheChoice();
    void valuesCrossAsCopiesOfData();
    void callerGoneTakesItsDialogAlong();
    void closedCallerWindowTakesItsDialogAlong();
    void dialogsWithoutEndCannotTrapTheUser();
    void nestedDialogsReturnThroughEachOther_data();
    void nestedDialogsReturnThroughEachOther();
    void dialogHandsOffLogin_data();
    void dialogHandsOffLogin();
    void dialogTitlesAsWritten();
    void modelessDialogLeavesTheCallerRunning();
    void refusedAddressesThrowInTheCaller_data();
    void refusedAddressesThrowInTheCaller();
    void onlyAPageItselfReachesItsDialogs();
    void argumentsStayWithTheCallersSite();
    void valuesTooLargeThrowInTheCaller_data();
    void valuesTooLargeThrowInTheCaller();
    void aPageCanBeStoppedOpeningDialogs_data();
    void aPageCanBeStoppedOpeningDialogs();
    void aPageHasAtMostSoManyWindowsOpen_data();
    void aPageHasAtMostSoManyWindowsOpen();
    void onlyTheScriptsOwnCallOpensADialog();

private:
    // Opens the main window on a page of the test server. The address goes into the configuration
    // before openMain, which starts from it. The page may still be loading on return, so callers
    // wait for it before they run script.
    TMainForm *openCorpus(const QByteArray &path)
    {
        writeAppConfig({{"url", QString::fromLatin1(server->url(path))}});
        TMainForm *form = openMain();
        return form;
    }

    // The dialog window `caller` opened, its page loaded.
    static TMainForm *waitForDialog(TMainForm *caller, const QString &title)
    {
        // The title serves twice: it picks the window among those the caller opened, and it tells
        // that the page in it has arrived. Null means that either step failed, so callers verify
        // the result before using it.
        TMainForm *dialog = waitForPopUp(caller, title);
        return dialog && waitForPage(dialog, title) ? dialog : nullptr;
    }

    // Where an element's middle is in the view, once the page has drawn it.
    static QPoint centreOf(TMainForm *form, const QString &id)
    {
        // The id is pasted between single quotes in a script and so must not contain one. The
        // point is relative to the view, and a caller that wants a screen position still has to
        // map it.
        return whereElementIs(form->WebBrowserMain, QString("document.getElementById('%1')").arg(id));
    }

    // Whether the window's page takes input.
    static bool takesInput(TMainForm *form) { return form->WebBrowserMain->isEnabled(); }

    // Runs script in a page without waiting for it: a page calling
    // showModalDialog does not answer until the dialog closes.
    static void start(TMainForm *form, const QString &script)
    {
        form->WebBrowserMain->page()->runJavaScript(script);
    }

    // A body that is not a JSON object gives an empty object. A missing field then reads as
    // undefined, for which isNull() is false, so a check with isNull() passes only when the field
    // is there and holds null.
    static QJsonObject json(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }
};

// Runs before every test and every row. The corpus pages are registered here, so a test can still
// replace one of them with setPage before it opens a window, as the strict policy row does.
void TestLegacyDialogs::init()
{
    setUpShell();
    serveCorpus(*server);
}

// Runs after every row, also after one that a failed check left early. Tests may therefore end
// with a window still open.
void TestLegacyDialogs::cleanup()
{
    tearDownShell();
}

// The three flags are independent settings: where the dialog page comes from, whether the dialog
// ends by its close box or by a choice in the page, and whether the caller's page is served with a
// policy header.
void TestLegacyDialogs::modalPickerReturnsTheChoice_data()
{
    QTest::addColumn<bool>("crossSite");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("strictPolicy");
    QTest::newRow("same site, chosen") << false << false << false;
    QTest::newRow("other site, chosen") << true << false << false;
    QTest::newRow("same site, close box") << false << true << false;
    QTest::newRow("other site, close box") << true << true << false;
    QTest::newRow("caller with a strict content security policy") << false << false << true;
}

void TestLegacyDialogs::modalPickerReturnsTheChoice()
{
    QFETCH(bool, crossSite);
    QFETCH(bool, closeBox);
    QFETCH(bool, strictPolicy);
    // Serves the same picker page again with a policy that lets scripts connect to the page's own
    // origin only. The row expects the same outcome as the plain one, so the dialog call must not
    // depend on what the page's policy allows.
    if (strictPolicy) {
        HttpCaptureServer::Response strict;
        strict.body = corpusPage("picker.html");
        strict.headers.append(qMakePair(QByteArray("Content-Security-Policy"), QByteArray("default-src 'self' 'unsafe-inline'; connect-src 'self'")));
        server->setPage("/legacy/picker.html", strict);
    }
    QByteArray path = "/legacy/picker.html";
    // The picker page takes the dialog's address from its query. The address is percent-encoded so
    // that its own colon and slashes stay part of one value. The other host name reaches the same
    // server but makes a different origin.
    if (crossSite)
        path += "?" + QUrl::toPercentEncoding(QString::fromLatin1(server->urlAt("localhost", "/legacy/picker-dialog.html")));
    TMainForm *caller = openCorpus(path);
    QVERIFY(waitForPage(caller, "Order entry"));
    QVERIFY(QTest::qWaitForWindowExposed(caller));
    const qint64 callerProcess = caller->WebBrowserMain->page()->renderProcessPid();
    // Measured before a dialog is up: finding the element takes a script in the caller's page, and
    // that page answers none while it waits. The window has to be exposed first for the screen
    // position to mean anything.
    const QPoint pickAt = caller->WebBrowserMain->mapToGlobal(centreOf(caller, "pick"));

    // Twice in a row: the second dialog is as good as the first.
    for (int round = 0; round < 2; ++round) {
        server->clear();
        start(caller, "document.getElementById('pick').click()");
        TMainForm *dialog = waitForDialog(caller, "选择客户");
        QVERIFY(dialog);
        // The guarded pointer turns null when the window is destroyed, which is what the end of
        // the round waits for. The plain pointer must not be used after that.
        QPointer<TMainForm> dialogWindow(dialog);
        QVERIFY(server->waitForRequest("/dialog-loaded"));

        // A window of the shell's class, owned by its caller, sized and
        // titled as the page asked, with its status bar.
        QCOMPARE(dialog->windowTitle(), "选择客户");
        QCOMPARE(nativeTitle(dialog), "选择客户");
        QCOMPARE(dialog->parentWidget(), caller);
        QVERIFY(dialog->isVisible());
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The X11 property names the owner by its window id in hexadecimal. QString::number gives
        // the bare digits, so an id of 255 becomes "ff" and needs the "0x" in front to match the
        // end of the property's text.
        const QString callerId = "0x" + QString::number(caller->winId(), 16);
        QVERIFY2(windowProperty(dialog, "WM_TRANSIENT_FOR").endsWith(callerId), qPrintable(windowProperty(dialog, "WM_TRANSIENT_FOR")));
        QVERIFY(windowProperty(dialog, "_NET_WM_STATE").contains("_NET_WM_STATE_SKIP_TASKBAR"));
        // The size the page asked for is that of its own view. Status bar and window frame come on
        // top of the 420 by 300.
        QCOMPARE(dialog->WebBrowserMain->size(), QSize(420, 300));
        QVERIFY(dialog->StatusBarMain->isVisible());
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize()); // resizable:no
        const QRect available = dialog->screen()->availableGeometry();
        // The distance is the sum of the horizontal and vertical offsets: 30 across and 40 down
        // make 70 and pass, 50 and 40 make 90 and do not. It is polled because the window manager
        // may place the frame some time after the window is shown.
        const auto centred = [&] { return (dialog->frameGeometry().center() - available.center()).manhattanLength() < 80; };
        QVERIFY2(waitUntil(centred, 15000),
                 qPrintable(QString("centred near %1,%2; window %3,%4 %5x%6; caller %7,%8 %9x%10")
                                .arg(dialog->frameGeometry().center().x()).arg(dialog->frameGeometry().center().y())
                                .arg(dialog->geometry().x()).arg(dialog->geometry().y())
                                .arg(dialog->geometry().width()).arg(dialog->geometry().height())
                                .arg(caller->geometry().x()).arg(caller->geometry().y())
                                .arg(caller->geometry().width()).arg(caller->geometry().height())));

        // Modal: the caller takes no input while the dialog is up, and
        // brings the dialog forward when it is activated.
        QVERIFY(!takesInput(caller));
        QVERIFY(takesInput(dialog));
        // A click on the caller's button reaches neither the page (it would
        // open another dialog once this one closed) nor keeps the focus.
        runTool("xdotool", {"mousemove", QString::number(pickAt.x()), QString::number(pickAt.y()), "click", "1"});
        // Polled, since activation is settled between the window system and the shell after the
        // click has been sent.
        QVERIFY(waitUntil([&] { return dialog->isActiveWindow(); }, 15000));
        // The dialog's page runs in a process of its own: the caller's waits.
        const qint64 dialogProcess = dialog->WebBrowserMain->page()->renderProcessPid();
        // An id of 0 would mean that the page has no process at all, and the comparison with the
        // caller's process would then hold for nothing.
        QVERIFY(dialogProcess > 0);
        QVERIFY(dialogProcess != callerProcess);

        // What crossed: plain data; the window and the function stayed
        // behind. A dialog of another site gets none of it.
        const QJsonObject arguments = json(server->requestsFor("/dialog-loaded").value(0).body);
        // The dialog's page posts the arguments it found, and an object holding just "none" when
        // there were none.
        if (crossSite) {
            QCOMPARE(arguments, QJsonObject({{"none", true}}));
        } else {
            QCOMPARE(arguments.value("title").toString(), "选择客户");
            // The second round passes on what the first one chose: by then the caller's customer
            // field holds C-1, as the check at the end of the first round shows.
            QCOMPARE(arguments.value("current").toString(), round == 0 ? "C-0" : "C-1");
            QCOMPARE(arguments.value("codes").toArray(), QJsonArray({"C-1", "C-2"}));
            QCOMPARE(arguments.value("limit").toInt(), 2);
            QCOMPARE(arguments.value("strict").toBool(), true);
            // The two kinds of loss differ: the window arrives as a field holding null, while the
            // function's field is missing altogether.
            QVERIFY(arguments.value("opener").isNull());
            QVERIFY(!arguments.contains("onPick"));
        }

        // The caller waits: nothing after its call has run.
        QVERIFY(server->requestsFor("/picked").isEmpty());

        // With the close box the return value is set through evaluate, which waits for the script,
        // so the value is in place before the window closes. The click in the other branch is not
        // waited for, because it makes the page close its own window and an answer might not come
        // back.
        if (closeBox) {
            QCOMPARE(evaluate(dialog->WebBrowserMain, "window.returnValue = 'kept'").toString(), "kept");
            dialog->close();
        } else {
            dialog->WebBrowserMain->page()->runJavaScript("document.getElementById('c1').click()");
        }
        QVERIFY(server->waitForRequest("/picked"));
        // JSON has no undefined, so the caller's page posts the word "undefined" as a string when
        // that is what the call returned.
        const QJsonValue picked = json(server->requestsFor("/picked").value(0).body).value("picked");
        if (crossSite) {
            // A dialog page of another origin hands nothing back.
            QCOMPARE(picked.toString(), "undefined");
        } else if (closeBox) {
            QCOMPARE(picked.toString(), "kept");
        } else {
            const QJsonObject choice = picked.toObject();
            QCOMPARE(choice.value("code").toString(), "C-1");
            QCOMPARE(choice.value("name").toString(), "王五");
            // A default-constructed QJsonValue is null, so the list is expected to end in null.
            // The date below arrives as its ISO text, not as a Date object.
            QCOMPARE(choice.value("tags").toArray(), QJsonArray({"a", 1, true, QJsonValue()}));
            QCOMPARE(choice.value("when").toString(), "2024-01-02T00:00:00.000Z");
            QVERIFY(!choice.contains("skipped"));
            QCOMPARE(evaluate(caller->WebBrowserMain, "document.getElementById('customer').value").toString(), "C-1");
        }

        // Closed means gone: the window is destroyed and its page stops.
        QVERIFY(waitUntil([&] { return dialogWindow.isNull(); }, 15000));
        // The dialog's page sends these requests as long as it runs. Two equal counts with a pause
        // between them show that it no longer does.
        const qsizetype ticks = server->requestsFor("/dialog-tick").size();
        settle(300);
        QCOMPARE(server->requestsFor("/dialog-tick").size(), ticks);
        // The caller takes input again; the click made while it waited was dropped.
        QVERIFY(takesInput(caller));
        // The requests were cleared at the start of the round, so the one counted here belongs to
        // the scripted click. Had the mouse click made while the caller waited been delivered
        // late, there would be two.
        QCOMPARE(server->requestsFor("/before-dialog").size(), 1);
        QCOMPARE(shellWindows().size(), 1);
        // A second round expects C-1 as the current customer, and only a choice made in the dialog
        // leaves it there.
        if (closeBox)
            break;
    }
}

// Both ways, what crosses is a copy of the data; what is not data stays behind.
void TestLegacyDialogs::valuesCrossAsCopiesOfData()
{
    // This page changes the arguments it was given, returns them together with values that have no
    // plain data form, and closes itself. The doubled backslashes leave the escapes to the script,
    // and "<\/script>" is split by one so that the HTML parser does not end the script inside the
    // string.
    server->setPage("/echo", "<html><head><title>echo</title></head><body><script>"
                             "var a = window.dialogArguments; a.changed = true; a.list.push(4);"
                             "var cycle = { name: 'c' }; cycle.self = cycle;"
                             "window.returnValue = { got: a, body: document.body, nan: NaN, inf: -Infinity, gone: undefined,"
                             " list: [undefined, function () {}, 'x'], cycle: cycle, date: new Date(0), boxed: new String('s'),"
                             " deep: [[[['down']]]], text: '\\u738b\\u4e94 \\\"<\\/script>' };"
                             "window.close();</script></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    for (int round = 0; round < 2; ++round) {
        server->clear();
        // The dialog closes itself, so nothing is looked up here and the result comes as one
        // request. The variables are declared with var because the script runs twice in the same
        // page, where let or const would fail the second time. The type of back.gone and its
        // presence are sent separately, since JSON.stringify drops undefined fields and would hide
        // the difference.
        start(caller, "var args = { n: 1.5, list: [1, 2, 3], when: new Date(Date.UTC(2020, 1, 3)), self: window,"
                      " node: document.documentElement, fn: function () {}, nested: { k: 'v', no: null } };"
                      "var back = showModalDialog('/echo', args);"
                      "var x = new XMLHttpRequest(); x.open('POST', '/crossed', false);"
                      "x.send(JSON.stringify({ back: back, args: { list: args.list, changed: args.changed }, kind: typeof back.gone,"
                      " has: 'gone' in back }));");
        QVERIFY(server->waitForRequest("/crossed", 15000));
        const QJsonObject crossed = json(server->requestsFor("/crossed").value(0).body);
        const QJsonObject back = crossed.value("back").toObject();
        // The arguments as the dialog saw them: data copied, the rest null or left out.
        const QJsonObject got = back.value("got").toObject();
        QCOMPARE(got.value("n").toDouble(), 1.5);
        // The 4 is the dialog's own push: the three numbers passed in come back with the change it
        // made to its copy.
        QCOMPARE(got.value("list").toArray(), QJsonArray({1, 2, 3, 4}));
        // Date.UTC counts months from 0, so month 1 with day 3 is the third of February.
        QCOMPARE(got.value("when").toString(), "2020-02-03T00:00:00.000Z");
        QVERIFY(got.value("self").isNull());
        QVERIFY(got.value("node").isNull());
        QVERIFY(!got.contains("fn"));
        // A null that was in the data crosses as null and is not confused with fields that are
        // left out.
        QCOMPARE(got.value("nested").toObject(), QJsonObject({{"k", "v"}, {"no", QJsonValue()}}));
        QCOMPARE(got.value("changed").toBool(), true);
        // The caller's own arguments are untouched by what the dialog did to its copy.
        const QJsonObject args = crossed.value("args").toObject();
        QCOMPARE(args.value("list").toArray(), QJsonArray({1, 2, 3}));
        QVERIFY(!args.contains("changed"));
        // The return value.
        QVERIFY(back.value("body").isNull());
        // NaN and the infinities have no JSON form and read as null here.
        QVERIFY(back.value("nan").isNull());
        QVERIFY(back.value("inf").isNull());
        QVERIFY(!back.contains("gone"));
        QCOMPARE(crossed.value("kind").toString(), "undefined");
        QCOMPARE(crossed.value("has").toBool(), false);
        // In a list, undefined and functions become null so that the later items keep their
        // places. As fields of an object they are left out.
        QCOMPARE(back.value("list").toArray(), QJsonArray({QJsonValue(), QJsonValue(), "x"}));
        // The reference back to the object itself is cut to null while its other fields stay.
        // JSON.stringify alone would throw on such a value, both in handing it over and in the
        // caller's report.
        QCOMPARE(back.value("cycle").toObject(), QJsonObject({{"name", "c"}, {"self", QJsonValue()}}));
        QCOMPARE(back.value("date").toString(), "1970-01-01T00:00:00.000Z");
        QCOMPARE(back.value("boxed").toString(), "s");
        QCOMPARE(back.value("deep").toArray(), QJsonArray({QJsonArray({QJsonArray({QJsonArray({"down"})})})}));
        QCOMPARE(back.value("text").toString(), QString::fromUtf8("王五 \"</script>"));
        // The dialog must be gone before the next round, which starts from a single window.
        QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 15000));
    }
}

void TestLegacyDialogs::callerGoneTakesItsDialogAlong()
{
    TMainForm *caller = openCorpus("/legacy/picker.html");
    QVERIFY(waitForPage(caller, "Order entry"));
    start(caller, "document.getElementById('pick').click()");
    // Guarded because the window is expected to vanish without the test closing it.
    QPointer<TMainForm> dialog = waitForDialog(caller, "选择客户");
    QVERIFY(dialog);
    QVERIFY(server->waitForRequest("/dialog-loaded"));

    // The caller's process ends while it waits: nobody is left to answer.
    const qint64 callerProcess = caller->WebBrowserMain->page()->renderProcessPid();
    QVERIFY(callerProcess > 0);
    // Cleared before the process is ended, so that the wait for picker.html below is met by the
    // reload and not by the page's first load.
    server->clear();
    QVERIFY(killRenderer(caller->WebBrowserMain));
    QVERIFY(waitUntil([&] { return dialog.isNull(); }, 10000));

    // The window brings its page back, takes input again, and can pick again.
    QVERIFY(server->waitForRequest("/legacy/picker.html"));
    // The ready state alone could still be that of the page that was lost. The process id has to
    // be above 0, which rules out the moment without a process, and differ from the old one, which
    // shows that a new process took over.
    QVERIFY(waitUntil([&] {
        return caller->WebBrowserMain->ReadyState() == ReadyStateComplete
            && caller->WebBrowserMain->page()->renderProcessPid() > 0
            && caller->WebBrowserMain->page()->renderProcessPid() != callerProcess;
    }, 15000));
    QVERIFY(takesInput(caller));
    server->clear();
    start(caller, "document.getElementById('pick').click()");
    dialog = waitForDialog(caller, "选择客户");
    QVERIFY(dialog);
    // The second customer is picked this time, and the reloaded page has to receive that very
    // choice from its new dialog.
    dialog->WebBrowserMain->page()->runJavaScript("document.getElementById('c2').click()");
    QVERIFY(server->waitForRequest("/picked"));
    QCOMPARE(json(server->requestsFor("/picked").value(0).body).value("picked").toObject().value("code").toString(), "C-2");
}

// The user closes the window whose page waits for its dialog: the window and
// the dialog go, the dialog's page stops.
void TestLegacyDialogs::closedCallerWindowTakesItsDialogAlong()
{
    TMainForm *mainForm = openMain();
    // Watches the whole test: closing pop-ups must not raise this signal, and closing the main
    // window at the end must raise it once.
    QSignalSpy closed(mainForm, &TMainForm::closed);
    QVERIFY(waitForPage(mainForm, "/start"));
    for (int round = 0; round < 3; ++round) {
        server->clear();
        // The caller is a pop-up here, so that the main window outlives it and can be checked
        // after each round.
        mainForm->WebBrowserMain->page()->runJavaScript("window.open('/legacy/picker.html')");
        QPointer<TMainForm> caller = waitForPopUp(mainForm, "Order entry");
        QVERIFY2(caller, qPrintable(QString("round %1").arg(round)));
        QVERIFY(waitForPage(caller, "Order entry"));
        start(caller, "document.getElementById('pick').click()");
        QPointer<TMainForm> dialog = waitForDialog(caller, "选择客户");
        QVERIFY2(dialog, qPrintable(QString("round %1").arg(round)));
        // A first tick proves that the dialog's page is running. Without it, the equal counts
        // below could both be zero and show nothing.
        QVERIFY(server->waitForRequest("/dialog-tick"));

        caller->windowHandle()->close(); // the close box
        QVERIFY(waitUntil([&] { return caller.isNull() && dialog.isNull(); }, 15000));
        // Gives requests already on their way time to arrive before the first count. After that,
        // half a second must not add another.
        settle(200);
        const qsizetype ticks = server->requestsFor("/dialog-tick").size();
        settle(500);
        QCOMPARE(server->requestsFor("/dialog-tick").size(), ticks);
        QVERIFY(server->requestsFor("/picked").isEmpty());
        QCOMPARE(shellWindows(), QList<TMainForm *>{mainForm});
        QVERIFY(takesInput(mainForm));
    }
    QCOMPARE(closed.size(), 0);

    // The main window's page waits for a dialog: closing it ends the program.
    mainForm->WebBrowserMain->load(QUrl(server->urlString("/legacy/picker.html")));
    QVERIFY(waitForPage(mainForm, "Order entry"));
    start(mainForm, "document.getElementById('pick').click()");
    QVERIFY(waitForDialog(mainForm, "选择客户"));
    mainForm->windowHandle()->close();
    QVERIFY(waitUntil([&] { return closed.size() == 1; }, 15000));
    // The main window is still asked for its state after closing, so unlike the pop-ups above it
    // has to outlive its own close.
    QVERIFY(!mainForm->isVisible());
}

// A page that opens a dialog again each time one closes keeps nobody from
// closing its window.
void TestLegacyDialogs::dialogsWithoutEndCannotTrapTheUser()
{
    // The short timer lets the page finish loading before it blocks. From then on the loop does
    // not hand control back to the page between one dialog and the next.
    server->setPage("/trap", "<html><head><title>/trap</title></head><body><script>"
                             "setTimeout(() => { for (;;) showModalDialog('/again'); }, 100);</script></body></html>");
    TMainForm *mainForm = openMain();
    QSignalSpy closed(mainForm, &TMainForm::closed);
    QVERIFY(waitForPage(mainForm, "/start"));
    // Finds the dialog by its owner and title. Hidden windows are passed over, so one that is
    // closing but not yet destroyed is not taken for the next one.
    const auto dialogOf = [&](TMainForm *caller) -> TMainForm * {
        for (TMainForm *form : shellWindows()) {
            if (form->parentWidget() == caller && form->isVisible() && form->WebBrowserMain->title() == "/again")
                return form;
        }
        return nullptr;
    };
    // Each dialog closed by its close box, and the next one comes.
    const auto closeDialogs = [&](TMainForm *caller) {
        // Guarded, so that it reads null once the window is destroyed and any dialog found
        // afterwards counts as new. Failure is reported by the return value because QVERIFY
        // returns without one and cannot be used in a function that gives a bool.
        QPointer<TMainForm> last;
        for (int shown = 0; shown < 3; ++shown) {
            TMainForm *dialog = nullptr;
            if (!waitUntil([&] { return (dialog = dialogOf(caller)) && dialog != last.data(); }, 15000))
                return false;
            last = dialog;
            dialog->windowHandle()->close();
            if (!waitUntil([&] { return last.isNull(); }, 15000))
                return false;
        }
        return true;
    };

    mainForm->WebBrowserMain->page()->runJavaScript("window.open('/trap')");
    QPointer<TMainForm> popup = waitForPopUp(mainForm, "/trap");
    QVERIFY(popup);
    QVERIFY(closeDialogs(popup));
    // The page asks for dialogs without pause, so this close comes while it is waiting for one or
    // about to open one. The window has to go all the same.
    popup->windowHandle()->close();
    QVERIFY(waitUntil([&] { return popup.isNull() && shellWindows().size() == 1; }, 15000));
    QCOMPARE(closed.size(), 0);

    mainForm->WebBrowserMain->load(QUrl(server->urlString("/trap")));
    QVERIFY(closeDialogs(mainForm));
    mainForm->windowHandle()->close();
    QVERIFY(waitUntil([&] { return closed.size() == 1; }, 15000));
}

void TestLegacyDialogs::nestedDialogsReturnThroughEachOther_data()
{
    // The expected text shows the route. Dialog B receives "from caller via A" and wraps it as
    // "B(...)", and dialog A passes that on behind "A got". When A is closed first, B goes without
    // a value, so A's own call yields undefined and A still reports to the caller.
    QTest::addColumn<bool>("outerClosedFirst");
    QTest::addColumn<QByteArray>("result");
    QTest::newRow("inner dialog returns") << false << QByteArray("A got B(from caller via A)");
    QTest::newRow("outer dialog closed first") << true << QByteArray("A got undefined");
}

void TestLegacyDialogs::nestedDialogsReturnThroughEachOther()
{
    QFETCH(bool, outerClosedFirst);
    QFETCH(QByteArray, result);
    TMainForm *caller = openCorpus("/legacy/nested.html");
    QVERIFY(waitForPage(caller, "Nested caller"));
    for (int round = 0; round < 3; ++round) {
        server->clear();
        start(caller, "document.getElementById('start').click()");
        QPointer<TMainForm> first = waitForDialog(caller, "Dialog A");
        QVERIFY(first);
        // Opened from the first dialog's page, so its owner is that dialog and not the window the
        // test began with. Only the innermost window takes input.
        first->WebBrowserMain->page()->runJavaScript("document.getElementById('openB').click()");
        QPointer<TMainForm> second = waitForDialog(first, "Dialog B");
        QVERIFY(second);
        QCOMPARE(second->parentWidget(), first.data());
        QVERIFY(!takesInput(caller));
        QVERIFY(!takesInput(first));
        QVERIFY(takesInput(second));
        // The caller's page and the first dialog's page are both blocked in their calls. A second
        // dialog sharing a process with either of them could not run its script.
        const qint64 secondProcess = second->WebBrowserMain->page()->renderProcessPid();
        QVERIFY(secondProcess != caller->WebBrowserMain->page()->renderProcessPid());
        QVERIFY(secondProcess != first->WebBrowserMain->page()->renderProcessPid());
        QCOMPARE(evaluate(second->WebBrowserMain, "document.getElementById('got').textContent").toString(),
                 "from caller via A");
        if (outerClosedFirst)
            first->windowHandle()->close(); // its close box: the dialog it opened goes first
        else
            second->WebBrowserMain->page()->runJavaScript("document.getElementById('done').click()");
        QVERIFY(server->waitForRequest("/nested-result"));
        QCOMPARE(server->requestsFor("/nested-result").value(0).body, result);
        // Both windows must be destroyed before the next round looks for windows with the same
        // titles.
        QVERIFY(waitUntil([&] { return first.isNull() && second.isNull(); }, 15000));
        QCOMPARE(shellWindows().size(), 1);
        QVERIFY(takesInput(caller));
    }
}

void TestLegacyDialogs::dialogHandsOffLogin_data()
{
    // An empty second column means that the dialog is opened at the login address itself.
    // Otherwise its script is run in the dialog to get there.
    QTest::addColumn<QString>("dialogPath");
    QTest::addColumn<QString>("inDialog");
    QTest::newRow("opened at the login address") << "/login.aspx" << "";
    QTest::newRow("a link in the dialog") << "/with-link" << "document.getElementById('go').click()";
}

// A dialog is a shell window: its login navigations are handed off too.
void TestLegacyDialogs::dialogHandsOffLogin()
{
    QFETCH(QString, dialogPath);
    QFETCH(QString, inDialog);
    server->setPage("/with-link", "<html><head><title>/with-link</title></head><body>"
                                  "<a id='go' href='/login.aspx'>log in</a></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    // The title is set after the call in the same script, so it changes only once the call has
    // returned. The end of the test uses that to see the caller resume.
    start(caller, QString("showModalDialog('%1'); document.title = 'returned'").arg(dialogPath));
    QPointer<TMainForm> dialog = waitForDialog(caller, dialogPath == "/login.aspx" ? "/login.aspx" : "/with-link");
    QVERIFY(dialog);
    if (!inDialog.isEmpty())
        dialog->WebBrowserMain->page()->runJavaScript(inDialog);
    QVERIFY(waitUntil([&] { return dialog->WebBrowserMain->title() == "/login.aspx" && !server->requestsFor("/login.aspx").isEmpty(); }, 15000));
    const auto logins = server->requestsFor("/login.aspx");
    QCOMPARE(logins.size(), 1); // the page's own GET never left
    QCOMPARE(logins[0].method, "POST");
    // The target has to be the login path with "machine" and a random number of 16 to 34 decimal
    // digits in its query. On failure the actual target is printed.
    QVERIFY2(QRegularExpression("^/login\\.aspx\\?machine&\\.rand=[0-9]{16,34}$").match(QString::fromLatin1(logins[0].target)).hasMatch(),
             logins[0].target.constData());
    QVERIFY(logins[0].body.startsWith("MacCode="));
    QVERIFY(dialog->StatusBarMain->isVisible());
    dialog->close();
    QVERIFY(waitForTitle(caller->WebBrowserMain, "returned"));
    QVERIFY(waitUntil([&] { return dialog.isNull(); }, 15000));
}

// The dialog's title bar shows its page's title as written, and follows it.
void TestLegacyDialogs::dialogTitlesAsWritten()
{
    // In a window title Qt takes "[*]" as the place of its modified mark and removes it. Such a
    // title reaches the title bar unchanged only if the shell allows for that.
    server->setPage("/titled", "<html><head><title>Pick [*] one</title></head><body></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    start(caller, "showModalDialog('/titled')");
    TMainForm *dialog = waitForDialog(caller, "Pick [*] one");
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QVERIFY(waitUntil([&] { return nativeTitle(dialog) == "Pick [*] one"; }, 15000));
    dialog->WebBrowserMain->page()->runJavaScript("document.title = '第二'");
    QVERIFY(waitUntil([&] { return nativeTitle(dialog) == "第二"; }, 15000));
    dialog->WebBrowserMain->page()->runJavaScript("document.title = ''");
    // Waits for the engine to replace the old title first, as the lines below use the view's title
    // as the expected value.
    QVERIFY(waitUntil([&] { return dialog->WebBrowserMain->title() != "第二"; }, 15000));
    // No title: the page's address, as the engine gives it.
    QVERIFY(dialog->WebBrowserMain->title().endsWith("/titled"));
    QVERIFY(waitUntil([&] { return nativeTitle(dialog) == dialog->WebBrowserMain->title(); }, 15000));
    // Ends the caller's wait, which would otherwise last beyond the test body.
    dialog->close();
}

void TestLegacyDialogs::modelessDialogLeavesTheCallerRunning()
{
    TMainForm *caller = openCorpus("/legacy/modeless.html");
    QVERIFY(waitForPage(caller, "Modeless caller"));
    start(caller, "document.getElementById('open').click()");
    QVERIFY(server->waitForRequest("/after-open"));
    // The body is the dialog's closed state as the caller saw it just after the call. That it was
    // posted at all shows that the call returned with the dialog open.
    QCOMPARE(server->requestsFor("/after-open").value(0).body, "false");
    TMainForm *help = waitForPopUp(caller, "Help");
    QVERIFY(help);
    QPointer<TMainForm> helpWindow(help);
    QVERIFY(server->waitForRequest("/help-loaded"));
    QCOMPARE(server->requestsFor("/help-loaded").value(0).body, "orders/3");

    QCOMPARE(help->parentWidget(), caller);
    QVERIFY(takesInput(caller));
    QVERIFY(!help->StatusBarMain->isVisible()); // status:no
    QCOMPARE(help->WebBrowserMain->size(), QSize(320, 240));
    QVERIFY(help->minimumSize() != help->maximumSize()); // resizable:yes
    // Some tolerance is left for the window manager: a frame at 45,85 is 5 and 25 away from the
    // requested 40,60, which makes 30 and passes.
    QVERIFY2((help->frameGeometry().topLeft() - QPoint(40, 60)).manhattanLength() < 40,
             qPrintable(QString("placed at %1,%2").arg(help->frameGeometry().x()).arg(help->frameGeometry().y())));
    // The caller answers while its dialog is open.
    QCOMPARE(evaluate(caller->WebBrowserMain, "document.title").toString(), "Modeless caller");

    // First the caller closes the dialog by script and reports its closed state again, this time
    // true.
    start(caller, "closeHelp()");
    QVERIFY(server->waitForRequest("/after-close"));
    QCOMPARE(server->requestsFor("/after-close").value(0).body, "true");
    QVERIFY(waitUntil([&] { return helpWindow.isNull(); }, 15000));
    const qsizetype ticks = server->requestsFor("/help-tick").size();
    settle(300);
    QCOMPARE(server->requestsFor("/help-tick").size(), ticks);

    // Closed by its close box, it reports itself closed too.
    start(caller, "openHelp()");
    help = waitForPopUp(caller, "Help");
    QVERIFY(help);
    help->close();
    // The window has to be gone before the page is asked, since the closed state follows the
    // window.
    QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 15000));
    QCOMPARE(evaluate(caller->WebBrowserMain, "help.closed").toBool(), true);
}

void TestLegacyDialogs::refusedAddressesThrowInTheCaller_data()
{
    // Each row is an address a web page may not open as a dialog. The call has to throw for all of
    // them, with one common beginning to the message.
    QTest::addColumn<QString>("address");
    QTest::newRow("script") << "javascript:alert(1)";
    QTest::newRow("data") << "data:text/html,<title>x</title>";
    QTest::newRow("local file from a web page") << "file:///etc/hostname";
    QTest::newRow("the shell's login hand-off page") << "appshell-login:0123456789abcdef0123456789abcdef";
    QTest::newRow("the shell's dialog scheme") << "appshell-dialog:state";
}

void TestLegacyDialogs::refusedAddressesThrowInTheCaller()
{
    QFETCH(QString, address);
    TMainForm *caller = openMain();
    QVERIFY(waitForTitle(caller->WebBrowserMain, "/start"));
    // The address becomes a script string by way of JSON: a document cannot hold a bare string, so
    // it is wrapped in a list and the brackets are cut off, turning ["a"] into "a" with quotes and
    // escapes in place. The script can be waited for because a refused call throws at once and
    // opens nothing.
    const QString outcome = evaluate(caller->WebBrowserMain,
                                     QString("(() => { try { return 'returned ' + showModalDialog(%1); }"
                                             " catch (e) { return 'threw ' + e.message; } })()")
                                         .arg(QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                                .toString();
    QVERIFY2(outcome.startsWith("threw Access is denied"), qPrintable(outcome));
    // A window opened in spite of the exception would need a moment to appear.
    settle(200);
    QCOMPARE(shellWindows().size(), 1);
}

void TestLegacyDialogs::onlyAPageItselfReachesItsDialogs()
{
    // Two windows of the shell: the main window, and a pop-up with a modeless dialog.
    TMainForm *mainForm = openCorpus("/legacy/modeless.html");
    QVERIFY(waitForPage(mainForm, "Modeless caller"));
    start(mainForm, "window.open('/legacy/modeless.html', '_blank')");
    TMainForm *other = nullptr;
    // Both windows show the same page under the same title, so the pop-up is recognised by not
    // being the main window.
    QVERIFY(waitUntil([&] {
        for (TMainForm *form : shellWindows()) {
            if (form != mainForm && form->WebBrowserMain->title() == "Modeless caller")
                other = form;
        }
        return other != nullptr;
    }, 15000));
    start(other, "openHelp()");
    TMainForm *help = waitForPopUp(other, "Help");
    QVERIFY(help);
    // The dialog's real id, read from the window. The refusals below are thus not owed to a wrong
    // dialog id.
    const QString helpId = help->property("appshellDialogId").toString();
    QVERIFY(!helpId.isEmpty());

    // Sends a synchronous request from the main window's page and returns either the response or
    // "refused" when sending throws. The address stands between single quotes in the script and
    // must not contain one.
    const auto ask = [&](const QString &address) {
        return evaluate(mainForm->WebBrowserMain,
                        QString("(() => { const x = new XMLHttpRequest(); x.open('GET', '%1', false);"
                                " try { x.send(); return x.responseText; } catch (e) { return 'refused'; } })()")
                            .arg(address))
            .toString();
    };
    const QString id = "0123456789abcdef0123456789abcdef";
    // Another page's dialog: the page's own requests of the scheme are not
    // answered at all, and the dialog is left alone.
    QCOMPARE(ask(QString("appshell-dialog:close?id=%1&dialog=%2").arg(id, helpId)), "refused");
    QCOMPARE(ask(QString("appshell-dialog:state?id=%1&dialog=%2").arg(id, helpId)), "refused");
    settle(200);
    QVERIFY(help->isVisible());
    QCOMPARE(evaluate(other->WebBrowserMain, "String(help.closed)").toString(), "false");
    // The arguments are the dialog page's alone.
    QCOMPARE(evaluate(help->WebBrowserMain, "dialogArguments.topic").toString(), "orders");
    QCOMPARE(evaluate(mainForm->WebBrowserMain, "typeof window.dialogArguments").toString(), "undefined");
    QCOMPARE(ask(QString("appshell-dialog:arguments?id=%1").arg(id)), "refused");

    // Not in a script's request: an image, a frame, a navigation.
    const QString dialogPage = QString::fromLatin1(QUrl::toPercentEncoding(server->urlString("/legacy/modeless-dialog.html")));
    // A complete request for a modeless dialog, with an empty list as arguments. QString::arg
    // fills the lowest-numbered markers, here %1 and %2, and so leaves the encoded brackets, which
    // begin with %5, as they are.
    const QString own = QString("appshell-dialog:modeless?id=%1&url=%2&features=&args=%5B%5D").arg(id, dialogPage);
    mainForm->WebBrowserMain->page()->runJavaScript(
        QString("new Image().src = '%1'; const f = document.createElement('iframe'); f.src = '%1';"
                " document.body.appendChild(f);").arg(own));
    settle(500);
    // The navigation is tried last and by itself, after the image and the frame have had their
    // time, since it is aimed at the page that holds them.
    mainForm->WebBrowserMain->page()->runJavaScript(QString("location.href = '%1'").arg(own));
    settle(500);
    QCOMPARE(shellWindows().size(), 3); // the main window, the pop-up and its help
    QVERIFY(help->isVisible());
    // The one request is that of the help dialog opened at the start. The recorded requests were
    // not cleared since, so any of the three attempts would show up here as a second.
    QVERIFY(server->requestsFor("/legacy/modeless-dialog.html").size() == 1);
}

// Relies only on the class definition above, so test bodies may stand below it.
APPSHELL_GUI_TEST_MAIN(TestLegacyDialogs)
// What a page hands its dialog reaches pages of its own origin only: not a
// dialog of another site, nor another site the dialog goes on to; and only a
// dialog page of the caller's origin hands a value back: one that went on to
// another site gives the caller undefined.
void TestLegacyDialogs::argumentsStayWithTheCallersSite()
{
    // The same server under another host name, which makes it another origin for the engine.
    const QByteArray otherSite = server->urlAt("localhost", "/elsewhere");
    // Reports its arguments with a synchronous request, which is complete before the page moves on
    // to the other site. An asynchronous one could be cut off by the navigation.
    server->setPage("/own", "<html><head><title>own</title></head><body><script>"
                            "var x = new XMLHttpRequest(); x.open('POST', '/seen-own', false);"
                            "x.send(JSON.stringify(window.dialogArguments === undefined ? 'none' : window.dialogArguments));"
                            "location.href = '" + otherSite + "';</script></body></html>");
    server->setPage("/elsewhere", "<html><head><title>elsewhere</title></head><body><script>"
                                  "var x = new XMLHttpRequest(); x.open('POST', '/seen-elsewhere', false);"
                                  "x.send(JSON.stringify(window.dialogArguments === undefined ? 'none' : window.dialogArguments));"
                                  "window.returnValue = 'from elsewhere'; window.close();</script></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForTitle(caller->WebBrowserMain, "/start"));
    for (int round = 0; round < 2; ++round) {
        server->clear();
        start(caller, "var back = showModalDialog('/own', { key: 'secret-4711' });"
                      "var x = new XMLHttpRequest(); x.open('POST', '/back', false);"
                      "x.send(back === undefined ? 'undefined' : JSON.stringify(back));");
        QVERIFY(server->waitForRequest("/back", 15000));
        // The bodies are JSON text, so the word "none" carries its quotes, whereas the caller
        // posts the bare word undefined without encoding it.
        QCOMPARE(server->requestsFor("/seen-own").value(0).body, QByteArray(R"({"key":"secret-4711"})"));
        QCOMPARE(server->requestsFor("/seen-elsewhere").value(0).body, QByteArray(R"("none")"));
        QCOMPARE(server->requestsFor("/back").value(0).body, QByteArray("undefined"));
        QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 15000));
    }
}

// A value too large to hand over, either way, is an error in the caller, not
// an undefined that reads as the user cancelling.
void TestLegacyDialogs::valuesTooLargeThrowInTheCaller_data()
{
    // Joining an array of n+1 empty items gives n characters, so 900001 makes a text of 900000.
    // The outcome column is what the caller's script reports: type and length of the returned
    // value, or the message of the exception.
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("return value that fits") << "/fits" << "undefined" << "string 900000";
    QTest::newRow("return value too large") << "/big" << "undefined" << "threw The dialog's return value is too large";
    // The length expected here is that of the value /fits returns, not that of the arguments,
    // which happens to be the same.
    QTest::newRow("arguments that fit") << "/fits" << "new Array(900001).join('x')" << "string 900000";
    QTest::newRow("arguments too large for the shell")
        << "/fits" << "new Array(1100001).join('x')" << "threw The dialog arguments are too large";
    // Only 200000 characters, but each takes three bytes in UTF-8 and nine characters once
    // percent-encoded, which makes 1.8 million in an address.
    QTest::newRow("Chinese arguments too long for an address")
        << "/fits" << "new Array(200001).join('\u738b')" << "threw The dialog arguments are too large";
}

void TestLegacyDialogs::valuesTooLargeThrowInTheCaller()
{
    QFETCH(QString, address);
    QFETCH(QString, arguments);
    QFETCH(QString, outcome);
    server->setPage("/big", "<html><head><title>big</title></head><body><script>"
                            "window.returnValue = new Array(1100001).join('x'); window.close();</script></body></html>");
    server->setPage("/fits", "<html><head><title>fits</title></head><body><script>"
                             "window.returnValue = new Array(900001).join('x'); window.close();</script></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForTitle(caller->WebBrowserMain, "/start"));
    // The script can be waited for although it opens a modal dialog, since both pages close
    // themselves as soon as their return value is set. The longer limit leaves room for moving the
    // large texts.
    QCOMPARE(evaluate(caller->WebBrowserMain,
                      QString("(() => { try { const v = showModalDialog('%1', %2); return typeof v + ' ' + (v ? v.length : ''); }"
                              " catch (e) { return 'threw ' + e.message; } })()").arg(address, arguments), 30000)
                 .toString(),
             outcome);
    QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 15000));
}

void TestLegacyDialogs::aPageCanBeStoppedOpeningDialogs_data()
{
    // In the last row the framed page makes the calls itself, and the first column is not used to
    // start any.
    QTest::addColumn<QString>("call");
    QTest::addColumn<bool>("fromFrameOfAnotherSite");
    QTest::newRow("modal, the page") << "showModalDialog" << false;
    QTest::newRow("modeless, the page") << "showModelessDialog" << false;
    QTest::newRow("modal, a frame of another site opening one each time one closes") << "showModalDialog" << true;
}

// A dialog a page opens right after its last one closed offers to stop its
// document's dialogs; ticked, every further call of that document is
// answered at once as when cancelled, until it is loaded again. So a frame
// that opens a dialog each time one closes cannot hold its window for good.
void TestLegacyDialogs::aPageCanBeStoppedOpeningDialogs()
{
    QFETCH(QString, call);
    QFETCH(bool, fromFrameOfAnotherSite);
    server->setPage("/again", "<html><head><title>again</title></head><body>again</body></html>");
    // Runs without help from the test: the first dialog comes 100 ms after loading, and each
    // further one 50 ms after the last one returned.
    server->setPage("/loop", "<html><head><title>loop</title></head><body><script>"
                             "function again() { showModalDialog('" + server->url("/again") + "'); setTimeout(again, 50); }"
                             "setTimeout(again, 100);</script></body></html>");
    server->setPage("/framed", "<html><head><title>framed</title></head><body><iframe src='"
                                   + server->urlAt("localhost", "/loop") + "'></iframe></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    if (fromFrameOfAnotherSite) {
        caller->WebBrowserMain->load(QUrl(server->urlString("/framed")));
        QVERIFY(waitForTitle(caller->WebBrowserMain, "framed"));
    }
    // Brings up the next dialog either by calling for it or, in the frame row, by waiting for the
    // one the frame opens by itself.
    const auto open = [&] {
        if (!fromFrameOfAnotherSite)
            start(caller, QString("window.last = %1('/again')").arg(call));
        return waitForDialog(caller, "again");
    };
    // The check box is found by its object name, and null means that this dialog makes no offer.
    const auto stopOffer = [](TMainForm *dialog) { return dialog->findChild<QCheckBox *>("stopDialogs"); };

    QPointer<TMainForm> first = open();
    QVERIFY(first);
    // Nothing was closed before this dialog, so it comes without the offer. The next one, opened
    // right after it closed, must have it.
    QVERIFY(!stopOffer(first));
    first->windowHandle()->close();
    QVERIFY(waitUntil([&] { return first.isNull(); }, 15000));

    QPointer<TMainForm> second = open();
    QVERIFY(second);
    QCheckBox *stop = stopOffer(second);
    QVERIFY(stop);
    QVERIFY(stop->isVisible());
    QCOMPARE(stop->text(), QString("禁止此页再显示对话框"));
    // Between the page and the status bar.
    QTRY_COMPARE(stop->mapTo(second, QPoint(0, stop->height())).y(), second->StatusBarMain->mapTo(second, QPoint(0, 0)).y());
    QVERIFY(second->WebBrowserMain->mapTo(second, QPoint(0, second->WebBrowserMain->height())).y() <= stop->mapTo(second, QPoint(0, 0)).y());
    // Ticked before the close, because the very next call of the document is expected to be
    // refused.
    stop->setChecked(true);
    second->windowHandle()->close();
    QVERIFY(waitUntil([&] { return second.isNull(); }, 15000));
    QVERIFY(waitUntil([&] { return takesInput(caller); }, 15000));

    // Refused at once, as when cancelled: no window, nothing fetched. (The
    // frame's document was stopped, not the top page's.)
    const int fetched = server->requestsFor("/again").size();
    if (!fromFrameOfAnotherSite) {
        // The two calls show refusal differently: the modal one returns undefined, the modeless
        // one still returns an object, which reports itself closed. Both answer at once, so
        // evaluate can wait for them.
        QCOMPARE(evaluate(caller->WebBrowserMain, "typeof showModalDialog('/again')").toString(), "undefined");
        QCOMPARE(evaluate(caller->WebBrowserMain, "showModelessDialog('/again').closed").toString(), "true");
    }
    // With 50 ms between its calls the frame can ask up to about 30 times in this span, and none
    // of them may open a window or fetch the page.
    settle(fromFrameOfAnotherSite ? 1500 : 300); // the frame goes on asking meanwhile
    QCOMPARE(shellWindows().size(), 1);
    QCOMPARE(server->requestsFor("/again").size(), fetched);
    QVERIFY(takesInput(caller));

    // Loaded again: it may open dialogs again.
    QSignalSpy loaded(caller->WebBrowserMain, &QWebEngineView::loadFinished);
    caller->WebBrowserMain->load(QUrl(server->urlString("/start")));
    QVERIFY(loaded.wait(15000));
    QVERIFY(waitForPage(caller, "/start"));
    start(caller, "window.last = showModelessDialog('/again')");
    QPointer<TMainForm> again = waitForDialog(caller, "again");
    QVERIFY(again);
}

void TestLegacyDialogs::aPageHasAtMostSoManyWindowsOpen_data()
{
    // Each entry is an expression that uses the variable i of the script it is pasted into and
    // gives a window or dialog object, or null.
    QTest::addColumn<QString>("call");
    QTest::newRow("pop-ups") << "window.open('/again?' + i, '_blank')";
    QTest::newRow("modeless dialogs") << "showModelessDialog('/again?' + i)";
}

// However many windows a page asks for at once by itself, the program has
// at most the bound open; the rest are refused (null, or a dialog closed
// already) and its window says so. Once one closes, another may open.
void TestLegacyDialogs::aPageHasAtMostSoManyWindowsOpen()
{
    QFETCH(QString, call);
    server->setPage("/again", "<html><head><title>again</title></head><body>again</body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    // Asks for ten windows more than the bound, so exactly ten must be refused. Those that opened
    // are kept in a global list, from which one is closed later.
    const QString refusals = evaluate(caller->WebBrowserMain,
                                      QString("(() => { window.opened = []; let refused = 0;"
                                              " for (let i = 0; i < %1; ++i) { const w = %2;"
                                              " if (!w || w.closed) ++refused; else opened.push(w); }"
                                              " return String(refused); })()")
                                          .arg(engine::MaxWindowsOpenedByPages + 10)
                                          .arg(call),
                                      60000)
                                 .toString();
    QCOMPARE(refusals, QString::number(10));
    // The one added is the caller's own window, which does not count towards the bound.
    QVERIFY(waitUntil([&] { return shellWindows().size() == engine::MaxWindowsOpenedByPages + 1; }, 60000));
    // Leaves time for a refused window to turn up late before the count is taken again.
    settle(1000);
    QCOMPARE(shellWindows().size(), engine::MaxWindowsOpenedByPages + 1);
    QCOMPARE(caller->StatusBarMain->panelText(0), engine::TooManyWindowsText);

    evaluate(caller->WebBrowserMain, "opened[0].close()");
    // The closed window has to be gone before the next call, or that call would still meet the
    // full bound.
    QVERIFY(waitUntil([&] { return shellWindows().size() == engine::MaxWindowsOpenedByPages; }, 15000));
    // The expression is reused outside the loop, so i is defined here as a constant, and the new
    // window's address ends in "last".
    QCOMPARE(evaluate(caller->WebBrowserMain,
                      QString("(() => { const i = 'last'; const w = %1; return !!w && !w.closed; })()").arg(call))
                 .toBool(),
             true);
    QVERIFY(waitUntil([&] { return shellWindows().size() == engine::MaxWindowsOpenedByPages + 1; }, 15000));
}

// A page's own requests to the dialog scheme, asynchronous or synchronous,
// open nothing, and however many it sends, another page's dialog call is
// still answered.
void TestLegacyDialogs::onlyTheScriptsOwnCallOpensADialog()
{
    server->setPage("/again", "<html><head><title>again</title></head><body>again</body></html>");
    server->setPage("/forger", "<html><head><title>forger</title></head><body></body></html>");
    TMainForm *caller = openMain();
    QVERIFY(waitForPage(caller, "/start"));
    start(caller, "window.open('" + server->urlAt("localhost", "/forger") + "', '_blank')");
    TMainForm *forger = waitForPopUp(caller, "forger");
    QVERIFY(forger);
    const QString dialogPage = QString::fromLatin1(QUrl::toPercentEncoding(server->urlString("/again")));
    // The 200 asynchronous requests are sent without waiting for them, and their failure raises no
    // exception. Only the final synchronous one can add to the count, so the expected answer is
    // "1". As above, %1 is filled in both places and the encoded brackets stay.
    const QString forged = evaluate(forger->WebBrowserMain,
                                    QString("(() => { let refused = 0;"
                                            " for (let i = 0; i < 200; ++i) {"
                                            "   const id = (1e31 + i).toString(16).padStart(32, '0').slice(-32);"
                                            "   const x = new XMLHttpRequest();"
                                            "   x.open('GET', 'appshell-dialog:modeless?id=' + id + '&url=%1&features=&args=%5B%5D', true);"
                                            "   x.send(); }"
                                            " try { const x = new XMLHttpRequest();"
                                            "   x.open('GET', 'appshell-dialog:modal?id=ffffffffffffffffffffffffffffffff&url=%1&features=&args=%5B%5D', false);"
                                            "   x.setRequestHeader('Content-Language', 'ffffffffffffffffffffffffffffffff');"
                                            "   x.send(); } catch (e) { ++refused; }"
                                            " return String(refused); })()")
                                        .arg(dialogPage))
                                .toString();
    QCOMPARE(forged, "1");
    // Meanwhile the application's own call opens its dialog and gets its value.
    start(caller, "window.got = showModalDialog('/again')");
    QPointer<TMainForm> dialog = waitForDialog(caller, "again");
    QVERIFY(dialog);
    // Waited for, so that the value is set before the dialog closes and hands it over.
    evaluate(dialog->WebBrowserMain, "window.returnValue = 'fine'");
    dialog->windowHandle()->close();
    QVERIFY(waitUntil([&] { return evaluate(caller->WebBrowserMain, "String(window.got)").toString() == "fine"; }, 15000));
    settle(500);
    // The forged requests name this same page, so a window opened by any of them would have
    // fetched it again. The single request is that of the real dialog.
    QCOMPARE(server->requestsFor("/again").size(), 1);
    QCOMPARE(shellWindows().size(), 2); // the main window and the forger's
}

#include "tst_legacydialogs.moc"
