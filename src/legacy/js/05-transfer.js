// uses: nothing
// gives: toTransfer
// A value on its way to another page (a dialog's arguments, its returnValue):
// turned into what JSON can carry, as a transfer array (empty for undefined,
// else the value as its one element). The shell reads the same form back.
function toTransfer(value) {
  const seen = [];
  const toString = Object.prototype.toString;
  const convert = (item, depth) => {
    if (item === null) return null;
    const type = typeof item;
    if (type === "string" || type === "boolean") return item;
    if (type === "number") return Number.isFinite(item) ? item : null;
    if (type !== "object") return undefined;
    if (depth > 64 || seen.indexOf(item) >= 0) return null;
    try {
      if (item.window === item) return null;
      if (typeof item.nodeType === "number" && typeof item.nodeName === "string") return null;
    } catch { return null; }
    const kind = toString.call(item);
    if (kind === "[object Date]") {
      const time = Date.prototype.getTime.call(item);
      return Number.isFinite(time) ? new Date(time).toISOString() : null;
    }
    if (kind === "[object String]") return String.prototype.valueOf.call(item);
    if (kind === "[object Number]") {
      const n = Number.prototype.valueOf.call(item);
      return Number.isFinite(n) ? n : null;
    }
    if (kind === "[object Boolean]") return Boolean.prototype.valueOf.call(item);
    seen.push(item);
    let result;
    if (Array.isArray(item)) {
      result = [];
      for (let i = 0; i < item.length; ++i) {
        const v = convert(item[i], depth + 1);
        result.push(v === undefined ? null : v);
      }
    } else {
      result = {};
      for (const key of Object.keys(item)) {
        const v = convert(item[key], depth + 1);
        if (v !== undefined)
          Object.defineProperty(result, key, { value: v, enumerable: true, writable: true, configurable: true });
      }
    }
    seen.pop();
    return result;
  };
  if (value === undefined) return [];
  const converted = convert(value, 0);
  return converted === undefined ? [] : [converted];
}
