/*
 * Checks the functions of DialogRules.h without a browser or a real clock: times are plain
 * millisecond numbers passed in, so a limit can be hit to the millisecond. Most tests are pairs,
 * where the _data method fills a table and the test of the same name runs once per row. The dialog
 * tests build up the state of a document or page by opening and closing dialogs on it, then ask
 * nextDialog what the next request gets. The last two pairs compare URLs and keep no state.
 */
#include "engine/DialogRules.h"

#include <QtTest>

// The one rule for every dialog a page causes, on a clock the test holds.
class TestDialogRules : public QObject
{
    Q_OBJECT

private slots:
    void offersTheStopOnlyToAPageThatKeepsTheUserBusy_data();
    void offersTheStopOnlyToAPageThatKeepsTheUserBusy();
    void aStoppedDocumentIsRefusedUntilItEnds();
    void aPageIsOneForTheStopWhateverItsFramesOrigins_data();
    void aPageIsOneForTheStopWhateverItsFramesOrigins();
    void aNewDocumentEndsTheStop_data();
    void aNewDocumentEndsTheStop();
    void theDocumentIsItsOrigin_data();
    void theDocumentIsItsOrigin();
    void downloadPlaces_data();
    void downloadPlaces();
};

using engine::DialogAnswer;

void TestDialogRules::offersTheStopOnlyToAPageThatKeepsTheUserBusy_data()
{
    // The times in a row must rise, since they are replayed in order on one document. An empty
    // list means that no dialog has closed yet.
    QTest::addColumn<QList<qint64>>("closedAt"); // when each earlier dialog closed
    QTest::addColumn<int>("stillOpen");
    QTest::addColumn<qint64>("askedAt");
    QTest::addColumn<DialogAnswer>("answer");
    QTest::newRow("the first") << QList<qint64>{} << 0 << qint64(0) << DialogAnswer::Show;
    QTest::newRow("at once after the last") << QList<qint64>{1000} << 0 << qint64(1000) << DialogAnswer::ShowOfferingStop;
    // The limit is inclusive: 4000 - 1000 is exactly 3000 ms and still brings the offer, while the
    // next row, at 3001 ms, does not.
    QTest::newRow("3 s after") << QList<qint64>{1000} << 0 << qint64(4000) << DialogAnswer::ShowOfferingStop;
    QTest::newRow("just past 3 s") << QList<qint64>{1000} << 0 << qint64(4001) << DialogAnswer::Show;
    QTest::newRow("5 s after") << QList<qint64>{1000} << 0 << qint64(6000) << DialogAnswer::Show;
    // Two quick dialogs leave no lasting mark: the gap that matters is 61500 - 1500 = 60000 ms.
    QTest::newRow("a minute after the second of two quick ones")
        << QList<qint64>{1000, 1500} << 0 << qint64(61500) << DialogAnswer::Show;
    QTest::newRow("only the last one counts") << QList<qint64>{1000, 9000} << 0 << qint64(9500)
                                              << DialogAnswer::ShowOfferingStop;
    // Nothing has closed here, so the offer comes from the open count alone, whatever the clock
    // says.
    QTest::newRow("while another is up (a flood)") << QList<qint64>{} << 1 << qint64(0) << DialogAnswer::ShowOfferingStop;
}

void TestDialogRules::offersTheStopOnlyToAPageThatKeepsTheUserBusy()
{
    QFETCH(QList<qint64>, closedAt);
    QFETCH(int, stillOpen);
    QFETCH(qint64, askedAt);
    QFETCH(DialogAnswer, answer);
    engine::DocumentDialogs document;
    for (qint64 at : closedAt) {
        // dialogClosed takes one off the open count, so each close needs its own increment first.
        // Otherwise the row would not end with just stillOpen dialogs up.
        ++document.open;
        engine::dialogClosed(document, at, false);
    }
    document.open += stillOpen;
    QCOMPARE(engine::nextDialog(document, askedAt), answer);
}

