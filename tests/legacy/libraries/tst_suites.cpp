#include "LibraryCorpus.h"

// The libraries' own test suites (suites/), each page run in a bare view with
// the shell's agent and then in the shell: no test that passes in the bare
// view may fail in the shell. Tests that fail in both (requests to the
// suites' own test servers, which are not here; what this engine does not do)
// are the engine's, and are printed with the counts. suites/compare.sh runs
// them all, the slow ones too, and prints the table.
class TestSuites : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void init() { setUpCorpus(); }
    void cleanup() { tearDownCorpus(); }

    void suite_data()
    {
        QTest::addColumn<QByteArray>("page");
        // Tests that fail in the shell only on purpose, with why.
        QTest::addColumn<QStringList>("intended");
        // Dojo's base tests take two minutes a runner and time themselves out
        // (a loaded machine runs some past their limits, in either runner):
        // they run on request (suites/compare.sh), not in the test command.
        QTest::addColumn<bool>("slow");
        QTest::newRow("Dojo 1.9.11 base") << QByteArray("/libraries/suites/dojo-1.9.11/util/doh/runner.html?test=dojo/tests/_base")
                                              << QStringList() << true;
        // Backbone's own with the jQuery 1.7.1 and Underscore 1.3.1 it ships.
        QTest::newRow("Backbone 0.9.2") << QByteArray("/libraries/suites/backbone-0.9.2/test/test.html") << QStringList() << false;
    }

    void suite()
    {
        QFETCH(QByteArray, page);
        QFETCH(QStringList, intended);
        QFETCH(bool, slow);
        if (slow && !qEnvironmentVariableIsSet("APPSHELL_SLOW_SUITES"))
            QSKIP("run on request: tests/legacy/libraries/suites/compare.sh");
        const QMap<QString, QString> bare = results(Runner::SameAgent, page);
        if (QTest::currentTestFailed())
            return;
        const QMap<QString, QString> shell = results(Runner::Shell, page);
        if (QTest::currentTestFailed())
            return;
        QStringList shellOnly;
        QStringList bothFail;
        for (auto it = bare.cbegin(); it != bare.cend(); ++it) {
            const QString inShell = shell.value(it.key(), QStringLiteral("not run"));
            if (it.value() == QLatin1String("passed") && inShell != QLatin1String("passed") && !intended.contains(it.key()))
                shellOnly << it.key() + QLatin1String(": ") + inShell;
            else if (intended.contains(it.key()))
                QVERIFY2(it.value() == QLatin1String("passed") && inShell != QLatin1String("passed"),
                         qPrintable(it.key() + QLatin1String(" no longer fails in the shell only")));
            else if (it.value() != QLatin1String("passed") && inShell != QLatin1String("passed"))
                bothFail << it.key();
        }
        const auto passed = [](const QMap<QString, QString> &all) {
            return std::count(all.cbegin(), all.cend(), QStringLiteral("passed"));
        };
        qInfo("%s: %lld tests; bare view passes %lld, the shell %lld; fail in the shell only: %lld (and %lld on purpose); fail in both: %s",
              page.constData(), static_cast<long long>(bare.size()), static_cast<long long>(passed(bare)),
              static_cast<long long>(passed(shell)), static_cast<long long>(shellOnly.size()), static_cast<long long>(intended.size()),
              bothFail.isEmpty() ? "none" : qPrintable(bothFail.join(QLatin1String(", "))));
        QVERIFY2(!bare.isEmpty(), "the suite ran no test");
        QVERIFY2(shellOnly.isEmpty(), qPrintable(QLatin1String("fail in the shell only: ") + shellOnly.join(QLatin1String("; "))));
    }

private:
    // Runs a suite page where `runner` says and returns each test's result
    // as its harness reports it, once the run is over.
    QMap<QString, QString> results(Runner runner, const QByteArray &page)
    {
        QFile file(QStringLiteral(":/libraries/suites/collect.js"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("collect.js cannot be read");
        const QString collect = QString::fromUtf8(file.readAll());
        QWebEngineView *view = openAddress(runner, server->url(page));
        QVariantMap report;
        const bool done = waitUntil([&] {
            report = evaluate(view, collect).toMap();
            if (!report.value(QStringLiteral("done")).toBool())
                settle(500);
            return report.value(QStringLiteral("done")).toBool();
        }, 900000);
        [&] { QVERIFY2(done, qPrintable(QString("%1 did not finish its run").arg(QString::fromLatin1(page)))); }();
        QMap<QString, QString> out;
        const QVariantMap all = report.value(QStringLiteral("results")).toMap();
        for (auto it = all.cbegin(); it != all.cend(); ++it)
            out.insert(it.key(), it.value().toString());
        return out;
    }
};

APPSHELL_GUI_TEST_MAIN(TestSuites)
#include "tst_suites.moc"
