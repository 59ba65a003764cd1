// The whole script as pages get it: frames, MSXML, libraries starting, document.all, ActiveXObject.
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // a frame its page writes gets text ranges and style sheet calls
  writtenFrame() {
    const f = document.createElement('iframe'); document.body.appendChild(f);
    const d = f.contentDocument; d.open(); d.write('<body><p id="p">ab</p></body>'); d.close();
    const p = d.getElementById('p'); const r = d.createRange(); r.moveToElementText(p);
    const t = d.body.createTextRange(); t.moveToElementText(p);
    d.createStyleSheet().cssText = 'p { color: rgb(1, 2, 3) }';
    return [r.text, t.text, typeof d.selection.createRange, f.contentWindow.getComputedStyle(p).color].join('|');
  },
  // a frame reached, then given a javascript: address, gets them for its new document
  javascriptAddressFrame() {
    const f = document.createElement('iframe'); document.body.appendChild(f); const first = typeof f.contentDocument.body.createTextRange;
    f.onload = () => { window.probeResult = first + ' ' + typeof f.contentDocument.body.createTextRange + ' ' + typeof f.contentDocument.createStyleSheet; };
    f.src = "javascript:'<p>x</p>'"; return 'wait';
  },
  // a frame given a javascript: address whose document freezes its prototype
  // as it is parsed: its text ranges cannot be set up, the rest is
  frozenJavascriptAddressFrame() {
    const f = document.createElement('iframe'); document.body.appendChild(f);
    f.onload = () => {
      const w = f.contentWindow;
      window.probeResult = [w.document.body.firstChild.data, Object.isFrozen(w.Document.prototype),
        'cssText' in w.CSSStyleSheet.prototype, 'text' in w.Range.prototype].join();
    };
    f.src = "javascript:'<body>x<script>Object.freeze(Document.prototype)<\\/script></body>'"; return 'wait';
  },
  // an editing frame written anew with its document left open (open and
  // write, or write once it was closed), and no close: the user's paste
  // there still reaches the editor's execCommand('paste')
  frameWrittenAnew() {
    const f = document.createElement('iframe'); document.body.appendChild(f);
    const write = (html, open) => { const d = f.contentWindow.document; if (open) d.open(); d.write(html); };
    const paste = () => {
      const d = f.contentWindow.document; const p = d.getElementById('p'); let done;
      const data = new DataTransfer(); data.setData('text/plain', 'pasted');
      const cancel = (e) => { const r = d.createRange(); r.selectNodeContents(p); done = r.execCommand('paste'); e.preventDefault(); };
      d.body.addEventListener('paste', cancel);
      d.body.dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
      d.body.removeEventListener('paste', cancel);
      return done + ':' + p.textContent;
    };
    write('<body><p id="p">one</p></body>', true); f.contentWindow.document.close();
    const seen = [paste()];
    setTimeout(() => {
      write('<body><p id="p">two</p></body>', true);
      setTimeout(() => {
        seen.push(paste());
        f.contentWindow.document.close();
        write('<body><p id="p">three</p></body>', false);
        setTimeout(() => { seen.push(paste()); window.probeResult = seen.join(' '); }, 50);
      }, 50);
    }, 50);
    return 'wait';
  },
  // MSXML document and XPath
  msxmlXPath() {
    const d = new ActiveXObject('Msxml2.DOMDocument'); d.async = false;
    d.loadXML('<orders><order id="7">Ink</order></orders>');
    d.setProperty('SelectionLanguage', 'XPath');
    return d.selectSingleNode('//order[@id="7"]').text + ':' + d.selectNodes('//order').length;
  },
  // IE's calls as starting libraries and pages see them
  librariesStarting() {
    const run = (text) => { const s = document.createElement('script'); s.text = text; document.body.appendChild(s); return window.seen; };
    const probe = 'window.seen = [typeof window.attachEvent, typeof document.attachEvent, typeof window.ActiveXObject, document.all ? "all" : "no all"].join(",");';
    return [run('var Prototype = {\n  Version: "1.6.0.3"}; ' + probe), run('var MooTools = {\n\t"version": "1.2.1"}; ' + probe),
      run('var Page = {Version: 1}; ' + probe), (function () { eval(probe); return window.seen; })()].join(' | ');
  },
  // document.all(name, index) gives the one at that place among those of that name
  allByNameAndIndex() {
    const root = document.createElement('div');
    root.innerHTML = "<input name='dup' id='d1'><input name='dup' id='d2'><input name='one' id='o'>";
    document.body.appendChild(root); const all = document.all;
    const r = [all('dup', 1).id, all.item('dup', 0).id, all('dup', 2), all('one', 0).id, all('one', 1), all('none', 0),
      all('dup').length, all.item('dup').length, all(0) === document.documentElement];
    root.remove(); return r.join(',');
  },
  // document.all tests true and is still the collection
  allTestsTrue() {
    const all = document.all; const b = document.getElementById('b');
    return [!!all, all === document.all, all('b') === b, all.b === b, all.item('b') === b, all.namedItem('b') === b,
      all[all.length - 1] === b, [...all].includes(b), all instanceof HTMLAllCollection, 'b' in all].join(',');
  },
  // an unknown control throws as when not installed
  unknownControl() {
    try { new ActiveXObject('Shell.Application'); return 'made'; }
    catch (e) { return String(e.number); }
  },
};
