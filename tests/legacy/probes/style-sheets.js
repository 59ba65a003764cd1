// createStyleSheet and cssText (74-style-sheets).
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // createStyleSheet where asked, cssText read and written whole
  createStyleSheet() {
    const b = document.getElementById('b'); const first = document.createStyleSheet();
    first.cssText = '#b { color: rgb(1, 2, 3) } span { color: rgb(9, 9, 9) }';
    const seen = [getComputedStyle(b).color, first.cssRules.length];
    const before = document.createStyleSheet('', 0); before.cssText = '#b { color: rgb(4, 5, 6) !important }';
    seen.push(document.styleSheets[0] === before, getComputedStyle(b).color);
    first.cssText = ''; before.cssText = 'p { }'; seen.push(getComputedStyle(b).color, before.cssText);
    return seen.join('|');
  },
};
