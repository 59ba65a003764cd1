/*
 * Real pages open dialogs with showModalDialog and showModelessDialog, and both ends are checked:
 * the shell window that appears, and what the pages report to a local HTTP server. A typical test
 * opens a caller page, starts a click in it without waiting, finds the dialog window by title, and
 * then acts inside the dialog through the dialog's own page. Results come back as bodies of
 * requests such as /picked, read from the server's log. That log is shared state: where an earlier
 * request to the same path could be mistaken for the awaited one, it is cleared first. A closed
 * dialog must be destroyed, not hidden, so tests watch a QPointer or count the shell windows.
 */
#include "LegacyCorpus.h"
#include "ShellTestBed.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScreen>
#include <csignal>

// showModalDialog and showModelessDialog on the real engine: the dialog is a
// shell window, the caller waits until it closes and gets its returnValue.
class TestLegacyDialogs : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void modalPickerReturnsTheChoice_data();
    void modalPickerReturnsTheChoice();
    void callerGoneTakesItsDialogAlong();
    void nestedDialogsReturnThroughEachOther();
    void modelessDialogLeavesTheCallerRunning();
    void refusedAddressesThrowInTheCaller_data();
    void refusedAddressesThrowInTheCaller();
    void onlyAPageItselfReachesItsDialogs();

private:
    // The address is written to app.config first because a window reads url when it is created.
    // The returned form may still be loading, so callers wait for its title before they touch the
    // page.
    TMainForm *openCorpus(const QByteArray &path)
    {
        writeAppConfig({{"url", QString::fromLatin1(server->url(path))}});
        TMainForm *form = openMain();
        return form;
    }

    // Runs script in a page without waiting for it: a page calling
    // showModalDialog does not answer until the dialog closes.
    static void start(TMainForm *form, const QString &script)
    {
        // No callback is passed, so an error in the script goes unnoticed here and shows up only
        // as a later wait that times out.
        form->WebBrowserMain->page()->runJavaScript(script);
    }

    // A dialog with a parent is still a top-level widget, and hidden windows are listed too. A
    // count of 1 therefore means that the dialogs are destroyed, not merely out of sight.
    static QList<TMainForm *> shellWindows()
    {
        QList<TMainForm *> forms;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *form = qobject_cast<TMainForm *>(widget))
                forms.append(form);
        }
        return forms;
    }

    // A body that is not a JSON object gives an empty object, so the lookups that follow fail
    // their comparisons instead of crashing.
    static QJsonObject json(const QByteArray &body) { return QJsonDocument::fromJson(body).object(); }
};

void TestLegacyDialogs::init()
{
    setUpShell();
    serveCorpus(*server);
}

void TestLegacyDialogs::cleanup()
{
    tearDownShell();
}

