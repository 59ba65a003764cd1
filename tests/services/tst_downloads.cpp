#include "engine/DialogRules.h"
#include "window/StatusBar.h"
#include "services/PageServiceRules.h"
#include "DialogDriver.h"
#include "ShellTestBed.h"
#include "services/DownloadManager.h"

#include <QSignalSpy>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QMessageBox>
#include <QScreen>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <csignal>
#include <sys/resource.h>

// Receives the addresses handed to the desktop.
class OpenCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this by its name, "open", so it has to stay a slot that takes one
    // QUrl.
    void open(const QUrl &url) { opened.append(url); }
};

class TestDownloads : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void bytesArriveInTheFileTheUserChose_data();
    void bytesArriveInTheFileTheUserChose();
    void finishedDownloadOpensFileAndFolder();
    void cancellingTheDialogSavesNothing();
    void failedDownloadLeavesNoPartialFile();
    void cancelledDownloadLeavesNoPartialFile();
    void saveDialogOffersTheNameInTheDownloadFolder();
    void downloadWindowBelongsToTheMainWindow();
    void namesFromTheServerAreSavedAsTheyRead_data();
    void namesFromTheServerAreSavedAsTheyRead();
    void refusesToOpenWhatTheDesktopWouldRun_data();
    void refusesToOpenWhatTheDesktopWouldRun();
    void failedDownloadRemovesItsPartialFile_data();
    void failedDownloadRemovesItsPartialFile();
    void quittingWhileOneRunsLeavesNothing();
    void aPageCanBeStoppedStartingDownloads();

private:
    static QByteArray payload(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        // Seven is odd, so i * 7 runs through all 256 values, and i / 251 shifts the pattern so
        // that it does not repeat every 256 bytes: byte 0 is 0, byte 1 is 7 and byte 256 is 1. A
        // block written twice or out of place would show.
        for (int i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xFF); // every byte value, zeros included
        return bytes;
    }

    // With the defaults the whole body comes at once. A delay parts its two halves,
    // HeldUntilReleased keeps the second back until releaseHeldBodies is called, and drop ends the
    // connection after the first.
    void serveFile(const QByteArray &path, const QByteArray &bytes, const QByteArray &disposition,
                   int bodyDelayMs = 0, bool drop = false)
    {
        HttpCaptureServer::Response response;
        response.contentType = "application/octet-stream";
        response.body = bytes;
        response.headers.append({"Content-Disposition", disposition});
        response.bodyDelayMs = bodyDelayMs;
        response.dropAfterFirstHalf = drop;
        server->setPage(path, response);
    }

    // Stands in for the save dialog: records what it was offered, answers `answer`.
    void chooseWith(const QString &answer)
    {
        offered.clear();
        offeredParents.clear();
        shellProgram().downloads().setSavePathChooser(
            [this, answer](QWidget *parent, const QString &suggested, bool *stopFurther) {
                offered.append(suggested);
                offeredParents.append(parent);
                offeredStop.append(stopFurther != nullptr);
                if (stopFurther)
                    *stopFurther = stopWhenOffered;
                return answer.isNull() ? suggested : answer == "-" ? QString() : answer;
            });
    }

    DownloadRow *waitForRow(services::DownloadPhase phase, int timeoutMs = 30000)
    {
        DownloadRow *found = nullptr;
        waitUntil([&] {
            const auto rows = shellProgram().downloads().rows();
            found = rows.isEmpty() || rows.first()->phase() != phase ? nullptr : rows.first();
            return found != nullptr;
        }, timeoutMs);
        return found;
    }

    // Where a window is in the window manager's stack, bottom first.
    static int stackingPlace(QWidget *window)
    {
        const QString line = runTool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        const QStringList ids = line.mid(line.indexOf('#') + 1).split(',', Qt::SkipEmptyParts);
        for (int i = 0; i < ids.size(); ++i) {
            if (ids[i].trimmed().toULongLong(nullptr, 16) == window->winId())
                return i;
        }
        // Lower than the place of any listed window, so one that is not listed does not count as
        // being in front.
        return -1;
    }

    // The window's place and size on the screen, as xwininfo reports them.
    static QRect screenGeometry(QWidget *window)
    {
        const QString info = runTool("xwininfo", {"-id", QString::number(window->winId())});
        const auto value = [&](const QString &name) {
            const qsizetype at = info.indexOf(name);
            // Takes the rest of the line behind the label, so "Width: 640" gives 640. A label that
            // is absent gives -1.
            return at < 0 ? -1 : info.mid(at + name.size()).section('\n', 0, 0).trimmed().toInt();
        };
        return QRect(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                     value("Height:"));
    }

    QStringList filesIn(const QString &folder) const
    {
        // Hidden files count too, so a partial file cannot go unnoticed behind a leading dot. A
        // folder that does not exist also lists as empty, so an empty result does not prove that
        // the folder was made.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    QTemporaryDir home;
    QString downloads; // the user's download folder
    QString chosenFolder;
    QStringList offered;
    // Guarded pointers, since a pop-up that was a dialog's parent may be destroyed while the list
    // still holds it.
    QList<QPointer<QWidget>> offeredParents;
    QList<bool> offeredStop; // whether the dialog offered to stop the page's downloads
    bool stopWhenOffered = false;
};

