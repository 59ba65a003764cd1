// ------------------------------------------------------------------ events

const listeners = new WeakMap();
const eventType = (name) => {
  const text = String(name);
  return /^on/i.test(text) && text.length > 2 ? text.slice(2).toLowerCase() : null;
};

part(() => {
  const proto = EventTarget.prototype;
  if (absent(proto, "attachEvent"))
    define(proto, "attachEvent", function attachEvent(name, handler) {
      const type = eventType(name);
      if (!type || typeof handler !== "function") return false;
      const target = this;
      let byType = listeners.get(target);
      if (!byType) listeners.set(target, (byType = new Map()));
      let byHandler = byType.get(type);
      if (!byHandler) byType.set(type, (byHandler = new Map()));
      if (byHandler.has(handler)) return true;
      // The old control called handlers on the window, the event in window.event.
      const listener = (event) => {
        const result = apply(handler, window, [event]);
        if (result === false) event.preventDefault();
        return result;
      };
      byHandler.set(handler, listener);
      target.addEventListener(type, listener, false);
      return true;
    });

  if (absent(proto, "detachEvent"))
    define(proto, "detachEvent", function detachEvent(name, handler) {
      const type = eventType(name);
      const byType = listeners.get(this);
      const byHandler = byType && type && byType.get(type);
      const listener = byHandler && byHandler.get(handler);
      if (!listener) return;
      byHandler.delete(handler);
      this.removeEventListener(type, listener, false);
    });

  const quiet = new Set(["focus", "blur", "load", "unload", "mouseenter", "mouseleave", "readystatechange", "abort", "error", "scroll"]);
  const fixed = new Set(["type", "target", "srcElement", "currentTarget", "eventPhase", "bubbles", "cancelable",
    "defaultPrevented", "returnValue", "cancelBubble", "timeStamp", "isTrusted"]);
  if (absent(proto, "fireEvent"))
    define(proto, "fireEvent", function fireEvent(name, template) {
      const type = eventType(name);
      if (!type) throw new TypeError("Invalid argument.");
      // A plain event: handlers run, the element's own default action does not.
      const event = new Event(type, { bubbles: !quiet.has(type), cancelable: true });
      if (template && typeof template === "object") {
        for (const key of Object.keys(template)) {
          if (!fixed.has(key)) defineProperty(event, key, { value: template[key], writable: true, configurable: true, enumerable: true });
        }
      }
      return this.dispatchEvent(event);
    });

  if (absent(Document.prototype, "createEventObject"))
    define(Document.prototype, "createEventObject", function createEventObject(from) {
      const template = {};
      if (from && typeof from === "object") {
        for (const key of ["keyCode", "charCode", "which", "button", "buttons", "clientX", "clientY", "screenX", "screenY",
          "offsetX", "offsetY", "x", "y", "altKey", "ctrlKey", "shiftKey", "metaKey", "fromElement", "toElement", "relatedTarget"]) {
          if (from[key] !== undefined) template[key] = from[key];
        }
      }
      return template;
    });
});
