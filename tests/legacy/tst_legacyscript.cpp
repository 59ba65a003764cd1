#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "channel/PageProtocol.h"
#include "legacy/LegacyPage.h"

#include <QDir>
#include <QJsonArray>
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
        QTest::newRow("whole script: document.all(name, index) gives the one at that place among those of that name")
            << QStringList()
            << "(() => { const root = document.createElement('div');"
               " root.innerHTML = \"<input name='dup' id='d1'><input name='dup' id='d2'><input name='one' id='o'>\";"
               " document.body.appendChild(root); const all = document.all;"
               " const r = [all('dup', 1).id, all.item('dup', 0).id, all('dup', 2), all('one', 0).id, all('one', 1), all('none', 0),"
               " all('dup').length, all.item('dup').length, all(0) === document.documentElement];"
               " root.remove(); return r.join(','); })()"
            << "d2,d1,,o,,,2,2,true";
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

    // The old control's everyday members, each section with its probe of
    // probes/sections.js; "engine" asks nothing of the script (it runs with
    // the prelude alone): what pages call that the engine has of its own.
    void idiomOnABarePage_data()
    {
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the engine's own")
            << QStringList() << "engine"
            << "string string function function function function object object number number object undefined"
               " true true true object object number number number boolean boolean function function function"
               " undefined function function function function boolean object object undefined"
               " / function function true string string function true true true true string boolean undefined undefined";
        QTest::newRow("collections: all.tags, element.all, document.frames, form.item, getElementById by name")
            << QStringList{"66-collections.js"} << "collections"
            << "2|2|2|I|1|1|2|true|true|true|1|true|r|r|2|true|r|true|";
        QTest::newRow("collections called as functions, and still the engine's lists")
            << QStringList{"66-collections.js"} << "calledCollections"
            << "d|true|a||true|true|IMG|2|2|1|z|y|true|"
               "|true|2|0|true|[object HTMLCollection]|[object HTMLOptionsCollection]|function"
               "|3|2|3|0,1|true|2|true|true|undefined|[object HTMLCollection]|4|w|1|0|kept|function";
        QTest::newRow("the callable collections as objects: constructor, this, a refused freeze")
            << QStringList{"66-collections.js", "95-libraries.js"} << "collectionsAsObjects"
            << "true|true|true|object|true|true|true|true|true|2|true|2|b|TypeError|TypeError|true|0 1 own|true|2|1"
               "|{\"k\":{\"0\":{},\"1\":{}}}";
        QTest::newRow("element members: uniqueID, sourceIndex, removeNode, swapNode, applyElement, attributes")
            << QStringList{"67-element-members.js", "71-style-members.js"} << "elementMembers"
            << "true|true|true|true|0|true|-1|true|true|t|false|true|c|t1<b>2</b>|<u><p id=\"c\">c</p></u>|d|<i id=\"d\">d</i>|";
        QTest::newRow("style members: pixel and pos lengths, styleFloat, runtimeStyle, behaviour")
            << QStringList{"71-style-members.js"} << "styleMembers"
            << "12px|12|5em|5|20|right|right|0|rgb(4, 5, 6)|rgb(4, 5, 6)||true|rgb(1, 2, 3)|url(#default#homepage)|0";
        QTest::newRow("expressions: worked out when set and on recalc, removed, never throwing where pages call them")
            << QStringList{"67-element-members.js", "71-style-members.js"} << "expressions"
            << "true|true|this.parentNode.offsetHeight + 'px'|0|true|true|false|true|at 8|'at ' + this.offsetLeft|1 + 'px'|SyntaxError";
        QTest::newRow("window members: execScript, external's calls, createPopup, screen, navigator, execCommand")
            << QStringList{"10-dialogs.js", "74-style-sheets.js", "85-window.js"} << "windowMembers"
            << "|7|8|vbscript refused|||false|false|true|true|true|80|40|菜单|false|none|96|true|true|true|false|false";
        QTest::newRow("Scripting.Dictionary, VBArray, Enumerator; no file or shell object")
            << QStringList{"20-msxml-documents.js", "30-xml-islands.js", "40-msxml-nodes.js", "50-activex.js", "56-dictionary.js"}
            << "dictionary"
            << "3|true|false|二|a,b,3|1,二,three|-2146828235|-2146828277|undefined|3|b,3,new|0|true"
               "|-2146827859|-2146827859|-2146827859";
        QTest::newRow("the WebBrowser object: ExecWB on it alone, an unsupported command throws")
            << QStringList{"10-dialogs.js", "86-web-browser.js"} << "webBrowser"
            << "function|function|undefined|3|0|-2147221248|null";
        QTest::newRow("clipboardData: nothing written or read but for the user")
            << QStringList{"90-text-ranges.js", "92-clipboard.js"} << "clipboardWithoutTheUser"
            << "false||TypeError|pasted";
        QTest::newRow("what pages read to show: hideFocus kept, isDisabled, isTextEdit, file members, ctrlLeft")
            << QStringList{"67-element-members.js"} << "shownMembers"
            << "true|true|false|false|true|true|HTML|true|HTML Document|HyperText Transfer Protocol|true|false|true";
        QTest::newRow("range geometry: bounding and offset members")
            << QStringList{"74-style-sheets.js", "90-text-ranges.js", "91-engine-ranges.js", "93-range-geometry.js"} << "rangeGeometry"
            << "true|true|true|true|true|true";
        QTest::newRow("onpropertychange: a script's writes, attributes and style")
            << QStringList{"60-events.js", "64-property-change.js"} << "propertyChange"
            << "value checked attached:innerHTML className title style.color attached:style.backgroundColor";
    }

    void idiomOnABarePage()
    {
        QFETCH(QStringList, sections);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        QFile probes(QStringLiteral(APPSHELL_LEGACY_PROBES));
        QVERIFY(probes.open(QIODevice::ReadOnly));
        const QString call = QString::fromUtf8(probes.readAll()) + QStringLiteral("\n;window.sectionProbes[%1]()")
                                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{probe}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        const QString answer = runOnBarePage(sections.isEmpty() ? QStringList{QString()} : sections, call);
        if (answer != expected) // whole: the comparison shows only its start
            qWarning("answer: %s", qUtf8Printable(answer));
        QCOMPARE(answer, expected);
    }

    // Which file is a library is told by what it holds, not by its name:
    // what the file's own code sees of IE's calls (attachEvent on the
    // window and the document, ActiveXObject, document.all in a test).
    void libraryToldByItsContent_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("expected");
        const QByteArray probe = "window.seen = [typeof window.attachEvent, typeof document.attachEvent, typeof window.ActiveXObject,"
                                 " document.all ? 'all' : 'no all'].join(',');";
        const QByteArray prototype = "var Prototype = { Version: '1.6.0.3', Browser: { IE: !!(window.attachEvent), seen: (function () { "
                                     + probe + " })() } };";
        const QByteArray loader = "(function (userConfig, defaultConfig) { var has = { add: function (name, value) { return value; } };"
                                  " has.add('ie-event-behavior', document.attachEvent && typeof Windows === 'undefined'); "
                                  + probe + " })(this.dojoConfig || {}, {});";
        const QByteArray hidden = "undefined,undefined,undefined,no all";
        const QByteArray seen = "function,function,function,all";
        QTest::newRow("Prototype as shipped") << QByteArray("/js/prototype.js") << QByteArray() << prototype << QString(hidden);
        QTest::newRow("Prototype saved under the page's own name") << QByteArray("/js/common.js") << QByteArray() << prototype << QString(hidden);
        QTest::newRow("the page's own extension of Prototype")
            << QByteArray("/js/prototype-ext.js") << QByteArray("var Prototype = { Version: '1.7.3' };")
            << "Prototype.Ext = true; " + probe << QString(seen);
        QTest::newRow("the page's own file named prototype.js")
            << QByteArray("/js/prototype.js") << QByteArray() << probe << QString(seen);
        QTest::newRow("the page's own file named like MooTools More")
            << QByteArray("/js/mootools-more.js") << QByteArray("var MooTools = { version: '1.2.4' };") << probe << QString(seen);
        QTest::newRow("MooTools 1.2 before it has told the browser, under any name")
            << QByteArray("/js/base.js") << QByteArray()
            << "var MooTools = { version: '1.2.4' }; var Browser = { Engine: { name: 'unknown' } }; " + probe << QString(hidden);
        QTest::newRow("the page's own Dojo configuration") << QByteArray("/js/dojo-config.js") << QByteArray()
            << "var dojoConfig = { async: true }; " + probe << QString(seen);
        QTest::newRow("a Dojo loader under another name") << QByteArray("/js/loader.js") << QByteArray() << loader << QString(hidden);
        QTest::newRow("the page's own file named dojo.js")
            << QByteArray("/js/dojo.js") << QByteArray() << probe << QString(seen);
    }

    void libraryToldByItsContent()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, code);
        QFETCH(QString, expected);
        HttpCaptureServer server;
        HttpCaptureServer::Response script;
        script.contentType = "text/javascript";
        script.body = code;
        server.setPage(path, script);
        server.setPage("/page.html", "<html><head><script>" + before + "</script><script src='" + path + "'></script></head>"
                                     "<body><span id='b'>x</span></body></html>");
        QCOMPARE(runOnBarePage({}, QStringLiteral("String(window.seen)"), QUrl(server.urlString("/page.html"))), expected);
        // The page's own code after it sees them all.
        QCOMPARE(runOnBarePage({}, QStringLiteral("[typeof window.attachEvent, typeof window.ActiveXObject, !!document.all].join()"),
                               QUrl(server.urlString("/page.html"))),
                 QStringLiteral("function,function,true"));
    }

    // The page's own code that runs as its file loads, in the same file as a
    // library or after a page's own `var Prototype`, sees IE's calls as in a
    // file of its own. Known failures: the verdict is one per file, and a
    // global Prototype declared and left undefined reads as Prototype
    // filling itself in, for every file after it.
    void pageCodeBesideALibrary_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("code");
        const QByteArray probe = "window.seen = [typeof window.attachEvent, typeof window.ActiveXObject,"
                                 " document.all ? 'all' : 'no all'].join(',');";
        const QByteArray prototype = "var Prototype = { Version: '1.6.0.3', Browser: { IE: !!(window.attachEvent) } };";
        QTest::newRow("after the library in one file") << QByteArray() << prototype + "\n" + probe;
        QTest::newRow("before the library in one file") << QByteArray() << probe + "\n" + prototype;
        QTest::newRow("in a file after the page's own var Prototype")
            << QByteArray("var Prototype = window.Prototype;") << probe;
    }

    void pageCodeBesideALibrary()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, code);
        HttpCaptureServer server;
        HttpCaptureServer::Response script;
        script.contentType = "text/javascript";
        script.body = code;
        server.setPage("/js/all.js", script);
        server.setPage("/page.html", "<html><head><script>" + before + "</script><script src='/js/all.js'></script></head>"
                                     "<body></body></html>");
        const QString seen = runOnBarePage({}, QStringLiteral("String(window.seen)"), QUrl(server.urlString("/page.html")));
        QVERIFY2(seen.count(u',') == 2, qUtf8Printable(seen)); // the page's code ran
        QEXPECT_FAIL("", "one verdict per file; a declared, undefined Prototype is taken for Prototype starting", Continue);
        QCOMPARE(seen, QStringLiteral("function,function,all"));
    }

    // Dojo's own modules, loaded as files or evaluated by the loader under
    // their address from the page or their module id, get the engine's
    // document.all and getElementById (no element by its name); the page's
    // own code gets IE's.
    void dojoModulesGetTheEnginesAnswers()
    {
        HttpCaptureServer server;
        HttpCaptureServer::Response loader;
        loader.contentType = "text/javascript";
        loader.body = "(function (userConfig) { var has = { add: function (name, value) { return value; } };"
                      " has.add('ie-event-behavior', document.attachEvent && typeof Windows === 'undefined');"
                      " var eval_ = new Function('return eval(arguments[0]);');"
                      " window.loadModule = function (text, hint) { return eval_(text + '\\r\\n//# sourceURL=' + hint); }; })({});";
        server.setPage("/lib/dojo/dojo.js", loader);
        const QByteArray probe = "[String(document.getElementById('byname')), document.getElementById('chairs').tagName,"
                                 " document.all ? 'all' : 'no all'].join(',')";
        HttpCaptureServer::Response module = loader;
        module.body = "window.fromFile = " + probe + ";";
        server.setPage("/lib/dojo/dom.js", module);
        server.setPage("/app/page.html",
                       "<html><head><script src='/lib/dojo/dojo.js'></script></head><body>"
                       "<form id='chairs'><input name='id'></form><input name='byname'>"
                       "<script src='/lib/dojo/dom.js'></script><script>"
                       "loadModule('window.fromAddress = ' + \"" + probe + "\", '../lib/dojo/dom.js');"
                       "loadModule('window.fromId = ' + \"" + probe + "\", 'dojo/sniff');"
                       "loadModule('window.fromPage = ' + \"" + probe + "\", 'app/orders');"
                       "</script></body></html>");
        QCOMPARE(runOnBarePage({}, QStringLiteral("[fromFile, fromAddress, fromId, fromPage, %1].join(' | ')").arg(QString::fromLatin1(probe)),
                               QUrl(server.urlString("/app/page.html"))),
                 QStringLiteral("null,FORM,no all | null,FORM,no all | null,FORM,no all | [object HTMLInputElement],FORM,all"
                                " | [object HTMLInputElement],FORM,all"));
    }

    void sectionOnABarePage()
    {
        QFETCH(QStringList, sections);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        QCOMPARE(runOnBarePage(sections, probe), expected);
    }