void TestDownloads::init()
{
    setUpShell();
    QVERIFY(home.isValid());
    // Only the path is set; the folder is left for the manager to make, which
    // bytesArriveInTheFileTheUserChose checks. Setting it each time also undoes the change made in
    // namesFromTheServerAreSavedAsTheyRead.
    downloads = home.filePath("下载");
    // A random name gives each test and data row an empty folder of its own, so checks on its
    // whole content are not upset by earlier files.
    chosenFolder = home.filePath("chosen " + QString::number(QRandomGenerator::global()->generate()));
    QVERIFY(QDir().mkpath(chosenFolder));
    server->setPage("/start", "<html><head><title>/start</title></head><body>"
                              "<a id='f' href='/file'>export</a></body></html>");
}

void TestDownloads::cleanup()
{
    tearDownShell();
    // The manager is the program's: each test starts without the last one's rows.
    DownloadManager &manager = shellProgram().downloads();
    delete manager.downloadWindow();
    manager.setSavePathChooser({});
    stopWhenOffered = false;
    offeredStop.clear();
}

void TestDownloads::bytesArriveInTheFileTheUserChose_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("the page") << "page";
    QTest::newRow("a frame") << "frame";
    QTest::newRow("a pop-up that closes while it runs") << "popup";
}

void TestDownloads::bytesArriveInTheFileTheUserChose()
{
    QFETCH(QString, from);
    const QByteArray bytes = payload(300000);
    // The second half waits until the running download has been looked at.
    serveFile("/file", bytes, "attachment; filename=\"report 1.bin\"", HttpCaptureServer::HeldUntilReleased);
    server->setPage("/frames", "<html><head><title>/frames</title></head><body>"
                               "<iframe src='/start'></iframe></body></html>");
    server->setPage("/popup", "<html><head><title>/popup</title></head><body>"
                              "<a id='f' href='/file'>export</a></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    DownloadManager *manager = &shellProgram().downloads();
    manager->setDownloadFolder(downloads);
    const QString chosen = QDir(chosenFolder).filePath("mine.bin");
    chooseWith(chosen);

    QPointer<TMainForm> popup;
    if (from == "page") {
        form->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    } else if (from == "frame") {
        form->WebBrowserMain->load(QUrl(server->urlString("/frames")));
        QVERIFY(waitForTitle(form->WebBrowserMain, "/frames"));
        QVERIFY(waitUntil([&] {
            return evaluate(form->WebBrowserMain, "!!document.querySelector('iframe').contentDocument.getElementById('f')").toBool();
        }, 10000));
        form->WebBrowserMain->page()->runJavaScript(
            "document.querySelector('iframe').contentDocument.getElementById('f').click()");
    } else {
        form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
        popup = waitForPopUp(form, "/popup");
        QVERIFY(popup);
        popup->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    }

    DownloadRow *running = waitForRow(services::DownloadPhase::Running, 15000);
    QVERIFY(running);
    QCOMPARE(offered, QStringList{QDir(downloads).filePath("report 1.bin")});
    QVERIFY(QFileInfo(downloads).isDir()); // made before the dialog opened
    QCOMPARE(offeredParents.value(0), QPointer<QWidget>(popup ? static_cast<QWidget *>(popup) : form));
    QVERIFY(manager->downloadWindow()->isVisible());
    if (popup) {
        // Pop-ups are destroyed when closed; the download is the program's.
        delete popup;
        QVERIFY(!popup);
    }
    QCOMPARE(running->phase(), services::DownloadPhase::Running);
    server->releaseHeldBodies();

    DownloadRow *row = waitForRow(services::DownloadPhase::Finished);
    QVERIFY(row);
    QCOMPARE(row->targetPath(), chosen);
    QVERIFY2(row->statusText().startsWith("下载完成"), qPrintable(row->statusText()));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QCOMPARE(filesIn(chosenFolder), QStringList{"mine.bin"}); // nothing beside it
    QVERIFY(filesIn(downloads).isEmpty());                   // nothing where it was not asked to go
    QCOMPARE(offered.size(), 1);
    QCOMPARE(manager->rows().size(), 1);
    QVERIFY(manager->downloadWindow()->isVisible());
}

void TestDownloads::finishedDownloadOpensFileAndFolder()
{
    serveFile("/file", "hello", "attachment; filename=a.txt");
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString chosen = QDir(chosenFolder).filePath("a.txt");
    chooseWith(chosen);
    OpenCatcher catcher;
    // File addresses go to the catcher from here on, so the two clicks below start no outside
    // program.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    DownloadRow *row = waitForRow(services::DownloadPhase::Running, 15000);
    // Five bytes may be through before a poll sees them running, so a row that has already
    // finished is accepted as well.
    QVERIFY(row || waitForRow(services::DownloadPhase::Finished));
    row = waitForRow(services::DownloadPhase::Finished);
    QVERIFY(row);
    QVERIFY(row->openFileButton->isEnabled());
    QVERIFY(row->cancelButton->isHidden());
    row->openFileButton->click();
    row->openFolderButton->click();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.opened, (QList<QUrl>{QUrl::fromLocalFile(chosen), QUrl::fromLocalFile(chosenFolder)}));
}

