#include "channel/PageProtocol.h"
#include "engine/EngineRules.h"
#include "engine/PageReports.h"

#include <QtTest>

using namespace engine;

class TestEngineRules : public QObject
{
    Q_OBJECT

private slots:
    void headerLines()
    {
        // The explicit length of 50, 47 characters of header plus LF, CR and NUL, keeps the final
        // NUL in the string; these leftovers must not give a second field.
        const QString text = QString::fromLatin1("Content-Type: application/x-www-form-urlencoded\n\r\0", 50);
        const auto fields = headerFields(text);
        QCOMPARE(fields.size(), 1);
        QCOMPARE(fields[0].first, "Content-Type");
        QCOMPARE(fields[0].second, "application/x-www-form-urlencoded");
        QCOMPARE(headerFields("A: 1\r\nnocolon\r\n: empty\r\nB:2").size(), 2);
    }

    // The top document's origin the frame hand-off's form checks, written
    // as the page's location.origin is.
    void pageOrigins_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("origin");
        QTest::newRow("port of its own") << "http://127.0.0.1:8080/start?x#y" << "http://127.0.0.1:8080";
        QTest::newRow("the scheme's port is not written") << "https://App.Example:443/a" << "https://app.example";
        QTest::newRow("http on 443 keeps it") << "http://app.example:443/" << "http://app.example:443";
        QTest::newRow("IPv6") << "http://[::1]:81/" << "http://[::1]:81";
        QTest::newRow("user info is no part") << "http://u:p@app.example/" << "http://app.example";
        QTest::newRow("no web origin") << "about:blank" << "";
        QTest::newRow("file") << "file:///srv/a.html" << "";
    }
    void pageOrigins()
    {
        QFETCH(QString, address);
        QFETCH(QString, origin);
        QCOMPARE(pageOrigin(QUrl(address)), origin);
    }

    // What the file dialog of <input type=file accept=...> offers to pick.
    void uploadFilters_data()
    {
        QTest::addColumn<QStringList>("accepted");
        QTest::addColumn<QStringList>("patterns"); // of each filter, in order
        QTest::newRow("nothing accepted") << QStringList() << QStringList{"*"};
        QTest::newRow("one suffix") << QStringList{".xls"} << QStringList{"*.xls", "*"};
        QTest::newRow("suffixes, written loosely")
            << QStringList{" .XLS", ".csv"} << QStringList{"*.xls *.csv", "*.xls", "*.csv", "*"};
        QTest::newRow("a type") << QStringList{"application/pdf"} << QStringList{"*.pdf", "*"};
        QTest::newRow("unknown type and empty suffix left out")
            << QStringList{"application/x-no-such-type", ".", ".txt"} << QStringList{"*.txt", "*"};
    }
    void uploadFilters()
    {
        QFETCH(QStringList, accepted);
        QFETCH(QStringList, patterns);
        const QStringList filters = uploadNameFilters(accepted);
        QStringList found;
        for (const QString &filter : filters)
            found.append(filter.section(QLatin1Char('('), -1).chopped(1));
        QCOMPARE(found, patterns);
        QCOMPARE(filters.last(), AllFilesText + " (*)");
        if (patterns.size() > 2)
            QVERIFY(filters.first().startsWith(AcceptedFilesText));
    }
    void uploadFiltersOfAKind()
    {
        // Every image type the desktop knows, each on its own, all together first.
        const QStringList filters = uploadNameFilters({"image/*"});
        QVERIFY(filters.size() > 3);
        QVERIFY(filters.first().startsWith(AcceptedFilesText));
        QVERIFY(filters.first().contains("*.png"));
        QVERIFY(filters.first().contains("*.jpg"));
        QVERIFY(!filters.first().contains("*.pdf"));
    }

    void rendererRecovery()
    {
        QList<qint64> losses;
        QCOMPARE(recoverRenderer(losses, 1000), RendererRecovery::Reload);
        QCOMPARE(recoverRenderer(losses, 2000), RendererRecovery::Reload);
        QCOMPARE(recoverRenderer(losses, 3000), RendererRecovery::Reload);
        QCOMPARE(recoverRenderer(losses, 4000), RendererRecovery::GiveUp); // a fourth within a minute
        QCOMPARE(recoverRenderer(losses, 5000), RendererRecovery::GiveUp);
        // A minute after the earlier losses the page is reloaded again.
        QCOMPARE(recoverRenderer(losses, 70000), RendererRecovery::Reload);
        // At 70000 the losses up to 5000 are at least 65,000 ms old, beyond the minute, and have
        // been removed; the new one is the sole entry.
        QCOMPARE(losses, (QList<qint64>{70000}));
    }

    void rendererLostPageEscapesTheAddress()
    {
        const QString page = rendererLostPage(QUrl("http://h/a?b=1&c=\"x\"<y>"));
        QVERIFY(page.contains(u8"重试"));
        QVERIFY(page.contains("href=\"http://h/a?b=1&amp;c=%22x%22%3Cy%3E\""));
        QVERIFY(!page.contains("<y>"));
    }

    void formFieldsDecode()
    {
        const auto fields = formFields("MacCode=00%2D1A&Flag=ab+c&CustomerNumber=a&b=c&e=%E9&bare");
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[0], (QPair<QString, QString>("MacCode", "00-1A")));
        QCOMPARE(fields[1], (QPair<QString, QString>("Flag", "ab c")));
        QCOMPARE(fields[2], (QPair<QString, QString>("CustomerNumber", "a")));
        QCOMPARE(fields[3], (QPair<QString, QString>("b", "c")));
        // %E9 is one byte and becomes U+00E9, as in Latin-1; alone it would not be valid UTF-8.
        QCOMPARE(fields[4], (QPair<QString, QString>("e", QString(QChar(0xE9)))));
        QCOMPARE(fields[5], (QPair<QString, QString>("bare", "")));
    }

    // Only a report that starts with this run's secret counts; anything a
    // page writes to the console is the page's own.
    void readsOnlyTheShellsReports_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("isReport");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("value");
        const QString prefix = QStringLiteral("\x01secret:");
        QTest::newRow("ready") << prefix + channel::ReadyReport + "interactive" << true
                               << int(PageReport::Kind::Ready) << "interactive";
        QTest::newRow("login frame") << prefix + channel::LoginFrameReport + "0123" << true
                                     << int(PageReport::Kind::LoginFrame) << "0123";
        QTest::newRow("login answered") << prefix + channel::LoginAnsweredReport + "0123" << true
                                        << int(PageReport::Kind::LoginAnswered) << "0123";
        QTest::newRow("own login form") << prefix + channel::OwnLoginFormReport + "http://h/Login.aspx http://h/Login.aspx?x"
                                        << true << int(PageReport::Kind::OwnLoginForm)
                                        << "http://h/Login.aspx http://h/Login.aspx?x";
        QTest::newRow("close") << prefix + channel::CloseReport << true << int(PageReport::Kind::Close) << "";
        QTest::newRow("close with more") << prefix + channel::CloseReport + "x" << false << 0 << "";
        QTest::newRow("another secret") << QStringLiteral("\x01other:") + channel::CloseReport << false << 0 << "";
        QTest::newRow("no secret") << QString::fromLatin1(channel::CloseReport) << false << 0 << "";
        QTest::newRow("unknown report") << prefix + "navigate:x" << false << 0 << "";
    }
    void readsOnlyTheShellsReports()
    {
        QFETCH(QString, message);
        QFETCH(bool, isReport);
        QFETCH(int, kind);
        QFETCH(QString, value);
        const std::optional<PageReport> report = readPageReport(message, QStringLiteral("\x01secret:"));
        QCOMPARE(report.has_value(), isReport);
        if (report) {
            QCOMPARE(int(report->kind), kind);
            QCOMPARE(report->value, value);
        }
        QVERIFY(!readPageReport(message, QString())); // no secret, no reports
    }

    void eachRunHasItsOwnSecret()
    {
        const QString prefix = makeReportPrefix();
        QVERIFY(prefix.startsWith(QChar(1)) && prefix.endsWith(QLatin1Char(':')));
        QVERIFY(prefix != makeReportPrefix());
    }
};

QTEST_APPLESS_MAIN(TestEngineRules)
#include "tst_enginerules.moc"
