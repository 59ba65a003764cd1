#include "ShellTestBed.h"
#include "engine/BrowserProfile.h"
#include "engine/EngineRules.h"
#include "window/StatusBar.h"
#include "window/UnitWeb.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <unistd.h>

// What pages open by themselves is bounded for the whole program: a tree of
// pop-ups and dialogs, each page opening more, ends at the bound, however
// many pages take part; what the user opens by a click still opens.
class TestWindowBound : public QObject, public ShellTestBed
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void aTreeOfWindowsIsBoundedInTotal_data();
    void aTreeOfWindowsIsBoundedInTotal();

private:
    // The proportional set size of this process and every process it
    // started (the engine's), in KB.
    static qint64 processTreePssKb()
    {
        QHash<qint64, qint64> parentOf;
        for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
            bool number = false;
            const qint64 pid = entry.toLongLong(&number);
            if (!number)
                continue;
            QFile stat("/proc/" + entry + "/stat");
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray line = stat.readAll();
            const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (fields.size() > 1)
                parentOf.insert(pid, fields[1].toLongLong());
        }
        qint64 total = 0;
        for (auto it = parentOf.cbegin(); it != parentOf.cend(); ++it) {
            qint64 ancestor = it.key();
            while (ancestor > 1 && ancestor != getpid())
                ancestor = parentOf.value(ancestor, 0);
            if (ancestor != getpid())
                continue;
            QFile rollup(QString("/proc/%1/smaps_rollup").arg(it.key()));
            if (!rollup.open(QIODevice::ReadOnly))
                continue;
            const QRegularExpressionMatch pss =
                QRegularExpression("^Pss:\\s+(\\d+) kB", QRegularExpression::MultilineOption)
                    .match(QString::fromLatin1(rollup.readAll()));
            total += pss.captured(1).toLongLong();
        }
        return total;
    }
};

void TestWindowBound::init()
{
    setUpShell();
    // An application's own way of opening its report: it tells the user
    // when no window came.
    server->setPage("/start", "<html><head><title>/start</title><script>"
                              "function openReport() { const w = window.open('/report', '_blank');"
                              " document.getElementById('said').textContent = w ? '' : '请允许弹出窗口';"
                              " return !!w; }"
                              "function openPicker() { window.picker = showModelessDialog('/picker'); return !picker.closed; }"
                              "function openThree() { let opened = 0;"
                              " for (let i = 0; i < 3; ++i) opened += window.open('/report?' + i, '_blank') ? 1 : 0;"
                              " document.getElementById('said').textContent = 'opened ' + opened; }"
                              "</script></head><body><button id='report' onclick='openReport()'"
                              " style='width:200px;height:60px'>报表</button>"
                              "<button id='picker' onclick='openPicker()' style='width:200px;height:60px'>选择</button>"
                              "<button id='three' onclick='openThree()' style='width:200px;height:60px'>三个</button>"
                              "<p id='said'></p></body></html>");
    server->setPage("/picker", "<html><head><title>picker</title></head><body>picker</body></html>");
    server->setPage("/report", "<html><head><title>report</title></head><body>report</body></html>");
}

void TestWindowBound::cleanup()
{
    tearDownShell();
}

void TestWindowBound::aTreeOfWindowsIsBoundedInTotal_data()
{
    QTest::addColumn<QString>("child");
    QTest::newRow("pop-ups") << "window.open(next, '_blank')";
    QTest::newRow("pop-ups and modeless dialogs")
        << "(i % 2 ? showModelessDialog(next) : window.open(next, '_blank'))";
}