void TestDownloads::cancellingTheDialogSavesNothing()
{
    serveFile("/file", payload(50000), "attachment; filename=report.bin");
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    shellProgram().downloads().setDownloadFolder(downloads);
    chooseWith("-"); // cancels
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    QVERIFY(waitUntil([&] { return offered.size() == 1; }, 15000));
    settle(1500);
    QVERIFY(filesIn(downloads).isEmpty());
    QVERIFY(filesIn(chosenFolder).isEmpty());
    QVERIFY(shellProgram().downloads().rows().isEmpty());
}

void TestDownloads::failedDownloadLeavesNoPartialFile()
{
    // The connection breaks halfway, every time the engine tries again.
    serveFile("/file", payload(200000), "attachment; filename=report.bin", 300, true);
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString chosen = QDir(chosenFolder).filePath("report.bin");
    {
        QFile existing(chosen); // the user agreed to replace it
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("earlier report");
    }
    chooseWith(chosen);
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    DownloadRow *row = waitForRow(services::DownloadPhase::Failed, 60000);
    QVERIFY(row);
    QVERIFY2(row->statusText().startsWith("下载失败："), qPrintable(row->statusText()));
    QVERIFY(!row->openFileButton->isEnabled());
    QCOMPARE(offered.size(), 1); // the engine's retries did not ask again
    QVERIFY(server->requestsFor("/file").size() > 1);
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(chosenFolder), QStringList{"report.bin"}, 15000);
    QFile kept(chosen);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("earlier report"));
}

