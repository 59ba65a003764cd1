// uses: 00-prelude 90-text-ranges
// gives: nothing
// ------------------------------------------------- where a text range is

// boundingLeft/Top/Width/Height (in the window's client area) and
// offsetLeft/Top (in the document) of text ranges and the engine's ranges:
// editors and suggestion lists of the time place a box at the caret with
// them.
const installRangeGeometry = (proto) => {
  const rect = (range) => range.getBoundingClientRect();
  const members = {
    boundingLeft: (range) => rect(range).left,
    boundingTop: (range) => rect(range).top,
    boundingWidth: (range) => rect(range).width,
    boundingHeight: (range) => rect(range).height,
    offsetLeft: (range) => rect(range).left + window.scrollX,
    offsetTop: (range) => rect(range).top + window.scrollY,
  };
  for (const name of Object.keys(members)) {
    if (absent(proto, name)) accessor(proto, name, function () { return Math.round(members[name](this)); }, undefined);
  }
};

part(() => {
  installRangeGeometry(ControlTextRange.prototype);
  installRangeGeometry(DocumentTextRange.prototype);
  installRangeGeometry(Range.prototype);
});
