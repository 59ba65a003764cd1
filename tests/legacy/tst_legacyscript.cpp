/*
 * Runs the legacy page script in a Qt WebEngine page and compares the text a JavaScript probe
 * answers with the text the test expects. A test takes either the whole built script or a set of
 * sections joined from the manifest, which is injected before the page's own code runs. The page
 * is then the bare probe page or one served by a local HttpCaptureServer. runOnBarePage() makes a
 * fresh profile and page for each call and passes them to runOn(), which waits out the engine's
 * callbacks and returns a plain string. Failures to load or to answer come back as strings too, so
 * they show up in the comparison.
 */
#include "GuiTestSupport.h"
#include "HttpCaptureServer.h"
#include "channel/PageProtocol.h"
#include "channel/PageSource.h"
#include "legacy/LegacyPage.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <algorithm>

namespace {

// The legacy page script's sections as the build joined them: their order
// and what each uses (the manifest beside the joined script).
struct Section
{
    // `name` is what other sections list in `uses` and what a test row asks for. `file` is opened
    // exactly as the manifest writes it.
    QString name, file;
    QStringList uses;
};

// Keeps the manifest's array order, which joinSections() relies on. Text that is not JSON, or that
// has no `sections` array, gives an empty list here; joinSections() then stops at the first name
// it looks up.
QList<Section> joinedSections()
{
    QFile file(QStringLiteral(APPSHELL_LEGACY_MANIFEST));
    // The QVERIFY macros return without a value, so they cannot be used in a helper that returns
    // one. qFatal ends the whole run instead of a single row.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("no manifest of the legacy page script at %s", qUtf8Printable(file.fileName()));
    QList<Section> sections;
    // The loop runs over the QJsonArray that ends the chain. It is returned by value and so
    // outlives the document and object it was taken from.
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("sections")).toArray()) {
        const QJsonObject section = value.toObject();
        QStringList uses;
        for (const QJsonValue &used : section.value(QLatin1String("uses")).toArray())
            uses.append(used.toString());
        sections.append({section.value(QLatin1String("name")).toString(), section.value(QLatin1String("file")).toString(), uses});
    }
    return sections;
}

// Opened without the Text flag, so the line endings reach the script as they are in the file.
QString fileText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qUtf8Printable(path));
    return QString::fromUtf8(file.readAll());
}

QString probeFile(const QString &name)
{
    return fileText(QDir(QStringLiteral(APPSHELL_LEGACY_PROBES)).filePath(name));
}

// The sections `wanted` and those they use, directly or through others, in
// the build's order, joined as the build joins them; `after` (a file of the
// test's own) follows the prelude.
QString joinSections(const QStringList &wanted, const QString &after = {})
{
    // Two passes: the first collects the names needed, the second writes their text. The order of
    // `wanted` therefore has no effect on the result.
    const QList<Section> sections = joinedSections();
    QStringList needed = wanted;
    // The list grows while it is walked, hence an index and a size read anew each time. With C
    // wanted, C using B and B using A, it goes from C to C,B to C,B,A and ends at i = 3. The
    // contains() check below keeps a section from being listed twice by its users and lets
    // sections that use each other come to an end.
    for (qsizetype i = 0; i < needed.size(); ++i) {
        // A name the manifest lacks stops the run, so a renamed section cannot quietly drop out of
        // a row.
        const auto section = std::find_if(sections.begin(), sections.end(), [&](const Section &s) { return s.name == needed[i]; });
        if (section == sections.end())
            qFatal("no section %s", qUtf8Printable(needed[i]));
        for (const QString &used : section->uses) {
            if (!needed.contains(used))
                needed.append(used);
        }
    }
    QString body;
    // Each text ends with a newline, otherwise a last line that is a `//` comment would swallow
    // the first line of the next section.
    const auto append = [&](const QString &text) {
        body += text;
        if (!body.endsWith(QLatin1Char('\n')))
            body += QLatin1Char('\n');
    };
    // Walks the manifest and not `needed`, since sections set up in the order they are written. A
    // row naming 93-range-geometry before 91-engine-ranges still gets them in the manifest's
    // order.
    for (const Section &section : sections) {
        if (needed.contains(section.name))
            append(fileText(section.file));
        // The place comes from the manifest's entry and not from `needed`, so `after` goes in
        // whether or not the prelude was asked for. It depends on an entry of exactly this name.
        if (section.name == QLatin1String("00-prelude") && !after.isEmpty())
            append(after);
    }
    return body;
}