void TestDownloads::cancelledDownloadLeavesNoPartialFile()
{
    serveFile("/file", payload(200000), "attachment; filename=report.bin", 60000);
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString chosen = QDir(chosenFolder).filePath("report.bin");
    chooseWith(chosen);
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    DownloadRow *row = waitForRow(services::DownloadPhase::Running, 15000);
    QVERIFY(row);
    // Part of it is on disk under the engine's working name before the user cancels.
    QVERIFY(waitUntil([&] { return !filesIn(chosenFolder).isEmpty(); }, 10000));
    QVERIFY(!QFile::exists(chosen));
    QVERIFY(row->cancelButton->isVisible());
    row->cancelButton->click();
    QVERIFY(waitForRow(services::DownloadPhase::Cancelled, 10000));
    QCOMPARE(row->statusText(), "已取消");
    QTRY_VERIFY_WITH_TIMEOUT(filesIn(chosenFolder).isEmpty(), 15000);
}

void TestDownloads::saveDialogOffersTheNameInTheDownloadFolder()
{
    const QByteArray bytes = payload(1000);
    serveFile("/file", bytes, "attachment; filename=\"x.bin\"; filename*=UTF-8''%E5%8F%91%E7%A5%A8.bin");
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    shellProgram().downloads().setDownloadFolder(downloads);
    const QString chosen = QDir(chosenFolder).filePath("elsewhere.bin");
    QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
    QString shownFolder, shownName;
    QStringList filesWhileAsking{"not looked"};
    DialogDriver<QFileDialog> driver([&](QFileDialog *dialog) {
        mode = dialog->acceptMode();
        shownFolder = QDir(dialog->directory()).canonicalPath();
        auto *nameEdit = dialog->findChild<QLineEdit *>("fileNameEdit");
        shownName = nameEdit ? nameEdit->text() : QString();
        filesWhileAsking = filesIn(downloads);
        dialog->setDirectory(chosenFolder);
        if (nameEdit)
            nameEdit->setText("elsewhere.bin");
        QMetaObject::invokeMethod(dialog, "accept");
    });
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    QVERIFY(driver.wait());
    QCOMPARE(mode, QFileDialog::AcceptSave);
    QCOMPARE(shownFolder, QDir(downloads).canonicalPath());
    QCOMPARE(shownName, "发票.bin");
    QVERIFY(filesWhileAsking.isEmpty()); // nothing saved while the user decides
    QVERIFY(waitForRow(services::DownloadPhase::Finished));
    QFile file(chosen);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(filesIn(downloads).isEmpty());
}

