#include "GuiTestSupport.h"
#include "channel/PageProtocol.h"
#include "legacy/LegacyPage.h"

#include <QDir>
#include <QJsonDocument>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

// A section of the legacy page script on a bare page: the prelude and the
// one section, joined as the build joins them, run in a plain engine page
// with nothing of the shell around it (no window, settings file or server).
// The whole script as the program builds it runs on the same bare page.
class TestLegacyScript : public QObject
{
    Q_OBJECT

private slots:
    void sectionOnABarePage_data()
    {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("events: attachEvent, window.event, cancel")
            << QStringList{"60-events.js"}
            << "(() => { const b = document.getElementById('b'); let seen = '';"
               " b.attachEvent('onclick', function (e) { seen = (this === window) + ':' + (window.event === e); return false; });"
               " const ok = b.dispatchEvent(new MouseEvent('click', {cancelable: true}));"
               " return seen + ':' + ok; })()"
            << "true:true:false";
        QTest::newRow("style: currentStyle is the computed style")
            << QStringList{"70-style.js"}
            << "document.getElementById('b').currentStyle.display" << "inline-block";
        QTest::newRow("scroll: doScroll once the document is read")
            << QStringList{"80-scroll.js"}
            << "(() => { try { document.documentElement.doScroll('left'); return 'scrolls'; }"
               " catch (e) { return e.message; } })()"
            << "scrolls";
        QTest::newRow("the engine's own is left alone")
            << QStringList{"70-style.js"}
            << "typeof Element.prototype.getAttribute" << "function";
        QTest::newRow("whole script: MSXML document and XPath")
            << QStringList()
            << "(() => { const d = new ActiveXObject('Msxml2.DOMDocument'); d.async = false;"
               " d.loadXML('<orders><order id=\"7\">Ink</order></orders>');"
               " d.setProperty('SelectionLanguage', 'XPath');"
               " return d.selectSingleNode('//order[@id=\"7\"]').text + ':' + d.selectNodes('//order').length; })()"
            << "Ink:1";
        QTest::newRow("whole script: an unknown control throws as when not installed")
            << QStringList()
            << "(() => { try { new ActiveXObject('Shell.Application'); return 'made'; }"
               " catch (e) { return String(e.number); } })()"
            << "-2146827859";
    }

    void sectionOnABarePage()
    {
        QFETCH(QStringList, sections);
        QFETCH(QString, probe);
        QFETCH(QString, expected);

        QString source;
        if (sections.isEmpty()) {
            source = legacy::legacyPageScript();
        } else {
            QString body = sectionText("00-prelude.js");
            for (const QString &section : sections)
                body += sectionText(section);
            source = QStringLiteral("((protocol) => {\n%1\n})(%2);")
                         .arg(body, QString::fromUtf8(QJsonDocument(channel::pageProtocol()).toJson(QJsonDocument::Compact)));
        }
        QWebEngineProfile profile; // off the record: nothing of the shell's
        QWebEnginePage page(&profile);
        QWebEngineScript script;
        script.setSourceCode(source);
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        page.scripts().insert(script);
        bool loaded = false;
        connect(&page, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
        page.setHtml("<html><body><span id='b' style='display:inline-block'>x</span></body></html>");
        QVERIFY(waitUntil([&] { return loaded; }, 15000));

        QVariant result;
        bool done = false;
        page.runJavaScript(probe, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        QVERIFY(waitUntil([&] { return done; }, 10000));
        QCOMPARE(result.toString(), expected);
    }

private:
    static QString sectionText(const QString &name)
    {
        QFile file(QDir(QStringLiteral(APPSHELL_LEGACY_SECTIONS)).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no section %s", qUtf8Printable(name));
        return QString::fromUtf8(file.readAll()) + QLatin1Char('\n');
    }
};

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TestLegacyScript test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacyscript.moc"