void TestLegacyDialogs::modalPickerReturnsTheChoice_data()
{
    // crossSite loads the dialog under the host name localhost, closeBox ends it by closing the
    // window instead of clicking a choice, and strictPolicy serves the caller with a policy
    // header.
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
    // The page must be replaced before openCorpus loads it. connect-src 'self' admits the page's
    // own origin alone, which leaves out the appshell-dialog scheme; the row expects the dialog to
    // work all the same.
    if (strictPolicy) {
        HttpCaptureServer::Response strict;
        strict.body = corpusPage("picker.html");
        strict.headers.append(qMakePair(QByteArray("Content-Security-Policy"), QByteArray("default-src 'self' 'unsafe-inline'; connect-src 'self'")));
        server->setPage("/legacy/picker.html", strict);
    }
    QByteArray path = "/legacy/picker.html";
    // The dialog's address travels as the query of the caller's address, so it is percent-encoded:
    // "://" becomes "%3A%2F%2F".
    if (crossSite)
        path += "?" + QUrl::toPercentEncoding(QString::fromLatin1(server->urlAt("localhost", "/legacy/picker-dialog.html")));
    TMainForm *caller = openCorpus(path);
    QVERIFY(waitForTitle(caller->WebBrowserMain, "Order entry"));
    const qint64 callerProcess = caller->WebBrowserMain->page()->renderProcessPid();

    // Twice in a row: the second dialog is as good as the first.
    for (int round = 0; round < 2; ++round) {
        // Without this, the second round's waits would be satisfied by the first round's requests,
        // and value(0) would read the old bodies.
        server->clear();
        start(caller, "document.getElementById('pick').click()");
        TMainForm *dialog = waitForPopUp(caller, "选择客户");
        QVERIFY(dialog);
        // The raw pointer dangles once the dialog is destroyed; this one turns null and can be
        // tested at the end of the round.
        QPointer<TMainForm> dialogWindow(dialog);
        // The window can carry its title before the page has reported its arguments, so the body
        // is read only after this wait.
        QVERIFY(server->waitForRequest("/dialog-loaded"));

        // A window of the shell's class, modal over its caller, sized and
        // titled as the page asked, with its status bar.
        QCOMPARE(dialog->windowTitle(), "选择客户");
        QCOMPARE(dialog->parentWidget(), caller);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QVERIFY(dialog->isVisible());
        // The requested size is expected of the view, so the frame and the status bar come on top
        // of it.
        QCOMPARE(dialog->WebBrowserMain->size(), QSize(420, 300));
        QVERIFY(dialog->StatusBarMain->isVisible());
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize()); // resizable:no
        const QRect available = dialog->screen()->availableGeometry();
        // The distance is the sum of both offsets: 30 across and 40 down gives 70 and passes, 40
        // and 40 gives 80 and fails.
        QVERIFY2((dialog->frameGeometry().center() - available.center()).manhattanLength() < 80,
                 qPrintable(QString("centred near %1,%2").arg(dialog->frameGeometry().center().x()).arg(dialog->frameGeometry().center().y())));
        // The dialog's page runs in a process of its own: the caller's waits.
        const qint64 dialogProcess = dialog->WebBrowserMain->page()->renderProcessPid();
        // A pid of 0 means that no render process runs; it would also differ from the caller's and
        // make the next check pass for nothing.
        QVERIFY(dialogProcess > 0);
        QVERIFY(dialogProcess != callerProcess);

        // What crossed: plain data; the window and the function stayed behind.
        const QJsonObject arguments = json(server->requestsFor("/dialog-loaded").value(0).body);
        QCOMPARE(arguments.value("title").toString(), "选择客户");
        // The first round starts with C-0. Its choice puts C-1 into the caller's customer field,
        // and the second round hands that on.
        QCOMPARE(arguments.value("current").toString(), round == 0 ? "C-0" : "C-1");
        QCOMPARE(arguments.value("codes").toArray(), QJsonArray({"C-1", "C-2"}));
        QCOMPARE(arguments.value("limit").toInt(), 2);
        QCOMPARE(arguments.value("strict").toBool(), true);
        // isNull is true only for a null that was really sent; a missing key would be undefined
        // and fail. So the window must arrive as null, while the function's key must be absent
        // altogether.
        QVERIFY(arguments.value("opener").isNull());
        QVERIFY(!arguments.contains("onPick"));

        // The caller waits: nothing after its call has run.
        QVERIFY(server->requestsFor("/picked").isEmpty());

        if (closeBox) {
            // The script runs asynchronously in the dialog's process. The pause lets it set
            // returnValue before the close; otherwise the value could be lost.
            dialog->WebBrowserMain->page()->runJavaScript("window.returnValue = 'kept'");
            settle(100);
            dialog->close();
        } else {
            dialog->WebBrowserMain->page()->runJavaScript("document.getElementById('c1').click()");
        }
        // The caller sends this only after its showModalDialog call has returned.
        QVERIFY(server->waitForRequest("/picked"));
        const QJsonValue picked = json(server->requestsFor("/picked").value(0).body).value("picked");
        if (closeBox) {
            QCOMPARE(picked.toString(), "kept");
        } else {
            const QJsonObject choice = picked.toObject();
            QCOMPARE(choice.value("code").toString(), "C-1");
            QCOMPARE(choice.value("name").toString(), "王五");
            // A default QJsonValue is JSON null, so the fourth element has to arrive as null and
            // keep its place; numbers and booleans keep their types.
            QCOMPARE(choice.value("tags").toArray(), QJsonArray({"a", 1, true, QJsonValue()}));
            QCOMPARE(choice.value("when").toString(), "2024-01-02T00:00:00.000Z");
            QVERIFY(!choice.contains("skipped"));
            QCOMPARE(evaluate(caller->WebBrowserMain, "document.getElementById('customer').value").toString(), "C-1");
        }

        // Closed means gone: the window is destroyed and its page stops.
        QVERIFY(waitUntil([&] { return dialogWindow.isNull(); }, 5000));
        // Counted only once the window is gone, so ticks from its lifetime do not matter; a page
        // still running would go on raising the number.
        const qsizetype ticks = server->requestsFor("/dialog-tick").size();
        settle(300);
        QCOMPARE(server->requestsFor("/dialog-tick").size(), ticks);
        // The next round expects C-1 as the current customer, which holds only after a real
        // choice, so close-box rows end here.
        if (closeBox)
            break;
    }
    QCOMPARE(shellWindows().size(), 1);
}