// The download window is the main window's: the window manager keeps it in
// front of that window, it is as large as its rows and centred over the main
// window, and it comes forward when a download starts and when it ends.
void TestDownloads::downloadWindowBelongsToTheMainWindow()
{
    serveFile("/file", payload(300000), "attachment; filename=a.bin", HttpCaptureServer::HeldUntilReleased);
    server->setPage("/popup", "<html><head><title>/popup</title></head><body>"
                              "<a id='f' href='/file'>export</a></body></html>");
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    QVERIFY(waitUntil([&] { return windowProperty(form, "_NET_WM_STATE").contains("MAXIMIZED_HORZ"); }, 15000));
    chooseWith(QDir(chosenFolder).filePath("a.bin"));
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    QPointer<TMainForm> popup = waitForPopUp(form, "/popup");
    QVERIFY(popup);
    QVERIFY(QTest::qWaitForWindowActive(popup));
    popup->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    QVERIFY(waitForRow(services::DownloadPhase::Running, 15000));
    QWidget *window = shellProgram().downloads().downloadWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QString owner = QString::number(form->winId(), 16);
    QVERIFY2(waitUntil([&] { return windowProperty(window, "WM_TRANSIENT_FOR").endsWith("0x" + owner); }, 15000),
             qPrintable(windowProperty(window, "WM_TRANSIENT_FOR")));
    QVERIFY(waitUntil([&] { return stackingPlace(window) > stackingPlace(popup); }, 15000)); // forward as it starts

    QRect placed;
    QVERIFY(waitUntil([&] {
        placed = screenGeometry(window);
        return placed.size() == window->sizeHint();
    }, 15000));
    const QRect mainPlaced = screenGeometry(form);
    // Centred as Qt centres a dialog: its window over the main window's
    // middle, raised by what Qt allows for the frame it cannot see yet.
    const QPoint off = placed.center() - mainPlaced.center();
    QVERIFY2(mainPlaced.contains(placed) && qAbs(off.x()) <= 20 && off.y() <= 10 && off.y() >= -60,
             qPrintable(QStringLiteral("%1,%2 %3x%4 over %5,%6 %7x%8")
                            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())
                            .arg(mainPlaced.x()).arg(mainPlaced.y()).arg(mainPlaced.width()).arg(mainPlaced.height())));
    if (const QString dir = qEnvironmentVariable("APPSHELL_SCREENSHOTS"); !dir.isEmpty())
        runTool("import", {"-window", "root", dir + "/download-window.png"});

    // The pop-up closes; a click on the main window leaves it in front.
    popup->close();
    QVERIFY(waitUntil([&] { return !popup; }, 15000));
    const QPoint away = form->WebBrowserMain->mapToGlobal(QPoint(40, 40));
    QVERIFY(!placed.contains(away));
    // No --sync: it waits for the pointer to move and never ends when it is
    // already there (as the run before on the same display leaves it).
    runTool("xdotool", {"mousemove", QString::number(away.x()), QString::number(away.y()), "click", "1"});
    QVERIFY(QTest::qWaitForWindowActive(form));
    QVERIFY(waitUntil([&] { return runTool("xdotool", {"getactivewindow"}) == QString::number(form->winId()); }, 15000));
    QVERIFY(stackingPlace(window) > stackingPlace(form));
    // The user works in a new pop-up, which covers it, until the download ends.
    form->WebBrowserMain->page()->runJavaScript("window.open('/popup')");
    QPointer<TMainForm> second = waitForPopUp(form, "/popup");
    QVERIFY(second);
    QVERIFY(waitUntil([&] { return stackingPlace(second) > stackingPlace(window); }, 15000));
    server->releaseHeldBodies();
    QVERIFY(waitForRow(services::DownloadPhase::Finished));
    QVERIFY(waitUntil([&] { return stackingPlace(window) > stackingPlace(second); }, 15000));
    QVERIFY(window->isVisible());
}

