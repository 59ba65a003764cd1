/*
 * Checks that Windows long-path prefixes are removed where a plain path remains and kept where
 * none would, and that the program's folder can be found with no application object. The path rows
 * are plain string work and run on any platform.
 */
#include "platform/ProgramLocation.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

class TestProgramLocation : public QObject
{
    Q_OBJECT

private slots:
    void longPathPrefix_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("plain");
        QTest::newRow("drive") << R"(\\?\C:\Program Files\appshell\appshell.exe)"
                               << R"(C:\Program Files\appshell\appshell.exe)";
        // For a share the prefix is replaced, not just cut: \\?\UNC\server becomes \\server, with
        // its two leading backslashes.
        QTest::newRow("share") << R"(\\?\UNC\server\share\appshell\appshell.exe)"
                               << R"(\\server\share\appshell\appshell.exe)";
        QTest::newRow("share, other case") << R"(\\?\unc\server\share\a.exe)" << R"(\\server\share\a.exe)";
        // Without the prefix a volume GUID would no longer be a full path, so it stays.
        QTest::newRow("volume GUID kept") << R"(\\?\Volume{0b1e3c2a-1d1f-11e9-a8b1-806e6f6e6963}\a.exe)"
                                          << R"(\\?\Volume{0b1e3c2a-1d1f-11e9-a8b1-806e6f6e6963}\a.exe)";
        QTest::newRow("plain drive") << R"(C:\appshell\appshell.exe)" << R"(C:\appshell\appshell.exe)";
        QTest::newRow("plain share") << R"(\\server\share\a.exe)" << R"(\\server\share\a.exe)";
        QTest::newRow("device path kept") << R"(\\.\C:\a.exe)" << R"(\\.\C:\a.exe)";
        QTest::newRow("prefix only") << R"(\\?\)" << R"(\\?\)";
        QTest::newRow("Linux") << "/opt/appshell/appshell" << "/opt/appshell/appshell";
    }
    void longPathPrefix()
    {
        QFETCH(QString, path);
        QFETCH(QString, plain);
        QCOMPARE(platform::withoutLongPathPrefix(path), plain);
    }

    // Before any application object, as the program entry asks.
    void programDirectoryIsTheTestsOwnFolder()
    {
        // Holds because QTEST_APPLESS_MAIN creates no application.
        QVERIFY(!QCoreApplication::instance());
        const QString directory = platform::programDirectory();
        QVERIFY(directory.endsWith('/'));
        // Canonical paths drop the trailing slash and resolve links, so the folders themselves are
        // compared and not their spelling.
        QCOMPARE(QFileInfo(directory).canonicalFilePath(),
                 QFileInfo(QStringLiteral(APPSHELL_TEST_BINARY_DIR)).canonicalFilePath());
    }
};

QTEST_APPLESS_MAIN(TestProgramLocation)

#include "tst_programlocation.moc"