void TestLegacyDialogs::callerGoneTakesItsDialogAlong()
{
    TMainForm *caller = openCorpus("/legacy/picker.html");
    QVERIFY(waitForTitle(caller->WebBrowserMain, "Order entry"));
    start(caller, "document.getElementById('pick').click()");
    QPointer<TMainForm> dialog = waitForPopUp(caller, "选择客户");
    QVERIFY(dialog);
    QVERIFY(server->waitForRequest("/dialog-loaded"));

    // The caller's process ends while it waits: nobody is left to answer.
    const qint64 callerProcess = caller->WebBrowserMain->page()->renderProcessPid();
    // Signalling pid 0 would kill the test's own process group, so the value must be positive
    // before it is used.
    QVERIFY(callerProcess > 0);
    // The wait for picker.html below must see the reload, not the first load.
    server->clear();
    QCOMPARE(::kill(pid_t(callerProcess), SIGKILL), 0);
    QVERIFY(waitUntil([&] { return dialog.isNull(); }, 10000));

    // The window brings its page back, and it can pick again.
    QVERIFY(server->waitForRequest("/legacy/picker.html"));
    // The ready state alone could still be that of the dead page, and the pid may be 0 for a
    // while. A positive pid other than the old one proves that a new process holds the page.
    QVERIFY(waitUntil([&] {
        return caller->WebBrowserMain->ReadyState() == ReadyStateComplete
            && caller->WebBrowserMain->page()->renderProcessPid() > 0
            && caller->WebBrowserMain->page()->renderProcessPid() != callerProcess;
    }, 15000));
    server->clear();
    start(caller, "document.getElementById('pick').click()");
    dialog = waitForPopUp(caller, "选择客户");
    QVERIFY(dialog);
    dialog->WebBrowserMain->page()->runJavaScript("document.getElementById('c2').click()");
    QVERIFY(server->waitForRequest("/picked"));
    QCOMPARE(json(server->requestsFor("/picked").value(0).body).value("picked").toObject().value("code").toString(), "C-2");
}

void TestLegacyDialogs::nestedDialogsReturnThroughEachOther()
{
    TMainForm *caller = openCorpus("/legacy/nested.html");
    QVERIFY(waitForTitle(caller->WebBrowserMain, "Nested caller"));
    start(caller, "document.getElementById('start').click()");
    TMainForm *first = waitForPopUp(caller, "Dialog A");
    QVERIFY(first);
    // A script sent before the dialog has a render process might not reach its page.
    QVERIFY(waitUntil([&] { return first->WebBrowserMain->page()->renderProcessPid() > 0; }));
    first->WebBrowserMain->page()->runJavaScript("document.getElementById('openB').click()");
    // The search starts from A, not from the main window, because B belongs to the dialog that
    // opened it.
    TMainForm *second = waitForPopUp(first, "Dialog B");
    QVERIFY(second);
    QCOMPARE(second->parentWidget(), first);
    QCOMPARE(second->windowModality(), Qt::WindowModal);
    // The caller and A are both blocked in their calls, so B can answer scripts only from a
    // process that is neither of theirs.
    const qint64 secondProcess = second->WebBrowserMain->page()->renderProcessPid();
    QVERIFY(secondProcess != caller->WebBrowserMain->page()->renderProcessPid());
    QVERIFY(secondProcess != first->WebBrowserMain->page()->renderProcessPid());
    QCOMPARE(evaluate(second->WebBrowserMain, "document.getElementById('got').textContent").toString(),
             "from caller via A");
    second->WebBrowserMain->page()->runJavaScript("document.getElementById('done').click()");
    // Only B is clicked. Its value returns to A, A ends by itself, and the caller then reports:
    // "from caller via A" comes back as "B(from caller via A)" and finally with "A got " in front.
    QVERIFY(server->waitForRequest("/nested-result"));
    QCOMPARE(server->requestsFor("/nested-result").value(0).body, "A got B(from caller via A)");
    QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 5000));
}

