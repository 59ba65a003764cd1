// The top document shows no scroll bars, as the old control's host asked of
// its outermost document; it still scrolls by wheel and keys. Frames,
// iframes and the page's own scrolling boxes keep theirs, as their
// `scrolling` and `overflow` say. Runs in a world of the shell's own, for the
// top document only; the rule is an adopted sheet, so the page's markup and
// its list of style sheets stay as the page made them.
if (window.top !== window)
  return;
const sheet = new CSSStyleSheet();
sheet.replaceSync("html::-webkit-scrollbar { display: none; }");
document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
