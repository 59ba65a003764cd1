// The one rule for page dialogs, as a page meets it, for every kind of
// dialog a page can cause: the stop is offered only to a page that asks
// again at once, it stops that document's dialogs with a word in its window,
// and a new document has its dialogs again. The rule's clock is the test's.

#include "DialogDriver.h"
#include "ShellTestBed.h"
#include "engine/BrowserProfile.h"
#include "engine/DialogGate.h"
#include "services/DownloadManager.h"
#include "services/PagePrinter.h"
#include "window/StatusBar.h"

#include <QCheckBox>
#include <QDialog>
#include <QMessageBox>
#include <QSignalSpy>
#include <optional>

class TestDialogGate : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyKindFollowsTheOneRule_data();
    void everyKindFollowsTheOneRule();
    void aStopEndsWithItsDocument();
    void aFramesSignInStopLeavesTheTopPageAlone();
    void aPageIsStoppedAsOneWhateverItsFramesOrigins_data();
    void aPageIsStoppedAsOneWhateverItsFramesOrigins();

private:
    // The dialog the page caused that is up now: a dialog box, or the shell
    // window of a page's modal or modeless dialog. It only looks: a look
    // that let events run could let the page's next dialog begin inside it
    // (see answerDialogs).
    QWidget *pageDialogNow() const
    {
        QWidget *found = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible() || widget == main.get() || widget->objectName() == "downloads")
                continue;
            if (qobject_cast<QDialog *>(widget) || widget->property("appshellDialogId").isValid())
                found = widget;
        }
        return found;
    }

    static QCheckBox *stopOffer(QWidget *dialog)
    {
        QCheckBox *box = dialog->findChild<QCheckBox *>("stopDialogs");
        return box && !box->isHidden() ? box : nullptr;
    }

    // Closes the dialog as the user does who cancels it; ticks the stop first.
    static void cancel(QWidget *dialog, bool stop)
    {
        if (stop)
            stopOffer(dialog)->setChecked(true);
        if (auto *box = qobject_cast<QDialog *>(dialog))
            box->reject();
        else
            dialog->windowHandle()->close();
    }

    // Answers every page dialog that comes up, from a timer (a dialog the
    // engine waits for runs its own loop, inside the engine's call, where
    // the test's own waits do not return): cancels it, ticking the stop when
    // offered and `m_tickStop` says so, and notes whether it was offered.
    // It never lets events run: a dialog whose loop began inside this slot
    // would wait for ever, since a timer does not fire again while its slot
    // runs.
    void answerDialogs()
    {
        QWidget *dialog = pageDialogNow();
        if (!dialog || m_answered.contains(dialog))
            return;
        m_answered.append(dialog);
        const bool offered = stopOffer(dialog) != nullptr;
        m_offered.append(offered);
        cancel(dialog, offered && m_tickStop);
    }

    // Asks for one dialog of the kind and waits for it to be answered:
    // whether it offered the stop; nothing when none came and the page's
    // window said its dialogs are stopped.
    std::optional<bool> ask(const QString &script, bool tickStop = false)
    {
        m_tickStop = tickStop;
        main->StatusBarMain->setPanelText(0, QString());
        const qsizetype before = m_offered.size();
        main->WebBrowserMain->page()->runJavaScript(script);
        waitUntil([&] {
            return m_offered.size() > before || main->StatusBarMain->panelText(0) == engine::DialogsStoppedText;
        }, 15000);
        if (m_offered.size() == before)
            return std::nullopt;
        waitUntil([&] { return !pageDialogNow(); }, 10000); // gone
        return m_offered.last();
    }

    QTimer m_answerer;
    QList<QPointer<QWidget>> m_answered;
    QList<bool> m_offered;
    bool m_tickStop = false;
    qint64 now = 100000;
};

void TestDialogGate::init()
{
    setUpShell();
    shellProgram().browserProfile().dialogGate().setClock([this] { return now; });
    HttpCaptureServer::Response secret;
    secret.body = "<html><body>secret</body></html>";
    secret.basicAuthRealm = "orders";
    server->setPage("/secret", secret);
    HttpCaptureServer::Response file;
    file.contentType = "application/octet-stream";
    file.body = "x";
    file.headers.append({QByteArray("Content-Disposition"), QByteArray("attachment; filename=a.txt")});
    server->setPage("/file", file);
    server->setPage("/dialog", "<html><head><title>dialog</title></head><body>dialog</body></html>");
    m_answered.clear();
    m_offered.clear();
    m_answerer.setInterval(20);
    connect(&m_answerer, &QTimer::timeout, this, &TestDialogGate::answerDialogs, Qt::UniqueConnection);
    m_answerer.start();
}

