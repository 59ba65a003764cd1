#include "LibraryCorpus.h"
#include "XspServer.h"

// ASP.NET WebForms with ASP.NET AJAX, as Mono's ASP.NET (Debian's xsp4)
// renders it for the shell's user agent (aspnet/): a script service's proxy
// answering JSON and XML; an UpdatePanel whose partial update brings a
// line's field with its validator, scripts and the focus; validation of that
// field, by click and by Enter; a redirect as the answer to a partial update.
// The page reports to this test's server (?report=).
class TestAspNet : public QObject, public LibraryCorpus
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_xsp = std::make_unique<XspServer>();
        m_xsp->start(QStringLiteral(APPSHELL_ASPNET_SITE),
                     {QStringLiteral("/Orders.aspx"), QStringLiteral("/OrderService.asmx/js"), QStringLiteral("/Done.aspx")});
    }

    void cleanupTestCase() { m_xsp.reset(); }

    void init()
    {
        setUpCorpus();
        // The page is of the ASP.NET server's origin, the reports go here.
        HttpCaptureServer::Response report;
        report.body = "ok";
        report.headers = {{"Access-Control-Allow-Origin", "*"}};
        server->setPage("/step", report);
        server->setPage("/error", report);
    }

    void cleanup()
    {
        if (QTest::currentTestFailed())
            qWarning("the ASP.NET server said: %s", m_xsp->output().constData());
        tearDownCorpus();
    }

    void page_data()
    {
        QTest::addColumn<Runner>("runner");
        QTest::addColumn<QStringList>("steps");
        const QStringList services{
            "load -> ready=IE 6",
            "click #json -> response=200 | json=A1 2 纸张",
        };
        QTest::newRow("shell") << Runner::Shell
                               << services + QStringList{
                                      "click #xml -> response=200 | xml=A1 Paper:2,纸张:5",
                                      // The partial update brings the field with the focus, its
                                      // validator (and the validation script) and line.js.
                                      "click #AddLine -> response=200 | script=line.js | panel=1 line,quantity empty",
                                      // Typed into the field the server gave the focus.
                                      "type 3 -> ",
                                      "click #Save -> response=200 | panel=1 line,saved 3,quantity 3",
                                      // Emptied, Enter (the panel's default button) posts
                                      // nothing: the validator's text shows.
                                      "click #Quantity -> ",
                                      "key ctrl+a -> ",
                                      "key BackSpace -> ",
                                      "key Return -> ",
                                      "click #look -> shows=message,1 line,saved 3,quantity empty",
                                      "click #Quantity -> ",
                                      "type 5 -> ",
                                      "key Return -> response=200 | panel=1 line,saved 5,quantity 5",
                                      // The server sends the next page as the answer to a
                                      // partial update.
                                      "click #Finish -> response=200 | page=done, from Orders.aspx",
                                  };
        // The same agent without the page script: the server and ASP.NET
        // AJAX take their IE paths, which this engine alone cannot follow.
        QTest::newRow("same agent, bare view") << Runner::SameAgent
                                               << services + QStringList{
                                                      "click #xml -> response=200 | xml=null",
                                                      // The new scripts never count as loaded:
                                                      // "Loading..." for good, no field.
                                                      "click #AddLine -> response=200",
                                                      "click #look -> shows=progress,no line",
                                                  };
    }

    void page()
    {
        QFETCH(Runner, runner);
        QFETCH(QStringList, steps);
        const QByteArray report = QUrl::toPercentEncoding(QString::fromLatin1(server->url("")));
        openAddress(runner, m_xsp->url("/Orders.aspx?report=" + report));
        runSteps(steps);
    }

private:
    std::unique_ptr<XspServer> m_xsp;
};

APPSHELL_GUI_TEST_MAIN(TestAspNet)
#include "tst_aspnet.moc"
