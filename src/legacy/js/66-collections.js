// uses: 00-prelude
// gives: collectionOperations
// ------------------------------------------------ IE's collections

// document.all.tags("td"), element.all (with tags(), item(name) and calls
// as a function), document.frames("name"), form.item(...), and
// getElementById finding an element by its name as the old control did.
// Each is made when a page first asks for it; nothing is walked before.

// IE's item(name or index, index among those of that name).
const itemOf = (list, name, index) => {
  if (name === undefined) return null;
  if (typeof name === "number" || /^\d+$/.test(String(name))) return list[Number(name)] || null;
  const key = String(name);
  const found = Array.prototype.filter.call(list, (element) => element.id === key || element.getAttribute("name") === key);
  if (index !== undefined) return found[Number(index) | 0] || null;
  if (!found.length) return null;
  return found.length === 1 ? found[0] : found;
};

const tagsOf = (root) => function tags(name) {
  return root.getElementsByTagName(String(name));
};
// urns(): no element has a behaviour here.
const noElements = () => document.createDocumentFragment().children;

// A collection that is also IE's: callable, with item, tags and urns, its
// members by index and by name.
const ieCollection = (list, root) => {
  const members = { tags: tagsOf(root), urns: noElements, item: (name, index) => itemOf(list, name, index),
    namedItem: (name) => itemOf(list, name) };
  return new Proxy(function all() {}, {
    apply(target, self, args) { return itemOf(list, args[0], args[1]); },
    get(target, key) {
      if (typeof key === "string") {
        if (Object.prototype.hasOwnProperty.call(members, key)) return members[key];
        if (key === "length") return list.length;
        if (/^\d+$/.test(key)) return list[Number(key)];
        if (!(key in list)) { const named = itemOf(list, key); return named === null ? undefined : named; }
      }
      const value = Reflect.get(list, key, list);
      return typeof value === "function" ? value.bind(list) : value;
    },
    has(target, key) { return key in list || (typeof key === "string" && itemOf(list, key) !== null); },
  });
};

part(() => {
  if (typeof HTMLAllCollection === "function" && absent(HTMLAllCollection.prototype, "tags")) {
    define(HTMLAllCollection.prototype, "tags", function tags(name) { return document.getElementsByTagName(String(name)); });
    define(HTMLAllCollection.prototype, "urns", function urns() { return noElements(); });
  }
});

part(() => {
  if (!absent(Element.prototype, "all")) return;
  const made = new WeakMap();
  accessor(Element.prototype, "all", function all() {
    let collection = made.get(this);
    if (!collection) made.set(this, (collection = ieCollection(this.getElementsByTagName("*"), this)));
    return collection;
  }, function (value) { expando(this, "all", value); });
});

part(() => {
  if (!absent(Document.prototype, "frames")) return;
  const made = new WeakMap();
  accessor(Document.prototype, "frames", function frames() {
    const view = this.defaultView;
    if (!view) return null;
    if (made.has(this)) return made.get(this);
    const collection = new Proxy(function frames() {}, {
      apply(target, self, args) {
        const key = args[0];
        return typeof key === "number" ? view.frames[key] : view.frames[String(key)];
      },
      get(target, key) {
        if (key === "item") return (name) => (typeof name === "number" ? view.frames[name] : view.frames[String(name)]);
        return view.frames[key];
      },
      has(target, key) { return key in view.frames; },
    });
    made.set(this, collection);
    return collection;
  }, function (value) { expando(this, "frames", value); });
});