void TestDownloads::namesFromTheServerAreSavedAsTheyRead_data()
{
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QByteArray>("locale"); // LC_ALL while the name arrives
    QTest::addColumn<QString>("saved");
    QTest::newRow("a right-to-left override")
        << QByteArray("attachment; filename*=UTF-8''invoice%E2%80%AEfdp.sh") << QByteArray() << "invoicefdp.sh";
    QTest::newRow("a hidden file up the tree") << QByteArray("attachment; filename=\"../../.bashrc\"") << QByteArray()
                                               << "bashrc";
    QTest::newRow("250 characters")
        << "attachment; filename=\"" + QByteArray(250, 'n') + ".pdf\"" << QByteArray() << QString(242, 'n') + ".pdf";
    // How servers of every age name a Chinese file, and what the old control
    // on a Chinese system read from each.
    const QString name = QStringLiteral("订单明细 2027.xls");
    const QByteArray chinese = "zh_CN.UTF-8";
    QTest::newRow("RFC 5987") << "attachment; filename*=UTF-8''" + name.toUtf8().toPercentEncoding() << chinese
                              << name;
    QTest::newRow("percent-encoded UTF-8") << "attachment; filename=\"" + name.toUtf8().toPercentEncoding() + "\""
                                           << chinese << name;
    QTest::newRow("raw UTF-8") << "attachment; filename=\"" + name.toUtf8() + "\"" << chinese << name;
    QTest::newRow("raw GBK") << QByteArray("attachment; filename=\"\xb6\xa9\xb5\xa5\xc3\xf7\xcf\xb8 2027.xls\"")
                             << chinese << name;
    // An old server's unquoted name, whose double-byte characters end in the
    // bytes of '\\' and '|': read before the name is made safe for the disk.
    QTest::newRow("raw GBK, unquoted, '\\' and '|' as second bytes")
        << QByteArray("attachment; filename=\xd5\x5c\xd0\xc5\x96\x7c.xls") << chinese << QStringLiteral("誠信東.xls");
    QTest::newRow("raw Big5, unquoted, '\\' as second bytes")
        << QByteArray("attachment; filename=\xa5\x5c\xaf\xe0\xb3\x5c\xa5\x69.xls") << QByteArray("zh_TW.UTF-8")
        << QStringLiteral("功能許可.xls");
    // Two ways old servers wrote GBK that the engine has read before the
    // shell is told of the download (it keeps no header for the shell): a
    // URL-encoded name that is not UTF-8 it drops, offering "file" after the
    // address; inside quotes it takes a second byte '\\' for an escape and
    // drops it, offering "ÕÐÅ.xls" here. Marked as known failures: a later
    // engine that hands the name over shows up as XPASS, which fails the
    // row until its mark goes.
    QTest::newRow("percent-encoded GBK") << QByteArray("attachment; filename=%B6%A9%B5%A5.xls") << chinese
                                         << QStringLiteral("订单.xls");
    QTest::newRow("raw GBK, quoted, '\\' as second byte")
        << QByteArray("attachment; filename=\"\xd5\x5c\xd0\xc5.xls\"") << chinese << QStringLiteral("誠信.xls");
    // Neither UTF-8 nor GBK: the name as the engine read it.
    QTest::newRow("raw Latin-1, Chinese system") << QByteArray("attachment; filename=\"r\xe9sum\xe9.doc\"") << chinese
                                                 << QStringLiteral("résumé.doc");
    QTest::newRow("raw UTF-8, English system") << "attachment; filename=\"" + name.toUtf8() + "\""
                                               << QByteArray("en_US.UTF-8") << name;
}

// What the user is offered is what lands on disk, under a name that reads as
// it is, in full, within the file system's limits; the download window stays
// on the screen whatever the name's length.
void TestDownloads::namesFromTheServerAreSavedAsTheyRead()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, locale);
    QFETCH(QString, saved);
    const bool localeWasSet = qEnvironmentVariableIsSet("LC_ALL");
    const QByteArray localeBefore = qgetenv("LC_ALL");
    const auto restoreLocale = qScopeGuard([&] {
        if (localeWasSet)
            qputenv("LC_ALL", localeBefore);
        else
            qunsetenv("LC_ALL");
    });
    if (!locale.isEmpty())
        qputenv("LC_ALL", locale);
    serveFile("/file", payload(5000), disposition);
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    downloads = chosenFolder; // a folder of this case's own
    shellProgram().downloads().setDownloadFolder(downloads);
    chooseWith(QString()); // takes what is offered
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    DownloadRow *row = waitForRow(services::DownloadPhase::Finished);
    QVERIFY(row);
    QEXPECT_FAIL("percent-encoded GBK", "the engine drops the name and offers the address's", Abort);
    QEXPECT_FAIL("raw GBK, quoted, '\\' as second byte", "the engine drops the '\\' byte as an escape", Abort);
    QCOMPARE(offered, QStringList{QDir(downloads).filePath(saved)});
    QCOMPARE(filesIn(downloads), QStringList{saved});
    QCOMPARE(row->targetPath(), QDir(downloads).filePath(saved));
    QWidget *window = shellProgram().downloads().downloadWindow();
    QVERIFY(window->screen()->availableGeometry().width() >= window->frameGeometry().width());
}

