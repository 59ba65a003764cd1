// Text ranges over the engine's ranges (90, 91): members, pasteHTML, a paste.
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // an engine range answers as a text range, and keeps its own members
  engineRangeAsTextRange() {
    const b = document.getElementById('b'); const r = document.createRange(); r.moveToElementText(b);
    const d = r.duplicate(); d.collapse(); const body = document.body.createTextRange(); body.moveToElementText(b);
    const seen = [r.text, r.htmlText, r.parentElement().id, d instanceof Range, d.collapsed && d.startOffset,
      r.compareEndPoints('EndToEnd', d), r.inRange(d), d.inRange(r), body.isEqual(r), r.isEqual(body)];
    body.setEndPoint('StartToEnd', r); seen.push(body.text === '' && body.compareEndPoints('StartToEnd', r));
    r.pasteHTML('<i>y</i>'); seen.push(b.innerHTML);
    r.moveToElementText(b); r.select(); seen.push(String(getSelection()), document.selection.createRange().text);
    return seen.join('|');
  },
  // pasteHTML runs no script of the markup
  pasteHtmlRunsNoScript() {
    const b = document.getElementById('b'); const r = document.createRange(); r.selectNodeContents(b);
    r.pasteHTML('<b>y</b><script>window.pasted = 1<\/script>');
    getSelection().selectAllChildren(b); document.selection.createRange().pasteHTML('<u>z</u><script>window.pasted = 2<\/script>');
    return [String(window.pasted), b.innerHTML].join('|');
  },
  // execCommand('paste') puts the user's paste in the range, without scripts or handlers, only then
  execCommandPaste() {
    const b = document.getElementById('b'); const seen = [];
    const data = new DataTransfer(); data.setData('text/html', '<meta charset=utf-8><!--StartFragment--><b>Ink</b><script>window.ran = 1<\/script><img src="data:," onerror="window.ran = 2" onclick="window.ran = 3"><!--EndFragment-->');
    document.body.addEventListener('paste', (e) => { const r = document.createRange(); r.moveToElementText(b);
      seen.push(r.execCommand('paste')); e.preventDefault(); });
    document.body.dispatchEvent(new ClipboardEvent('paste', {clipboardData: data, bubbles: true, cancelable: true}));
    const r = document.createRange(); r.selectNodeContents(b); r.collapse(true);
    const pasted = b.innerHTML; seen.push(pasted, r.execCommand('paste'), b.innerHTML === pasted);
    const t = document.body.createTextRange(); t.moveToElementText(b);
    setTimeout(() => { seen.push(String(window.ran), t.text); window.probeResult = seen.join('|'); }, 50);
    return 'wait';
  },
};
