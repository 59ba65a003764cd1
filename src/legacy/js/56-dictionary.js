// uses: 00-prelude
// gives: controlMakers
// ----------------------------------------- Scripting.Dictionary, VBArray

// The scripting runtime's dictionary, as pages kept look-up tables in it:
// Add, Exists, Item, Items, Keys, Remove, RemoveAll, Count, Key, with the
// runtime's errors; Items() and Keys() are read with `new VBArray(...)`.
// The runtime's file and shell objects are not made (ActiveXObject throws
// for them as when not installed): a page has no business with the user's
// files or programs.
const dictionaryError = (message, number) => {
  const error = new Error(message);
  error.number = number;
  error.description = message;
  return error;
};

class SafeArray {
  #items;
  constructor(items) { this.#items = items; }
  static itemsOf(value) { return value instanceof SafeArray ? value.#items : null; }
}

const dictionaryKeys = new WeakMap(); // dictionary -> its keys, for Enumerator

const newDictionary = () => {
  const entries = new Map();
  let compareMode = 0; // 0 binary, 1 text: keys that differ only in case are one
  const keyOf = (key) => (compareMode === 1 && typeof key === "string" ? key.toLowerCase() : key);
  const dictionary = {
    Add(key, item) {
      if (entries.has(keyOf(key))) throw dictionaryError("This key is already associated with an element of this collection", -2146828235);
      entries.set(keyOf(key), [key, item]);
    },
    Exists(key) { return entries.has(keyOf(key)); },
    // Reading a missing key adds it, empty, as the runtime did.
    Item(key) {
      if (!entries.has(keyOf(key))) entries.set(keyOf(key), [key, undefined]);
      return entries.get(keyOf(key))[1];
    },
    Items() { return new SafeArray(Array.from(entries.values(), (entry) => entry[1])); },
    Keys() { return new SafeArray(Array.from(entries.values(), (entry) => entry[0])); },
    Remove(key) {
      if (!entries.delete(keyOf(key))) throw dictionaryError("Element not found", -2146828277);
    },
    RemoveAll() { entries.clear(); },
    Key(key, replacement) {
      const entry = entries.get(keyOf(key));
      if (!entry) throw dictionaryError("Element not found", -2146828277);
      entries.delete(keyOf(key));
      entries.set(keyOf(replacement), [replacement, entry[1]]);
    },
  };
  const made = {};
  for (const name of Object.keys(dictionary)) {
    define(made, name, dictionary[name]);
    define(made, name[0].toLowerCase() + name.slice(1), dictionary[name]);
  }
  accessor(made, "Count", () => entries.size);
  accessor(made, "count", () => entries.size);
  accessor(made, "CompareMode", () => compareMode, (value) => {
    if (entries.size) throw dictionaryError("Invalid procedure call or argument", -2146828283);
    compareMode = Number(value) | 0;
  });
  dictionaryKeys.set(made, () => Array.from(entries.values(), (entry) => entry[0]));
  return made;
};

const controlMakers = new Map([["scripting.dictionary", newDictionary]]);

part(() => {
  if (!absent(window, "VBArray")) return;
  define(window, "VBArray", function VBArray(value) {
    const items = SafeArray.itemsOf(value);
    if (!items) throw new TypeError("VBArray expected");
    const array = {};
    define(array, "toArray", () => items.slice());
    define(array, "getItem", (index) => {
      if (index < 0 || index >= items.length) throw new RangeError("Subscript out of range");
      return items[index];
    });
    define(array, "lbound", () => 0);
    define(array, "ubound", () => items.length - 1);
    define(array, "dimensions", () => 1);
    return array;
  });
});

part(() => {
  if (!absent(window, "Enumerator")) return;
  define(window, "Enumerator", function Enumerator(collection) {
    const keys = collection ? dictionaryKeys.get(collection) : null;
    const items = keys ? keys() : SafeArray.itemsOf(collection)
      || (collection && typeof collection.length === "number" ? Array.from(collection) : []);
    let at = 0;
    const enumerator = {};
    define(enumerator, "atEnd", () => at >= items.length);
    define(enumerator, "item", () => items[at]);
    define(enumerator, "moveFirst", () => { at = 0; });
    define(enumerator, "moveNext", () => { at++; });
    return enumerator;
  });
});
