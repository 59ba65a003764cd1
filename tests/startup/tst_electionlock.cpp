#include "startup/ElectionLock.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

// What a start makes of the election lock's place while other starts take
// the lock over: a start that takes over a dead holder's lock removes the
// file and makes it anew, at any moment.
class TestElectionLock : public QObject
{
    Q_OBJECT

private slots:
    // Seen at any moment of that, the place holds a lock file or nothing,
    // never "no lock file" (which refuses the start with an error box telling
    // the user to delete the lock).
    void aLockFileComingAndGoingIsNeverRefused()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString path = folder.filePath("election.lock");
        const QByteArray native = QFile::encodeName(path);
        std::atomic<bool> stop{false};
        std::thread otherStarts([&] {
            while (!stop) {
                const int made = ::open(native.constData(), O_CREAT | O_EXCL | O_RDWR, 0600);
                if (made >= 0)
                    ::close(made);
                ::unlink(native.constData());
            }
        });
        int absent = 0, lockFile = 0, refused = 0;
        for (int look = 0; look < 300000; ++look) {
            switch (startup::electionLockShape(path)) {
            case startup::LockShape::Absent: ++absent; break;
            case startup::LockShape::LockFile: ++lockFile; break;
            case startup::LockShape::NotALockFile: ++refused; break;
            }
        }
        stop = true;
        otherStarts.join();
        QCOMPARE(refused, 0);
        QVERIFY2(absent > 0 && lockFile > 0, qPrintable(QString("absent %1, lock file %2").arg(absent).arg(lockFile)));
    }
};

QTEST_APPLESS_MAIN(TestElectionLock)
#include "tst_electionlock.moc"