// A page that keeps what the engine's console says.
class ConsolePage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    // Messages in the order they came. Nothing clears the list, so it covers both the loading of
    // the page and the probe.
    QStringList errors;

protected:
    // Lower levels are dropped, which lets partLeftOutIsTold() demand that each message kept here
    // be about a part left out.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int, const QString &) override
    {
        if (level == ErrorMessageLevel)
            errors.append(message);
    }
};

} // namespace

// Sections of the legacy page script on a bare page (probes/bare.html): the
// sections a row names and those their headers say they use, joined as the
// build joins them, or the whole script as the program builds it, run in a
// plain engine page with nothing of the shell around it (no window, settings
// file or server).
class TestLegacyScript : public QObject
{
    Q_OBJECT

private slots:
    // Each row: a probe of probes/ (its file and function), the sections to
    // set up (none: the whole script), and the text the probe gives.
    void sectionOnABarePage_data()
    {
        // The names and types here must match the QFETCH lines of the test function. An empty
        // `sections` is a choice of its own: it selects the whole script.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QString>("expected");
        // A row names just the section under test; joinSections() adds what that section uses.
        QTest::newRow("events: attachEvent, window.event, cancel")
            << "events.js" << "attachEvent" << QStringList{"60-events"}
            << "true:true:false";
        QTest::newRow("events: a handler attached once per target and type, detached from one alone")
            << "events.js" << "attachOnce" << QStringList{"60-events"}
            << "click:b click:body click:body mousedown:b";
        // The three groups are the left, middle and right buttons. IE numbers them 1, 4 and 2
        // where the DOM has 0, 1 and 2, so the middle one must read 4 in an IE handler and 1 in a
        // DOM listener.
        QTest::newRow("events: IE's button numbers in IE's handlers and window.event, the engine's elsewhere")
            << "events.js" << "buttonNumbers" << QStringList{"60-events"}
            << "ie:1:1:true dom:0 ie:4:4:true dom:1 ie:2:2:true dom:2";
        QTest::newRow("events: an IE handler's mouse event as an object, its members acting on the event")
            << "events.js" << "eventAsObject" << QStringList{"60-events"}
            << "true true 2 false click true true boolean a true 4 true true 0 dom:true:2 3 true 4 false";
        QTest::newRow("events: an IE handler's event copied member by member, and what the page and listeners put on it")
            << "events.js" << "eventCopiedAndMarked" << QStringList{"60-events", "62-retyped-keys"}
            << "page ie click 7 0 true function false";
        // Each number is expected twice, plain and with `ie`, so both kinds of handler must be
        // told the same: 1, then 2, then 0 for no button held.
        QTest::newRow("events: a move reports the buttons held, to every handler")
            << "events.js" << "buttonsHeld" << QStringList{"60-events"}
            << "1 ie1 2 ie2 0 ie0";
        QTest::newRow("createElement: IE's markup form, and a bare name as before")
            << "elements.js" << "createElementMarkup" << QStringList{"65-create-element"}
            << "INPUT:qty:text:3:LI:DIV:InvalidCharacterError";
        // IE counts opacity from 0 to 100 and CSS from 0 to 1, hence alpha(opacity=30) and 30
        // beside 0.3.
        QTest::newRow("filters: alpha opacity through style.filter and element.filters")
            << "filters.js" << "alphaOpacity" << QStringList{"72-filters"}
            << "0.3|alpha(opacity=30)|30|30|0.8|1|undefined|blur(2px)";
        QTest::newRow("filters: an SVG filter in a data address stays the engine's")
            << "filters.js" << "svgFilter" << QStringList{"72-filters"}
            << "url(|undefined|1";
        QTest::newRow("filters: the style's attribute calls, a filter removed takes its opacity")
            << "filters.js" << "styleAttributeCalls" << QStringList{"72-filters"}
            << "red|alpha(opacity=40)|0.4|true||1|false|true||true";
        QTest::newRow("script state: readyState and readystatechange when an added script arrived")
            << "script-state.js" << "addedScriptArrived" << QStringList{"75-script-state"}
            << "complete loading change:loaded event load";
        QTest::newRow("request documents: MSXML members on the engine's own responseXML")
            << "msxml.js" << "requestDocument" << QStringList{"40-msxml-nodes", "55-request-documents"}
            << "2:b:<r><i n=\"1\">a</i><i n=\"2\">b</i></r>";
        QTest::newRow("style: currentStyle is the computed style")
            << "elements.js" << "currentStyle" << QStringList{"70-style"}
            << "inline-block";
        QTest::newRow("scroll: doScroll once the document is read")
            << "elements.js" << "doScroll" << QStringList{"80-scroll"}
            << "scrolls";
        QTest::newRow("ranges: an engine range answers as a text range, and keeps its own members")
            << "ranges.js" << "engineRangeAsTextRange" << QStringList{"91-engine-ranges"}
            << "x|x|b|true|1|0|true|false|true|true|0|<i>y</i>|y|y";
        // The script element is expected to stay in the markup as text; what must not happen is
        // that it runs and sets window.pasted.
        QTest::newRow("ranges: pasteHTML runs no script of the markup")
            << "ranges.js" << "pasteHtmlRunsNoScript" << QStringList{"91-engine-ranges"}
            << "undefined|<u>z</u><script>window.pasted = 2</script>";
        QTest::newRow("ranges: execCommand('paste') puts the user's paste in the range, without scripts or handlers, only then")
            << "ranges.js" << "execCommandPaste" << QStringList{"91-engine-ranges"}
            << "true|<b>Ink</b><img src=\"data:,\">|false|true|undefined|Ink";
        QTest::newRow("style sheets: createStyleSheet where asked, cssText read and written whole")
            << "style-sheets.js" << "createStyleSheet" << QStringList{"74-style-sheets"}
            << "rgb(1, 2, 3)|2|true|rgb(4, 5, 6)|rgb(0, 0, 0)|p { }";
        // The empty list makes runOnBarePage() take legacy::legacyPageScript(), so this row and
        // the others like it check the script as the program builds it, not one joined here from
        // the manifest.
        QTest::newRow("whole script: a frame its page writes gets text ranges and style sheet calls")
            << "whole-script.js" << "writtenFrame" << QStringList{}
            << "ab|ab|function|rgb(1, 2, 3)";
        QTest::newRow("the engine's own is left alone")
            << "elements.js" << "enginesOwnLeftAlone" << QStringList{"70-style"}
            << "function";
        QTest::newRow("whole script: a frame reached, then given a javascript: address, gets them for its new document")
            << "whole-script.js" << "javascriptAddressFrame" << QStringList{}
            << "function function function";
        QTest::newRow("whole script: a frame written anew and left open still takes the user's paste in its editor")
            << "whole-script.js" << "frameWrittenAnew" << QStringList{}
            << "true:pasted true:pasted true:pasted";
        QTest::newRow("whole script: MSXML document and XPath")
            << "whole-script.js" << "msxmlXPath" << QStringList{}
            << "Ink:1";
        QTest::newRow("script states: loading, interactive while it runs, loaded")
            << "script-state.js" << "statesWhileRunning" << QStringList{"75-script-state"}
            << "loading interactive change:loaded loaded";
        // What a library's opening code sees, told by its own text: Prototype,
        // MooTools; a page script of the same calls sees them.
        QTest::newRow("whole script: IE's calls as starting libraries and pages see them")
            << "whole-script.js" << "librariesStarting" << QStringList{}
            << "undefined,undefined,undefined,no all | undefined,undefined,undefined,no all"
              " | function,function,function,all | function,function,function,all";
        // The section that hides them sets up after the sections that give them.
        QTest::newRow("libraries: IE's calls hidden from starting libraries by their own section")
            << "whole-script.js" << "librariesStarting" << QStringList{"95-libraries"}
            << "undefined,undefined,undefined,no all | undefined,undefined,undefined,no all"
              " | function,function,function,all | function,function,function,all";
        QTest::newRow("whole script: document.all(name, index) gives the one at that place among those of that name")
            << "whole-script.js" << "allByNameAndIndex" << QStringList{}
            << "d2,d1,,o,,,2,2,true";
        // By the HTML standard the engine's own document.all converts to false, so a page's `if
        // (document.all)` would take the wrong branch for IE code. The script has to change that
        // while indexing and calls go on working.
        QTest::newRow("whole script: document.all tests true and is still the collection")
            << "whole-script.js" << "allTestsTrue" << QStringList{}
            << "true,true,true,true,true,true,true,true,true,true";
        QTest::newRow("whole script: an unknown control throws as when not installed")
            << "whole-script.js" << "unknownControl" << QStringList{}
            << "-2146827859";
        // The old control's everyday members.
        QTest::newRow("the engine's own")
            << "sections.js" << "engine" << QStringList{"00-prelude"}
            << "string string function function function function object object number number object undefined"
               " true true true object object number number number boolean boolean function function function"
               " undefined function function function function boolean object object undefined"
               " / function function true string string function true true true true string boolean undefined undefined";
        QTest::newRow("collections: all.tags, element.all, document.frames, form.item, getElementById by name")
            << "sections.js" << "collections" << QStringList{"66-collections"}
            << "2|2|2|I|1|1|2|true|true|true|1|true|r|r|2|true|r|true|";
        QTest::newRow("collections called as functions, and still the engine's lists")
            << "sections.js" << "calledCollections" << QStringList{"66-collections"}
            << "d|true|a||true|true|IMG|2|2|1|z|y|true|"
               "|true|2|0|true|[object HTMLCollection]|[object HTMLOptionsCollection]|function"
               "|3|2|3|0,1|true|2|true|true|undefined|[object HTMLCollection]|4|w|1|0|kept|function";
        QTest::newRow("the callable collections as objects: constructor, this, a refused freeze")
            << "sections.js" << "collectionsAsObjects" << QStringList{"95-libraries"}
            << "true|true|true|object|true|true|true|true|true|2|true|2|b|TypeError|TypeError|true|0 1 own|true|2|1"
               "|{\"k\":{\"0\":{},\"1\":{}}}";
        QTest::newRow("the callable collections: fields named as members of a function or of the collection")
            << "sections.js" << "collectionMemberNames" << QStringList{"66-collections"}
            << "n|number|5|c|function|true||true|true|true";
        QTest::newRow("element members: uniqueID, sourceIndex, removeNode, swapNode, applyElement, attributes")
            << "sections.js" << "elementMembers" << QStringList{"67-element-members"}
            << "true|true|true|true|0|true|-1|true|true|t|false|true|c|t1<b>2</b>|<u><p id=\"c\">c</p></u>|d|<i id=\"d\">d</i>|";
        QTest::newRow("style members: pixel and pos lengths, styleFloat, runtimeStyle, behaviour")
            << "sections.js" << "styleMembers" << QStringList{"71-style-members"}
            << "12px|12|5em|5|20|right|right|0|rgb(4, 5, 6)|rgb(4, 5, 6)||true|rgb(1, 2, 3)|url(#default#homepage)|0";
        QTest::newRow("expressions: worked out when set and on recalc, removed, never throwing where pages call them")
            << "sections.js" << "expressions" << QStringList{"67-element-members"}
            << "true|true|this.parentNode.offsetHeight + 'px'|0|true|true|false|true|at 8|'at ' + this.offsetLeft|1 + 'px'|SyntaxError";
        // A char literal streamed into a row is decoded as UTF-8, so this file must stay in that
        // encoding for the Chinese text here and in the next row to compare equal.
        QTest::newRow("window members: execScript, external's calls, createPopup, screen, navigator, execCommand")
            << "sections.js" << "windowMembers" << QStringList{"85-window", "74-style-sheets"}
            << "|7|8|vbscript refused|||false|false|true|true|true|80|40|菜单|false|none|96|true|true|true|false|false";
        // The number that ends this row three times is the one the unknown control row expects, so
        // a refused file or shell object looks to the page like a control that is not installed.
        QTest::newRow("Scripting.Dictionary, VBArray, Enumerator; no file or shell object")
            << "sections.js" << "dictionary" << QStringList{"50-activex"}
            << "3|true|false|二|a,b,3|1,二,three|-2146828235|-2146828277|undefined|3|b,3,new|0|true"
               "|-2146827859|-2146827859|-2146827859";
        QTest::newRow("the WebBrowser object: ExecWB on it alone, an unsupported command throws")
            << "sections.js" << "webBrowser" << QStringList{"86-web-browser"}
            << "function|function|undefined|3|0|-2147221248|null";
        QTest::newRow("clipboardData: nothing written or read but for the user")
            << "sections.js" << "clipboardWithoutTheUser" << QStringList{"92-clipboard"}
            << "false||TypeError|pasted";
        QTest::newRow("what pages read to show: hideFocus kept, isDisabled, isTextEdit, file members, ctrlLeft")
            << "sections.js" << "shownMembers" << QStringList{"67-element-members"}
            << "true|true|false|false|true|true|HTML|true|HTML Document|HyperText Transfer Protocol|true|false|true";
        QTest::newRow("range geometry: bounding and offset members")
            << "sections.js" << "rangeGeometry" << QStringList{"93-range-geometry", "91-engine-ranges"}
            << "true|true|true|true|true|true";
        QTest::newRow("onpropertychange: a script's writes, attributes and style")
            << "sections.js" << "propertyChange" << QStringList{"64-property-change"}
            << "value checked attached:innerHTML className title style.color attached:style.backgroundColor";
        }

