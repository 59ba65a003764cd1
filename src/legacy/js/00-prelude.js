// uses: nothing
// gives: maxTransferBytes apply defineProperty getOwnPropertyDescriptor NativeXHR xhrProto getterOf xhrOpen
// gives: xhrSend xhrSetRequestHeader xhrStatus xhrResponseText xhrResponseXML xhrReadyState jsonParse
// gives: jsonStringify encode charCodeAt NativeURL cryptoObject getRandomValues NativeDOMParser
// gives: parseFromString serializeToString NativeXMLSerializer XHTML NativeEvent define accessor absent part
// gives: expando automationError toBoolean functionText privateSlot
// The calls that pages written for the old browser control make, over what
// the engine has. Runs in every frame's own world before the page's scripts;
// whatever the engine already provides is left as it is, and nothing here
// acts until a page calls it.
//
// The sections of this folder are joined, each after the sections its header
// says it uses, into the body of one function, which is called with the
// shell's constants (`protocol`).
"use strict";

const maxTransferBytes = protocol.maxTransferBytes;

// Originals, taken before any page script can replace them.
const apply = Reflect.apply;
const defineProperty = Object.defineProperty;
const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
const NativeXHR = window.XMLHttpRequest;
const xhrProto = NativeXHR.prototype;
const getterOf = (proto, name) => getOwnPropertyDescriptor(proto, name).get;
const xhrOpen = xhrProto.open;
const xhrSend = xhrProto.send;
const xhrSetRequestHeader = xhrProto.setRequestHeader;
const xhrStatus = getterOf(xhrProto, "status");
const xhrResponseText = getterOf(xhrProto, "responseText");
const xhrResponseXML = getterOf(xhrProto, "responseXML");
const xhrReadyState = getterOf(xhrProto, "readyState");
const jsonParse = JSON.parse;
const jsonStringify = JSON.stringify;
const encode = encodeURIComponent;
const charCodeAt = String.prototype.charCodeAt;
const NativeURL = URL;
const cryptoObject = window.crypto;
const getRandomValues = Crypto.prototype.getRandomValues;
const NativeDOMParser = DOMParser;
const parseFromString = DOMParser.prototype.parseFromString;
const serializeToString = XMLSerializer.prototype.serializeToString;
const NativeXMLSerializer = XMLSerializer;
const XHTML = "http://www.w3.org/1999/xhtml";
// Libraries replace the global Event (MooTools' compatible build makes it
// its own wrapper): events are made with the engine's.
const NativeEvent = Event;

const define = (target, name, value) =>
  defineProperty(target, name, { value, writable: true, configurable: true, enumerable: false });
const accessor = (target, name, get, set) =>
  defineProperty(target, name, { get, set, configurable: true, enumerable: false });
const absent = (target, name) => !(name in target);
// Each part is set up on its own: one that cannot be leaves the others, and
// is told on the engine's console (the page's developer tools), with the
// start of its code to find it by.
const consoleError = console.error;
const functionText = Function.prototype.toString;
const part = (setUp) => {
  try { setUp(); } catch (error) {
    let told;
    try { told = String(error); } catch { told = "an error"; }
    const code = apply(functionText, setUp, []).replace(/\s+/g, " ").slice(0, 120);
    apply(consoleError, console, [`The legacy page script left a part out (${told}): ${code}`]);
  }
};

// A value kept on an object of the engine's (an element, an event) where no
// page's script sees it or reaches it, a private field: read in a few
// instructions where a WeakMap hashes the object at every read.
const privateSlot = () => {
  class Slot extends function carrier(object) { return object; } {
    #value;
    static get(object) { return #value in object ? object.#value : undefined; }
    static set(object, value) {
      if (!(#value in object)) new Slot(object);
      object.#value = value;
    }
  }
  return { get: Slot.get, set: Slot.set };
};

// A value given to an own property of the object instead of a legacy
// accessor: an expando, as on an element that never had the property.
const expando = (object, name, value) =>
  defineProperty(object, name, { value, writable: true, configurable: true, enumerable: true });

const automationError = () => {
  const error = new Error("Automation server can't create object");
  error.number = -2146827859;
  error.description = error.message;
  return error;
};

const toBoolean = (value, otherwise) => {
  if (value === undefined) return otherwise;
  if (typeof value === "string") return !/^\s*(false|0|no|)\s*$/i.test(value);
  return !!value;
};
