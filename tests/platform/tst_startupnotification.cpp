/*
 * Checks three pure functions behind desktop startup notification: reading the launch time out of
 * a startup ID, building the "remove:" message for an ID, and cutting a message into fixed-size
 * pieces. Qt Test calls each _data() slot first, then runs the slot of the same name once per row,
 * so a row's failure is reported under its own name.
 */
#include "platform/StartupNotification.h"

#include <QtTest>

class TestStartupNotification : public QObject
{
    Q_OBJECT

private slots:
    void launchTime_data()
    {
        // QFETCH in launchTime() looks columns up by name and type while the test runs, so a
        // column renamed only here still compiles but then fails.
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<quint32>("time");
        QTest::newRow("a launcher's") << QByteArray("openbox-4242-host-appshell-0_TIME81234") << quint32(81234);
        QTest::newRow("the latest _TIME counts") << QByteArray("a_TIME1-b_TIME2") << quint32(2);
        // 0 is the result for an ID that carries no usable time.
        QTest::newRow("none") << QByteArray("gnome-shell/appshell/4242-1-host") << quint32(0);
        QTest::newRow("not a number") << QByteArray("x_TIMEsoon") << quint32(0);
        // 4294967296 is 2^32, one more than quint32 holds; it must give 0, not a wrapped or
        // clamped value.
        QTest::newRow("beyond 32 bits") << QByteArray("x_TIME4294967296") << quint32(0);
        QTest::newRow("the largest") << QByteArray("x_TIME4294967295") << quint32(4294967295u);
    }

    void launchTime()
    {
        QFETCH(QByteArray, startupId);
        QFETCH(quint32, time);
        QCOMPARE(platform::startupLaunchTime(startupId), time);
    }

    void removeMessage_data()
    {
        QTest::addColumn<QByteArray>("startupId");
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("plain") << QByteArray("host-1_TIME5") << QByteArray("remove: ID=host-1_TIME5");
        // An ID with such characters is put in quotes, and each quote or backslash inside gets a
        // backslash before it: a"b\c becomes "a\"b\\c".
        QTest::newRow("quotes and backslashes") << QByteArray("a\"b\\c") << QByteArray("remove: ID=\"a\\\"b\\\\c\"");
    }

    void removeMessage()
    {
        QFETCH(QByteArray, startupId);
        QFETCH(QByteArray, message);
        QCOMPARE(platform::startupRemoveMessage(startupId), message);
    }

    // The message goes out in pieces of 20 bytes with its terminating zero, so
    // a receiver knows where it ends.
    void messagePieces_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("pieces");
        QTest::newRow("short") << 5 << 1;
        QTest::newRow("19: the zero fits") << 19 << 1;
        QTest::newRow("20: the zero takes a piece") << 20 << 2;
        // 75 bytes and the zero make 76, which needs four pieces (80 bytes).
        QTest::newRow("long") << 75 << 4;
    }

    void messagePieces()
    {
        QFETCH(int, length);
        QFETCH(int, pieces);
        const QByteArray message(length, 'm');
        const QList<QByteArray> sent = platform::startupMessagePieces(message);
        QCOMPARE(sent.size(), pieces);
        QByteArray joined;
        for (const QByteArray &piece : sent) {
            // The last piece is full size too, however little of the message is left for it.
            QCOMPARE(piece.size(), platform::StartupMessagePieceSize);
            joined += piece;
        }
        QCOMPARE(joined.left(length), message);
        // All bytes after the message are zeros: 5 for the 75-byte row, 20 for the 20-byte row,
        // whose second piece holds nothing else.
        QCOMPARE(joined.mid(length), QByteArray(joined.size() - length, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestStartupNotification)
#include "tst_startupnotification.moc"