void TestDownloads::refusesToOpenWhatTheDesktopWouldRun_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("markExecutable");
    QTest::addColumn<bool>("opened");
    QTest::newRow("a document") << "report.pdf" << QByteArray("%PDF-1.4\n") << false << true;
    QTest::newRow("a shell script") << "report.sh" << QByteArray("#!/bin/sh\necho hi\n") << false << false;
    QTest::newRow("a launcher") << "report.desktop"
                                << QByteArray("[Desktop Entry]\nType=Application\nName=x\nExec=sh -c true\n")
                                << false << false;
    // No ending gives this one away, but its first two characters, #!, do. The row after it is the
    // reverse: a plain name and plain content, refused for the execute permission alone.
    QTest::newRow("a script by its content") << "report" << QByteArray("#!/bin/sh\necho hi\n") << false << false;
    QTest::newRow("a file made executable") << "report.txt" << QByteArray("plain\n") << true << false;
}

// "打开文件" hands a document to the desktop; a program, script or launcher
// it would run is refused with the reason, and its folder offered instead.
void TestDownloads::refusesToOpenWhatTheDesktopWouldRun()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, markExecutable);
    QFETCH(bool, opened);
    serveFile("/file", content, "attachment; filename=" + name.toLatin1());
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString chosen = QDir(chosenFolder).filePath(name);
    chooseWith(chosen);
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    DownloadRow *row = waitForRow(services::DownloadPhase::Finished);
    QVERIFY(row);
    // Set after the download, as the server sends no permissions with a file.
    if (markExecutable)
        QVERIFY(QFile::setPermissions(chosen, QFile::permissions(chosen) | QFile::ExeOwner));
    OpenCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    QString said;
    // Set up in each row, but a box is expected only for the refused ones. For a document, done()
    // has to stay false, which shows that it was opened without a question.
    DialogDriver<QMessageBox> driver([&](QMessageBox *box) {
        said = box->text();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == services::OpenFolderText)
                button->click();
        }
    });
    row->openFileButton->click();
    // The wait comes before the handler is unset, since the click on the folder button is what
    // sends the folder's address to the catcher.
    if (!opened)
        QVERIFY(driver.wait());
    QDesktopServices::unsetUrlHandler("file");
    if (opened) {
        QVERIFY(!driver.done());
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(chosen)});
    } else {
        QCOMPARE(said, services::refusedToOpenText(name));
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(chosenFolder)});
    }
}

void TestDownloads::failedDownloadRemovesItsPartialFile_data()
{
    QTest::addColumn<bool>("diskFull");
    QTest::newRow("the connection breaks midway") << false;
    QTest::newRow("the disk takes no more") << true;
}

// Whatever stops a download midway, what it wrote so far goes with it.
void TestDownloads::failedDownloadRemovesItsPartialFile()
{
    QFETCH(bool, diskFull);
    const int size = 4 * 1024 * 1024;
    // The first half arrives, then a pause (and, for a broken connection, the end).
    serveFile("/file", payload(size), "attachment; filename=report.bin", 1500, !diskFull);
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    const QString chosen = QDir(chosenFolder).filePath("report.bin");
    chooseWith(chosen);
    main->WebBrowserMain->page()->runJavaScript("document.getElementById('f').click()");
    const QString partial = DownloadManager::partialFilePath(chosen);
    QVERIFY(waitUntil([&] { return QFileInfo(partial).size() > 0; }, 15000));
    rlimit saved {};
    if (diskFull) {
        // A full disk as the engine meets it: writes past the file's present size fail.
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        full.rlim_cur = rlim_t(QFileInfo(partial).size());
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &full), 0);
    }
    DownloadRow *row = waitForRow(services::DownloadPhase::Failed, 60000);
    if (diskFull)
        ::setrlimit(RLIMIT_FSIZE, &saved);
    QVERIFY(row);
    QVERIFY2(row->statusText().startsWith("下载失败："), qPrintable(row->statusText()));
    QTRY_COMPARE_WITH_TIMEOUT(filesIn(chosenFolder), QStringList(), 15000);
}

