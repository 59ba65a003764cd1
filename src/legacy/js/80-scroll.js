// uses: 00-prelude
// gives: nothing
// ------------------------------------------------------------------ scroll

// Pages that know they run in the old control wait for their document by
// calling doScroll until it stops throwing: it throws while the document
// is still being read.
part(() => {
  if (!absent(Element.prototype, "doScroll")) return;
  define(Element.prototype, "doScroll", function doScroll(action) {
    const doc = this.ownerDocument;
    if (!doc || doc.readyState === "loading") throw new Error("Unspecified error.");
    const view = doc.defaultView;
    const target = this === doc.documentElement || this === doc.body ? null : this;
    const by = (x, y) => (target ? target.scrollBy(x, y) : view && view.scrollBy(x, y));
    const page = target ? target.clientHeight : view ? view.innerHeight : 0;
    const width = target ? target.clientWidth : view ? view.innerWidth : 0;
    switch (String(action === undefined ? "scrollbarPageDown" : action).replace(/^scrollbar/i, "").toLowerCase()) {
      case "up": by(0, -40); break;
      case "down": by(0, 40); break;
      case "left": by(-40, 0); break;
      case "right": by(40, 0); break;
      case "pageup": by(0, -page); break;
      case "pagedown": by(0, page); break;
      case "pageleft": by(-width, 0); break;
      case "pageright": by(width, 0); break;
      default: break;
    }
  });
});
