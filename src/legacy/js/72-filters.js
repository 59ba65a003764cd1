// uses: 00-prelude
// gives: nothing
// ------------------------------------------------ filter: alpha(opacity=N)

// IE's opacity: style.filter = "alpha(opacity=30)" (or the
// DXImageTransform.Microsoft.Alpha form) gives the element that opacity, and
// reads back as written; element.filters.alpha.opacity (also
// filters("alpha"), filters.item(...)) reads and sets it. Other filters are
// not drawn; a filter value the engine knows (blur(2px), none) is the
// engine's own.
const ieFilters = new WeakMap(); // style declaration -> the IE filter text written
const alphaOpacity = (text) => {
  const found = /alpha\s*\(([^)]*)\)/i.exec(text);
  if (!found) return null;
  const value = /opacity\s*[=:]\s*([\d.]+)/i.exec(found[1]);
  return value ? Math.max(0, Math.min(100, Number(value[1]))) : 100;
};
// An address (url(...), an SVG filter in a data address) is the engine's,
// whatever it holds.
const isIeFilter = (text) => /(^|\s)(alpha|progid\s*:|(?!url\s*\()[a-z]+\s*\([^)]*=)/i.test(text);

part(() => {
  const proto = CSSStyleDeclaration.prototype;
  // The engine answers style.filter by name, without an accessor of its own
  // on the prototype: the same through the property's name.
  const native = getOwnPropertyDescriptor(proto, "filter") || {
    get() { return this.getPropertyValue("filter"); },
    set(value) { this.setProperty("filter", value); },
  };
  accessor(proto, "filter", function filter() {
    const written = ieFilters.get(this);
    return written !== undefined ? written : apply(native.get, this, []);
  }, function (value) {
    const text = value === null || value === undefined ? "" : String(value);
    const had = ieFilters.has(this);
    if (!isIeFilter(text)) {
      ieFilters.delete(this);
      if (had) this.removeProperty("opacity");
      apply(native.set, this, [text]);
      return;
    }
    ieFilters.set(this, text);
    const opacity = alphaOpacity(text);
    if (opacity === null) this.removeProperty("opacity");
    else this.setProperty("opacity", String(opacity / 100));
  });
});

part(() => {
  if (!absent(Element.prototype, "filters")) return;
  const alphaNames = new Set(["alpha", "dximagetransform.microsoft.alpha"]);
  accessor(Element.prototype, "filters", function filters() {
    const element = this;
    const style = element.style;
    const written = style ? ieFilters.get(style) : undefined;
    // Like IE: only a filter the element has is there.
    const alpha = written !== undefined && alphaOpacity(written) !== null ? {
      get opacity() { return alphaOpacity(ieFilters.get(style) || "") ?? 100; },
      set opacity(value) { style.filter = "alpha(opacity=" + Math.round(Number(value)) + ")"; },
      enabled: true,
    } : undefined;
    const find = (name) => (alphaNames.has(String(name).toLowerCase()) ? alpha : undefined);
    const collection = function filters_(name) { return find(name); };
    define(collection, "item", (name) => (typeof name === "number" ? (name === 0 ? alpha : undefined) : find(name)));
    define(collection, "length", alpha ? 1 : 0);
    if (alpha) {
      define(collection, "alpha", alpha);
      define(collection, "DXImageTransform.Microsoft.Alpha", alpha);
      define(collection, 0, alpha);
    }
    return collection;
  }, function (value) { expando(this, "filters", value); });
});

// IE's style object also answers getAttribute, setAttribute and
// removeAttribute with a property's script name ("backgroundColor",
// "filter"): IE paths clear a filter with style.removeAttribute("filter")
// once an element is opaque again. Through the accessors above, so a filter
// removed this way takes its opacity with it.
part(() => {
  const proto = CSSStyleDeclaration.prototype;
  if (!absent(proto, "removeAttribute")) return;
  const cssName = (name) => String(name).replace(/[A-Z]/g, (c) => "-" + c.toLowerCase());
  define(proto, "getAttribute", function getAttribute(name) {
    const key = String(name);
    const value = key in this ? this[key] : this.getPropertyValue(cssName(key));
    return value === undefined ? null : value;
  });
  define(proto, "setAttribute", function setAttribute(name, value) {
    const key = String(name);
    if (key in this) this[key] = value;
    else this.setProperty(cssName(key), String(value));
  });
  define(proto, "removeAttribute", function removeAttribute(name) {
    const key = String(name);
    const had = (key in this ? this[key] : this.getPropertyValue(cssName(key))) || "";
    if (key in this) this[key] = "";
    else this.removeProperty(cssName(key));
    return had !== "";
  });
});