// The program ends while a download runs (the program object, and with it
// the downloads, goes): neither the partial file nor the chosen one stays.
void TestDownloads::quittingWhileOneRunsLeavesNothing()
{
    serveFile("/file", payload(300000), "attachment; filename=report.bin", HttpCaptureServer::HeldUntilReleased);
    QWebEngineProfile profile(QStringLiteral("quitting"));
    auto *manager = new DownloadManager(&profile, shellProgram().browserProfile().dialogGate(), nullptr);
    const QString chosen = QDir(chosenFolder).filePath("report.bin");
    manager->setSavePathChooser([&](QWidget *, const QString &, bool *) { return chosen; });
    {
        QWebEnginePage page(&profile);
        page.load(QUrl(server->urlString("/file")));
        QVERIFY(waitUntil([&] { return QFileInfo(DownloadManager::partialFilePath(chosen)).size() > 0; }, 15000));
        delete manager;
        QCOMPARE(filesIn(chosenFolder), QStringList());
        server->releaseHeldBodies();
        settle(1000);
    }
    QCOMPARE(filesIn(chosenFolder), QStringList());
}

// A page that asks for downloads one right after another is offered to stop
// its dialogs in the save dialog; once the user does, its further downloads
// are not asked of the server at all, its window says so, and its next
// document may download again.
void TestDownloads::aPageCanBeStoppedStartingDownloads()
{
    serveFile("/file", "x", "attachment; filename=a.txt");
    openMain();
    QVERIFY(waitForTitle(main->WebBrowserMain, "/start"));
    chooseWith("-"); // each asked for is cancelled in the dialog
    stopWhenOffered = true;
    const auto download = [&] {
        main->WebBrowserMain->page()->runJavaScript(
            "var f = document.createElement('iframe'); f.src = '/file?' + Math.random(); document.body.appendChild(f);");
    };
    download();
    QVERIFY(waitUntil([&] { return offered.size() == 1; }, 15000));
    download();
    QVERIFY(waitUntil([&] { return offered.size() == 2; }, 15000));
    QCOMPARE(offeredStop, (QList<bool>{false, true}));
    main->StatusBarMain->setPanelText(0, QString());
    for (int i = 0; i < 5; ++i)
        download();
    QVERIFY(waitUntil([&] { return main->StatusBarMain->panelText(0) == engine::DialogsStoppedText; }, 15000));
    settle(1000);
    QCOMPARE(offered.size(), 2);
    QCOMPARE(server->requestsFor("/file").size(), 2);
    QVERIFY(shellProgram().downloads().rows().isEmpty());

    // A new document (the page before it was complete too: its new load is waited for).
    QSignalSpy loaded(main->WebBrowserMain, &QWebEngineView::loadFinished);
    main->WebBrowserMain->load(QUrl(server->urlString("/start")));
    QVERIFY(waitUntil([&] { return !loaded.isEmpty() && loaded.last().first().toBool(); }, 15000));
    download();
    QVERIFY(waitUntil([&] { return offered.size() == 3; }, 15000));
    QCOMPARE(server->requestsFor("/file").size(), 3);
}

APPSHELL_GUI_TEST_MAIN(TestDownloads)
#include "tst_downloads.moc"
