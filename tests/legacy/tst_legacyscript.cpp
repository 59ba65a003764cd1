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
        QTest::newRow("filters: an SVG filter in a data address stays the engine's")
            << QStringList{"72-filters.js"}
            << "(() => { const b = document.getElementById('b');"
               " b.style.filter = \"url(\\\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg'><filter id='f'>"
               "<feGaussianBlur stdDeviation='3'/></filter></svg>#f\\\")\";"
               " return [getComputedStyle(b).filter.slice(0, 4), String(b.filters.alpha), getComputedStyle(b).opacity].join('|'); })()"
            << "url(|undefined|1";
        QTest::newRow("filters: the style's attribute calls, a filter removed takes its opacity")
            << QStringList{"72-filters.js"}
            << "(() => { const b = document.getElementById('b'); const s = b.style;"
               " s.setAttribute('backgroundColor', 'red'); s.filter = 'alpha(opacity=40)';"
               " const r = [s.getAttribute('backgroundColor'), s.getAttribute('filter'), getComputedStyle(b).opacity];"
               " r.push(s.removeAttribute('filter'), s.filter, getComputedStyle(b).opacity, s.removeAttribute('filter'));"
               " r.push(s.removeAttribute('backgroundColor'), s.backgroundColor, !/background|opacity/.test(b.getAttribute('style')));"
               " return r.join('|'); })()"
            << "red|alpha(opacity=40)|0.4|true||1|false|true||true";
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
        const QStringList ranges{"74-style-sheets.js", "90-text-ranges.js", "91-engine-ranges.js"};
        QTest::newRow("ranges: an engine range answers as a text range, and keeps its own members")
            << ranges
            << "(() => { const b = document.getElementById('b'); const r = document.createRange(); r.moveToElementText(b);"
               " const d = r.duplicate(); d.collapse(); const body = document.body.createTextRange(); body.moveToElementText(b);"
               " const seen = [r.text, r.htmlText, r.parentElement().id, d instanceof Range, d.collapsed && d.startOffset,"
               "  r.compareEndPoints('EndToEnd', d), r.inRange(d), d.inRange(r), body.isEqual(r), r.isEqual(body)];"
               " body.setEndPoint('StartToEnd', r); seen.push(body.text === '' && body.compareEndPoints('StartToEnd', r));"
               " r.pasteHTML('<i>y</i>'); seen.push(b.innerHTML);"
               " r.moveToElementText(b); r.select(); seen.push(String(getSelection()), document.selection.createRange().text);"
               " return seen.join('|'); })()"
            << "x|x|b|true|1|0|true|false|true|true|0|<i>y</i>|y|y";
        QTest::newRow("ranges: pasteHTML runs no script of the markup")
            << ranges
            << "(() => { const b = document.getElementById('b'); const r = document.createRange(); r.selectNodeContents(b);"
               " r.pasteHTML('<b>y</b><script>window.pasted = 1<\\/script>');"
               " getSelection().selectAllChildren(b); document.selection.createRange().pasteHTML('<u>z</u><script>window.pasted = 2<\\/script>');"
               " return [String(window.pasted), b.innerHTML].join('|'); })()"
            << "undefined|<u>z</u><script>window.pasted = 2</script>";
        QTest::newRow("ranges: execCommand('paste') puts the user's paste in the range, without scripts or handlers, only then")
            << ranges
            << "(() => { const b = document.getElementById('b'); const seen = [];"
               " const data = new DataTransfer(); data.setData('text/html', '<meta charset=utf-8><!--StartFragment--><b>Ink</b>"
               "<script>window.ran = 1<\\/script><img src=\"data:,\" onerror=\"window.ran = 2\" onclick=\"window.ran = 3\"><!--EndFragment-->');"
               " document.body.addEventListener('paste', (e) => { const r = document.createRange(); r.moveToElementText(b);"
               "  seen.push(r.execCommand('paste')); e.preventDefault(); });"
               " document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));"
               " const r = document.createRange(); r.selectNodeContents(b); r.collapse(true);"
               " const pasted = b.innerHTML; seen.push(pasted, r.execCommand('paste'), b.innerHTML === pasted);"
               " const t = document.body.createTextRange(); t.moveToElementText(b);"
               " setTimeout(() => { seen.push(String(window.ran), t.text); window.probeResult = seen.join('|'); }, 50);"
               " return 'wait'; })()"
            << "true|<b>Ink</b><img src=\"data:,\">|false|true|undefined|Ink";
        QTest::newRow("style sheets: createStyleSheet where asked, cssText read and written whole")
            << QStringList{"74-style-sheets.js"}
            << "(() => { const b = document.getElementById('b'); const first = document.createStyleSheet();"
               " first.cssText = '#b { color: rgb(1, 2, 3) } span { color: rgb(9, 9, 9) }';"
               " const seen = [getComputedStyle(b).color, first.cssRules.length];"
               " const before = document.createStyleSheet('', 0); before.cssText = '#b { color: rgb(4, 5, 6) !important }';"
               " seen.push(document.styleSheets[0] === before, getComputedStyle(b).color);"
               " first.cssText = ''; before.cssText = 'p { }'; seen.push(getComputedStyle(b).color, before.cssText);"
               " return seen.join('|'); })()"
            << "rgb(1, 2, 3)|2|true|rgb(4, 5, 6)|rgb(0, 0, 0)|p { }";
        QTest::newRow("whole script: a frame its page writes gets text ranges and style sheet calls")
            << QStringList()
            << "(() => { const f = document.createElement('iframe'); document.body.appendChild(f);"
               " const d = f.contentDocument; d.open(); d.write('<body><p id=\"p\">ab</p></body>'); d.close();"
               " const p = d.getElementById('p'); const r = d.createRange(); r.moveToElementText(p);"
               " const t = d.body.createTextRange(); t.moveToElementText(p);"
               " d.createStyleSheet().cssText = 'p { color: rgb(1, 2, 3) }';"
               " return [r.text, t.text, typeof d.selection.createRange, f.contentWindow.getComputedStyle(p).color].join('|'); })()"
            << "ab|ab|function|rgb(1, 2, 3)";
        QTest::newRow("the engine's own is left alone")
            << QStringList{"70-style.js"}
            << "typeof Element.prototype.getAttribute" << "function";
        QTest::newRow("whole script: a frame reached, then given a javascript: address, gets them for its new document")
            << QStringList()
            << "(() => { const f = document.createElement('iframe'); document.body.appendChild(f); const first = typeof f.contentDocument.body.createTextRange;"
               " f.onload = () => { window.probeResult = first + ' ' + typeof f.contentDocument.body.createTextRange + ' ' + typeof f.contentDocument.createStyleSheet; };"
               " f.src = \"javascript:'<p>x</p>'\"; return 'wait'; })()"
            << "function function function";
        QTest::newRow("whole script: MSXML document and XPath")
            << QStringList()
            << "(() => { const d = new ActiveXObject('Msxml2.DOMDocument'); d.async = false;"
               " d.loadXML('<orders><order id=\"7\">Ink</order></orders>');"
               " d.setProperty('SelectionLanguage', 'XPath');"
               " return d.selectSingleNode('//order[@id=\"7\"]').text + ':' + d.selectNodes('//order').length; })()"
            << "Ink:1";
        QTest::newRow("script states: loading, interactive while it runs, loaded")
            << QStringList{"75-script-state.js"}
            << "(() => { const s = document.createElement('script'); const seen = [];"
               " s.src = 'data:text/javascript,window.runningState%3Ddocument.currentScript.readyState';"
               " s.onreadystatechange = () => seen.push('change:' + s.readyState);"
               " s.onload = () => { window.probeResult = [seen[0], window.runningState, ...seen.slice(1), s.readyState].join(' '); };"
               " document.head.appendChild(s); seen.push(s.readyState); return 'wait'; })()"
            << "loading interactive change:loaded loaded";
        // What a library's opening code sees, told by its own text: Prototype,
        // MooTools; a page script of the same calls sees them.
        QTest::newRow("whole script: IE's calls as starting libraries and pages see them")
            << QStringList()
            << "(() => { const run = (text) => { const s = document.createElement('script'); s.text = text; document.body.appendChild(s); return window.seen; };"
               " const probe = 'window.seen = [typeof window.attachEvent, typeof document.attachEvent, typeof window.ActiveXObject, document.all ? \"all\" : \"no all\"].join(\",\");';"
               " return [run('var Prototype = {\\n  Version: \"1.6.0.3\"}; ' + probe), run('var MooTools = {\\n\\t\"version\": \"1.2.1\"}; ' + probe),"
               " run('var Page = {Version: 1}; ' + probe), (function () { eval(probe); return window.seen; })()].join(' | '); })()"
            << "undefined,undefined,undefined,no all | undefined,undefined,undefined,no all"
               " | function,function,function,all | function,function,function,all";
        QTest::newRow("whole script: document.all tests true and is still the collection")
            << QStringList()
            << "(() => { const all = document.all; const b = document.getElementById('b');"
               " return [!!all, all === document.all, all('b') === b, all.b === b, all.item('b') === b, all.namedItem('b') === b,"
               " all[all.length - 1] === b, [...all].includes(b), all instanceof HTMLAllCollection, 'b' in all].join(','); })()"
            << "true,true,true,true,true,true,true,true,true,true";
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
