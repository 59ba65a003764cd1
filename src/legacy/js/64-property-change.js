// uses: 00-prelude 60-events 63-capture
// gives: nothing
// ------------------------------------------------------ onpropertychange

// The old control told an element's handlers that one of its properties
// changed: its value as the user types or a script writes it, checked, an
// attribute (className for class), a style property ("style.color"). Pages
// watch a text box with it as they type, or an element a script restyles.
// Only elements given a handler are watched: by the attribute in the page's
// markup, the onpropertychange property, or attachEvent("onpropertychange").
const watchedForChanges = new WeakSet();
const propertyHandlers = new WeakMap();
const ChangeObserver = MutationObserver;

const firePropertyChange = (element, propertyName) => {
  const event = new NativeEvent("propertychange", { bubbles: false, cancelable: false });
  defineProperty(event, "propertyName", { value: propertyName, enumerable: true, configurable: true });
  element.dispatchEvent(event);
};

// Style properties whose values differ between two style attribute texts.
const styleChanges = (before, after) => {
  const read = (text) => {
    const values = new Map();
    for (const item of String(text || "").split(";")) {
      const colon = item.indexOf(":");
      if (colon > 0) values.set(item.slice(0, colon).trim().toLowerCase(), item.slice(colon + 1).trim());
    }
    return values;
  };
  const old = read(before);
  const now = read(after);
  const names = new Set();
  for (const [name, value] of now) if (old.get(name) !== value) names.add(name);
  for (const name of old.keys()) if (!now.has(name)) names.add(name);
  const scriptName = (name) => (name === "float" ? "styleFloat" : name.replace(/-([a-z])/g, (m, c) => c.toUpperCase()));
  return [...names].map((name) => "style." + scriptName(name));
};

const attributeProperty = (name) => ({ class: "className", for: "htmlFor", readonly: "readOnly",
  maxlength: "maxLength", tabindex: "tabIndex", colspan: "colSpan", rowspan: "rowSpan" }[name] || name);

// A property a script writes on the element itself is reported too.
const reportedWrites = {
  value: [HTMLInputElement, HTMLTextAreaElement, HTMLSelectElement],
  checked: [HTMLInputElement],
  selectedIndex: [HTMLSelectElement],
  innerHTML: [Element],
  innerText: [HTMLElement],
};
const reportWrites = (element) => {
  for (const name of Object.keys(reportedWrites)) {
    const kind = reportedWrites[name].find((type) => element instanceof type);
    if (!kind) continue;
    let proto = kind.prototype;
    let native = getOwnPropertyDescriptor(proto, name);
    while (!native && (proto = Object.getPrototypeOf(proto))) native = getOwnPropertyDescriptor(proto, name);
    if (!native || !native.set) continue;
    defineProperty(element, name, {
      get() { return apply(native.get, this, []); },
      set(value) {
        const before = apply(native.get, this, []);
        apply(native.set, this, [value]);
        if (apply(native.get, this, []) !== before) firePropertyChange(this, name);
      },
      configurable: true, enumerable: false,
    });
  }
};

const watchForChanges = (element) => {
  if (!(element instanceof Element) || watchedForChanges.has(element)) return;
  watchedForChanges.add(element);
  new ChangeObserver((records) => {
    for (const record of records) {
      const name = record.attributeName;
      if (name === "onpropertychange") continue;
      if (name === "style") {
        for (const property of styleChanges(record.oldValue, element.getAttribute("style"))) firePropertyChange(element, property);
      } else {
        firePropertyChange(element, attributeProperty(name));
      }
    }
  }).observe(element, { attributes: true, attributeOldValue: true });
  // What the user changes: typing, a pick in a list, a box ticked.
  element.addEventListener("input", () => firePropertyChange(element, "value"));
  element.addEventListener("change", () => {
    if (element.localName === "select") firePropertyChange(element, "selectedIndex");
    else if (element.localName === "input" && /^(checkbox|radio)$/i.test(element.type)) firePropertyChange(element, "checked");
  });
  reportWrites(element);
};

const installMarkupHandler = (element) => {
  if (propertyHandlers.has(element)) return;
  const handler = attributeHandler(element, "onpropertychange");
  if (!handler) return;
  propertyHandlers.set(element, handler);
  element.addEventListener("propertychange", (event) => {
    const current = propertyHandlers.get(element);
    if (typeof current === "function" && apply(current, element, [event]) === false) event.preventDefault();
  });
  watchForChanges(element);
};

part(() => {
  if (!absent(HTMLElement.prototype, "onpropertychange")) return;
  accessor(HTMLElement.prototype, "onpropertychange", function onpropertychange() {
    return propertyHandlers.get(this) || null;
  }, function (value) {
    const first = !propertyHandlers.has(this);
    propertyHandlers.set(this, typeof value === "function" ? value : null);
    if (first) {
      const element = this;
      element.addEventListener("propertychange", (event) => {
        const current = propertyHandlers.get(element);
        if (typeof current === "function" && apply(current, element, [event]) === false) event.preventDefault();
      });
    }
    watchForChanges(this);
  });

  const attach = EventTarget.prototype.attachEvent;
  if (typeof attach === "function")
    define(EventTarget.prototype, "attachEvent", function attachEvent(name, ...rest) {
      if (/^onpropertychange$/i.test(String(name))) watchForChanges(this);
      return apply(attach, this, [name, ...rest]);
    });

  // Handlers in the page's markup: found once, when the document is read.
  const installAll = (root) => {
    for (const element of root.querySelectorAll("[onpropertychange]")) installMarkupHandler(element);
  };
  document.addEventListener("DOMContentLoaded", () => installAll(document), { once: true });
});