void TestLegacyDialogs::modelessDialogLeavesTheCallerRunning()
{
    TMainForm *caller = openCorpus("/legacy/modeless.html");
    QVERIFY(waitForTitle(caller->WebBrowserMain, "Modeless caller"));
    start(caller, "document.getElementById('open').click()");
    // This request follows the call in the caller's script; a modal call would hold it back until
    // the dialog closed.
    QVERIFY(server->waitForRequest("/after-open"));
    QCOMPARE(server->requestsFor("/after-open").value(0).body, "false");
    TMainForm *help = waitForPopUp(caller, "Help");
    QVERIFY(help);
    QPointer<TMainForm> helpWindow(help);
    QVERIFY(server->waitForRequest("/help-loaded"));
    QCOMPARE(server->requestsFor("/help-loaded").value(0).body, "orders/3");

    QCOMPARE(help->windowModality(), Qt::NonModal);
    QCOMPARE(help->parentWidget(), caller);
    QVERIFY(!help->StatusBarMain->isVisible()); // status:no
    QCOMPARE(help->WebBrowserMain->size(), QSize(320, 240));
    QVERIFY(help->minimumSize() != help->maximumSize()); // resizable:yes
    // Offsets are summed again: 15 across and 20 down gives 35 and passes, 20 and 20 gives 40 and
    // fails.
    QVERIFY2((help->frameGeometry().topLeft() - QPoint(40, 60)).manhattanLength() < 40,
             qPrintable(QString("placed at %1,%2").arg(help->frameGeometry().x()).arg(help->frameGeometry().y())));
    // The caller answers while its dialog is open.
    QCOMPARE(evaluate(caller->WebBrowserMain, "document.title").toString(), "Modeless caller");

    start(caller, "closeHelp()");
    QVERIFY(server->waitForRequest("/after-close"));
    QCOMPARE(server->requestsFor("/after-close").value(0).body, "true");
    // The page may learn of the close before the window is destroyed, so the window's end is
    // awaited separately.
    QVERIFY(waitUntil([&] { return helpWindow.isNull(); }, 5000));
    const qsizetype ticks = server->requestsFor("/help-tick").size();
    settle(300);
    QCOMPARE(server->requestsFor("/help-tick").size(), ticks);

    // Closed by its close box, it reports itself closed too.
    start(caller, "openHelp()");
    help = waitForPopUp(caller, "Help");
    QVERIFY(help);
    help->close();
    QVERIFY(waitUntil([&] { return shellWindows().size() == 1; }, 5000));
    // In the script, help is the caller page's own variable, not the pointer above, which dangles
    // by now.
    QCOMPARE(evaluate(caller->WebBrowserMain, "help.closed").toBool(), true);
}

void TestLegacyDialogs::refusedAddressesThrowInTheCaller_data()
{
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
    // No corpus page is needed: the script calls showModalDialog itself from the default start
    // page.
    TMainForm *caller = openMain();
    QVERIFY(waitForTitle(caller->WebBrowserMain, "/start"));
    // evaluate can wait here because a refused call throws at once. The address becomes a quoted,
    // escaped script literal by way of JSON: the array ["javascript:alert(1)"] loses its first and
    // last character, the brackets, and the quoted string remains.
    const QString outcome = evaluate(caller->WebBrowserMain,
                                     QString("(() => { try { return 'returned ' + showModalDialog(%1); }"
                                             " catch (e) { return 'threw ' + e.message; } })()")
                                         .arg(QString::fromUtf8(QJsonDocument(QJsonArray{address}).toJson(QJsonDocument::Compact)).mid(1).chopped(1)))
                                .toString();
    QVERIFY2(outcome.startsWith("threw Access is denied"), qPrintable(outcome));
    // Leaves time for a window that opens late, which the count would then reveal.
    settle(200);
    QCOMPARE(shellWindows().size(), 1);
}

