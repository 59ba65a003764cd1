// uses: 00-prelude
// gives: installStyleSheets
// ------------------------------------------------------------ style sheets

// document.createStyleSheet(href, index) and a sheet's cssText, which pages
// of the old control write whole to restyle (an editor's own rules).
const sheetText = function () {
  let rules;
  try { rules = this.cssRules; } catch { return ""; } // another origin's sheet: not readable
  return Array.from(rules, (rule) => rule.cssText).join("\n");
};
const setSheetText = function (value) {
  // The engine's parser, on a sheet of its own, then the rules moved over.
  const parsed = new CSSStyleSheet();
  parsed.replaceSync(value === undefined || value === null ? "" : String(value));
  while (this.cssRules.length) this.deleteRule(this.cssRules.length - 1);
  for (const rule of parsed.cssRules) this.insertRule(rule.cssText, this.cssRules.length);
};

const installStyleSheets = (view) => {
  const sheetProto = view.CSSStyleSheet.prototype;
  if (absent(sheetProto, "cssText")) accessor(sheetProto, "cssText", sheetText, setSheetText);
  if (absent(view.Document.prototype, "createStyleSheet")) {
    define(view.Document.prototype, "createStyleSheet", function createStyleSheet(href, index) {
      const address = href === undefined || href === null ? "" : String(href);
      const element = this.createElement(address ? "link" : "style");
      if (address) { element.rel = "stylesheet"; element.href = address; }
      const head = this.head || this.documentElement;
      const sheets = this.styleSheets;
      const at = index === undefined || index === null || index < 0 ? sheets.length : index | 0;
      const before = at < sheets.length && sheets[at].ownerNode;
      if (before && before.parentNode) before.parentNode.insertBefore(element, before);
      else head.appendChild(element);
      return element.sheet;
    });
  }
};

part(() => installStyleSheets(window));
