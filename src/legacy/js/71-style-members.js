// uses: 00-prelude
// gives: recalcExpressions
// ------------------------------------------------ IE's style members

// style.pixelLeft/Top/Width/Height (the length in pixels, a number),
// posLeft/... (the number in the length's own unit), styleFloat,
// runtimeStyle, setExpression/getExpression/removeExpression, and the
// behaviour calls, inert.
const pixelsPer = { px: 1, pt: 4 / 3, pc: 16, in: 96, cm: 96 / 2.54, mm: 96 / 25.4 };
const lengthParts = (text) => {
  const match = /^\s*(-?[\d.]+)\s*([a-z%]*)\s*$/i.exec(String(text || ""));
  return match ? [Number(match[1]), (match[2] || "px").toLowerCase()] : null;
};

part(() => {
  const proto = CSSStyleDeclaration.prototype;
  for (const side of ["Left", "Top", "Width", "Height", "Right", "Bottom"]) {
    const name = side.toLowerCase();
    if (absent(proto, "pixel" + side))
      accessor(proto, "pixel" + side, function () {
        const parts = lengthParts(this.getPropertyValue(name));
        return parts && pixelsPer[parts[1]] ? Math.round(parts[0] * pixelsPer[parts[1]]) : 0;
      }, function (value) { this.setProperty(name, (Number(value) | 0) + "px"); });
    if (absent(proto, "pos" + side))
      accessor(proto, "pos" + side, function () {
        const parts = lengthParts(this.getPropertyValue(name));
        return parts ? parts[0] : 0;
      }, function (value) {
        const parts = lengthParts(this.getPropertyValue(name));
        this.setProperty(name, Number(value) + (parts ? parts[1] : "px"));
      });
  }
  if (absent(proto, "styleFloat"))
    accessor(proto, "styleFloat", function () { return this.getPropertyValue("float"); },
      function (value) { this.setProperty("float", value === null || value === undefined ? "" : String(value)); });
  // Kept for the calls that read it back; no behaviour file is loaded.
  const behaviors = new WeakMap();
  if (absent(proto, "behavior"))
    accessor(proto, "behavior", function () { return behaviors.get(this) || ""; },
      function (value) { behaviors.set(this, String(value)); });
});

// runtimeStyle: over the element's own style and its style sheets, without
// being its style. Here it is its style attribute, each value written with
// priority over the sheets, and reads what was written through it.
const runtimeStyles = new WeakMap();
const cssPropertyName = (name) => (name === "cssFloat" || name === "styleFloat" ? "float"
  : name.replace(/[A-Z]/g, (c) => "-" + c.toLowerCase()));
part(() => {
  if (!absent(Element.prototype, "runtimeStyle")) return;
  accessor(Element.prototype, "runtimeStyle", function runtimeStyle() {
    let view = runtimeStyles.get(this);
    if (view) return view;
    const style = this.style;
    if (!style) return null;
    const written = new Set();
    view = new Proxy(style, {
      get(target, key) {
        if (typeof key !== "string") return Reflect.get(target, key, target);
        if (key === "cssText") return [...written].map((name) => name + ": " + target.getPropertyValue(name)).join("; ");
        const value = Reflect.get(target, key, target);
        if (typeof value === "function") return value.bind(target);
        if (typeof value !== "string" || key === "filter") return value;
        return written.has(cssPropertyName(key)) ? value : "";
      },
      set(target, key, value) {
        if (typeof key !== "string" || !(key in target) || key === "filter" || typeof target[key] !== "string")
          return Reflect.set(target, key, value, target);
        const name = cssPropertyName(key);
        const text = value === null || value === undefined ? "" : String(value);
        if (text) { target.setProperty(name, text, "important"); written.add(name); }
        else { target.removeProperty(name); written.delete(name); }
        return true;
      },
    });
    runtimeStyles.set(this, view);
    return view;
  }, undefined);
});

// setExpression: the property is worked out from the expression (`this` the
// element) when it is set, when the window is resized or scrolled, and on
// document.recalc(), as the old control kept such values current (IE 6's
// way to hold an element in place: jQuery blockUI's layers).
const expressions = new Map(); // element -> Map(property -> { source, run })
const styleOwner = (style) => {
  for (const element of document.querySelectorAll("[style]")) if (element.style === style) return element;
  return null;
};
const runExpression = (element, property, entry) => {
  let value;
  try {
    value = apply(entry.run, element, []);
  } catch (e) {
    if (!entry.reported) { entry.reported = true; setTimeout(() => { throw e; }); }
    return;
  }
  if (property.startsWith("style.")) element.style[property.slice(6)] = value;
  else element[property] = value;
};
let expressionsWatched = false;
const recalcExpressions = () => {
  for (const [element, properties] of expressions) {
    // An element taken out of the page is done with (blockUI's layers, each unblock).
    if (!element.isConnected) { expressions.delete(element); continue; }
    for (const [property, entry] of properties) runExpression(element, property, entry);
  }
};
const setExpressionOn = (element, property, source) => {
  const text = String(source);
  let run;
  try {
    run = new Function("with (this.ownerDocument) { return (" + text + "\n); }");
  } catch { throw new SyntaxError("Syntax error"); }
  let properties = expressions.get(element);
  if (!properties) expressions.set(element, (properties = new Map()));
  const entry = { source: text, run, reported: false };
  properties.set(property, entry);
  runExpression(element, property, entry);
  if (!expressionsWatched) {
    expressionsWatched = true;
    window.addEventListener("resize", recalcExpressions);
    window.addEventListener("scroll", recalcExpressions);
  }
};
const removeExpressionOn = (element, property) => {
  const properties = element && expressions.get(element);
  if (!properties || !properties.delete(property)) return false;
  if (!properties.size) expressions.delete(element);
  return true;
};
const expressionOf = (element, property) => {
  const properties = element && expressions.get(element);
  const entry = properties && properties.get(property);
  return entry ? entry.source : undefined;
};

part(() => {
  const styleProto = CSSStyleDeclaration.prototype;
  // A style kept for an element not (yet) in the document keeps its
  // expression unused.
  const pending = new WeakMap();
  if (absent(styleProto, "setExpression")) {
    define(styleProto, "setExpression", function setExpression(name, source) {
      const element = styleOwner(this);
      if (element) setExpressionOn(element, "style." + String(name), source);
      else pending.set(this, { ...(pending.get(this) || {}), [String(name)]: String(source) });
    });
    define(styleProto, "getExpression", function getExpression(name) {
      const kept = pending.get(this);
      if (kept && String(name) in kept) return kept[String(name)];
      return expressionOf(styleOwner(this), "style." + String(name));
    });
    define(styleProto, "removeExpression", function removeExpression(name) {
      const kept = pending.get(this);
      if (kept && String(name) in kept) { delete kept[String(name)]; return true; }
      return removeExpressionOn(styleOwner(this), "style." + String(name));
    });
  }
  const proto = Element.prototype;
  if (absent(proto, "setExpression")) {
    define(proto, "setExpression", function setExpression(name, source) { setExpressionOn(this, String(name), source); });
    define(proto, "getExpression", function getExpression(name) { return expressionOf(this, String(name)); });
    define(proto, "removeExpression", function removeExpression(name) { return removeExpressionOn(this, String(name)); });
  }
  // Behaviours (.htc files) are not loaded: the calls answer as for one
  // that is not there.
  if (absent(proto, "addBehavior")) define(proto, "addBehavior", function addBehavior() { return 0; });
  if (absent(proto, "removeBehavior")) define(proto, "removeBehavior", function removeBehavior() { return false; });
});
