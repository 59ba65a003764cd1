// uses: 00-prelude
// gives: pasteInProgress watchPastes ControlTextRange DocumentTextRange installTextRanges
// -------------------------------------------------------------- text ranges

const isTextControl = (element) => {
  if (!element) return false;
  if (element.localName === "textarea") return true;
  return element.localName === "input" && /^(text|search|password|tel|url|email|number|)$/i.test(element.type || "");
};

// Where the old control's units begin in a text: every word (a run of
// letters and digits, or of other signs, with the blanks after it) or
// every sentence.
const unitStarts = (text, kind) => {
  const starts = [0];
  const blank = (c) => /\s/.test(c);
  const wordy = (c) => /[\p{L}\p{N}_]/u.test(c);
  for (let i = 1; i < text.length; ++i) {
    const here = text[i];
    const previous = text[i - 1];
    if (blank(here)) continue;
    if (kind === "sentence") {
      if (!blank(previous)) continue;
      let j = i - 1;
      while (j >= 0 && blank(text[j])) --j;
      if (j >= 0 && /[.!?]/.test(text[j])) starts.push(i);
    } else if (blank(previous) || wordy(previous) !== wordy(here)) {
      starts.push(i);
    }
  }
  starts.push(text.length);
  return starts;
};

// Steps through text by the old control's units; gives [position, steps taken].
const step = (text, from, unit, count) => {
  const kind = String(unit || "character").toLowerCase();
  let position = Math.max(0, Math.min(text.length, from));
  let taken = 0;
  if (kind === "textedit") {
    if (count > 0 && position < text.length) { position = text.length; taken = 1; }
    if (count < 0 && position > 0) { position = 0; taken = -1; }
    return [position, taken];
  }
  if (kind === "character") {
    const target = Math.max(0, Math.min(text.length, position + count));
    return [target, target - position];
  }
  if (kind !== "word" && kind !== "sentence") throw new TypeError("Invalid argument.");
  const starts = unitStarts(text, kind);
  while (count > 0) {
    const next = starts.find((at) => at > position);
    if (next === undefined) break;
    position = next; taken++; count--;
  }
  while (count < 0) {
    let previous;
    for (const at of starts) if (at < position) previous = at;
    if (previous === undefined) break;
    position = previous; taken--; count++;
  }
  return [position, taken];
};

const sign = (n) => (n < 0 ? -1 : n > 0 ? 1 : 0);
const parseHow = (how) => {
  const match = /^(start|end)to(start|end)$/i.exec(String(how));
  if (!match) throw new TypeError("Invalid argument.");
  return [match[1].toLowerCase(), match[2].toLowerCase()];
};
const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

// The user's paste being dispatched in a window, if any: the old control's
// editors cancel it and call a range's execCommand("paste") to have the
// clipboard put where they want it, which a page may do only then.
const pastes = new WeakMap();
const pasteInProgress = (view) => {
  const event = view && pastes.get(view);
  return event && event.eventPhase !== NativeEvent.NONE ? event : null;
};
// Again after the page rewrites a frame's document: that takes the listeners
// of its window with it (once per listener: the engine drops repeats).
const pasteWatchers = new WeakMap();
const watchPastes = (view) => {
  let watcher = pasteWatchers.get(view);
  if (!watcher) {
    watcher = (event) => { pastes.set(view, event); };
    pasteWatchers.set(view, watcher);
  }
  view.addEventListener("paste", watcher, true);
};
// What is pasted, as markup that runs nothing: scripts and handlers of the
// copied page stay behind, as in a paste the engine makes itself.
const pastedFragment = (doc, data) => {
  const html = data.getData("text/html");
  const holder = doc.createElement("template");
  if (html) holder.innerHTML = html.replace(/^[\s\S]*<!--StartFragment-->|<!--EndFragment-->[\s\S]*$/g, "");
  else holder.content.appendChild(doc.createTextNode(data.getData("text/plain")));
  for (const element of holder.content.querySelectorAll("script, style, meta, link, title")) element.remove();
  for (const element of holder.content.querySelectorAll("*")) {
    for (const attribute of [...element.attributes]) {
      if (/^on/i.test(attribute.name) || /^\s*javascript:/i.test(attribute.value)) element.removeAttribute(attribute.name);
    }
  }
  return doc.importNode(holder.content, true);
};

