// uses: 00-prelude
// gives: nothing
// ------------------------------------------- event.keyCode, assigned

// The old control let a handler change the key it was given: the key then
// pressed is the one written. Data-entry pages turn Enter into Tab in
// onkeydown (`if (event.keyCode == 13) event.keyCode = 9;`) so that Enter
// moves to the next field, put another character in onkeypress (upper case
// for lower), or write 0 to swallow a key. The written key's own action
// follows once every handler has run, unless one of them cancels it.
const retyped = new WeakMap(); // event -> { code, cancelled }
const keyEventType = getterOf(Event.prototype, "type");
const nativeKeyCode = getterOf(KeyboardEvent.prototype, "keyCode");
const nativePreventDefault = Event.prototype.preventDefault;
const nativeReturnValue = getOwnPropertyDescriptor(Event.prototype, "returnValue");

// The fields Tab steps through, in the order Tab takes them.
const tabOrder = (doc) => {
  const candidates = doc.querySelectorAll(
    "input, select, textarea, button, a[href], area[href], iframe, [tabindex], [contenteditable=''], [contenteditable=true]");
  const fields = [];
  for (const element of candidates) {
    if (element.disabled || element.tabIndex < 0) continue;
    if (element.localName === "input" && element.type === "hidden") continue;
    if (!element.getClientRects().length) continue; // not shown
    fields.push(element);
  }
  const positive = fields.filter((element) => element.tabIndex > 0).sort((a, b) => a.tabIndex - b.tabIndex);
  return positive.concat(fields.filter((element) => element.tabIndex === 0));
};

const moveFocus = (from, backwards) => {
  const doc = from.ownerDocument || document;
  const order = tabOrder(doc);
  if (!order.length) return;
  const at = order.indexOf(from);
  const step = backwards ? order.length - 1 : 1;
  // A field that takes no focus (hidden by visibility, in a disabled
  // fieldset) is passed over, as Tab passes it: the next one that takes it.
  for (let tried = 1; tried <= order.length; ++tried) {
    const next = at < 0 ? order[tried - 1] : order[(at + step * tried) % order.length];
    if (next === from) return;
    next.focus();
    if (doc.activeElement !== next) continue;
    // Tab into a text box selects its text, as it did there.
    if (isEditableText(next)) { try { next.select(); } catch { /* no selection in this kind */ } }
    return;
  }
};
const isEditableText = (element) => element.localName === "textarea"
  || (element.localName === "input" && /^(text|search|password|tel|url|email|number|)$/i.test(element.type || ""));

// The written character goes in at the caret of the text box.
const typeCharacter = (target, code) => {
  if (!isEditableText(target) || code <= 0) return;
  // Of the control characters only Enter types anything: a new line in a text area.
  if (code < 32 && !(code === 13 && target.localName === "textarea")) return;
  const text = code === 13 ? "\n" : String.fromCharCode(code);
  const start = target.selectionStart ?? target.value.length;
  const end = target.selectionEnd ?? start;
  target.setRangeText(text, start, end, "end");
  target.dispatchEvent(new NativeEvent("input", { bubbles: true }));
};

const actOnRetyped = (event) => {
  const state = retyped.get(event);
  if (!state || state.cancelled || state.done) return;
  state.done = true;
  const target = event.target;
  const type = apply(keyEventType, event, []);
  // Tab written in either moves on (a tab character in a text box was never
  // what such a page meant).
  if (state.code === 9) moveFocus(target, event.shiftKey);
  else if (type === "keypress") typeCharacter(target, state.code);
};

part(() => {
  accessor(KeyboardEvent.prototype, "keyCode", function keyCode() {
    const state = retyped.get(this);
    return state ? state.code : apply(nativeKeyCode, this, []);
  }, function (value) {
    const type = apply(keyEventType, this, []);
    const code = Number(value) | 0;
    let state = retyped.get(this);
    if (!state) {
      if (code === apply(nativeKeyCode, this, [])) return;
      state = { code, cancelled: false, done: false };
      retyped.set(this, state);
      // The key as pressed does nothing of its own (Enter would submit the
      // form, a letter would be typed); the written one acts after the
      // handlers.
      apply(nativePreventDefault, this, []);
      if (this.isTrusted && (type === "keydown" || type === "keypress")) setTimeout(() => actOnRetyped(this));
    }
    state.code = code;
  });
  // A handler that cancels the key cancels the written one too.
  // Enumerable as the engine's, for a copy of an event made by for...in.
  defineProperty(Event.prototype, "preventDefault", {
    value: function preventDefault() {
      const state = retyped.get(this);
      if (state) state.cancelled = true;
      return apply(nativePreventDefault, this, []);
    },
    writable: true, configurable: true, enumerable: true,
  });
  if (nativeReturnValue && nativeReturnValue.set)
    defineProperty(Event.prototype, "returnValue", {
      get: nativeReturnValue.get,
      set: function returnValue(value) {
        const state = retyped.get(this);
        if (state && value === false) state.cancelled = true;
        apply(nativeReturnValue.set, this, [value]);
      },
      configurable: true, enumerable: nativeReturnValue.enumerable,
    });
});
