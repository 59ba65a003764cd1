// Element members of single sections: createElement's markup form (65-create-element),
// currentStyle (70-style), doScroll (80-scroll).
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // IE's markup form, and a bare name as before
  createElementMarkup() {
    const i = document.createElement('<input name="qty" type="text" value=3>');
    const li = document.createElement('<li>'); let bad = 'none';
    try { document.createElement('<'); } catch (e) { bad = e.name; }
    return [i.tagName, i.name, i.type, i.value, li.tagName, document.createElement('div').tagName, bad].join(':');
  },
  // currentStyle is the computed style
  currentStyle() {
    return document.getElementById('b').currentStyle.display;
  },
  // doScroll once the document is read
  doScroll() {
    try { document.documentElement.doScroll('left'); return 'scrolls'; }
    catch (e) { return e.message; }
  },
  // the engine's own is left alone
  enginesOwnLeftAlone() {
    return typeof Element.prototype.getAttribute;
  },
};
