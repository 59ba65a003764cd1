// uses: 00-prelude
// gives: nothing
// ------------------------------------------------------------------ events

const listeners = privateSlot();

// IE's numbers for mouse buttons, as bits of what is held: 1 left, 2 right,
// 4 middle (the standard's `buttons`). Pressing or releasing one names that
// one; a click names none; anything else, a move above all, names the
// buttons held then: drag code of the time ends a drag on a move that
// reports none.
const NativeMouseEvent = MouseEvent;
const nativeButton = getterOf(MouseEvent.prototype, "button");
const nativeButtons = getterOf(MouseEvent.prototype, "buttons");
const nativeType = getterOf(Event.prototype, "type");
const buttonBits = [1, 4, 2, 8, 16];
const ieButton = (event) => {
  const type = apply(nativeType, event, []);
  if (type === "mousedown" || type === "mouseup") return buttonBits[apply(nativeButton, event, [])] || 0;
  if (type === "click" || type === "dblclick") return 0;
  return apply(nativeButtons, event, []) & 7;
};

// What IE's handlers and window.event see of an event: the event itself but
// for IE's button numbers. One view per event, so window.event is the event
// a handler got. A view's members are defined once for each kind of event
// (on a prototype of its own, below the event's, so `instanceof` and the
// constants answer as for the event) and hand every read, write and call to
// the event the view stands for.
class EventView {
  #event;
  constructor(event) { this.#event = event; }
  static eventOf(view) { return view.#event; }
  static isView(object) { return typeof object === "object" && object !== null && #event in object; }
}
const eventOf = EventView.eventOf;
const isView = EventView.isView;
const viewKinds = new Map();
const viewKind = (proto) => {
  let View = viewKinds.get(proto);
  if (View) return View;
  View = class extends EventView {};
  const made = View.prototype;
  delete made.constructor;
  // What the view's members leave out is the event's: what a page put on the
  // event before it was fired or a listener wrote on it, read and written
  // through the view, as on the event itself.
  Object.setPrototypeOf(made, new Proxy(proto, {
    get: (to, key, view) => (isView(view) ? eventOf(view)[key] : Reflect.get(to, key, view)),
    set: (to, key, value, view) => (isView(view) ? Reflect.set(eventOf(view), key, value) : Reflect.set(to, key, value, view)),
    getPrototypeOf: (to) => to,
  }));
  const defined = new Set(["constructor"]);
  // Enumerable as the event's own: code of the time copies an event member
  // by member (for...in) to use it after its handler.
  const forward = (name, own) => {
    if (defined.has(name)) return;
    defined.add(name);
    const enumerable = !!own.enumerable;
    if (name === "button") {
      defineProperty(made, name, { get: function button() { return ieButton(eventOf(this)); }, configurable: true, enumerable });
    } else if (own.get || own.set) {
      const { get, set } = own;
      defineProperty(made, name, {
        get: get && function () { return apply(get, eventOf(this), []); },
        set: set && function (value) { apply(set, eventOf(this), [value]); },
        configurable: true, enumerable,
      });
    } else if (typeof own.value === "function") {
      const method = own.value;
      defineProperty(made, name, {
        value: { [name](...args) { return apply(method, eventOf(this), args); } }[name],
        writable: true, configurable: true, enumerable,
      });
    } else {
      defineProperty(made, name, { value: own.value, writable: false, configurable: true, enumerable }); // a constant
    }
  };
  for (let from = proto; from && from !== Object.prototype; from = Object.getPrototypeOf(from)) {
    for (const name of Reflect.ownKeys(from)) forward(name, getOwnPropertyDescriptor(from, name));
  }
  // The event's own member, read off the event itself.
  forward("isTrusted", { get() { return this.isTrusted; }, enumerable: true });
  viewKinds.set(proto, View);
  return View;
};
// The view of the event being handled is at hand (a handler reads
// window.event again and again); the view of an event still being
// dispatched when another comes (an event a handler fires) is kept until
// its handlers read it again.
const nativeEventPhase = getterOf(Event.prototype, "eventPhase");
const outerViews = new WeakMap();
let lastEvent = null;
let lastView = null;
const ieEvent = (event) => {
  if (event === lastEvent) return lastView;
  if (!(event instanceof NativeMouseEvent)) return event;
  let view = outerViews.get(event);
  if (!view) {
    const View = viewKind(Object.getPrototypeOf(event));
    view = new View(event);
  }
  if (lastEvent !== null && apply(nativeEventPhase, lastEvent, []) !== NativeEvent.NONE) outerViews.set(lastEvent, lastView);
  lastEvent = event;
  lastView = view;
  return view;
};

// Handlers of every kind see the buttons held during a move, as IE reported
// them; the standard reports 0 there, which IE's drag code takes for "the
// button was let go". Everywhere else the engine's numbers stay.
part(() => {
  defineProperty(MouseEvent.prototype, "button", {
    get: function button() {
      if (apply(nativeType, this, []) === "mousemove") return apply(nativeButtons, this, []) & 7;
      return apply(nativeButton, this, []);
    },
    configurable: true, enumerable: true, // as the engine's, for a copy made by for...in
  });
});

part(() => {
  let owner = window;
  while (owner && !getOwnPropertyDescriptor(owner, "event")) owner = Object.getPrototypeOf(owner);
  const current = owner && getOwnPropertyDescriptor(owner, "event").get;
  if (!current) return;
  accessor(window, "event", function event() {
    const value = apply(current, window, []);
    return value ? ieEvent(value) : value;
  }, function (value) { expando(window, "event", value); });
});
// A page names the same few events again and again as its widgets come
// and go.
const eventTypes = new Map();
const eventType = (name) => {
  let type = typeof name === "string" ? eventTypes.get(name) : undefined;
  if (type === undefined) {
    const text = String(name);
    type = /^on/i.test(text) && text.length > 2 ? text.slice(2).toLowerCase() : null;
    if (typeof name === "string" && eventTypes.size < 256) eventTypes.set(name, type);
  }
  return type;
};

part(() => {
  const proto = EventTarget.prototype;
  // A handler's listener calls it the same way whatever it was attached to,
  // so each handler has one: the engine's own bookkeeping of listeners then
  // keeps a handler attached once to a target and a type, as the old
  // control did, and finds it again when it is detached.
  if (absent(proto, "attachEvent"))
    define(proto, "attachEvent", function attachEvent(name, handler) {
      const type = eventType(name);
      if (!type || typeof handler !== "function") return false;
      let listener = listeners.get(handler);
      if (!listener) {
        // The old control called handlers on the window, the event in window.event.
        listener = (event) => {
          const result = apply(handler, window, [ieEvent(event)]);
          if (result === false) event.preventDefault();
          return result;
        };
        listeners.set(handler, listener);
      }
      this.addEventListener(type, listener, false);
      return true;
    });

  if (absent(proto, "detachEvent"))
    define(proto, "detachEvent", function detachEvent(name, handler) {
      const type = eventType(name);
      const listener = type && typeof handler === "function" ? listeners.get(handler) : undefined;
      if (listener) this.removeEventListener(type, listener, false);
    });

  const quiet = new Set(["focus", "blur", "load", "unload", "mouseenter", "mouseleave", "readystatechange", "abort", "error", "scroll"]);
  const fixed = new Set(["type", "target", "srcElement", "currentTarget", "eventPhase", "bubbles", "cancelable",
    "defaultPrevented", "returnValue", "cancelBubble", "timeStamp", "isTrusted"]);
  if (absent(proto, "fireEvent"))
    define(proto, "fireEvent", function fireEvent(name, template) {
      const type = eventType(name);
      if (!type) throw new TypeError("Invalid argument.");
      // A plain event: handlers run, the element's own default action does not.
      const event = new NativeEvent(type, { bubbles: !quiet.has(type), cancelable: true });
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