private:
    // Runs `probe` on a bare page given the prelude and `sections` (the whole
    // script for none; the prelude alone for one empty name), or on the page
    // at `address`.
    QString runOnBarePage(const QStringList &sections, const QString &probe, const QUrl &address = QUrl())
    {
        QString source;
        if (sections.isEmpty()) {
            source = legacy::legacyPageScript();
        } else {
            QString body = sectionText("00-prelude.js");
            for (const QString &section : sections) {
                if (!section.isEmpty())
                    body += sectionText(section);
            }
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
        if (address.isEmpty())
            page.setHtml("<html><body><span id='b' style='display:inline-block'>x</span></body></html>");
        else
            page.load(address);
        if (!waitUntil([&] { return loaded; }, 15000))
            return QStringLiteral("(the page did not load)");

        QVariant result;
        bool done = false;
        page.runJavaScript(probe, [&](const QVariant &value) {
            result = value;
            done = true;
        });
        if (!waitUntil([&] { return done; }, 10000))
            return QStringLiteral("(no answer)");
        // A probe of something that comes later answers "wait" and leaves
        // its result in window.probeResult.
        if (result.toString() == QLatin1String("wait")) {
            waitUntil([&] {
                done = false;
                page.runJavaScript(QStringLiteral("String(window.probeResult)"), [&](const QVariant &value) {
                    result = value;
                    done = true;
                });
                waitUntil([&] { return done; }, 10000);
                return result.toString() != QLatin1String("undefined");
            }, 10000);
        }
        return result.toString();
    }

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