void TestDialogGate::cleanup()
{
    m_answerer.stop();
    shellProgram().browserProfile().dialogGate().setClock({});
    tearDownShell();
    delete shellProgram().downloads().downloadWindow();
}

void TestDialogGate::everyKindFollowsTheOneRule_data()
{
    QTest::addColumn<QString>("script");  // asks for one dialog
    QTest::addColumn<QString>("stopped"); // what a stopped document's call then gets, read in the page
    QTest::addColumn<QByteArray>("fetched"); // what the server is asked for by each
    QTest::newRow("alert") << "alert('a')" << "(alert('a'), 'returned')" << QByteArray();
    QTest::newRow("confirm") << "window.answer = confirm('c')" << "confirm('c')" << QByteArray();
    QTest::newRow("prompt") << "window.answer = prompt('p', 'x')" << "prompt('p', 'x')" << QByteArray();
    QTest::newRow("modal dialog") << "window.answer = showModalDialog('/dialog')"
                                  << "typeof showModalDialog('/dialog')" << QByteArray("/dialog");
    QTest::newRow("modeless dialog") << "showModelessDialog('/dialog')" << "showModelessDialog('/dialog').closed"
                                     << QByteArray("/dialog");
    QTest::newRow("print") << "print()" << "" << QByteArray();
    QTest::newRow("sign-in") << "document.body.appendChild(Object.assign(document.createElement('iframe'),"
                                " {src: '/secret?' + Math.random()}))"
                             << "" << QByteArray("/secret");
    QTest::newRow("download") << "document.body.appendChild(Object.assign(document.createElement('iframe'),"
                                 " {src: '/file?' + Math.random()}))"
                              << "" << QByteArray("/file");
}

// The first dialog, and one 5 s after the last, come plain; one at once
// offers the stop; once ticked, the document's next request of any kind is
// answered as cancelled at once (nothing fetched, nothing shown) and its
// window says so; the next document asks again.
void TestDialogGate::everyKindFollowsTheOneRule()
{
    QFETCH(QString, script);
    QFETCH(QString, stopped);
    QFETCH(QByteArray, fetched);
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));

    QList<std::optional<bool>> offered;
    for (qint64 after : {0, 5000, 0}) {
        now += after;
        offered.append(ask(script, true));
    }
    QCOMPARE(offered, (QList<std::optional<bool>>{false, false, true}));

    // Stopped: this kind and every other.
    const qsizetype asked = fetched.isEmpty() ? 0 : server->requestsFor(fetched).size();
    const std::optional<bool> refused = ask(script);
    QVERIFY2(!refused.has_value(), "shown once stopped");
    QCOMPARE(main->StatusBarMain->panelText(0), engine::DialogsStoppedText);
    QCOMPARE(ask("alert('another kind')"), std::nullopt);
    if (!stopped.isEmpty()) {
        const QVariant answer = evaluate(main->WebBrowserMain, stopped);
        const QString expected = script.startsWith("alert") ? "returned"
            : script.contains("confirm") ? "false"
            : script.contains("prompt") ? ""
            : script.contains("Modal") ? "undefined"
                                       : "true";
        QCOMPARE(answer.toString(), expected);
        if (script.contains("prompt"))
            QVERIFY(answer.isNull());
    }
    if (fetched == "/file") // the same place is not asked of the server again
        QCOMPARE(server->requestsFor(fetched).size(), asked);

    // A new document may ask again; 5 s on, without the offer.
    now += 5000;
    QSignalSpy loaded(main->WebBrowserMain, &QWebEngineView::loadFinished);
    main->WebBrowserMain->load(QUrl(server->urlString("/start")));
    QVERIFY(loaded.wait(15000));
    const std::optional<bool> again = ask(script);
    QVERIFY2(again.has_value(), "refused in the next document");
    QVERIFY2(!*again, "offered the stop 5 s after the last dialog");
}

