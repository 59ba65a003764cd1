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
// Each set up on its own and told when it cannot be, as the script's own
// parts are, once per document.
const documentsReached = new WeakSet();
// A document written anew (open, or write once it was closed) loses the
// listeners of its window, and its frame loads only once it is closed: its
// new content is watched for instead, which no rewrite takes away.
const NativeMutationObserver = MutationObserver;
const documentsWatched = new WeakSet();
const reachFrame = (view) => {
  if (!view || view === window) return;
  let documentKind;
  try { documentKind = view.Document; } catch { return; /* another origin's frame: nothing of its own to give */ }
  if (typeof documentKind !== "function") return;
  if (!documentsReached.has(documentKind)) {
    documentsReached.add(documentKind);
    part(() => installTextRanges(view));
    part(() => installRangeMembers(view));
    part(() => installStyleSheets(view));
  }
  try {
    watchPastes(view);
    const doc = view.document;
    if (!documentsWatched.has(doc)) {
      documentsWatched.add(doc);
      new NativeMutationObserver(() => watchPastes(view)).observe(doc, { childList: true });
    }
  } catch { /* a frame gone while it was reached */ }
};

// A frame's calls are given once per window or document the page reaches
// through a frame element: a read compares with the one last reached there.
// What shows another document in the frame (a javascript: address, a
// document the page rewrote: the same document object, but the listeners of
// its window are gone) fires the frame's load, which reaches it again below.
part(() => {
  const windowGetters = new Map();
  const reachedWindow = privateSlot();
  const reachedDocument = privateSlot();
  // The frame a page's loop reads again and again.
  let lastWindow = null;
  let lastDocument = null;
  for (const proto of [HTMLIFrameElement.prototype, HTMLFrameElement.prototype]) {
    const windowOf = getterOf(proto, "contentWindow");
    const documentOf = getterOf(proto, "contentDocument");
    windowGetters.set(proto, { windowOf, documentOf });
    const windowNative = getOwnPropertyDescriptor(proto, "contentWindow");
    defineProperty(proto, "contentWindow", {
      get: function contentWindow() {
        const view = apply(windowOf, this, []);
        if (view !== lastWindow && view !== null) {
          if (reachedWindow.get(this) !== view) {
            reachedWindow.set(this, view);
            reachFrame(view);
          }
          lastWindow = view;
        }
        return view;
      },
      configurable: true, enumerable: windowNative.enumerable,
    });
    const documentNative = getOwnPropertyDescriptor(proto, "contentDocument");
    defineProperty(proto, "contentDocument", {
      get: function contentDocument() {
        const doc = apply(documentOf, this, []);
        if (doc !== lastDocument && doc !== null) {
          if (reachedDocument.get(this) !== doc) {
            reachedDocument.set(this, doc);
            reachFrame(apply(windowOf, this, []));
          }
          lastDocument = doc;
        }
        return doc;
      },
      configurable: true, enumerable: documentNative.enumerable,
    });
  }
  // A frame's load comes before what its page does after it (a load handler,
  // a timer its document set).
  document.addEventListener("load", (event) => {
    for (const [proto, { windowOf, documentOf }] of windowGetters) {
      if (event.target instanceof proto.constructor) {
        const view = apply(windowOf, event.target, []);
        reachedWindow.set(event.target, view);
        reachedDocument.set(event.target, apply(documentOf, event.target, []));
        lastWindow = null;
        lastDocument = null;
        reachFrame(view);
      }
    }
  }, true);
});
