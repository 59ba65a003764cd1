// uses: 00-prelude 71-style-members
// gives: nothing
// -------------------------------------------------- IE's element members

// uniqueID, sourceIndex, document, removeNode, swapNode, replaceNode,
// applyElement, mergeAttributes, clearAttributes, getAdjacentText,
// canHaveChildren, setActive, componentFromPoint; document.uniqueID,
// parentWindow, recalc.
let uniqueCount = 0;
const nextUniqueId = () => "ms__id" + ++uniqueCount;
const uniqueIds = new WeakMap();
const emptyElements = new Set(["area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
  "isindex", "link", "meta", "param", "wbr", "bgsound", "keygen", "source", "track"]);
const adjacentNode = (element, where) => {
  switch (String(where).toLowerCase()) {
    case "beforebegin": return element.previousSibling;
    case "afterbegin": return element.firstChild;
    case "beforeend": return element.lastChild;
    case "afterend": return element.nextSibling;
    default: throw new TypeError("Invalid argument.");
  }
};

part(() => {
  const proto = Element.prototype;
  if (absent(proto, "uniqueID"))
    accessor(proto, "uniqueID", function uniqueID() {
      let id = uniqueIds.get(this);
      if (!id) uniqueIds.set(this, (id = nextUniqueId()));
      return id;
    }, undefined);
  // The old control gave every read of document.uniqueID a new one.
  if (absent(Document.prototype, "uniqueID")) accessor(Document.prototype, "uniqueID", nextUniqueId, undefined);
  if (absent(proto, "sourceIndex"))
    accessor(proto, "sourceIndex", function sourceIndex() {
      const doc = this.ownerDocument;
      if (!doc || !doc.documentElement || !doc.documentElement.contains(this)) return -1;
      return Array.prototype.indexOf.call(doc.getElementsByTagName("*"), this);
    }, undefined);
  if (absent(proto, "document"))
    accessor(proto, "document", function document_() { return this.ownerDocument; },
      function (value) { expando(this, "document", value); });
  if (absent(proto, "canHaveChildren"))
    accessor(proto, "canHaveChildren", function canHaveChildren() { return !emptyElements.has(this.localName); }, undefined);
  if (absent(proto, "removeNode"))
    define(proto, "removeNode", function removeNode(deep) {
      const parent = this.parentNode;
      if (!parent) return this;
      if (!toBoolean(deep, false)) while (this.firstChild) parent.insertBefore(this.firstChild, this);
      parent.removeChild(this);
      return this;
    });
  if (absent(proto, "replaceNode"))
    define(proto, "replaceNode", function replaceNode(replacement) {
      if (this.parentNode) this.parentNode.replaceChild(replacement, this);
      return this;
    });
  if (absent(proto, "swapNode"))
    define(proto, "swapNode", function swapNode(other) {
      const marker = this.ownerDocument.createComment("");
      if (this.parentNode) this.parentNode.replaceChild(marker, this);
      if (other.parentNode) other.parentNode.replaceChild(this, other);
      if (marker.parentNode) marker.parentNode.replaceChild(other, marker);
      return this;
    });
  if (absent(proto, "applyElement"))
    define(proto, "applyElement", function applyElement(wrapper, where) {
      if (String(where || "outside").toLowerCase() === "inside") {
        while (this.firstChild) wrapper.appendChild(this.firstChild);
        this.appendChild(wrapper);
      } else {
        if (this.parentNode) this.parentNode.replaceChild(wrapper, this);
        wrapper.appendChild(this);
      }
      return wrapper;
    });
  if (absent(proto, "mergeAttributes"))
    define(proto, "mergeAttributes", function mergeAttributes(source, preserveIdentity) {
      const keepIdentity = toBoolean(preserveIdentity, true);
      for (const attribute of Array.from(source.attributes || [])) {
        if (keepIdentity && (attribute.name === "id" || attribute.name === "name")) continue;
        this.setAttribute(attribute.name, attribute.value);
      }
    });
  if (absent(proto, "clearAttributes"))
    define(proto, "clearAttributes", function clearAttributes() {
      for (const attribute of Array.from(this.attributes)) {
        if (attribute.name !== "id" && attribute.name !== "name") this.removeAttribute(attribute.name);
      }
    });
  if (absent(proto, "getAdjacentText"))
    define(proto, "getAdjacentText", function getAdjacentText(where) {
      const node = adjacentNode(this, where);
      return node && node.nodeType === 3 ? node.data : "";
    });
  if (absent(proto, "replaceAdjacentText"))
    define(proto, "replaceAdjacentText", function replaceAdjacentText(where, text) {
      const node = adjacentNode(this, where);
      const before = node && node.nodeType === 3 ? node.data : "";
      if (node && node.nodeType === 3) node.data = String(text);
      else this.insertAdjacentText(where, String(text));
      return before;
    });
  // Focus without bringing the element into view.
  if (absent(proto, "setActive"))
    define(proto, "setActive", function setActive() { if (typeof this.focus === "function") this.focus({ preventScroll: true }); });
  // No scroll bar of an element's own is told apart: "" is its client area.
  if (absent(proto, "componentFromPoint"))
    define(proto, "componentFromPoint", function componentFromPoint(x, y) {
      const rect = this.getBoundingClientRect();
      return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom ? "" : "outside";
    });
  if (absent(Document.prototype, "parentWindow"))
    accessor(Document.prototype, "parentWindow", function parentWindow() { return this.defaultView; }, undefined);
  if (absent(Document.prototype, "recalc"))
    define(Document.prototype, "recalc", function recalc() { recalcExpressions(); });
});


