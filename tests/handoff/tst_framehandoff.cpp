#include "channel/PageProtocol.h"
#include "channel/Tokens.h"
#include "handoff/FrameHandOff.h"

#include <QtTest>

using namespace handoff;

// The hand-off's decisions, without the engine: which address stands for
// which frame, what the frame's page carries, and which frame navigations
// the ledger pairs with the requests that follow them.
class TestFrameHandOff : public QObject
{
    Q_OBJECT

private slots:
    void addressesCarryOnlyTickets_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isHandOff");
        const QString ticket = channel::makeToken();
        QTest::newRow("issued shape") << frameHandOffAddress(ticket).toString() << true;
        QTest::newRow("upper case") << QString("appshell-login:" + ticket.toUpper()) << false;
        QTest::newRow("short") << QString("appshell-login:" + ticket.left(31)) << false;
        QTest::newRow("path") << QString("appshell-login:" + ticket + "/x") << false;
        QTest::newRow("another scheme") << QString("appshell-dialog:" + ticket) << false;
        QTest::newRow("web") << QString("http://h/" + ticket) << false;
    }
    void addressesCarryOnlyTickets()
    {
        QFETCH(QString, address);
        QFETCH(bool, isHandOff);
        QCOMPARE(!frameHandOffTicket(QUrl(address)).isEmpty(), isHandOff);
    }

    // The page runs in the frame's own world: it gets its ticket and the
    // texts, never the secret of the shell's console reports.
    void thePageKnowsItsTicketAndNoSecret()
    {
        const QString ticket = channel::makeToken();
        const QString secret = QStringLiteral("\x01secret-of-the-run:");
        const QString page = QString::fromUtf8(frameHandOffPage(ticket, channel::pageProtocol(secret)));
        QVERIFY(page.contains(ticket));
        QVERIFY(page.contains(FrameHandOffWaitingText));
        QVERIFY(!page.contains(QStringLiteral("secret-of-the-run")));
        QVERIFY(!QString::fromUtf8(frameHandOffPage(QStringLiteral("<script>"), channel::pageProtocol()))
                     .contains(QStringLiteral("<script>alert")));
        QVERIFY(topDocumentScriptSource(channel::pageProtocol(secret)).contains(QStringLiteral("secret-of-the-run")));
    }

    void ledgerPairsNavigationsWithRequests()
    {
        FrameNavigationLedger ledger;
        const QUrl login("http://h/login.aspx#part");
        const QUrl other("http://h/other");
        ledger.announce(other);
        ledger.divert(login, QStringLiteral("t1"));
        // Fragments never reach the server: the request comes without one.
        const FrameNavigationLedger::Entry diverted = ledger.take(QUrl("http://h/login.aspx"));
        QCOMPARE(diverted.kind, FrameNavigationLedger::Kind::Diverted);
        QCOMPARE(diverted.ticket, QStringLiteral("t1"));
        QCOMPARE(ledger.take(other).kind, FrameNavigationLedger::Kind::Announced);
        QCOMPARE(ledger.take(other).kind, FrameNavigationLedger::Kind::Unannounced);
        ledger.divert(login, QStringLiteral("t2"));
        QCOMPARE(ledger.clear(), QStringList{QStringLiteral("t2")});
    }

    // Navigations whose request never comes are forgotten past the bound;
    // a diverted one is kept whatever follows it.
    void ledgerForgetsTheOldestAnnouncedFirst()
    {
        FrameNavigationLedger ledger;
        ledger.divert(QUrl("http://h/login.aspx"), QStringLiteral("kept"));
        for (int i = 0; i < FrameNavigationLedger::MaxEntries + 10; ++i)
            ledger.announce(QUrl(QStringLiteral("http://h/%1").arg(i)));
        QCOMPARE(ledger.take(QUrl("http://h/0")).kind, FrameNavigationLedger::Kind::Unannounced);
        QCOMPARE(ledger.take(QUrl(QStringLiteral("http://h/%1").arg(FrameNavigationLedger::MaxEntries + 9))).kind,
                 FrameNavigationLedger::Kind::Announced);
        QCOMPARE(ledger.take(QUrl("http://h/login.aspx")).ticket, QStringLiteral("kept"));
    }
};

QTEST_APPLESS_MAIN(TestFrameHandOff)
#include "tst_framehandoff.moc"