// Stopped in a frame of another site, the frame's document shows no more
// boxes; the top page's own still come, and so do those of the frame's next
// document.
void TestDialogGate::aStopEndsWithItsDocument()
{
    // The frame asks when told to, and tells the top page each time it has
    // a new document.
    server->setPage("/framed", "<html><head><title>framed</title></head><body>"
                               "<script>let loads = 0; addEventListener('message', () => { document.title = 'loaded ' + (++loads); });"
                               "</script><iframe id='f' src='" + server->urlAt("localhost", "/inner") + "'></iframe></body></html>");
    server->setPage("/inner", "<html><body><script>addEventListener('message', () => confirm('inner'));"
                              "parent.postMessage('loaded', '*');</script></body></html>");
    openMain();
    main->WebBrowserMain->load(QUrl(server->urlString("/framed")));
    QVERIFY(waitForTitle(main->WebBrowserMain, "loaded 1"));
    const QString inFrame = "frames[0].postMessage('ask', '*')";

    QCOMPARE(ask(inFrame), std::optional<bool>(false));
    QCOMPARE(ask(inFrame, true), std::optional<bool>(true)); // stopped
    QCOMPARE(ask(inFrame), std::nullopt);                     // the frame's document: stopped

    now += 5000;
    QCOMPARE(ask("alert('top')"), std::optional<bool>(false)); // the top page's document: not

    // The frame's next document has its dialogs again.
    now += 5000;
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').src += '?next'");
    QVERIFY(waitForTitle(main->WebBrowserMain, "loaded 2"));
    QCOMPARE(ask(inFrame), std::optional<bool>(false));
}

// A frame of another site that asks for a sign-in again and again is
// stopped as that site: the top page's own boxes still come.
void TestDialogGate::aFramesSignInStopLeavesTheTopPageAlone()
{
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString frameSignIn = "document.body.appendChild(Object.assign(document.createElement('iframe'),"
                                " {src: '" + server->urlAt("localhost", "/secret") + "?' + Math.random()}))";

    QCOMPARE(ask(frameSignIn), std::optional<bool>(false));
    QCOMPARE(ask(frameSignIn, true), std::optional<bool>(true)); // stopped
    QCOMPARE(ask(frameSignIn), std::nullopt);

    now += 5000;
    QCOMPARE(ask("alert('top')"), std::optional<bool>(false));
}

void TestDialogGate::aPageIsStoppedAsOneWhateverItsFramesOrigins_data()
{
    QTest::addColumn<int>("frames"); // each of an origin of its own, each asking once in turn
    QTest::newRow("a page spreading its boxes over three origins") << 3;
    QTest::newRow("one box from each of two frames") << 2;
}

// Frames of 127.0.0.2, 127.0.0.3 ... each show one box, at once after the
// last: the third is offered the stop for the page, and once ticked the
// top page and every frame are refused. Two frames' boxes are a page's
// ordinary business: no offer, and the top page's box still comes.
void TestDialogGate::aPageIsStoppedAsOneWhateverItsFramesOrigins()
{
    QFETCH(int, frames);
    std::vector<std::unique_ptr<HttpCaptureServer>> origins;
    QByteArray framesHtml;
    for (int i = 0; i < frames; ++i) {
        origins.push_back(std::make_unique<HttpCaptureServer>("127.0.0." + QByteArray::number(i + 2)));
        origins.back()->setPage("/inner", "<html><body><script>addEventListener('message', () => confirm('inner'));"
                                          "parent.postMessage('loaded', '*');</script></body></html>");
        framesHtml += "<iframe src='" + origins.back()->url("/inner") + "'></iframe>";
    }
    server->setPage("/framed", "<html><head><title>framed</title></head><body><script>let loads = 0;"
                               " addEventListener('message', () => { document.title = 'loaded ' + (++loads); });"
                               "</script>" + framesHtml + "</body></html>");
    openMain();
    main->WebBrowserMain->load(QUrl(server->urlString("/framed")));
    QVERIFY(waitForTitle(main->WebBrowserMain, "loaded " + QString::number(frames)));
    const auto inFrame = [](int i) { return QString("frames[%1].postMessage('ask', '*')").arg(i); };

    QList<std::optional<bool>> offered;
    for (int i = 0; i < frames; ++i)
        offered.append(ask(inFrame(i), true));
    if (frames == 2) {
        QCOMPARE(offered, (QList<std::optional<bool>>{false, false}));
        QCOMPARE(ask("alert('top')"), std::optional<bool>(true)); // a third at once: offered, not ticked
        now += 5000;
        QCOMPARE(ask(inFrame(0)), std::optional<bool>(false));
        return;
    }
    QCOMPARE(offered, (QList<std::optional<bool>>{false, false, true}));
    now += 60000;
    QCOMPARE(ask("alert('top')"), std::nullopt);
    QCOMPARE(main->StatusBarMain->panelText(0), engine::DialogsStoppedText);
    QCOMPARE(ask(inFrame(0)), std::nullopt);
    // The next top document has its dialogs again.
    main->WebBrowserMain->load(QUrl(server->urlString("/start")));
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    now += 5000;
    QCOMPARE(ask("alert('top')"), std::optional<bool>(false));
}

APPSHELL_GUI_TEST_MAIN(TestDialogGate)
#include "tst_dialoggate.moc"