// What pages read of an element and a document only to show or to pass on.
part(() => {
  const proto = HTMLElement.prototype;
  const kept = new WeakMap();
  // The focus ring is the engine's: hideFocus is kept, not obeyed.
  if (absent(proto, "hideFocus"))
    accessor(proto, "hideFocus", function () { return kept.get(this) === true; }, function (value) { kept.set(this, !!value); });
  if (absent(proto, "isDisabled")) accessor(proto, "isDisabled", function () { return this.matches(":disabled"); }, undefined);
  if (absent(proto, "isMultiLine"))
    accessor(proto, "isMultiLine", function () { return !(this.localName === "input" || this.localName === "select"); }, undefined);
  if (absent(proto, "isTextEdit"))
    accessor(proto, "isTextEdit", function () {
      return this.localName === "textarea" || this.localName === "body" || this.localName === "button"
        || (this.localName === "input" && /^(text|search|password|tel|url|email|number|hidden|)$/i.test(this.type || ""));
    }, undefined);
  if (absent(proto, "scopeName")) accessor(proto, "scopeName", () => "HTML", undefined);
  if (absent(proto, "tagUrn")) accessor(proto, "tagUrn", () => "", undefined);
  const docProto = Document.prototype;
  if (absent(docProto, "fileModifiedDate")) accessor(docProto, "fileModifiedDate", function () { return this.lastModified; }, undefined);
  if (absent(docProto, "fileCreatedDate")) accessor(docProto, "fileCreatedDate", () => "", undefined);
  if (absent(docProto, "fileSize")) accessor(docProto, "fileSize", () => "-1", undefined);
  if (absent(docProto, "mimeType")) accessor(docProto, "mimeType", () => "HTML Document", undefined);
  if (absent(docProto, "nameProp")) accessor(docProto, "nameProp", function () { return this.title; }, undefined);
  if (absent(docProto, "protocol"))
    accessor(docProto, "protocol", function () {
      return /^https:/i.test(this.URL) ? "HyperText Transfer Protocol with Privacy" : "HyperText Transfer Protocol";
    }, undefined);
  if (absent(docProto, "security"))
    accessor(docProto, "security", function () {
      return /^https:/i.test(this.URL) ? "This type of document has a valid security certificate." : "This type of document does not have a security certificate.";
    }, undefined);
  if (absent(docProto, "URLUnencoded"))
    accessor(docProto, "URLUnencoded", function () { try { return decodeURI(this.URL); } catch { return this.URL; } }, undefined);
  for (const kind of [KeyboardEvent, MouseEvent]) {
    const eventProto = kind.prototype;
    for (const [name, key] of [["altLeft", "altKey"], ["ctrlLeft", "ctrlKey"], ["shiftLeft", "shiftKey"]]) {
      if (absent(eventProto, name)) accessor(eventProto, name, function () { return this[key]; }, undefined);
    }
  }
  const sheetProto = CSSStyleSheet.prototype;
  if (absent(sheetProto, "readOnly")) accessor(sheetProto, "readOnly", function () { return !this.ownerNode; }, undefined);
  if (absent(sheetProto, "imports"))
    accessor(sheetProto, "imports", function () {
      let rules = [];
      try { rules = Array.from(this.cssRules); } catch { /* another origin's sheet */ }
      return rules.filter((rule) => rule instanceof CSSImportRule).map((rule) => rule.styleSheet).filter(Boolean);
    }, undefined);
});
