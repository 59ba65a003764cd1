// uses: 00-prelude 50-activex 60-events 64-property-change 66-collections
// gives: nothing
// --------------------------------------------- what libraries see at start

// Pages test for IE by the calls this script gives them (`attachEvent`,
// `ActiveXObject`, a truthy `document.all`) and take their IE code, which
// then works. Libraries of the time make the same tests once, while their
// own code starts, and then run code written for IE's own DOM, which this
// engine is not: Prototype (attachEvent) builds elements with an attribute
// "classname", finds nothing with its IE selector and reads IE's button
// numbers from standard events; MooTools 1.2 (ActiveXObject) clones through
// IE's mergeAttributes; Dojo's loader (attachEvent) waits for IE's script
// states and Dojo's browser sniffing (document.all) takes IE 6's paths.
// While a library known here starts, these three look as the engine has
// them, so it takes the paths it takes in a bare view with the same agent;
// the page's own code, and the library's later calls, see them all.
//
// A library is told by what its running file holds, whatever the file is
// called (a page's own prototype-ext.js is not Prototype, a Prototype saved
// as common.js is), at the first of these reads while that file runs:
// Prototype by its global `Prototype`, which the file declares and is still
// filling in (its first read is in that object's literal); Dojo's loader by
// the source of the function reading (the loader's own, which adds its
// feature test "ie-event-behavior"); a script written into the page by its opening text; MooTools
// (whole or loaded file by file) by the state it has reached. Dojo's modules run their code
// later, from the loader's callbacks: a read of document.all comes from one
// of them when the code reading it is in the folders of the dojo, dijit or
// dojox packages beside a Dojo loader seen on this page.
const libraryRules = [
  { name: "Prototype", text: /\bvar\s+Prototype\s*=\s*\{\s*Version\s*:/,
    declaring: () => {
      const own = getOwnPropertyDescriptor(window, "Prototype");
      return !!own && "value" in own && own.value === undefined;
    } },
  { name: "MooTools", text: /\bvar\s+MooTools\s*=\s*\{\s*['"]?version['"]?\s*:/,
    // Core.js has run (whole, or file by file before Browser.js, which tells
    // the browser): MooTools is there and has not told the browser yet.
    starting: () => {
      const moo = window.MooTools;
      const browser = window.Browser;
      return !!(moo && typeof moo.version === "string" && browser && browser.Engine && browser.Engine.name === "unknown");
    } },
  { name: "Dojo", loader: true, source: /\.add\(\s*["']ie-event-behavior["']/ },
];
const scriptCurrent = getterOf(Document.prototype, "currentScript");
const scriptSource = getterOf(HTMLScriptElement.prototype, "src");
const nodeText = getterOf(Node.prototype, "textContent");
const elementAttribute = Element.prototype.getAttribute;
const captureStack = Error.captureStackTrace;
const stringSlice = String.prototype.slice;
const regexpTest = RegExp.prototype.test;
const ownDocument = document;
const documentAddress = getterOf(Node.prototype, "baseURI");

// Where the packages of each Dojo loader seen on this page are: the folder
// above the loader's own.
const dojoPackageRoots = [];
// Each calling file's verdict, told again once another loader is seen.
const dojoFiles = new Map();

const isArray = Array.isArray;

// Where the code that called `getter` is: the engine's record of that one
// call, not formatted into text (a page reads document.all often, and on
// a page with Dojo each read asks this).
const callerSite = (getter) => {
  if (typeof captureStack !== "function") return null;
  const holder = {};
  const limit = Error.stackTraceLimit;
  const before = Error.prepareStackTrace;
  try {
    Error.stackTraceLimit = 1;
    Error.prepareStackTrace = (error, frames) => frames;
    apply(captureStack, Error, [holder, getter]);
    const sites = holder.stack;
    return isArray(sites) && sites.length ? sites[0] : null;
  } catch {
    return null;
  } finally {
    Error.prepareStackTrace = before;
    Error.stackTraceLimit = limit;
  }
};

// The source of the function whose code called `getter`: a script's own,
// unless it runs in strict mode (the engine does not give those out).
const callerSource = (getter) => {
  const site = callerSite(getter);
  const code = site && site.getFunction();
  return typeof code === "function" ? apply(functionText, code, []) : "";
};

const ruleFor = (script, getter) => {
  if (!(script instanceof HTMLScriptElement)) return null;
  if (apply(elementAttribute, script, ["src"]) === null) {
    const opening = apply(stringSlice, String(apply(nodeText, script, [])), [0, 4000]);
    for (const rule of libraryRules)
      if (rule.text && apply(regexpTest, rule.text, [opening])) return rule;
  }
  for (const rule of libraryRules) {
    if (rule.declaring && rule.declaring()) return rule;
  }
  const source = callerSource(getter);
  for (const rule of libraryRules) {
    if (!rule.source || !apply(regexpTest, rule.source, [source])) continue;
    if (rule.loader) {
      const address = String(apply(scriptSource, script, [])).replace(/[?#].*$/, "");
      if (address) dojoPackageRoots.push(new NativeURL("..", address).href);
      dojoFiles.clear();
    }
    return rule;
  }
  return null;
};

// The rule of the library whose file is running now, or null. A script
// element is told once.
const verdicts = new WeakMap();
let lastScript = null;
let lastVerdict = null;
const startingRules = libraryRules.filter((rule) => rule.starting);
const libraryStarting = (getter) => {
  const script = apply(scriptCurrent, ownDocument, []);
  if (!script) return null;
  if (script !== lastScript) {
    let verdict = verdicts.get(script);
    if (verdict === undefined) verdicts.set(script, (verdict = ruleFor(script, getter)));
    lastScript = script;
    lastVerdict = verdict;
  }
  if (lastVerdict) return lastVerdict;
  for (const rule of startingRules) {
    try { if (rule.starting()) return rule; } catch { /* a page's own globals of those names */ }
  }
  return null;
};

// Whether the code that called `getter` is a file of Dojo's own packages:
// one in their folders, or one the loader evaluated (as it does when it
// loads modules synchronously) and named by its address from the page
// (../../dom.js) or by its module id (dojo/sniff).
const calledFromDojoPackage = (getter) => {
  if (!dojoPackageRoots.length) return false;
  const site = callerSite(getter);
  const file = site && site.getScriptNameOrSourceURL();
  if (typeof file !== "string" || !file) return false;
  let verdict = dojoFiles.get(file);
  if (verdict === undefined) {
    const inPackage = (path) => apply(regexpTest, /^(dojo|dijit|dojox)\//, [path]);
    let address = "";
    try { address = new NativeURL(file, apply(documentAddress, ownDocument, [])).href; } catch { /* no address */ }
    verdict = inPackage(file) || dojoPackageRoots.some((root) => address.startsWith(root)
      && inPackage(apply(stringSlice, address, [root.length])));
    dojoFiles.set(file, verdict);
  }
  return verdict;
};

// A member given as a value becomes an accessor that answers `undefined` to
// a starting library. What a page assigns to it is kept, as it was before.
const hiddenFromStartingLibraries = (target, name) => {
  const own = getOwnPropertyDescriptor(target, name);
  if (!own || !("value" in own)) return;
  let value = own.value;
  accessor(target, name, function get() {
    return libraryStarting(get) ? undefined : value;
  }, function set(given) {
    if (this === target) value = given;
    else expando(this, name, given);
  });
};

part(() => hiddenFromStartingLibraries(EventTarget.prototype, "attachEvent"));
part(() => hiddenFromStartingLibraries(window, "ActiveXObject"));

// document.all as IE had it: true in a test. The engine's collection, which a
// test takes for false, stays what the libraries above see when they start.
// The page gets the same collection behind a proxy: indexed, named, called
// (document.all("id")) and with its methods as before.
part(() => {
  let owner = Object.getPrototypeOf(document);
  while (owner && !getOwnPropertyDescriptor(owner, "all")) owner = Object.getPrototypeOf(owner);
  const nativeAll = getterOf(owner, "all");
  const views = new WeakMap();
  // document.all(name, index) and all.item(name, index): the element of that
  // place among those of that name, as there (the engine's take one argument
  // and give them all).
  const nthOfName = (collection, item, args) => {
    const found = apply(item, collection, [args[0]]);
    if (args.length < 2 || args[1] === undefined || found === null || found === undefined) return found;
    const index = Number(args[1]) | 0;
    if (found instanceof Element) return index === 0 ? found : null;
    return found[index] || null;
  };
  const truthy = (collection) => {
    let view = views.get(collection);
    if (view) return view;
    const bound = new Map();
    const nativeItem = collection.item;
    const item = function item(...args) { return nthOfName(collection, nativeItem, args); };
    view = new Proxy(collection, {
      get(target, key) {
        const value = Reflect.get(target, key, target);
        if (key === "item" && value === nativeItem) return item;
        if (!collectionOperations.has(value)) return value;
        let method = bound.get(key);
        if (!method || method.of !== value) bound.set(key, (method = { of: value, call: value.bind(target) }));
        return method.call;
      },
      set(target, key, value) { return Reflect.set(target, key, value, target); },
      apply(target, self, args) { return nthOfName(target, target, args); },
    });
    views.set(collection, view);
    return view;
  };
  accessor(owner, "all", function all() {
    const collection = apply(nativeAll, this, []);
    // The collection itself tests false: it is compared, not tested.
    if (collection === null || collection === undefined || libraryStarting(all) || calledFromDojoPackage(all)) return collection;
    return truthy(collection);
  }, undefined);
});

// getElementById finding an element by its name (66-collections) is the old
// control's; Dojo's byId takes an element found that way for none on its IE
// path, and on the path it takes here expects the engine's answer: Dojo's own
// modules get that.
part(() => {
  const withNames = Document.prototype.getElementById;
  define(Document.prototype, "getElementById", function getElementById(id) {
    const found = apply(withNames, this, arguments);
    // The attribute: a form's `id` can be its field named "id".
    if (!found || apply(elementAttribute, found, ["id"]) === String(id) || !calledFromDojoPackage(getElementById)) return found;
    return null;
  });
});
