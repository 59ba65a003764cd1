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
        QTest::newRow("events: IE's button numbers in IE's handlers and window.event, the engine's elsewhere")
            << QStringList{"60-events.js"}
            << "(() => { const b = document.getElementById('b'); const seen = [];"
               " b.attachEvent('onmousedown', function (e) { seen.push('ie:' + e.button + ':' + window.event.button + ':' + (window.event === e)); });"
               " b.addEventListener('mousedown', (e) => seen.push('dom:' + e.button));"
               " b.dispatchEvent(new MouseEvent('mousedown', {button: 0, buttons: 1}));"
               " b.dispatchEvent(new MouseEvent('mousedown', {button: 1, buttons: 4}));"
               " b.dispatchEvent(new MouseEvent('mousedown', {button: 2, buttons: 2}));"
               " return seen.join(' '); })()"
            << "ie:1:1:true dom:0 ie:4:4:true dom:1 ie:2:2:true dom:2";
        QTest::newRow("events: a move reports the buttons held, to every handler")
            << QStringList{"60-events.js"}
            << "(() => { const b = document.getElementById('b'); const seen = [];"
               " b.addEventListener('mousemove', (e) => seen.push(e.button));"
               " b.attachEvent('onmousemove', (e) => seen.push('ie' + e.button));"
               " b.dispatchEvent(new MouseEvent('mousemove', {buttons: 1}));"
               " b.dispatchEvent(new MouseEvent('mousemove', {buttons: 2}));"
               " b.dispatchEvent(new MouseEvent('mousemove', {buttons: 0}));"
               " return seen.join(' '); })()"
            << "1 ie1 2 ie2 0 ie0";
        QTest::newRow("createElement: IE's markup form, and a bare name as before")
            << QStringList{"65-create-element.js"}
            << "(() => { const i = document.createElement('<input name=\"qty\" type=\"text\" value=3>');"
               " const li = document.createElement('<li>'); let bad = 'none';"
               " try { document.createElement('<'); } catch (e) { bad = e.name; }"
               " return [i.tagName, i.name, i.type, i.value, li.tagName, document.createElement('div').tagName, bad].join(':'); })()"
            << "INPUT:qty:text:3:LI:DIV:InvalidCharacterError";
        QTest::newRow("filters: alpha opacity through style.filter and element.filters")
            << QStringList{"72-filters.js"}
            << "(() => { const b = document.getElementById('b'); b.style.filter = 'alpha(opacity=30)';"
               " const r = [getComputedStyle(b).opacity, b.style.filter, b.filters.alpha.opacity, b.filters('alpha').opacity];"
               " b.filters.alpha.opacity = 80; r.push(getComputedStyle(b).opacity);"
               " b.style.filter = ''; r.push(getComputedStyle(b).opacity, String(b.filters.alpha));"
               " b.style.filter = 'blur(2px)'; r.push(getComputedStyle(b).filter);"
               " return r.join('|'); })()"
            << "0.3|alpha(opacity=30)|30|30|0.8|1|undefined|blur(2px)";
        QTest::newRow("script state: readyState and readystatechange when an added script arrived")
            << QStringList{"75-script-state.js"}
            << "(() => { const s = document.createElement('script'); const seen = [s.readyState];"
               " s.onreadystatechange = function () { seen.push('change:' + this.readyState); };"
               " s.addEventListener('readystatechange', () => seen.push('event'));"
               " s.onload = () => { seen.push('load'); window.probeResult = seen.join(' '); };"
               " s.src = 'data:text/javascript,window.ran=1'; seen.push(s.readyState);"
               " document.head.appendChild(s); return 'wait'; })()"
            << "complete loading change:loaded event load";
        QTest::newRow("request documents: MSXML members on the engine's own responseXML")
            << QStringList{"20-msxml-documents.js", "30-xml-islands.js", "40-msxml-nodes.js", "55-request-documents.js"}
            << "(() => { const x = new XMLHttpRequest();"
               " x.open('GET', 'data:text/xml,' + encodeURIComponent('<r><i n=\"1\">a</i><i n=\"2\">b</i></r>'), false); x.send();"
               " const d = x.responseXML; d.setProperty('SelectionLanguage', 'XPath');"
               " return d.selectNodes('//i').length + ':' + d.selectSingleNode('//i[@n=\"2\"]').text + ':' + d.documentElement.xml; })()"
            << "2:b:<r><i n=\"1\">a</i><i n=\"2\">b</i></r>";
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
        // A probe of something that comes later answers "wait" and leaves
        // its result in window.probeResult.
        if (result.toString() == QLatin1String("wait")) {
            QVERIFY(waitUntil([&] {
                done = false;
                page.runJavaScript(QStringLiteral("String(window.probeResult)"), [&](const QVariant &value) {
                    result = value;
                    done = true;
                });
                waitUntil([&] { return done; }, 10000);
                return result.toString() != QLatin1String("undefined");
            }, 10000));
        }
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
