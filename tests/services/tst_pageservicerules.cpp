/*
 * Checks the rules behind the page services without opening a window or a web page: cleaning
 * download names, deciding which files the desktop would run, and working out the texts and
 * numbers for downloads, sign-in, certificates, zoom, shortcuts and find. The table-driven tests
 * come in pairs: a slot ending in _data fills named columns, and QtTest then runs its partner once
 * per row, where QFETCH reads the columns by those same names. The class has no fields, so rows
 * share nothing through it. One test writes real files, into a temporary folder of its own.
 */
#include "services/PageServiceRules.h"
#include "app/QtTranslations.h"
#include "window/WindowRules.h"

#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QTemporaryDir>
#include <QtTest>

using namespace services;

// QtTest finds the tests through the meta object: private slots are run, and a slot ending in
// _data only feeds its partner. Because Q_OBJECT stands in a .cpp file, the .moc include at the
// end is needed for the class to link.
class TestPageServiceRules : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a name as a server might suggest it and the name expected on disk. Three
    // treatments are told apart: characters that are dropped, characters that become an
    // underscore, and names cut to a byte limit.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("suggested");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "report.pdf" << "report.pdf";
        QTest::newRow("chinese") << "发票 2024.xlsx" << "发票 2024.xlsx";
        // Only the part after the last separator counts, and its leading dot goes too, so a
        // download can neither climb out of the folder nor end up hidden.
        QTest::newRow("parent folders") << "../../.bashrc" << "bashrc";
        QTest::newRow("hidden") << ".profile" << "profile";
        // Dots and blanks are stripped as one mixed run; taking off only the dots or only the
        // blanks would stop at the first change between them.
        QTest::newRow("leading dots and blanks") << " . ..x.txt" << "x.txt";
        // U+202E makes the text after it display reversed, so a name ending in .sh could look as
        // if it ended in .pdf. Such marks are dropped, not replaced.
        QTest::newRow("right-to-left override") << QString::fromUtf16(u"invoice\u202Efdp.sh") << "invoicefdp.sh";
        QTest::newRow("isolates, marks, zero widths")
            << QString::fromUtf16(u"\u2067a\u200Fb\u2069\u200Bc\u202Ad\u2066\uFEFF.txt") << "abcd.txt";
        QTest::newRow("line separators") << QString::fromUtf16(u"a\u2028b\u2029.txt") << "ab.txt";
        // Control characters become an underscore, unlike the invisible formatting marks and line
        // separators above, which vanish.
        QTest::newRow("C1 control") << QString::fromUtf16(u"a\u0085b.txt") << "a_b.txt";
        // The limit counts UTF-8 bytes, and the stem is shortened while the extension stays: 242 +
        // 4 = 246 bytes. The "just fits" row has exactly this size and must come through
        // unchanged.
        QTest::newRow("250 characters") << QString(250, 'a') + ".pdf" << QString(242, 'a') + ".pdf";
        // Each of these characters takes 3 bytes in UTF-8: 80 * 3 + 4 = 244 fits into 246, while
        // 81 would make 247. The cut therefore falls between characters and never inside one.
        QTest::newRow("250 Chinese characters") << QString(250, QChar(0x53D1)) + ".txt"
                                                << QString(80, QChar(0x53D1)) + ".txt";
        // Here a character is 4 bytes in UTF-8 and two QChars: 60 * 4 + 4 = 244 bytes, and 61
        // would give 248. Cutting by QChar could leave half a surrogate pair at the end.
        QTest::newRow("250 characters outside the BMP")
            << QString::fromUtf16(u"\U0001F600").repeated(250) + ".txt" << QString::fromUtf16(u"\U0001F600").repeated(60) + ".txt";
        // An extension too long to keep gets no protection: 2 + 244 = 246 bytes in all.
        QTest::newRow("a long extension is cut like the rest")
            << "a." + QString(300, 'b') << "a." + QString(244, 'b');
        QTest::newRow("just fits") << QString(242, 'a') + ".pdf" << QString(242, 'a') + ".pdf";
        QTest::newRow("absolute") << "/etc/passwd" << "passwd";
        // A backslash separates folders on every platform here, so the drive and its colon are
        // gone before reserved characters are looked at.
        QTest::newRow("windows path") << "C:\\Windows\\evil.exe" << "evil.exe";
        QTest::newRow("reserved characters") << "a<b>c:d\"e|f?g*h.txt" << "a_b_c_d_e_f_g_h.txt";
        QTest::newRow("control characters") << QString("a\nb\x01.txt") << "a_b_.txt";
        QTest::newRow("trailing dots and blanks") << "name. . " << "name";
        // When cleaning leaves nothing, the fixed name "download" steps in, so a save path never
        // ends in a bare folder. The next two rows reach the same fallback from a trailing slash
        // and from empty input.
        QTest::newRow("dots only") << ".." << "download";
        QTest::newRow("folder only") << "dir/" << "download";
        QTest::newRow("empty") << "" << "download";
    }
    void safeFileNames()
    {
        QFETCH(QString, suggested);
        QFETCH(QString, name);
        // The expected name is checked three ways: by itself, joined to a folder with a slash, and
        // cleaned a second time. The last shows that a name already cleaned can safely pass
        // through the rule again.
        QCOMPARE(safeFileName(suggested), name);
        QCOMPARE(suggestedSavePath("/home/u/下载", suggested), "/home/u/下载/" + name);
        // What the engine writes meanwhile fits a file system's name limit.
        QVERIFY((name + PartialFileSuffix).toUtf8().size() <= MaxFileNameBytes);
        QCOMPARE(safeFileName(name), name); // nothing left to clean
    }

    // Name, type and execute bit each suffice for a refusal. The rows vary one at a time, so a
    // rule that needs two of them together fails here.
    void openingWhatTheDesktopWouldRun_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("refused");
        QTest::newRow("a document") << "report.pdf" << "application/pdf" << false << false;
        QTest::newRow("a spreadsheet") << "发票.xlsx" << "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet" << false << false;
        QTest::newRow("plain text") << "notes.txt" << "text/plain" << false << false;
        // The same name and type as the first row; only the execute bit differs, and it alone
        // turns the answer.
        QTest::newRow("a document marked executable") << "report.pdf" << "application/pdf" << true << true;
        QTest::newRow("a launcher") << "report.desktop" << "application/x-desktop" << false << true;
        // The extension is compared without regard to case, and it counts even when the type
        // claims plain text.
        QTest::newRow("a launcher by its name alone") << "report.DESKTOP" << "text/plain" << false << true;
        QTest::newRow("a launcher by its content alone") << "report" << "application/x-desktop" << false << true;
        QTest::newRow("a shell script") << "setup.sh" << "application/x-shellscript" << false << true;
        QTest::newRow("a script without a name") << "setup" << "application/x-shellscript" << false << true;
        QTest::newRow("a program") << "tool" << "application/x-executable" << false << true;
        QTest::newRow("a position-independent program") << "tool" << "application/x-pie-executable" << false << true;
        QTest::newRow("an image to run") << "tool.AppImage" << "application/vnd.appimage" << false << true;
        QTest::newRow("a Windows program") << "setup.exe" << "application/x-ms-dos-executable" << false << true;
        QTest::newRow("a Java program") << "tool.jar" << "application/x-java-archive" << false << true;
        // Guards against matching bare endings: "fresh" ends in the letters sh but has no ".sh"
        // extension.
        QTest::newRow("a name ending in sh") << "fresh" << "text/plain" << false << false;
    }
    void openingWhatTheDesktopWouldRun()
    {
        QFETCH(QString, name);
        QFETCH(QString, mimeType);
        QFETCH(bool, executable);
        QFETCH(bool, refused);
        QCOMPARE(desktopWouldRun(name, mimeType, executable), refused);
    }

    // Files as a download leaves them, typed by the desktop's own type
    // database from their names and contents.
    void openingFilesAsTheDesktopTypesThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("refused");
        // Type detection by content looks at telling bytes near the start, so these samples are
        // short headers, some padded with zero bytes, and not working packages. The appImage bytes
        // differ from elf in three places only, which lets the two rows without an extension tell
        // the types apart.
        const QByteArray deb("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n");
        const QByteArray rpm = QByteArray::fromHex("edabeedb0300000000014e6f6f70") + QByteArray(96, '\0');
        const QByteArray elf = QByteArray::fromHex("7f454c4602010100000000000000000002003e00") + QByteArray(44, '\0');
        const QByteArray appImage = QByteArray::fromHex("7f454c4602010100414902000000000002003e00") + QByteArray(44, '\0');
        const QByteArray squashfs = QByteArray("hsqs") + QByteArray(92, '\0');
        const QByteArray zip = QByteArray::fromHex("504b0304140000000000") + QByteArray(20, '\0');
        const QByteArray flatpakRef("[Flatpak Ref]\nName=org.example.App\nUrl=https://dl.example/repo/\n");
        const QByteArray script("#!/bin/sh\necho installing\n");
        QTest::newRow("a Debian package") << "tool_1.0_amd64.deb" << deb << false << true;
        QTest::newRow("a Debian package under no name") << "tool" << deb << false << true;
        QTest::newRow("an RPM package") << "tool-1.0.x86_64.rpm" << rpm << false << true;
        QTest::newRow("an RPM package under no name") << "tool" << rpm << false << true;
        // The content is just a word, so this refusal has to come from the name.
        QTest::newRow("a Flatpak bundle") << "App.flatpak" << QByteArray("flatpak") << false << true;
        QTest::newRow("a Flatpak reference") << "App.flatpakref" << flatpakRef << false << true;
        QTest::newRow("a Flatpak repository") << "example.flatpakrepo" << QByteArray("[Flatpak Repo]\n") << false << true;
        QTest::newRow("a Snap") << "tool_1.0_amd64.snap" << squashfs << false << true;
        QTest::newRow("an AppImage") << "Tool-x86_64.AppImage" << appImage << false << true;
        QTest::newRow("an AppImage under no name") << "tool" << appImage << false << true;
        QTest::newRow("a self-extracting installer") << "setup.run" << script << false << true;
        QTest::newRow("a shell script under no name") << "setup" << script << false << true;
        QTest::newRow("a program under no name") << "tool" << elf << false << true;
        QTest::newRow("a Python script") << "install.py" << QByteArray("import os\n") << false << true;
        // The same zip bytes serve the Android package, the add-on, the spreadsheet and the plain
        // archive. Two are refused and two allowed, so the name has to decide among them.
        QTest::newRow("an Android package") << "app.apk" << zip << false << true;
        QTest::newRow("a browser add-on") << "addon.xpi" << zip << false << true;
        QTest::newRow("a Windows installer") << "setup.msi" << QByteArray::fromHex("d0cf11e0a1b11ae1") << false << true;
        QTest::newRow("a document with an execute bit") << "report.pdf" << QByteArray("%PDF-1.4\n") << true << true;
        QTest::newRow("a document") << "report.pdf" << QByteArray("%PDF-1.4\n") << false << false;
        QTest::newRow("a spreadsheet") << "发票.xlsx" << zip << false << false;
        QTest::newRow("an archive") << "orders.zip" << zip << false << false;
        QTest::newRow("a table") << "orders.csv" << QByteArray("no,amount\n1,20\n") << false << false;
        QTest::newRow("plain text under no name") << "readme" << QByteArray("Hello\n") << false << false;
    }
    void openingFilesAsTheDesktopTypesThem()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, refused);
        QTemporaryDir folder;
        // The file must really exist under the row's name, because desktopWouldRunFile gets
        // nothing but a path and has to find type and permissions itself. Closing it first flushes
        // the content to disk; the folder is removed with its file when the test returns.
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Permissions are set outright, so the process's umask has no say in whether the execute
        // bit is there.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | (executable ? QFile::ExeOwner : QFile::Permissions()));
        QCOMPARE(desktopWouldRunFile(file.fileName()), refused);
    }

    void downloadStatus_data()
    {
        QTest::addColumn<int>("phase");
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("percent");
        // Phases travel through the table as int and are cast back in the test, which spares
        // registering the enum as a meta type. QtTest insists that each value has its column's
        // exact type, hence also the qint64 casts in the rows.
        const int running = int(DownloadPhase::Running), finished = int(DownloadPhase::Finished),
                  failed = int(DownloadPhase::Failed), cancelled = int(DownloadPhase::Cancelled);
        // 524288 of 2097152 bytes is a quarter, so 25 percent. Kilobytes of this size show no
        // decimal, while megabytes show one.
        QTest::newRow("size known") << running << qint64(512 * 1024) << qint64(2 * 1024 * 1024) << 0
                                    << "正在下载… 512 KB / 2.0 MB" << 25;
        // A total of -1 means the size is unknown: the text leaves out the second figure and the
        // percentage is -1. 1500 / 1024 = 1.46, shown as 1.5 KB.
        QTest::newRow("size unknown") << running << qint64(1500) << qint64(-1) << 0 << "正在下载… 1.5 KB" << -1;
        // A total of 0 is treated like an unknown one, which also keeps the percentage from
        // dividing by zero. Below 1 KB the count is given in bytes.
        QTest::newRow("bytes") << running << qint64(40) << qint64(0) << 0 << "正在下载… 40 字节" << -1;
        QTest::newRow("finished") << finished << qint64(3 * 1024 * 1024) << qint64(3 * 1024 * 1024) << 0
                                  << "下载完成，3.0 MB" << 100;
        // A failed download keeps its progress: 10 of 20 bytes still gives 50, although the text
        // speaks of the failure only.
        QTest::newRow("server sent less") << failed << qint64(10) << qint64(20) << 38 << "下载失败：服务器传输失败" << 50;
        QTest::newRow("network") << failed << qint64(0) << qint64(-1) << int(QWebEngineDownloadRequest::NetworkDisconnected)
                                 << "下载失败：网络连接中断" << -1;
        QTest::newRow("no space") << failed << qint64(0) << qint64(-1) << int(QWebEngineDownloadRequest::FileNoSpace)
                                  << "下载失败：磁盘空间不足" << -1;
        // The reason is a plain int, so a number without a text of its own falls back to a general
        // message and is not an error.
        QTest::newRow("unknown reason") << failed << qint64(0) << qint64(-1) << 999 << "下载失败：未知错误" << -1;
        QTest::newRow("cancelled") << cancelled << qint64(5) << qint64(10) << int(QWebEngineDownloadRequest::UserCanceled)
                                   << "已取消" << 50;
    }
    void downloadStatus()
    {
        QFETCH(int, phase);
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(int, reason);
        QFETCH(QString, text);
        QFETCH(int, percent);
        QCOMPARE(downloadStatusText({DownloadPhase(phase), received, total, reason}), text);
        QCOMPARE(downloadPercent(received, total), percent);
    }

    void signInPrompt_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("realm");
        QTest::addColumn<bool>("proxy");
        QTest::addColumn<QString>("text");
        // An address without a port gives a prompt without one, and the realm follows on a second
        // line. An empty realm, as in the next row, leaves that line out altogether.
        QTest::newRow("server, own port") << "https://intranet.example/a" << "Staff" << false
                                          << "服务器 intranet.example 要求输入用户名和密码。\n该服务器提示：“Staff”";
        QTest::newRow("server, other port") << "http://127.0.0.1:8080/" << "" << false
                                            << "服务器 127.0.0.1:8080 要求输入用户名和密码。";
        QTest::newRow("proxy") << "http://proxy.example:3128/" << "Squid" << true
                               << "代理服务器 proxy.example:3128 要求输入用户名和密码。\n该服务器提示：“Squid”";
    }
    void signInPrompt()
    {
        QFETCH(QString, url);
        QFETCH(QString, realm);
        QFETCH(bool, proxy);
        QFETCH(QString, text);
        // The services:: prefix is required: inside this class the bare name signInPrompt finds
        // the test slot, which hides the function brought in by the using directive.
        QCOMPARE(services::signInPrompt(hostText(QUrl(url)), realm, proxy), text);
    }

    void certificatePageNamesHostAndFaultAndOffersNoWayOn()
    {
        const QString page = certificateErrorPage("bank.example:8443", certificateFaultText(QWebEngineCertificateError::CertificateDateInvalid));
        QVERIFY(page.contains("bank.example:8443"));
        QVERIFY(page.contains("证书已过期或尚未生效"));
        // The page must stay a dead end: no link and no script by which a user could go on to the
        // site despite the fault.
        QVERIFY(!page.contains("<a ", Qt::CaseInsensitive));
        QVERIFY(!page.contains("<script", Qt::CaseInsensitive));
        // A host or fault cannot bring markup of its own.
        QVERIFY(certificateErrorPage("<img src=x>", "<b>").contains("&lt;img src=x&gt;"));
        QCOMPARE(certificateFaultText(QWebEngineCertificateError::CertificateAuthorityInvalid), "证书不是由受信任的机构颁发的");
        QCOMPARE(certificateFaultText(QWebEngineCertificateError::CertificateCommonNameInvalid), "证书上的名称与网站地址不符");
        // A code without a text of its own still yields a message, so the page never shows an
        // empty fault.
        QCOMPARE(certificateFaultText(12345), "证书无效");
    }

    // Zoom moves along a fixed ladder of factors. Each row names a current factor and its
    // neighbours above and below; at either end of the ladder the step leads back to the same
    // factor.
    void zoomSteps_data()
    {
        QTest::addColumn<qreal>("current");
        QTest::addColumn<qreal>("in");
        QTest::addColumn<qreal>("out");
        QTest::newRow("normal") << 1.0 << 1.1 << 0.9;
        // 1.2 is not on the ladder, so each direction goes to the nearest rung on its side: 1.25
        // above and 1.1 below.
        QTest::newRow("between steps") << 1.2 << 1.25 << 1.1;
        QTest::newRow("largest") << 5.0 << 5.0 << 4.0;
        QTest::newRow("smallest") << 0.25 << 0.33 << 0.25;
        // A factor a rounding error away from 1.1 counts as 1.1. Compared exactly, zooming in
        // would go from 1.0999999 to 1.1 and seem to do nothing.
        QTest::newRow("near a step") << 1.0999999 << 1.25 << 1.0;
    }
    void zoomSteps()
    {
        QFETCH(qreal, current);
        QFETCH(qreal, in);
        QFETCH(qreal, out);
        QCOMPARE(zoomedIn(current), in);
        QCOMPARE(zoomedOut(current), out);
    }

    // The result is only a direction: 1 for in, -1 for out, 0 for not a zoom. The keypad flag is
    // ignored, but Shift held with Ctrl makes it an ordinary scroll again.
    void wheelZoomNeedsCtrlAlone()
    {
        QCOMPARE(wheelZoomDirection(120, Qt::ControlModifier), 1);
        QCOMPARE(wheelZoomDirection(-120, Qt::ControlModifier | Qt::KeypadModifier), -1);
        QCOMPARE(wheelZoomDirection(120, Qt::NoModifier), 0);
        QCOMPARE(wheelZoomDirection(120, Qt::ControlModifier | Qt::ShiftModifier), 0);
        QCOMPARE(wheelZoomDirection(0, Qt::ControlModifier), 0);
    }

    void shortcutsNeverBringBackDroppedKeys()
    {
        QSet<QString> seen;
        for (ShellCommand command : ShellCommands) {
            for (const QKeySequence &sequence : shortcutsFor(command)) {
                // One key press per shortcut is a precondition for the check below, which looks at
                // sequence[0] alone.
                QCOMPARE(sequence.count(), 1);
                const QKeyCombination combination = sequence[0];
                QVERIFY2(!window::isDroppedKey(QEvent::KeyPress, combination.key(), combination.keyboardModifiers()),
                         qPrintable(sequence.toString()));
                // The set spans all commands, so it catches one key given to two commands as well
                // as a key listed twice for the same one.
                QVERIFY2(!seen.contains(sequence.toString()), qPrintable(sequence.toString())); // one command a key
                seen.insert(sequence.toString());
            }
        }
        QVERIFY(shortcutsFor(ShellCommand::Find).contains(QKeySequence("Ctrl+F")));
        QVERIFY(shortcutsFor(ShellCommand::Print).contains(QKeySequence("Ctrl+P")));
        // Zooming in needs both names: Ctrl with the unshifted key arrives as "=", and with Shift
        // as "+".
        QVERIFY(shortcutsFor(ShellCommand::ZoomIn).contains(QKeySequence("Ctrl+=")));
        QVERIFY(shortcutsFor(ShellCommand::ZoomIn).contains(QKeySequence("Ctrl++")));
        QVERIFY(shortcutsFor(ShellCommand::ZoomOut).contains(QKeySequence("Ctrl+-")));
        QVERIFY(shortcutsFor(ShellCommand::ZoomReset).contains(QKeySequence("Ctrl+0")));
        QVERIFY(shortcutsFor(ShellCommand::Back).contains(QKeySequence("Alt+Left")));
        QVERIFY(shortcutsFor(ShellCommand::Forward).contains(QKeySequence("Alt+Right")));
    }

    // Qt offers a press of Shift with a symbol key also as the symbol it types
    // (Ctrl+Shift+"=" as Ctrl++): a key listed under both names matches twice,
    // and Qt then runs nothing. Symbols are listed as typed, without Shift.
    void shortcutsNameSymbolsAsTyped()
    {
        for (ShellCommand command : ShellCommands) {
            for (const QKeySequence &sequence : shortcutsFor(command)) {
                const QKeyCombination combination = sequence[0];
                // A symbol here is any printable ASCII key, the space included, that is neither a
                // letter nor a digit. Ctrl++ passes because it carries no Shift; Ctrl+Shift+=
                // would fail.
                const bool symbol = combination.key() >= Qt::Key_Space && combination.key() <= Qt::Key_AsciiTilde
                    && !(combination.key() >= Qt::Key_A && combination.key() <= Qt::Key_Z)
                    && !(combination.key() >= Qt::Key_0 && combination.key() <= Qt::Key_9);
                QVERIFY2(!(symbol && combination.keyboardModifiers().testFlag(Qt::ShiftModifier)),
                         qPrintable(sequence.toString()));
            }
        }
    }

    void findStatus()
    {
        // Without a search text there is no status at all, which differs from searching and
        // finding nothing.
        QCOMPARE(findStatusText("", 0, 0), "");
        QCOMPARE(findStatusText("abc", 0, 0), "无匹配项");
        QCOMPARE(findStatusText("abc", 2, 5), "第 2 项，共 5 项");
    }

    void qtDialogsSpeakTheSystemsLanguage()
    {
        // translate() hands back the English source text when no catalogue knows the context and
        // string, so a missing translation shows up in the comparisons below as "Cancel" or
        // "Print".
        QVERIFY(app::installQtTranslations(QLocale(QLocale::Chinese, QLocale::China)));
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "取消");
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), "打印");
    }

    void everyPermissionIsRefused()
    {
        // The features are passed as int, the form grantsPermission takes. A failing QVERIFY
        // returns from the slot, so the first feature granted ends the loop.
        for (int feature : {int(QWebEnginePage::Notifications), int(QWebEnginePage::Geolocation),
                            int(QWebEnginePage::MediaAudioCapture), int(QWebEnginePage::MediaVideoCapture),
                            int(QWebEnginePage::MediaAudioVideoCapture), int(QWebEnginePage::MouseLock),
                            int(QWebEnginePage::DesktopVideoCapture), int(QWebEnginePage::DesktopAudioVideoCapture)})
            QVERIFY(!grantsPermission(feature));
    }
};

// Starts a QCoreApplication in place of a GUI one, so these tests need no display.
QTEST_GUILESS_MAIN(TestPageServiceRules)
#include "tst_pageservicerules.moc"