// A range over the value of a text box or text area.
class ControlTextRange {
  #element; #start; #end;
  constructor(element, start, end) {
    this.#element = element;
    const length = element.value.length;
    this.#start = Math.max(0, Math.min(length, start | 0));
    this.#end = Math.max(this.#start, Math.min(length, end | 0));
  }
  get #value() { return String(this.#element.value); }
  #clamp() {
    const length = this.#value.length;
    this.#start = Math.min(this.#start, length);
    this.#end = Math.min(Math.max(this.#end, this.#start), length);
  }
  #point(which) { this.#clamp(); return which === "start" ? this.#start : this.#end; }
  #setPoint(which, at) {
    if (which === "start") { this.#start = at; if (this.#end < at) this.#end = at; }
    else { this.#end = at; if (this.#start > at) this.#start = at; }
  }
  get text() { this.#clamp(); return this.#value.slice(this.#start, this.#end); }
  set text(value) {
    this.#clamp();
    const inserted = value === undefined || value === null ? "" : String(value);
    const old = this.#value;
    this.#element.value = old.slice(0, this.#start) + inserted + old.slice(this.#end);
    this.#start = this.#end = this.#start + inserted.length;
    if (this.#element.ownerDocument.activeElement === this.#element) {
      try { this.#element.setSelectionRange(this.#end, this.#end); } catch { /* no caret in this kind of box */ }
    }
  }
  get htmlText() { return escapeHtml(this.text); }
  pasteHTML(html) { this.text = html; }
  moveStart(unit, count = 1) {
    const [at, taken] = step(this.#value, this.#point("start"), unit, count | 0);
    this.#setPoint("start", at);
    return taken;
  }
  moveEnd(unit, count = 1) {
    const [at, taken] = step(this.#value, this.#point("end"), unit, count | 0);
    this.#setPoint("end", at);
    return taken;
  }
  move(unit, count = 1) {
    this.collapse(count >= 0 ? false : true);
    const [at, taken] = step(this.#value, this.#start, unit, count | 0);
    this.#start = this.#end = at;
    return taken;
  }
  collapse(toStart = true) {
    this.#clamp();
    if (toBoolean(toStart, true)) this.#end = this.#start; else this.#start = this.#end;
  }
  expand(unit) {
    this.#clamp();
    const text = this.#value;
    const kind = String(unit || "character").toLowerCase();
    const before = [this.#start, this.#end];
    if (kind === "textedit") { this.#start = 0; this.#end = text.length; }
    else if (kind === "character") { if (this.#end === this.#start && this.#end < text.length) this.#end++; }
    else {
      const [back] = step(text, Math.min(this.#start + 1, text.length), unit, -1);
      const [forward] = step(text, this.#end === this.#start ? this.#end : this.#end - 1, unit, 1);
      this.#start = back; this.#end = Math.max(forward, back);
    }
    return before[0] !== this.#start || before[1] !== this.#end;
  }
  select() {
    this.#clamp();
    try { this.#element.setSelectionRange(this.#start, this.#end); } catch { /* no selection in this kind of box */ }
  }
  duplicate() { this.#clamp(); return new ControlTextRange(this.#element, this.#start, this.#end); }
  parentElement() { return this.#element; }
  getBookmark() { this.#clamp(); return "\u0001appshell:" + this.#start + ":" + this.#end; }
  moveToBookmark(bookmark) {
    const match = /^\u0001appshell:(\d+):(\d+)$/.exec(String(bookmark)); // eslint-disable-line no-control-regex -- U+0001 marks a bookmark of ours
    if (!match) return false;
    this.#start = +match[1]; this.#end = +match[2];
    this.#clamp();
    return true;
  }
  #other(range) {
    if (!(range instanceof ControlTextRange) || range.parentElement() !== this.#element) throw new TypeError("Invalid argument.");
    return range;
  }
  setEndPoint(how, range) {
    const [mine, theirs] = parseHow(how);
    const at = this.#other(range).#point(theirs);
    this.#setPoint(mine, at);
  }
  compareEndPoints(how, range) {
    const [mine, theirs] = parseHow(how);
    return sign(this.#point(mine) - this.#other(range).#point(theirs));
  }
  isEqual(range) {
    return range instanceof ControlTextRange && range.parentElement() === this.#element
      && range.#point("start") === this.#point("start") && range.#point("end") === this.#point("end");
  }
  inRange(range) {
    return range instanceof ControlTextRange && range.parentElement() === this.#element
      && range.#point("start") >= this.#point("start") && range.#point("end") <= this.#point("end");
  }
  findText(text, scope, flags) {
    this.#clamp();
    const wanted = String(text);
    if (!wanted) return false;
    const matchCase = ((flags | 0) & 4) !== 0;
    const haystack = matchCase ? this.#value : this.#value.toLowerCase();
    const at = haystack.indexOf(matchCase ? wanted : wanted.toLowerCase(), this.#start);
    if (at < 0) return false;
    this.#start = at; this.#end = at + wanted.length;
    return true;
  }
  scrollIntoView() { this.#element.scrollIntoView(); }
  // Where it is drawn: the text box (where its characters lie in the box
  // is the engine's own).
  getBoundingClientRect() { return this.#element.getBoundingClientRect(); }
  getClientRects() { return this.#element.getClientRects(); }
  moveToPoint() { this.#start = this.#end = this.#value.length; }
  execCommand(command, showUI, value) {
    const paste = /^paste$/i.test(String(command)) && pasteInProgress(this.#element.ownerDocument.defaultView);
    if (paste) { this.text = paste.clipboardData.getData("text/plain"); return true; }
    this.select();
    return document.execCommand(command, !!showUI, value);
  }
  queryCommandEnabled(command) { return document.queryCommandEnabled(command); }
}

// A range over the text of a document's body.
class DocumentTextRange {
  #range;
  constructor(range) { this.#range = range; }
  get #root() {
    const doc = this.#range.startContainer.ownerDocument || this.#range.startContainer;
    return doc.body || doc.documentElement;
  }
  // The text offset of a boundary point within the body.
  #offsetOf(container, offset) {
    const probe = this.#root.ownerDocument.createRange();
    probe.selectNodeContents(this.#root);
    try { probe.setEnd(container, offset); } catch { return 0; }
    return probe.toString().length;
  }
  #pointAt(offset) {
    const root = this.#root;
    const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
    let remaining = offset;
    let last = null;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (remaining <= node.data.length) return [node, remaining];
      remaining -= node.data.length;
      last = node;
    }
    return last ? [last, last.data.length] : [root, root.childNodes.length];
  }
  #fullText() { return this.#root.textContent; }
  #point(which) {
    return which === "start"
      ? this.#offsetOf(this.#range.startContainer, this.#range.startOffset)
      : this.#offsetOf(this.#range.endContainer, this.#range.endOffset);
  }
  #setPoint(which, at) {
    const [node, offset] = this.#pointAt(at);
    if (which === "start") {
      const end = this.#point("end");
      this.#range.setStart(node, offset);
      if (end < at) this.#range.collapse(true);
    } else {
      const start = this.#point("start");
      this.#range.setEnd(node, offset);
      if (start > at) this.#range.collapse(false);
    }
  }
  get text() { return this.#range.toString(); }
  set text(value) {
    const node = this.#range.startContainer.ownerDocument.createTextNode(value === undefined || value === null ? "" : String(value));
    this.#range.deleteContents();
    this.#range.insertNode(node);
    this.#range.setStartAfter(node);
    this.#range.collapse(true);
  }
  get htmlText() {
    const holder = this.#root.ownerDocument.createElement("div");
    holder.appendChild(this.#range.cloneContents());
    return holder.innerHTML;
  }
  pasteHTML(html) {
    // Parsed inert and copied in, as innerHTML does: the old control ran no
    // script of pasted markup (a range's own fragment would run them).
    const holder = this.#root.ownerDocument.createElement("template");
    holder.innerHTML = String(html);
    const fragment = this.#root.ownerDocument.importNode(holder.content, true);
    const last = fragment.lastChild;
    this.#range.deleteContents();
    this.#range.insertNode(fragment);
    if (last) { this.#range.setStartAfter(last); this.#range.collapse(true); }
  }
  moveStart(unit, count = 1) {
    const [at, taken] = step(this.#fullText(), this.#point("start"), unit, count | 0);
    this.#setPoint("start", at);
    return taken;
  }
  moveEnd(unit, count = 1) {
    const [at, taken] = step(this.#fullText(), this.#point("end"), unit, count | 0);
    this.#setPoint("end", at);
    return taken;
  }
  move(unit, count = 1) {
    this.collapse(count >= 0 ? false : true);
    const [at, taken] = step(this.#fullText(), this.#point("start"), unit, count | 0);
    this.#setPoint("start", at);
    this.#range.collapse(true);
    return taken;
  }
  collapse(toStart = true) { this.#range.collapse(toBoolean(toStart, true)); }
  expand(unit) {
    const kind = String(unit || "character").toLowerCase();
    const start = this.#point("start");
    const end = this.#point("end");
    if (kind === "textedit") { this.#range.selectNodeContents(this.#root); }
    else if (kind === "character") { if (start === end) this.moveEnd("character", 1); }
    else {
      const text = this.#fullText();
      const [back] = step(text, Math.min(start + 1, text.length), unit, -1);
      const [forward] = step(text, end === start ? end : end - 1, unit, 1);
      this.#setPoint("start", back);
      this.#setPoint("end", Math.max(forward, back));
    }
    return start !== this.#point("start") || end !== this.#point("end");
  }
  moveToElementText(element) { this.#range.selectNodeContents(element); }
  select() {
    const doc = this.#root.ownerDocument;
    // The selection leaves the text box it was in.
    if (isTextControl(doc.activeElement)) doc.activeElement.blur();
    const selection = doc.defaultView.getSelection();
    selection.removeAllRanges();
    selection.addRange(this.#range.cloneRange());
  }
  duplicate() { return new DocumentTextRange(this.#range.cloneRange()); }
  parentElement() {
    let node = this.#range.commonAncestorContainer;
    if (node.nodeType !== 1 && this.#range.startContainer === this.#range.endContainer
        && this.#range.startContainer.nodeType === 1) node = this.#range.startContainer;
    while (node && node.nodeType !== 1) node = node.parentNode;
    return node;
  }
  getBookmark() { return "\u0001appshell:" + this.#point("start") + ":" + this.#point("end"); }
  moveToBookmark(bookmark) {
    const match = /^\u0001appshell:(\d+):(\d+)$/.exec(String(bookmark)); // eslint-disable-line no-control-regex -- U+0001 marks a bookmark of ours
    if (!match) return false;
    this.#setPoint("start", +match[1]);
    this.#setPoint("end", +match[2]);
    return true;
  }
  // Another text range, or a range of the engine's that an editor was given
  // where the old control gave a text range.
  #other(range) {
    if (range instanceof DocumentTextRange) return range;
    if (isEngineRange(range)) return new DocumentTextRange(range);
    throw new TypeError("Invalid argument.");
  }
  setEndPoint(how, range) {
    const [mine, theirs] = parseHow(how);
    this.#setPoint(mine, this.#other(range).#point(theirs));
  }
  compareEndPoints(how, range) {
    const [mine, theirs] = parseHow(how);
    return sign(this.#point(mine) - this.#other(range).#point(theirs));
  }
  isEqual(range) {
    if (!(range instanceof DocumentTextRange) && !isEngineRange(range)) return false;
    const other = this.#other(range);
    return other.#point("start") === this.#point("start") && other.#point("end") === this.#point("end");
  }
  inRange(range) {
    if (!(range instanceof DocumentTextRange) && !isEngineRange(range)) return false;
    const other = this.#other(range);
    return other.#point("start") >= this.#point("start") && other.#point("end") <= this.#point("end");
  }
  findText(text, scope, flags) {
    const wanted = String(text);
    if (!wanted) return false;
    const matchCase = ((flags | 0) & 4) !== 0;
    const full = this.#fullText();
    const at = (matchCase ? full : full.toLowerCase()).indexOf(matchCase ? wanted : wanted.toLowerCase(), this.#point("start"));
    if (at < 0) return false;
    this.#setPoint("start", at);
    this.#setPoint("end", at + wanted.length);
    return true;
  }
  scrollIntoView() { const element = this.parentElement(); if (element) element.scrollIntoView(); }
  getBoundingClientRect() { return this.#range.getBoundingClientRect(); }
  getClientRects() { return this.#range.getClientRects(); }
  // Collapsed where the point (in the window's client area) is in the text.
  moveToPoint(x, y) {
    const doc = this.#root.ownerDocument;
    const at = doc.caretRangeFromPoint(Number(x) || 0, Number(y) || 0);
    if (!at) throw new TypeError("Invalid argument.");
    this.#range.setStart(at.startContainer, at.startOffset);
    this.#range.collapse(true);
  }
  execCommand(command, showUI, value) {
    const doc = this.#root.ownerDocument;
    const paste = /^paste$/i.test(String(command)) && pasteInProgress(doc.defaultView);
    if (paste) {
      const fragment = pastedFragment(doc, paste.clipboardData);
      const last = fragment.lastChild;
      this.#range.deleteContents();
      this.#range.insertNode(fragment);
      if (last) { this.#range.setStartAfter(last); this.#range.collapse(true); }
      return true;
    }
    this.select();
    return doc.execCommand(command, !!showUI, value);
  }
  queryCommandEnabled(command) { return this.#root.ownerDocument.queryCommandEnabled(command); }
}

// A range of the engine's (of this window or of a frame's), not a text range.
const isEngineRange = (value) => !!value && !(value instanceof DocumentTextRange) && typeof value.cloneRange === "function"
  && typeof value.setStart === "function" && "commonAncestorContainer" in value;

const bodyRange = (doc) => {
  const range = doc.createRange();
  range.selectNodeContents(doc.body || doc.documentElement);
  return range;
};

const selections = new WeakMap();
const selectionOf = (doc) => {
  let selection = selections.get(doc);
  if (selection) return selection;
  const activeControl = () => (isTextControl(doc.activeElement) ? doc.activeElement : null);
  const controlPoints = (control) => {
    let start = control.value.length, end = start;
    try {
      if (typeof control.selectionStart === "number") { start = control.selectionStart; end = control.selectionEnd; }
    } catch { /* a box without a caret position: its end */ }
    return [start, end];
  };
  selection = {};
  accessor(selection, "type", () => {
    const control = activeControl();
    if (control) { const [start, end] = controlPoints(control); return end > start ? "Text" : "None"; }
    const native = doc.defaultView.getSelection();
    return native && native.rangeCount && !native.isCollapsed ? "Text" : "None";
  });
  define(selection, "createRange", () => {
    const control = activeControl();
    if (control) { const [start, end] = controlPoints(control); return new ControlTextRange(control, start, end); }
    const native = doc.defaultView.getSelection();
    if (native && native.rangeCount) return new DocumentTextRange(native.getRangeAt(0).cloneRange());
    const range = bodyRange(doc);
    range.collapse(true);
    return new DocumentTextRange(range);
  });
  define(selection, "createRangeCollection", () => [selection.createRange()]);
  define(selection, "empty", () => {
    const control = activeControl();
    if (control) {
      const [start] = controlPoints(control);
      try { control.setSelectionRange(start, start); } catch { /* nothing selected there */ }
      return;
    }
    const native = doc.defaultView.getSelection();
    if (native) native.removeAllRanges();
  });
  define(selection, "clear", () => {
    const control = activeControl();
    if (control) { const [start, end] = controlPoints(control); new ControlTextRange(control, start, end).text = ""; return; }
    const native = doc.defaultView.getSelection();
    if (native) native.deleteFromDocument();
  });
  selections.set(doc, selection);
  return selection;
};

// The text ranges of one window: this one, and the same-origin frames the
// page reaches whose documents the engine made without this script (an
// editor's frame written by its page).
const installTextRanges = (view) => {
  watchPastes(view);
  const docProto = view.Document.prototype;
  if (absent(docProto, "selection"))
    accessor(docProto, "selection", function () { return selectionOf(this); },
      function (value) { expando(this, "selection", value); });
  const controlRange = function createTextRange() { return new ControlTextRange(this, 0, String(this.value).length); };
  for (const proto of [view.HTMLInputElement.prototype, view.HTMLTextAreaElement.prototype]) {
    if (absent(proto, "createTextRange")) define(proto, "createTextRange", controlRange);
  }
  if (absent(view.HTMLBodyElement.prototype, "createTextRange"))
    define(view.HTMLBodyElement.prototype, "createTextRange", function createTextRange() {
      return new DocumentTextRange(bodyRange(this.ownerDocument));
    });
};

part(() => installTextRanges(window));