void TestDialogRules::aPageIsOneForTheStopWhateverItsFramesOrigins_data()
{
    QTest::addColumn<QList<qint64>>("closedAt"); // each earlier dialog, from a document of its own
    QTest::addColumn<qint64>("askedAt");         // the next, from another document again
    QTest::addColumn<DialogAnswer>("answer");
    // The gap is 0 ms, which would bring the offer within one document. Across two documents it
    // takes a third dialog.
    QTest::newRow("one box from each of two frames") << QList<qint64>{1000} << qint64(1000) << DialogAnswer::Show;
    QTest::newRow("the third in a quick run") << QList<qint64>{1000, 2000} << qint64(2500)
                                              << DialogAnswer::ShowOfferingStop;
    // The 5000 ms between 1000 and 6000 ends the first run, so the request at 6500 is only the
    // second of a new one.
    QTest::newRow("the run broken by a pause") << QList<qint64>{1000, 6000} << qint64(6500) << DialogAnswer::Show;
    // Two quick dialogs are not enough by themselves: the third must also follow closely, and 7000
    // - 2000 = 5000 ms is too late.
    QTest::newRow("the third, 5 s after the run") << QList<qint64>{1000, 2000} << qint64(7000) << DialogAnswer::Show;
}

// A page that spreads its dialogs over documents of many origins (frames
// of 127.0.0.2, 127.0.0.3 ...) is offered the stop for the whole page at
// the third in a quick run; ticked, every document of the page is refused
// until the top document changes. Two frames' one box each: nothing.
void TestDialogRules::aPageIsOneForTheStopWhateverItsFramesOrigins()
{
    QFETCH(QList<qint64>, closedAt);
    QFETCH(qint64, askedAt);
    QFETCH(DialogAnswer, answer);
    engine::PageDialogs page;
    for (qint64 at : closedAt) {
        // A fresh document on each pass has no history of its own, so whatever builds up is held
        // in the page.
        engine::DocumentDialogs document;
        QVERIFY(engine::nextDialog(page, document, at) != DialogAnswer::Refuse);
        engine::dialogOpened(page, at);
        engine::dialogClosed(page, at, false);
    }
    // This document has never shown a dialog, so an offer can only come from the page's run.
    const engine::DocumentDialogs another;
    bool stopsPage = false;
    QCOMPARE(engine::nextDialog(page, another, askedAt, &stopsPage), answer);
    // The flag tells the caller that a ticked stop would cover the whole page. It must be false
    // when the answer is a plain Show.
    QCOMPARE(stopsPage, answer == DialogAnswer::ShowOfferingStop);
    if (answer != DialogAnswer::ShowOfferingStop)
        return;
    // The offered dialog is opened and closed with the stop ticked. From here on, fresh documents
    // are used to show that the refusal comes from the page.
    engine::dialogOpened(page, askedAt);
    engine::dialogClosed(page, askedAt, true);
    QCOMPARE(engine::nextDialog(page, engine::DocumentDialogs(), askedAt + 60000), DialogAnswer::Refuse);
    engine::newFrameDocument(page, askedAt + 100); // a frame made at once: the page is still busy
    QCOMPARE(engine::nextDialog(page, engine::DocumentDialogs(), askedAt + 60000), DialogAnswer::Refuse);
    // Only the change of top document lifts the stop. The answer is then a plain Show, because the
    // request comes 60 s after the last close.
    engine::newTopDocument(page);
    QCOMPARE(engine::nextDialog(page, engine::DocumentDialogs(), askedAt + 60000), DialogAnswer::Show);
}

// Ticked in any dialog, the stop refuses every further one of the document,
// however late; a dialog closed without it stops nothing.
void TestDialogRules::aStoppedDocumentIsRefusedUntilItEnds()
{
    engine::DocumentDialogs document;
    ++document.open;
    // The first close is made without the stop, so the request 100 ms later is offered it but not
    // refused.
    engine::dialogClosed(document, 0, false);
    QCOMPARE(engine::nextDialog(document, 100), DialogAnswer::ShowOfferingStop);
    ++document.open;
    engine::dialogClosed(document, 200, true);
    QCOMPARE(document.open, 0);
    QCOMPARE(engine::nextDialog(document, 300), DialogAnswer::Refuse);
    QCOMPARE(engine::nextDialog(document, 3600000), DialogAnswer::Refuse);
    // A close that comes late (a dialog the program ended) keeps the stop.
    engine::dialogClosed(document, 400, false);
    // No increment came before this close, so the count was already 0 and must stay there. A count
    // of -1 would make the next open dialog look like none.
    QCOMPARE(document.open, 0);
    QCOMPARE(engine::nextDialog(document, 500), DialogAnswer::Refuse);
}

