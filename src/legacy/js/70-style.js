// uses: 00-prelude
// gives: nothing
// ------------------------------------------------------------------- style

part(() => {
  if (!absent(Element.prototype, "currentStyle")) return;
  accessor(Element.prototype, "currentStyle", function () {
    const view = this.ownerDocument && this.ownerDocument.defaultView;
    return view ? view.getComputedStyle(this) : null;
  }, function (value) { expando(this, "currentStyle", value); });
});