// Collections called as functions: table.rows(0), row.cells(1),
// document.forms("order"), form.elements("q", 1), select.options(2),
// element.children(0). The page gets the engine's collection behind a
// callable view, so `typeof` says "function", as it did for the collections
// of the WebKit browsers of that time, which libraries allowed for: what a
// collection is, they tell by its class (Object.prototype.toString), its
// prototype and its item(), and those stay the engine's. Everything else,
// writes included (options.length = 0, options[i] = new Option), goes to
// the collection itself.
//
// Only the engine's own operations of the collections (item, namedItem,
// add, remove) are bound to the collection, as they refuse a view for
// `this`; anything else read off a view (its constructor, Object's methods,
// functions a page added) is handed over as it is, so that
// `rows.constructor === HTMLCollection` and a page's own method sees the
// view for `this`, as in the bare engine.
const collectionOperations = new Set();
for (const name of ["HTMLCollection", "HTMLFormControlsCollection", "HTMLOptionsCollection", "HTMLAllCollection"]) {
  const proto = window[name] && window[name].prototype;
  if (!proto) continue;
  for (const key of Reflect.ownKeys(proto)) {
    const own = getOwnPropertyDescriptor(proto, key);
    if (key !== "constructor" && typeof own.value === "function") collectionOperations.add(own.value);
  }
}
const callableViews = new WeakMap();
const formElements = getterOf(HTMLFormElement.prototype, "elements");
// JSON.stringify leaves out what is callable; it writes the view as the
// engine writes the collection: its own enumerable members.
const jsonOf = (list) => () => {
  const copy = {};
  for (const key of Object.keys(list)) Object.defineProperty(copy, key, { value: list[key], enumerable: true });
  return copy;
};
// The view is a function whose prototype is the collection itself, behind a
// proxy with no trap for reads: an index, a name or a member read off the
// view is the engine's own lookup on the collection, with no script of ours
// in between. The collection's accessors (length, selectedIndex) and the
// engine's operations are the function's own, handed to the collection, as
// they refuse a view for `this`. Writes, keys and descriptors are the
// collection's, through the proxy's traps.
const makeView = (list) => {
  const target = (name, index) => itemOf(list, name, index);
  delete target.name; // a member named "name" is the collection's
  Object.setPrototypeOf(target, list);
  delete target.length;
  for (let proto = Object.getPrototypeOf(list); proto && proto !== Object.prototype; proto = Object.getPrototypeOf(proto)) {
    for (const key of Reflect.ownKeys(proto)) {
      if (key === "constructor" || Reflect.getOwnPropertyDescriptor(target, key)) continue;
      const { value, get, set } = getOwnPropertyDescriptor(proto, key);
      if (get || set) {
        defineProperty(target, key, {
          get: get && function () { return apply(get, list, []); },
          set: set && function (to) { apply(set, list, [to]); },
          configurable: true,
        });
      } else if (collectionOperations.has(value)) {
        define(target, key, { [key](...args) { return apply(value, list, args); } }[key]);
      }
    }
  }
  if (!("toJSON" in list)) define(target, "toJSON", jsonOf(list));
  return new Proxy(target, {
    set(to, key, value) { return Reflect.set(list, key, value, list); },
    has(to, key) { return key in list; },
    deleteProperty(to, key) { return Reflect.deleteProperty(list, key); },
    ownKeys() { return Reflect.ownKeys(list); },
    getOwnPropertyDescriptor(to, key) { return Reflect.getOwnPropertyDescriptor(list, key); },
    defineProperty(to, key, descriptor) { return Reflect.defineProperty(list, key, descriptor); },
    // The collection refuses, and the view stays usable (a view made
    // inextensible would break its own traps).
    preventExtensions() { return Reflect.preventExtensions(list); },
    getPrototypeOf() { return Object.getPrototypeOf(list); },
  });
};
const callableView = (list) => {
  let view = callableViews.get(list);
  if (!view) {
    view = makeView(list);
    callableViews.set(list, view);
  }
  return view;
};

// The collections the old control's reference gives as callable.
part(() => {
  const callables = [
    [Document.prototype, ["forms", "images", "links", "anchors", "scripts", "embeds", "plugins", "applets"]],
    [HTMLTableElement.prototype, ["rows", "tBodies"]],
    [HTMLTableSectionElement.prototype, ["rows"]],
    [HTMLTableRowElement.prototype, ["cells"]],
    [HTMLFormElement.prototype, ["elements"]],
    [HTMLFieldSetElement.prototype, ["elements"]],
    [HTMLSelectElement.prototype, ["options"]],
    [HTMLMapElement.prototype, ["areas"]],
    [Element.prototype, ["children"]],
  ];
  for (const [proto, names] of callables) {
    for (const name of names) {
      const own = getOwnPropertyDescriptor(proto, name);
      if (!own || !own.get) continue;
      const nativeGet = own.get;
      accessor(proto, name, function () {
        const list = apply(nativeGet, this, []);
        return list === null || typeof list !== "object" ? list : callableView(list);
      }, own.set);
    }
  }
});

part(() => {
  const proto = HTMLFormElement.prototype;
  if (absent(proto, "item"))
    define(proto, "item", function item(name, index) { return itemOf(apply(formElements, this, []), name, index); });
  if (absent(proto, "namedItem"))
    define(proto, "namedItem", function namedItem(name) { return itemOf(apply(formElements, this, []), name); });
  if (absent(proto, "tags"))
    define(proto, "tags", function tags(name) { return this.getElementsByTagName(String(name)); });
});

// getElementById finds, when no element has that id, the first that has
// it as its name.
part(() => {
  const byId = Document.prototype.getElementById;
  const byName = Document.prototype.getElementsByName;
  define(Document.prototype, "getElementById", function getElementById(id) {
    const found = apply(byId, this, arguments);
    if (found || !arguments.length) return found;
    return apply(byName, this, [id])[0] || null;
  });
});