void TestDialogRules::aNewDocumentEndsTheStop_data()
{
    QTest::addColumn<bool>("topDocument");
    QTest::addColumn<qint64>("refusedAt"); // the stopped document's last request, answered at once; -1: none
    QTest::addColumn<qint64>("newDocumentAt");
    QTest::addColumn<bool>("endsTheStop");
    // Only 200 ms have passed since the close at 1000. A new top document ends the stop without
    // any quiet time, but the closing time is kept, so the next request still gets the offer.
    QTest::newRow("a new top document") << true << qint64(1100) << qint64(1200) << true;
    QTest::newRow("a frame's new document, the page quiet since") << false << qint64(-1) << qint64(5000) << true;
    QTest::newRow("a frame's new document at once (a frame that reloads itself)")
        << false << qint64(-1) << qint64(1500) << false;
    // Quiet is measured from the last refused request, not from the stop: 6000 - 3500 = 2500 ms is
    // too short, although 5000 ms have passed since the stop. The next row has 3001 ms and passes.
    QTest::newRow("a frame's new document while the page keeps asking")
        << false << qint64(3500) << qint64(6000) << false;
    QTest::newRow("a frame's new document 3 s after its last request") << false << qint64(3500) << qint64(6501) << true;
}

// Stopped at 1000 ms.
void TestDialogRules::aNewDocumentEndsTheStop()
{
    QFETCH(bool, topDocument);
    QFETCH(qint64, refusedAt);
    QFETCH(qint64, newDocumentAt);
    QFETCH(bool, endsTheStop);
    engine::DocumentDialogs document;
    ++document.open;
    engine::dialogClosed(document, 1000, true);
    if (refusedAt >= 0) {
        QCOMPARE(engine::nextDialog(document, refusedAt), DialogAnswer::Refuse);
        // The refusal is reported in a step of its own, and this is what restarts the quiet time a
        // frame's new document needs.
        engine::dialogRefused(document, refusedAt);
    }
    if (topDocument)
        engine::newTopDocument(document);
    else
        engine::newFrameDocument(document, newDocumentAt);
    QCOMPARE(engine::nextDialog(document, newDocumentAt) != DialogAnswer::Refuse, endsTheStop);
    // A request at once after the stop ended is still offered the stop.
    if (endsTheStop && topDocument)
        QCOMPARE(engine::nextDialog(document, newDocumentAt), DialogAnswer::ShowOfferingStop);
}

void TestDialogRules::theDocumentIsItsOrigin_data()
{
    QTest::addColumn<QUrl>("a");
    QTest::addColumn<QUrl>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("pages of one site") << QUrl("http://127.0.0.1:8080/orders") << QUrl("http://127.0.0.1:8080/") << true;
    // A missing port counts as the scheme's default, 80 for http, and the case of the host does
    // not matter. Paths play no part in the origin.
    QTest::newRow("the scheme's port written or not") << QUrl("http://host/a") << QUrl("http://HOST:80/b") << true;
    QTest::newRow("another port") << QUrl("http://host:81/a") << QUrl("http://host/a") << false;
    QTest::newRow("another host") << QUrl("http://127.0.0.1/a") << QUrl("http://127.0.0.2/a") << false;
    QTest::newRow("https and http") << QUrl("https://host/a") << QUrl("http://host/a") << false;
}

void TestDialogRules::theDocumentIsItsOrigin()
{
    QFETCH(QUrl, a);
    QFETCH(QUrl, b);
    QFETCH(bool, same);
    QCOMPARE(engine::dialogOrigin(a) == engine::dialogOrigin(b), same);
}

void TestDialogRules::downloadPlaces_data()
{
    QTest::addColumn<QUrl>("download");
    QTest::addColumn<QUrl>("request");
    QTest::addColumn<bool>("same");
    QTest::newRow("the same") << QUrl("http://h/export") << QUrl("http://h/export") << true;
    // The query is left out of the comparison, so a page cannot make each download look new by
    // changing a number in it. Host and path still count.
    QTest::newRow("another query (a flood)") << QUrl("http://h/export?n=1") << QUrl("http://h/export?n=2") << true;
    QTest::newRow("another path") << QUrl("http://h/export") << QUrl("http://h/orders") << false;
    QTest::newRow("another host") << QUrl("http://h/export") << QUrl("http://g/export") << false;
}

void TestDialogRules::downloadPlaces()
{
    QFETCH(QUrl, download);
    QFETCH(QUrl, request);
    QFETCH(bool, same);
    QCOMPARE(engine::sameDownloadPlace(download, request), same);
}

// The rules need no widgets or display, so the test runs on a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestDialogRules)
#include "tst_dialogrules.moc"