// The main page opens one page of the tree; every page of the tree opens
// five more once loaded, down to a depth of four: 156 windows if nothing
// bounded the whole.
void TestWindowBound::aTreeOfWindowsIsBoundedInTotal()
{
    QFETCH(QString, child);
    server->setPage("/tree", QString("<html><head><title>tree</title><script>"
                                     "onload = () => setTimeout(() => {"
                                     " const depth = +/d=(\\d)/.exec(location.search)[1]; let refused = 0;"
                                     " for (let i = 0; depth < 4 && i < 5; ++i) {"
                                     "  const next = '/tree?d=' + (depth + 1) + '&i=' + i;"
                                     "  if (!%1) ++refused; }"
                                     " document.title = 'done ' + refused; }, 0);"
                                     "</script></head><body>tree</body></html>")
                                 .arg(child)
                                 .toUtf8());
    TMainForm *form = openMain();
    QVERIFY(waitForTitle(form->WebBrowserMain, "/start"));
    settle(1000);
    const qint64 pssBefore = processTreePssKb();

    form->WebBrowserMain->page()->runJavaScript("window.open('/tree?d=1&i=0', '_blank')");
    const int bound = engine::MaxWindowsOpenedByPages;
    QVERIFY2(waitUntil([&] { return shellWindows().size() == bound + 1; }, 60000),
             qPrintable(QString::number(shellWindows().size())));
    // Every page that came has run its script: the tree has stopped growing.
    QVERIFY(waitUntil([&] {
        const QList<TMainForm *> windows = shellWindows();
        return std::all_of(windows.cbegin(), windows.cend(), [&](TMainForm *window) {
            return window == form || window->WebBrowserMain->title().startsWith("done");
        });
    }, 60000));
    settle(1500);
    QCOMPARE(shellWindows().size(), bound + 1);
    QCOMPARE(shellProgram().browserProfile().openWindows(), bound);
    QList<TMainForm *> tree = shellWindows();
    tree.removeOne(form);
    const qint64 pssAfter = processTreePssKb();
    qInfo("%s: %d windows besides the main window; PSS of the process tree %.1f MB before, %.1f MB after",
          QTest::currentDataTag(), bound, pssBefore / 1024.0, pssAfter / 1024.0);

    // Pages told null: some page of the tree, and the main page's own call,
    // which the application tells the user about; its window says why.
    int refused = 0;
    for (TMainForm *window : shellWindows())
        refused += window->WebBrowserMain->title().section(' ', 1).toInt();
    QVERIFY(refused > 0);
    QCOMPARE(evaluate(form->WebBrowserMain, "openReport()").toBool(), false);
    QCOMPARE(evaluate(form->WebBrowserMain, "document.getElementById('said').textContent").toString(),
             QString("请允许弹出窗口"));
    QVERIFY(waitUntil([&] { return form->StatusBarMain->panelText(0) == engine::TooManyWindowsText; }, 15000));
    QVERIFY(server->requestsFor("/report").isEmpty());
    // A link a script follows into a new window opens nothing either.
    evaluate(form->WebBrowserMain, "const a = document.createElement('a'); a.href = '/linked'; a.target = '_blank';"
                                   "document.body.appendChild(a); a.click(); true");
    settle(1000);
    QVERIFY(server->requestsFor("/linked").isEmpty());
    QCOMPARE(shellWindows().size(), bound + 1);

    // The user's click opens the report all the same.
    QVERIFY(clickElement(form->WebBrowserMain, "#report"));
    QVERIFY(waitForPopUp(form, "report"));
    QCOMPARE(shellWindows().size(), bound + 2);
    QCOMPARE(evaluate(form->WebBrowserMain, "document.getElementById('said').textContent").toString(), QString());
    // A dialog likewise: refused when the page asks by itself, opened on a click.
    form->tellUser(QString());
    QCOMPARE(evaluate(form->WebBrowserMain, "openPicker()").toBool(), false);
    QCOMPARE(form->StatusBarMain->panelText(0), engine::TooManyWindowsText);
    QVERIFY(server->requestsFor("/picker").isEmpty());
    QVERIFY(clickElement(form->WebBrowserMain, "#picker"));
    QVERIFY(waitForPopUp(form, "picker"));
    QCOMPARE(shellWindows().size(), bound + 3);
    // One click is one window: a page that spends it on several gets the first.
    QVERIFY(clickElement(form->WebBrowserMain, "#three"));
    QVERIFY(waitUntil([&] {
        return evaluate(form->WebBrowserMain, "document.getElementById('said').textContent").toString().startsWith("opened");
    }, 15000));
    QCOMPARE(evaluate(form->WebBrowserMain, "document.getElementById('said').textContent").toString(), QString("opened 1"));
    QVERIFY(waitUntil([&] { return server->requestsFor("/report").size() == 2; }, 15000));
    QCOMPARE(shellWindows().size(), bound + 4);

    // Once windows close, pages may open theirs again. The tree's windows
    // close, known as such, not told by title: the last report's page may
    // still be on its way, with no title yet.
    for (TMainForm *window : tree)
        window->close();
    QVERIFY(waitUntil([&] { return shellWindows().size() == 4; }, 15000));
    QVERIFY(waitUntil([&] { return shellProgram().browserProfile().openWindows() == 3; }, 5000));
    QCOMPARE(evaluate(form->WebBrowserMain, "openReport()").toBool(), true);
    QVERIFY(waitUntil([&] { return shellWindows().size() == 5; }, 15000));
}

APPSHELL_GUI_TEST_MAIN(TestWindowBound)
#include "tst_windowbound.moc"
