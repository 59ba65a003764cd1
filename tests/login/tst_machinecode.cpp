/*
 * Checks that the machine code is sixteen uppercase hex digits made of two 32-bit halves, flags
 * first, and that asking twice gives the same answer. On Linux, asking also binds the caller to
 * processor 0, and threads started later inherit that.
 */
#include "login/MachineCode.h"

#include <QtTest>

#ifdef Q_OS_LINUX
#include <sched.h>
#endif

class TestMachineCode : public QObject
{
    Q_OBJECT

private slots:
    void formatsBothHalvesZeroPadded_data()
    {
        QTest::addColumn<quint32>("flags");
        QTest::addColumn<quint32>("signature");
        QTest::addColumn<QString>("code");
        QTest::newRow("typical") << 0xBFEBFBFFu << 0x000906EAu << "BFEBFBFF000906EA";
        // Each half is padded to eight digits by itself: 1 and A give 00000001 and 0000000A.
        QTest::newRow("small values keep leading zeros") << 0x1u << 0xAu << "000000010000000A";
        QTest::newRow("all ones") << 0xFFFFFFFFu << 0xFFFFFFFFu << "FFFFFFFFFFFFFFFF";
    }
    void formatsBothHalvesZeroPadded()
    {
        QFETCH(quint32, flags);
        QFETCH(quint32, signature);
        QFETCH(QString, code);
        QCOMPARE(FormatMachineCode(flags, signature), code);
    }

    void isStableUppercaseHexAndBindsTheProcess()
    {
        const QString first = GetMachineCode();
        QCOMPARE(first.size(), 16);
        QVERIFY2(QRegularExpression("^[0-9A-F]{16}$").match(first).hasMatch(), qPrintable(first));
        QCOMPARE(GetMachineCode(), first);
#ifdef Q_OS_LINUX
        // Process id 0 means the calling thread, whose set must now hold processor 0 alone.
        cpu_set_t set;
        CPU_ZERO(&set);
        QCOMPARE(sched_getaffinity(0, sizeof set, &set), 0);
        QCOMPARE(CPU_COUNT(&set), 1);
        QVERIFY(CPU_ISSET(0, &set));
        // A thread started after the call inherits the binding.
        int workerCount = 0;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            cpu_set_t own;
            CPU_ZERO(&own);
            sched_getaffinity(0, sizeof own, &own);
            workerCount = CPU_COUNT(&own);
        }));
        worker->start();
        // The worker writes workerCount, so it may be read only after this wait.
        worker->wait();
        QCOMPARE(workerCount, 1);
#endif
    }
};

QTEST_GUILESS_MAIN(TestMachineCode)
#include "tst_machinecode.moc"
