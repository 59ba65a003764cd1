// uses: 00-prelude 74-style-sheets 90-text-ranges
// gives: nothing
// ------------------------------------------ text-range members on ranges

// Editors of the old control's time take the engine's range where the
// selection has one, yet call text-range members on it because the agent
// says the old control (a paste clean-up: moveToElementText, select,
// execCommand("paste")). A range of the engine answers them as a text range
// over the same boundary points would, and keeps its own members as they are
// (collapse, toString, ...).
const textRangeMembers = ["moveToElementText", "pasteHTML", "select", "execCommand", "queryCommandEnabled",
  "parentElement", "duplicate", "inRange", "isEqual", "compareEndPoints", "setEndPoint", "moveStart",
  "moveEnd", "move", "expand", "findText", "getBookmark", "moveToBookmark", "scrollIntoView", "moveToPoint"];

const installRangeMembers = (view) => {
  const proto = view.Range.prototype;
  const over = (range) => new DocumentTextRange(range);
  for (const name of textRangeMembers) {
    if (!absent(proto, name)) continue;
    const member = DocumentTextRange.prototype[name];
    define(proto, name, {
      [name](...args) {
        if (name === "duplicate") return this.cloneRange();
        return apply(member, over(this), args);
      },
    }[name]);
  }
  if (absent(proto, "text"))
    accessor(proto, "text", function () { return this.toString(); }, function (value) { over(this).text = value; });
  if (absent(proto, "htmlText"))
    accessor(proto, "htmlText", function () { return over(this).htmlText; });
};

part(() => installRangeMembers(window));

// ------------------------------------------- frames the engine left bare

// A frame whose document its page writes (about:blank, a javascript: address:
// every editor's editing frame) runs no script of the shell's, yet the old
// control gave it the same text ranges and style sheet calls that its editor
// uses there: they are given to such a frame when the page reaches it or it
// loads, before its editor uses them.
// By the frame's document's own constructors: a frame keeps its window
// object when it gets a new document (a javascript: address after
// about:blank), whose calls are new again.
const documentsReached = new WeakSet();
const reachFrame = (view) => {
  if (!view || view === window) return;
  try {
    const documentKind = view.Document;
    if (!documentsReached.has(documentKind)) {
      installTextRanges(view);
      installRangeMembers(view);
      installStyleSheets(view);
      documentsReached.add(documentKind);
    }
    watchPastes(view);
  } catch { /* another origin's frame: nothing of its own to give */ }
};

part(() => {
  const windowGetters = new Map();
  for (const proto of [HTMLIFrameElement.prototype, HTMLFrameElement.prototype]) {
    const windowOf = getterOf(proto, "contentWindow");
    windowGetters.set(proto, windowOf);
    for (const name of ["contentWindow", "contentDocument"]) {
      const native = getOwnPropertyDescriptor(proto, name);
      defineProperty(proto, name, {
        get: { [name]() {
          const value = apply(native.get, this, []);
          if (value) reachFrame(apply(windowOf, this, []));
          return value;
        } }[name],
        configurable: true, enumerable: native.enumerable,
      });
    }
  }
  // A frame's load comes before what its page does after it (a load handler,
  // a timer its document set).
  document.addEventListener("load", (event) => {
    for (const [proto, windowOf] of windowGetters) {
      if (event.target instanceof proto.constructor) reachFrame(apply(windowOf, event.target, []));
    }
  }, true);
});