    // The probe file only defines functions on window.sectionProbes; the call added after its text
    // picks one, and the value of that last expression is the answer.
    void sectionOnABarePage()
    {
        QFETCH(QString, file);
        QFETCH(QString, probe);
        QFETCH(QStringList, sections);
        QFETCH(QString, expected);
        // The name goes through a one-element JSON array to be quoted as JavaScript: attachEvent
        // becomes ["attachEvent"], and cutting the first and last character leaves "attachEvent"
        // in its quotes. The newline and semicolon keep the call apart from a last line that is a
        // comment or an unfinished statement. arg() works on the literal alone, so a percent sign
        // in the probe file is left as it is.
        const QString call = probeFile(file) + QStringLiteral("\n;window.sectionProbes[%1]()")
                                 .arg(QString::fromUtf8(QJsonDocument(QJsonArray{probe}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
        const QString answer = runOnBarePage(sections, call);
        if (answer != expected) // whole: the comparison shows only its start
            qWarning("answer: %s", qUtf8Printable(answer));
        QCOMPARE(answer, expected);
    }

    // A part that cannot be set up is told on the engine's console, and the
    // parts and sections after it are set up: one of the test's own that
    // throws, and a page whose document prototype takes no member.
    void partLeftOutIsTold_data()
    {
        // `before` is a script of its own, run ahead of the legacy script. `after` is joined in
        // behind the prelude. `told` is text that each console error must contain.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("told");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("expected");
        // currentStyle and swapNode come from sections that set up later than the failing text, so
        // finding both shows that the failure did not stop the rest.
        QTest::newRow("a section's part throws")
            << QString() << probeFile(QStringLiteral("throwing-section.js")) << "Error: the part fails"
            << "[window.setAfterTheFailure, typeof document.getElementById('b').currentStyle, typeof Element.prototype.swapNode].join()"
            << "true,object,function";
        // Neither script is added here, so the whole built script is used; the freezing is left to
        // the probe and concerns a frame's document, not the main one.
        QTest::newRow("a frame's document freezes its prototype")
            << QString() << QString() << "TypeError"
            << probeFile(QStringLiteral("whole-script.js")) + "\n;window.sectionProbes.frozenJavascriptAddressFrame()"
            << "x,true,true,true";
        // A frozen object refuses new properties with a TypeError. Hence recalc, which belongs on
        // the document's prototype, is undefined, while the members of elements and of the window
        // are still there.
        QTest::newRow("the document's prototype is frozen")
            << "Object.freeze(Document.prototype);" << QString() << "TypeError"
            << "[typeof document.recalc, typeof document.getElementById('b').currentStyle, typeof ActiveXObject,"
               " typeof document.getElementById('b').attachEvent].join()"
            << "undefined,object,function,function";
    }

    void partLeftOutIsTold()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, told);
        QFETCH(QString, probe);
        QFETCH(QString, expected);
        // Declared before the page so that it is destroyed after it: a QWebEngineProfile must
        // outlive the pages that use it.
        QWebEngineProfile profile;
        ConsolePage page(&profile);
        // Goes in ahead of the legacy script, since the prototype has to be frozen by the time the
        // sections set up.
        if (!before.isEmpty())
            page.scripts().insert(documentScript(before));
        // The built script has no place for an added text, so a row with `after` joins all the
        // sections anew and wraps them as runOnBarePage() does for a subset.
        page.scripts().insert(documentScript(after.isEmpty() ? legacy::legacyPageScript()
                                                             : channel::wrapPageScript(joinSections(allSections(), after),
                                                                                       channel::pageProtocol())));
        // Comes before the look at the errors because runOn() is what loads the page and runs the
        // probe; until it returns the list is empty.
        QCOMPARE(runOn(page, probe), expected);
        QVERIFY2(!page.errors.isEmpty(), "nothing was told");
        // Each error is checked, not just one, so an unrelated error on the console fails the row
        // as well. The text after the bracket varies with the part, hence a test of the start and
        // one of the content.
        for (const QString &error : std::as_const(page.errors)) {
            QVERIFY2(error.startsWith(QLatin1String("The legacy page script left a part out (")) && error.contains(told),
                     qUtf8Printable(error));
        }
    }

    // Which file is a library is told by what it holds, not by its name:
    // what the file's own code sees of IE's calls (attachEvent on the
    // window and the document, ActiveXObject, document.all in a test).
    void libraryToldByItsContent_data()
    {
        // `before` runs as an inline script ahead of the file, `code` is the file's body and
        // `path` the address it is served under. The rows vary name and content separately.
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("expected");
        // Leaves its four answers in window.seen at the moment it runs. document.all is tested in
        // a condition and not with typeof, because that is how pages ask for it.
        const QByteArray probe = "window.seen = [typeof window.attachEvent, typeof document.attachEvent, typeof window.ActiveXObject,"
                                 " document.all ? 'all' : 'no all'].join(',');";
        // The probe runs inside the object literal, before the assignment to Prototype is done. At
        // that point the variable is declared but still undefined, which is the state a library
        // filling itself in shows.
        const QByteArray prototype = "var Prototype = { Version: '1.6.0.3', Browser: { IE: !!(window.attachEvent), seen: (function () { "
                                     + probe + " })() } };";
        // Carries the has.add('ie-event-behavior', ...) call of a Dojo loader but is served as
        // /js/loader.js, so its name gives no help. The probe stands inside the same function,
        // after that call.
        const QByteArray loader = "(function (userConfig, defaultConfig) { var has = { add: function (name, value) { return value; } };"
                                  " has.add('ie-event-behavior', document.attachEvent && typeof Windows === 'undefined'); "
                                  + probe + " })(this.dojoConfig || {}, {});";
        const QByteArray hidden = "undefined,undefined,undefined,no all";
        const QByteArray seen = "function,function,function,all";
        // Columns are typed and a bare literal is stored as a QString, so paths and empty code are
        // wrapped in QByteArray, and the expected QByteArray is turned into a QString.
        QTest::newRow("Prototype as shipped") << QByteArray("/js/prototype.js") << QByteArray() << prototype << QString(hidden);
        QTest::newRow("Prototype saved under the page's own name") << QByteArray("/js/common.js") << QByteArray() << prototype << QString(hidden);
        // Prototype is already complete when this file starts, so the file only adds to it and
        // must count as the page's own, despite its name and its use of Prototype.
        QTest::newRow("the page's own extension of Prototype")
            << QByteArray("/js/prototype-ext.js") << QByteArray("var Prototype = { Version: '1.7.3' };")
            << "Prototype.Ext = true; " + probe << QString(seen);
        QTest::newRow("the page's own file named prototype.js")
            << QByteArray("/js/prototype.js") << QByteArray() << probe << QString(seen);
        QTest::newRow("the page's own file named like MooTools More")
            << QByteArray("/js/mootools-more.js") << QByteArray("var MooTools = { version: '1.2.4' };") << probe << QString(seen);
        // The engine name is still 'unknown' when the probe runs, so the calls must be hidden
        // before the library works out which browser it is in.
        QTest::newRow("MooTools 1.2 before it has told the browser, under any name")
            << QByteArray("/js/base.js") << QByteArray()
            << "var MooTools = { version: '1.2.4' }; var Browser = { Engine: { name: 'unknown' } }; " + probe << QString(hidden);
        // Setting dojoConfig is something pages do ahead of the loader, so the mention of Dojo
        // alone must not hide anything.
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
        // A served page is needed because the test is about a script file with an address of its
        // own, which the bare page's markup does not have.
        HttpCaptureServer server;
        HttpCaptureServer::Response script;
        script.contentType = "text/javascript";
        script.body = code;
        server.setPage(path, script);
        // Both scripts stand in the head and run in order during parsing, so window.seen is set
        // before the load finishes.
        server.setPage("/page.html", "<html><head><script>" + before + "</script><script src='" + path + "'></script></head>"
                                     "<body><span id='b'>x</span></body></html>");
        // String() turns a value never set into the text "undefined", which then shows in the
        // comparison. The check below loads the page again in a new profile, so the file is judged
        // afresh.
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
        // One answer fewer than in libraryToldByItsContent(): document.attachEvent is not asked
        // for, so a full answer has two commas.
        const QByteArray probe = "window.seen = [typeof window.attachEvent, typeof window.ActiveXObject,"
                                 " document.all ? 'all' : 'no all'].join(',');";
        const QByteArray prototype = "var Prototype = { Version: '1.6.0.3', Browser: { IE: !!(window.attachEvent) } };";
        QTest::newRow("after the library in one file") << QByteArray() << prototype + "\n" + probe;
        QTest::newRow("before the library in one file") << QByteArray() << probe + "\n" + prototype;
        // The declaration itself creates window.Prototype, so the initial value read is undefined
        // and the variable stays declared without a value when all.js loads.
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
        // The file runs as the page loads; the probe only reads back what it left in window.seen.
        const QString seen = runOnBarePage({}, QStringLiteral("String(window.seen)"), QUrl(server.urlString("/page.html")));
        // Stands ahead of the expected failure on purpose: had the file not run, the text would be
        // "undefined" without a comma, and the mark below would pass that off as the known
        // failure.
        QVERIFY2(seen.count(u',') == 2, qUtf8Printable(seen)); // the page's code ran
        // The empty first argument covers all the rows, and the mark holds for the next comparison
        // only. Should that comparison succeed, Qt Test reports an unexpected pass as a failure,
        // so the mark has to go when the behaviour changes.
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
        // The has.add call is what identifies a Dojo loader. loadModule() evaluates a text with a
        // sourceURL line at its end, which gives the evaluated code the address or id in `hint`.
        // The doubled backslashes leave \r\n for JavaScript to read, putting that line on its own.
        loader.body = "(function (userConfig) { var has = { add: function (name, value) { return value; } };"
                      " has.add('ie-event-behavior', document.attachEvent && typeof Windows === 'undefined');"
                      " var eval_ = new Function('return eval(arguments[0]);');"
                      " window.loadModule = function (text, hint) { return eval_(text + '\\r\\n//# sourceURL=' + hint); }; })({});";
        server.setPage("/lib/dojo/dojo.js", loader);
        // The field is reachable by name only, so the engine's getElementById gives null and IE's
        // gives the input. The form holds a field named id, which makes form.id that field and not
        // the string 'chairs'; the lookup must still find the FORM. The probe uses single quotes
        // only, because it is placed inside double-quoted JavaScript strings below.
        const QByteArray probe = "[String(document.getElementById('byname')), document.getElementById('chairs').tagName,"
                                 " document.all ? 'all' : 'no all'].join(',')";
        // Copied from the loader for its content type; the body is then replaced.
        HttpCaptureServer::Response module = loader;
        module.body = "window.fromFile = " + probe + ";";
        server.setPage("/lib/dojo/dom.js", module);
        // The form and fields come before the scripts that look them up during parsing. From
        // /app/page.html the hint ../lib/dojo/dom.js leads to /lib/dojo/dom.js, dojo/sniff is a
        // module id, and app/orders is an id outside dojo that must be treated as the page's code.
        server.setPage("/app/page.html",
                       "<html><head><script src='/lib/dojo/dojo.js'></script></head><body>"
                       "<form id='chairs'><input name='id'></form><input name='byname'>"
                       "<script src='/lib/dojo/dom.js'></script><script>"
                       "loadModule('window.fromAddress = ' + \"" + probe + "\", '../lib/dojo/dom.js');"
                       "loadModule('window.fromId = ' + \"" + probe + "\", 'dojo/sniff');"
                       "loadModule('window.fromPage = ' + \"" + probe + "\", 'app/orders');"
                       "</script></body></html>");
        // The last of the five answers is the probe run directly by runOn(), as page code with no
        // file at all. Bars separate the answers since each has commas of its own.
        QCOMPARE(runOnBarePage({}, QStringLiteral("[fromFile, fromAddress, fromId, fromPage, %1].join(' | ')").arg(QString::fromLatin1(probe)),
                               QUrl(server.urlString("/app/page.html"))),
                 QStringLiteral("null,FORM,no all | null,FORM,no all | null,FORM,no all | [object HTMLInputElement],FORM,all"
                                " | [object HTMLInputElement],FORM,all"));
    }

private:
    // Naming each section makes joinSections() write the whole manifest, with room for a text of
    // the test's own behind the prelude.
    static QStringList allSections()
    {
        QStringList names;
        for (const Section &section : joinedSections())
            names.append(section.name);
        return names;
    }

    static QWebEngineScript documentScript(const QString &source)
    {
        QWebEngineScript script;
        script.setSourceCode(source);
        // Has to run before the page's own scripts, which expect IE's calls from their first line.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        // Only in the main world does the script share window and the prototypes with the page; in
        // another world its members would be invisible to page code. Running in subframes is off
        // by default, so a frame gets its calls through the script in the main frame.
        script.setWorldId(QWebEngineScript::MainWorld);
        return script;
    }

    // Runs `probe` on the bare page given `sections` and those they use (the
    // whole script for none), or on the page at `address`.
    QString runOnBarePage(const QStringList &sections, const QString &probe, const QUrl &address = QUrl())
    {
        QWebEngineProfile profile; // off the record: nothing of the shell's
        QWebEnginePage page(&profile);
        // Sections joined here are wrapped with the page protocol first; legacyPageScript() is
        // inserted as it comes.
        page.scripts().insert(documentScript(sections.isEmpty() ? legacy::legacyPageScript()
                                                                : channel::wrapPageScript(joinSections(sections), channel::pageProtocol())));
        return runOn(page, probe, address);
    }

    // Loads the bare page (or `address`) in `page` and gives what `probe` says.
    QString runOn(QWebEnginePage &page, const QString &probe, const QUrl &address = QUrl())
    {
        // Connected before the load starts so the signal cannot be missed. Only a successful load
        // ends the wait: a failed one leaves `loaded` false, and the wait runs to its limit before
        // the text below is returned.
        bool loaded = false;
        connect(&page, &QWebEnginePage::loadFinished, this, [&](bool ok) { loaded = ok; });
        if (address.isEmpty())
            page.setHtml(probeFile(QStringLiteral("bare.html")));
        else
            page.load(address);
        if (!waitUntil([&] { return loaded; }, 15000))
            return QStringLiteral("(the page did not load)");

        // The answer arrives through a callback while waitUntil() is waiting, so `done` tells an
        // answer that is empty from none yet. Probes join their values into one string, because
        // toString() gives nothing useful for a list or an object.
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
            // Asks again until window.probeResult is set, clearing `done` before each question so
            // that an old answer is not taken for the new one. String() makes an unset value the
            // text "undefined", so a probe cannot use that word as its late result. When time runs
            // out, the last answer is returned and the caller's comparison fails on it.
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
};

int main(int argc, char **argv)
{
    // Qt WebEngine needs shared OpenGL contexts, and the attribute only counts when set before the
    // application object is made. That is why main is written out.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    TestLegacyScript test;
    // Returns the number of failed tests, so the exit code is zero only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_legacyscript.moc"