void TestLegacyDialogs::onlyAPageItselfReachesItsDialogs()
{
    // Two windows of the shell: the main window, and a pop-up with a modeless dialog.
    TMainForm *mainForm = openCorpus("/legacy/modeless.html");
    QVERIFY(waitForTitle(mainForm->WebBrowserMain, "Modeless caller"));
    start(mainForm, "window.open('/legacy/modeless.html', '_blank')");
    TMainForm *other = nullptr;
    // The new window exists before its page has a title. Both windows show the same page, so the
    // main one is excluded by pointer.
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
    const QString otherToken = other->WebBrowserMain->property("appshellPageToken").toString();
    const QString ownToken = mainForm->WebBrowserMain->property("appshellPageToken").toString();
    const QString helpId = help->property("appshellDialogId").toString();
    // A property that was never set reads as an empty string. Empty or equal tokens would make the
    // refusals below prove nothing.
    QVERIFY(!otherToken.isEmpty() && !ownToken.isEmpty() && otherToken != ownToken && !helpId.isEmpty());

    // Asks from the main window's page with a synchronous request. A failed request throws in send
    // and yields "refused", so it can be told apart from a reply's text.
    const auto ask = [&](const QString &address) {
        return evaluate(mainForm->WebBrowserMain,
                        QString("(() => { const x = new XMLHttpRequest(); x.open('GET', '%1', false);"
                                " try { x.send(); return x.responseText; } catch (e) { return 'refused'; } })()")
                            .arg(address))
            .toString();
    };
    // Encoded because it becomes a parameter inside another address. The two-argument arg calls
    // fill only %1 and %2, the lowest markers, and do not scan inserted text, so the %5B%5D for an
    // empty list and the escapes in this address survive.
    const QString dialogPage = QString::fromLatin1(QUrl::toPercentEncoding(server->urlString("/legacy/modeless-dialog.html")));
    // Another page's token: refused before it reaches the shell.
    QCOMPARE(ask(QString("appshell-dialog:modeless?page=%1&url=%2&features=&args=%5B%5D").arg(otherToken, dialogPage)), "refused");
    QCOMPARE(ask(QString("appshell-dialog:close?page=%1&dialog=%2").arg(otherToken, helpId)), "refused");
    // Its own token, another page's dialog: as good as closed, and left alone.
    QCOMPARE(ask(QString("appshell-dialog:close?page=%1&dialog=%2").arg(ownToken, helpId)), "{\"closed\":true}");
    settle(200);
    QVERIFY(help->isVisible());

    // Its own token, but not in a script's request: an image, a frame, a navigation.
    const QString own = QString("appshell-dialog:modeless?page=%1&url=%2&features=&args=%5B%5D").arg(ownToken, dialogPage);
    // The token is valid here, so a refusal can rest only on the kind of request.
    mainForm->WebBrowserMain->page()->runJavaScript(
        QString("new Image().src = '%1'; const f = document.createElement('iframe'); f.src = '%1';"
                " document.body.appendChild(f);").arg(own));
    settle(500);
    // The navigation comes last because it could replace the page that the earlier attempts need.
    mainForm->WebBrowserMain->page()->runJavaScript(QString("location.href = '%1'").arg(own));
    settle(500);
    QCOMPARE(shellWindows().size(), 3); // the main window, the pop-up and its help
    QVERIFY(help->isVisible());
    // The single request is the one made by the open help dialog; another would mean that an
    // attempt had loaded the dialog page.
    QVERIFY(server->requestsFor("/legacy/modeless-dialog.html").size() == 1);
}

// The class with Q_OBJECT is declared in this source, so its moc code has to be included after it.
APPSHELL_GUI_TEST_MAIN(TestLegacyDialogs)
#include "tst_legacydialogs.moc"
