// The calls that pages written for the old browser control make, over what
// the engine has. Runs in every frame's own world before the page's scripts;
// whatever the engine already provides is left as it is, and nothing here
// acts until a page calls it.
(() => {
  "use strict";

  const toTransfer = /*APPSHELL_TRANSFER*/null;
  const maxTransferBytes = /*APPSHELL_MAX_TRANSFER_BYTES*/0;

  // Originals, taken before any page script can replace them.
  const apply = Reflect.apply;
  const defineProperty = Object.defineProperty;
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
  const NativeXHR = window.XMLHttpRequest;
  const xhrProto = NativeXHR.prototype;
  const getterOf = (proto, name) => getOwnPropertyDescriptor(proto, name).get;
  const xhrOpen = xhrProto.open;
  const xhrSend = xhrProto.send;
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

  const define = (target, name, value) =>
    defineProperty(target, name, { value, writable: true, configurable: true, enumerable: false });
  const accessor = (target, name, get, set) =>
    defineProperty(target, name, { get, set, configurable: true, enumerable: false });
  const absent = (target, name) => !(name in target);
  // Each part is set up on its own: one that cannot be leaves the others.
  const part = (setUp) => { try { setUp(); } catch (e) { /* left out */ } };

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

  // ---------------------------------------------------------------- dialogs

  // A fresh token for every request: the shell knows the asking page from
  // its own side, not from anything a page could say.
  const requestId = () => {
    const words = apply(getRandomValues, cryptoObject, [new Uint32Array(4)]);
    let id = "";
    for (const word of words) id += (word >>> 0).toString(16).padStart(8, "0");
    return id;
  };

  // Bytes of `text` in UTF-8, as the shell counts a value it is handed.
  const utf8Length = (text) => {
    let bytes = 0;
    for (let i = 0; i < text.length; ++i) {
      const unit = apply(charCodeAt, text, [i]);
      if (unit < 0x80) bytes += 1;
      else if (unit < 0x800) bytes += 2;
      else if (unit >= 0xD800 && unit < 0xDC00) bytes += 4; // with the low half that follows
      else if (unit < 0xDC00 || unit >= 0xE000) bytes += 3;
    }
    return bytes;
  };

  const askShell = (kind, fields) => {
    // Past the shell's limit, or an address too long once encoded (a Chinese
    // character takes nine bytes there): refused here, with the reason.
    if (fields.args !== undefined && utf8Length(fields.args) > maxTransferBytes)
      throw new Error("The dialog arguments are too large");
    let query = "id=" + requestId();
    for (const name of Object.keys(fields))
      query += "&" + name + "=" + encode(fields[name]);
    const address = "appshell-dialog:" + kind + "?" + query;
    if (address.length > 1500000) throw new Error("The dialog arguments are too large");
    const xhr = new NativeXHR();
    apply(xhrOpen, xhr, ["GET", address, false]);
    apply(xhrSend, xhr, []);
    if (apply(xhrStatus, xhr, []) !== 200) throw new Error("The dialog cannot be shown");
    const reply = jsonParse(apply(xhrResponseText, xhr, []));
    if (reply && typeof reply.error === "string") throw new Error(reply.error);
    return reply;
  };

  const dialogAddress = (url) => {
    const text = url === undefined || url === null ? "about:blank" : String(url);
    return new NativeURL(text, document.baseURI).href;
  };

  const dialogRequest = (url, args, features) => ({
    url: dialogAddress(url),
    features: features === undefined || features === null ? "" : String(features),
    args: jsonStringify(toTransfer(args)),
  });

  part(() => {
    if (!absent(window, "showModalDialog")) return;
    define(window, "showModalDialog", function showModalDialog(url, args, features) {
      const transfer = askShell("modal", dialogRequest(url, args, features)).returnValue;
      return Array.isArray(transfer) && transfer.length ? transfer[0] : undefined;
    });
  });

  part(() => {
    if (!absent(window, "showModelessDialog")) return;
    define(window, "showModelessDialog", function showModelessDialog(url, args, features) {
      const id = String(askShell("modeless", dialogRequest(url, args, features)).dialog);
      const handle = {};
      define(handle, "close", function close() { askShell("close", { dialog: id }); });
      accessor(handle, "closed", () => !!askShell("state", { dialog: id }).closed);
      return handle;
    });
  });

  // A dialog's page finds its caller's arguments here, asked for the first
  // time a script reads them; any other window finds nothing.
  part(() => {
    if (window !== window.top || !absent(window, "dialogArguments")) return;
    let known = false;
    let value;
    accessor(window, "dialogArguments", () => {
      if (!known) {
        known = true;
        try {
          const transfer = askShell("arguments", {}).arguments;
          value = Array.isArray(transfer) && transfer.length ? transfer[0] : undefined;
        } catch (e) { value = undefined; }
      }
      return value;
    }, (replaced) => { known = true; value = replaced; });
  });

  // ------------------------------------------------------ MSXML documents

  // State of the documents that behave as MSXML documents.
  const msxml = new WeakMap();
  const documentOf = (node) => (node.nodeType === 9 ? node : node.ownerDocument);
  const isXmlNode = (node) => {
    const doc = documentOf(node);
    if (!doc) return false;
    if (String(doc.contentType) === "text/html") return false;
    const root = doc.documentElement;
    return !(root && root.namespaceURI === XHTML);
  };

  const noError = () => ({ errorCode: 0, reason: "", line: 0, linepos: 0, srcText: "", url: "", filepos: 0 });
  const parseFailure = (reason, source, line, column, url) => {
    const lines = String(source).split(/\r\n|\r|\n/);
    return {
      errorCode: -1072896659,
      reason: reason + "\r\n",
      line,
      linepos: column,
      srcText: line > 0 && line <= lines.length ? lines[line - 1] : "",
      url: url || "",
      filepos: 0,
    };
  };

  // Parses text as MSXML does: the document, or why not.
  const parseXml = (text, url) => {
    const source = String(text).replace(/^\uFEFF/, "");
    if (!/\S/.test(source))
      return { document: null, error: { ...parseFailure("XML document must have a top level element.", source, 0, 0, url), errorCode: -1072896680 } };
    const parsed = apply(parseFromString, new NativeDOMParser(), [source, "application/xml"]);
    const failure = parsed.getElementsByTagNameNS(XHTML, "parsererror")[0];
    if (failure) {
      const detail = failure.getElementsByTagNameNS(XHTML, "div")[0];
      const message = (detail ? detail.textContent : failure.textContent).trim();
      const where = /line (\d+) at column (\d+):\s*([\s\S]*)/.exec(message);
      return where
        ? { document: null, error: parseFailure(where[3].trim(), source, +where[1], +where[2], url) }
        : { document: null, error: parseFailure(message, source, 0, 0, url) };
    }
    const declaration = /^<\?xml\s+([^?]*?)\s*\?>/.exec(source);
    return { document: parsed, declaration: declaration ? declaration[1] : null, error: noError() };
  };

  // MSXML drops text made only of blanks unless told to keep it.
  const stripBlankText = (node) => {
    const walk = (parent, keep) => {
      for (let child = parent.firstChild; child;) {
        const next = child.nextSibling;
        if (child.nodeType === 3 && !keep && /^[ \t\r\n]*$/.test(child.data)) {
          parent.removeChild(child);
        } else if (child.nodeType === 1) {
          const space = child.getAttribute("xml:space");
          walk(child, space === "preserve" ? true : space === "default" ? false : keep);
        }
        child = next;
      }
    };
    walk(node, false);
  };

  const replaceContent = (doc, parsed) => {
    while (doc.firstChild) doc.removeChild(doc.firstChild);
    if (!parsed.document) return;
    if (parsed.declaration) {
      try { doc.appendChild(doc.createProcessingInstruction("xml", parsed.declaration)); } catch (e) { /* not kept */ }
    }
    for (const child of Array.from(parsed.document.childNodes))
      doc.appendChild(doc.adoptNode(child));
  };

  const fire = (doc, handlerName) => {
    const handler = doc[handlerName];
    if (typeof handler === "function") {
      try { apply(handler, doc, []); } catch (e) { setTimeout(() => { throw e; }); }
    }
  };

  const loadText = (doc, state, text, url) => {
    const parsed = parseXml(text, url);
    replaceContent(doc, parsed);
    state.parseError = parsed.error;
    if (parsed.document && !state.preserveWhiteSpace) stripBlankText(doc);
    return parsed.error.errorCode === 0;
  };

  const loadFailure = (url) => ({
    ...noError(),
    errorCode: -2146697210,
    reason: "The system cannot locate the object specified.\r\n",
    url,
  });

  const finishLoad = (doc, state, xhr, url) => {
    const status = apply(xhrStatus, xhr, []);
    const ok = (status >= 200 && status < 300) || (status === 0 && /^file:/i.test(url));
    if (!ok) {
      replaceContent(doc, { document: null });
      state.parseError = loadFailure(url);
      return false;
    }
    return loadText(doc, state, apply(xhrResponseText, xhr, []), url);
  };

  const documentMethods = {
    loadXML(text) {
      const state = msxml.get(this);
      state.url = "";
      const loaded = loadText(this, state, text === undefined || text === null ? "" : text, "");
      state.readyState = 4;
      return loaded;
    },
    load(source) {
      const doc = this;
      const state = msxml.get(doc);
      const url = new NativeURL(String(source), document.baseURI).href;
      state.url = url;
      const xhr = new NativeXHR();
      if (!state.async) {
        state.readyState = 1;
        let loaded = false;
        try {
          apply(xhrOpen, xhr, ["GET", url, false]);
          apply(xhrSend, xhr, []);
          loaded = finishLoad(doc, state, xhr, url);
        } catch (e) {
          replaceContent(doc, { document: null });
          state.parseError = loadFailure(url);
        }
        state.readyState = 4;
        return loaded;
      }
      state.readyState = 1;
      fire(doc, "onreadystatechange");
      xhr.onreadystatechange = () => {
        if (apply(xhrReadyState, xhr, []) !== 4) return;
        try { finishLoad(doc, state, xhr, url); } catch (e) { state.parseError = loadFailure(url); }
        fire(doc, "ondataavailable");
        state.readyState = 4;
        fire(doc, "onreadystatechange");
      };
      try {
        apply(xhrOpen, xhr, ["GET", url, true]);
        apply(xhrSend, xhr, []);
      } catch (e) {
        state.parseError = loadFailure(url);
        state.readyState = 4;
        setTimeout(() => fire(doc, "onreadystatechange"));
        return false;
      }
      return true;
    },
    setProperty(name, value) {
      const state = msxml.get(this);
      const key = String(name);
      if (key === "SelectionLanguage") {
        const language = String(value);
        if (language !== "XPath" && language !== "XSLPattern") throw new Error("Invalid property value");
        state.language = language;
      } else if (key === "SelectionNamespaces") {
        const namespaces = new Map();
        const declaration = /xmlns(?::([\w.-]+))?\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
        let match;
        while ((match = declaration.exec(String(value))))
          namespaces.set(match[1] || "", match[2] !== undefined ? match[2] : match[3]);
        state.namespaces = namespaces;
        state.namespaceText = String(value);
      } else {
        state.properties.set(key, value);
      }
    },
    getProperty(name) {
      const state = msxml.get(this);
      const key = String(name);
      if (key === "SelectionLanguage") return state.language;
      if (key === "SelectionNamespaces") return state.namespaceText;
      return state.properties.get(key);
    },
    createNode(type, name, namespaceURI) {
      const kinds = { element: 1, attribute: 2, text: 3, cdatasection: 4, processinginstruction: 7, comment: 8, documentfragment: 11 };
      const kind = typeof type === "number" ? type : kinds[String(type).toLowerCase()];
      const ns = namespaceURI ? String(namespaceURI) : null;
      switch (kind) {
        case 1: return ns ? this.createElementNS(ns, name) : this.createElement(name);
        case 2: return ns ? this.createAttributeNS(ns, name) : this.createAttribute(name);
        case 3: return this.createTextNode("");
        case 4: return this.createCDATASection("");
        case 7: return this.createProcessingInstruction(name, "");
        case 8: return this.createComment("");
        case 11: return this.createDocumentFragment();
        default: throw new Error("Invalid argument");
      }
    },
    abort() { /* loads are not cancelled */ },
    save() { throw new Error("Permission denied"); },
  };

  // Gives a document the MSXML document's own members.
  const makeMsxml = (doc, version) => {
    const state = {
      version,
      language: version >= 6 ? "XPath" : "XSLPattern",
      namespaces: new Map(),
      namespaceText: "",
      properties: new Map(),
      preserveWhiteSpace: false,
      async: true,
      readyState: 4,
      parseError: noError(),
      url: "",
    };
    msxml.set(doc, state);
    for (const name of Object.keys(documentMethods)) define(doc, name, documentMethods[name]);
    accessor(doc, "async", () => state.async, (value) => { state.async = toBoolean(value, true); });
    accessor(doc, "preserveWhiteSpace", () => state.preserveWhiteSpace, (value) => { state.preserveWhiteSpace = toBoolean(value, false); });
    accessor(doc, "readyState", () => state.readyState);
    accessor(doc, "parseError", () => state.parseError);
    accessor(doc, "url", () => state.url);
    define(doc, "validateOnParse", true);
    define(doc, "resolveExternals", false);
    define(doc, "onreadystatechange", null);
    define(doc, "ondataavailable", null);
    return doc;
  };

  const newMsxmlDocument = (version) => makeMsxml(document.implementation.createDocument(null, null, null), version);

  // XSL Patterns, the default language of the older documents, count from 0
  // and spell some operators as words: written as XPath here.
  const fromXslPattern = (pattern) => {
    const words = { and: " and ", or: " or ", eq: "=", ne: "!=", lt: "<", le: "<=", gt: ">", ge: ">=" };
    return pattern.replace(/("[^"]*"|'[^']*')|\[\s*(\d+)\s*\]|\$(and|or|eq|ne|lt|le|gt|ge)\$|\bend\(\)/g,
      (whole, quoted, index, word) => {
        if (quoted) return quoted;
        if (index !== undefined) return "[" + (Number(index) + 1) + "]";
        if (word) return words[word];
        return "last()";
      });
  };

  const nodeList = (nodes) => {
    const list = nodes;
    let position = 0;
    define(list, "item", (index) => (index >= 0 && index < list.length ? list[index] : null));
    define(list, "nextNode", () => (position < list.length ? list[position++] : null));
    define(list, "reset", () => { position = 0; });
    return list;
  };

  // ----------------------------------------------------------- XML islands

  const islands = new WeakMap();
  let pageSource = null;

  // The islands' source as written: the engine's HTML parser keeps neither
  // the letter case of names nor empty-element tags, so the page is read
  // once more (through the cache where it allows).
  const islandSources = () => {
    if (pageSource === null) {
      pageSource = [];
      try {
        const xhr = new NativeXHR();
        apply(xhrOpen, xhr, ["GET", document.URL.replace(/#.*$/, ""), false]);
        apply(xhrSend, xhr, []);
        const pattern = /<xml\b([^>]*)>([\s\S]*?)<\/xml\s*>/gi;
        const text = apply(xhrStatus, xhr, []) === 200 ? apply(xhrResponseText, xhr, []) : "";
        let match;
        while ((match = pattern.exec(text))) {
          const id = /\bid\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+))/i.exec(match[1]);
          const src = /\bsrc\s*=/i.test(match[1]);
          pageSource.push({ id: id ? id[1] || id[2] || id[3] : "", src, text: match[2] });
        }
      } catch (e) { /* the islands are read from the parsed page instead */ }
    }
    return pageSource;
  };

  // The island as the HTML parser left it, for a page that cannot be read again.
  const islandFromTree = (element) => {
    const doc = newMsxmlDocument(3);
    const copy = (from, to) => {
      for (const child of Array.from(from.childNodes)) {
        if (child.nodeType === 1) {
          const made = doc.createElement(child.localName);
          for (const attribute of Array.from(child.attributes)) made.setAttribute(attribute.name, attribute.value);
          copy(child, made);
          to.appendChild(made);
          if (to === doc) return; // one root element, as in any XML document
        } else if (to !== doc && (child.nodeType === 3 || child.nodeType === 4)) {
          to.appendChild(doc.createTextNode(child.data));
        }
      }
    };
    copy(element, doc);
    stripBlankText(doc);
    return doc;
  };

  const islandDocument = (element) => {
    if (!element || element.localName !== "xml" || element.namespaceURI !== XHTML) return undefined;
    let doc = islands.get(element);
    if (doc) return doc;
    const src = element.getAttribute("src");
    if (src) {
      doc = newMsxmlDocument(3);
      doc.async = false;
      doc.load(src);
    } else {
      const all = Array.from((element.ownerDocument || document).getElementsByTagName("xml"));
      const sources = islandSources();
      const index = all.indexOf(element);
      const source = sources.length === all.length ? sources[index] : null;
      if (source && !source.src && source.id === (element.getAttribute("id") || "")) {
        doc = newMsxmlDocument(3);
        doc.loadXML(source.text.trim());
      } else {
        doc = islandFromTree(element);
      }
    }
    islands.set(element, doc);
    return doc;
  };

  part(() => {
    const proto = HTMLUnknownElement.prototype;
    if (absent(proto, "XMLDocument"))
      accessor(proto, "XMLDocument", function () { return islandDocument(this); });
    if (absent(proto, "documentElement"))
      accessor(proto, "documentElement", function () {
        const doc = islandDocument(this);
        return doc ? doc.documentElement : undefined;
      });
    // Islands are data: the old control never showed them.
    const sheet = new CSSStyleSheet();
    sheet.replaceSync("xml { display: none !important; }");
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
  });

  // ------------------------------------------- MSXML members of every node

  const xpathTarget = (node) => islandDocument(node) || node;

  const runXPath = (node, expression, single) => {
    const target = xpathTarget(node);
    const doc = documentOf(target);
    const state = msxml.get(doc);
    let path = String(expression);
    if (state && state.language === "XSLPattern") path = fromXslPattern(path);
    const scope = target.nodeType === 9 ? target.documentElement : target;
    const resolver = (prefix) => {
      if (state && state.namespaces.has(prefix)) return state.namespaces.get(prefix);
      return scope && scope.lookupNamespaceURI ? scope.lookupNamespaceURI(prefix) : null;
    };
    if (single)
      return doc.evaluate(path, target, resolver, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
    const result = doc.evaluate(path, target, resolver, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
    const nodes = [];
    for (let i = 0; i < result.snapshotLength; ++i) nodes.push(result.snapshotItem(i));
    return nodeList(nodes);
  };

  part(() => {
    const proto = Node.prototype;
    if (absent(proto, "selectNodes"))
      define(proto, "selectNodes", function selectNodes(expression) { return runXPath(this, expression, false); });
    if (absent(proto, "selectSingleNode"))
      define(proto, "selectSingleNode", function selectSingleNode(expression) { return runXPath(this, expression, true); });

    if (absent(proto, "text"))
      accessor(proto, "text", function () {
        const island = islandDocument(this);
        if (island) return island.text;
        if (!isXmlNode(this)) return undefined;
        const node = this.nodeType === 9 ? this.documentElement : this;
        if (!node) return "";
        const text = node.textContent;
        const state = msxml.get(documentOf(this));
        return state && !state.preserveWhiteSpace ? text.trim() : text;
      }, function (value) {
        if (!isXmlNode(this)) { expando(this, "text", value); return; }
        const node = this.nodeType === 9 ? this.documentElement : this;
        if (node) node.textContent = String(value);
      });

    if (absent(proto, "xml"))
      accessor(proto, "xml", function () {
        const island = islandDocument(this);
        if (island) return island.xml;
        if (!isXmlNode(this)) return undefined;
        if (this.nodeType === 2) return this.name + "=\"" + this.value.replace(/&/g, "&amp;").replace(/"/g, "&quot;").replace(/</g, "&lt;") + "\"";
        return apply(serializeToString, new NativeXMLSerializer(), [this]);
      }, function (value) { expando(this, "xml", value); });
  });

  // ------------------------------------------------------------ ActiveXObject

  const xmlHttpVersions = new Map([
    ["microsoft.xmlhttp", 3], ["msxml2.xmlhttp", 3], ["msxml2.xmlhttp.3.0", 3], ["msxml2.xmlhttp.6.0", 6],
  ]);
  const documentVersions = new Map([
    ["microsoft.xmldom", 3], ["msxml2.domdocument", 3], ["msxml2.domdocument.3.0", 3], ["msxml2.domdocument.6.0", 6],
  ]);

  // The engine's own request object, with MSXML's looser open() and a
  // responseXML that is an MSXML document.
  const newXmlHttp = (version) => {
    const xhr = new NativeXHR();
    define(xhr, "open", function open(method, url, async, user, password) {
      const args = [method, url, toBoolean(async, true)];
      if (user !== undefined && user !== null) args.push(String(user), password === undefined || password === null ? "" : String(password));
      return apply(xhrOpen, xhr, args);
    });
    // A response that is not well-formed XML still gives a document, empty,
    // whose parseError says why; one that is not XML at all, an empty one.
    let failed = null;
    accessor(xhr, "responseXML", () => {
      let response = null;
      try { response = apply(xhrResponseXML, xhr, []); } catch (e) { response = null; }
      if (response) {
        if (!msxml.has(response)) {
          makeMsxml(response, version);
          stripBlankText(response);
        }
        return response;
      }
      let text = "";
      let type = "";
      try {
        if (apply(xhrReadyState, xhr, []) === 4) {
          text = apply(xhrResponseText, xhr, []);
          type = String(xhr.getResponseHeader("Content-Type") || "");
        }
      } catch (e) { text = ""; }
      if (failed && failed.text === text && failed.type === type) return failed.document;
      const doc = newMsxmlDocument(version);
      if (/xml/i.test(type) && text) doc.loadXML(text);
      failed = { text, type, document: doc };
      return doc;
    });
    return xhr;
  };

  part(() => {
    if (!absent(window, "ActiveXObject")) return;
    define(window, "ActiveXObject", function ActiveXObject(progId) {
      const id = String(progId).trim().toLowerCase();
      if (xmlHttpVersions.has(id)) return newXmlHttp(xmlHttpVersions.get(id));
      if (documentVersions.has(id)) return newMsxmlDocument(documentVersions.get(id));
      throw automationError();
    });
  });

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

  // ------------------------------------------------------------------- style

  part(() => {
    if (!absent(Element.prototype, "currentStyle")) return;
    accessor(Element.prototype, "currentStyle", function () {
      const view = this.ownerDocument && this.ownerDocument.defaultView;
      return view ? view.getComputedStyle(this) : null;
    }, function (value) { expando(this, "currentStyle", value); });
  });

  // ------------------------------------------------------------------ scroll

  // Pages that know they run in the old control wait for their document by
  // calling doScroll until it stops throwing: it throws while the document
  // is still being read.
  part(() => {
    if (!absent(Element.prototype, "doScroll")) return;
    define(Element.prototype, "doScroll", function doScroll(action) {
      const doc = this.ownerDocument;
      if (!doc || doc.readyState === "loading") throw new Error("Unspecified error.");
      const view = doc.defaultView;
      const target = this === doc.documentElement || this === doc.body ? null : this;
      const by = (x, y) => (target ? target.scrollBy(x, y) : view && view.scrollBy(x, y));
      const page = target ? target.clientHeight : view ? view.innerHeight : 0;
      const width = target ? target.clientWidth : view ? view.innerWidth : 0;
      switch (String(action === undefined ? "scrollbarPageDown" : action).replace(/^scrollbar/i, "").toLowerCase()) {
        case "up": by(0, -40); break;
        case "down": by(0, 40); break;
        case "left": by(-40, 0); break;
        case "right": by(40, 0); break;
        case "pageup": by(0, -page); break;
        case "pagedown": by(0, page); break;
        case "pageleft": by(-width, 0); break;
        case "pageright": by(width, 0); break;
        default: break;
      }
    });
  });

  // -------------------------------------------------------------- text ranges

  const isTextControl = (element) => {
    if (!element) return false;
    if (element.localName === "textarea") return true;
    return element.localName === "input" && /^(text|search|password|tel|url|email|number|)$/i.test(element.type || "");
  };

  // Where the old control's units begin in a text: every word (a run of
  // letters and digits, or of other signs, with the blanks after it) or
  // every sentence.
  const unitStarts = (text, kind) => {
    const starts = [0];
    const blank = (c) => /\s/.test(c);
    const wordy = (c) => /[\p{L}\p{N}_]/u.test(c);
    for (let i = 1; i < text.length; ++i) {
      const here = text[i];
      const previous = text[i - 1];
      if (blank(here)) continue;
      if (kind === "sentence") {
        if (!blank(previous)) continue;
        let j = i - 1;
        while (j >= 0 && blank(text[j])) --j;
        if (j >= 0 && /[.!?]/.test(text[j])) starts.push(i);
      } else if (blank(previous) || wordy(previous) !== wordy(here)) {
        starts.push(i);
      }
    }
    starts.push(text.length);
    return starts;
  };

  // Steps through text by the old control's units; gives [position, steps taken].
  const step = (text, from, unit, count) => {
    const kind = String(unit || "character").toLowerCase();
    let position = Math.max(0, Math.min(text.length, from));
    let taken = 0;
    if (kind === "textedit") {
      if (count > 0 && position < text.length) { position = text.length; taken = 1; }
      if (count < 0 && position > 0) { position = 0; taken = -1; }
      return [position, taken];
    }
    if (kind === "character") {
      const target = Math.max(0, Math.min(text.length, position + count));
      return [target, target - position];
    }
    if (kind !== "word" && kind !== "sentence") throw new TypeError("Invalid argument.");
    const starts = unitStarts(text, kind);
    while (count > 0) {
      const next = starts.find((at) => at > position);
      if (next === undefined) break;
      position = next; taken++; count--;
    }
    while (count < 0) {
      let previous;
      for (const at of starts) if (at < position) previous = at;
      if (previous === undefined) break;
      position = previous; taken--; count++;
    }
    return [position, taken];
  };

  const sign = (n) => (n < 0 ? -1 : n > 0 ? 1 : 0);
  const parseHow = (how) => {
    const match = /^(start|end)to(start|end)$/i.exec(String(how));
    if (!match) throw new TypeError("Invalid argument.");
    return [match[1].toLowerCase(), match[2].toLowerCase()];
  };
  const escapeHtml = (text) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");

  // A range over the value of a text box or text area.
  class ControlTextRange {
    #element; #start; #end;
    constructor(element, start, end) {
      this.#element = element;
      const length = element.value.length;
      this.#start = Math.max(0, Math.min(length, start | 0));
      this.#end = Math.max(this.#start, Math.min(length, end | 0));
    }
    get #value() { return String(this.#element.value); }
    #clamp() {
      const length = this.#value.length;
      this.#start = Math.min(this.#start, length);
      this.#end = Math.min(Math.max(this.#end, this.#start), length);
    }
    #point(which) { this.#clamp(); return which === "start" ? this.#start : this.#end; }
    #setPoint(which, at) {
      if (which === "start") { this.#start = at; if (this.#end < at) this.#end = at; }
      else { this.#end = at; if (this.#start > at) this.#start = at; }
    }
    get text() { this.#clamp(); return this.#value.slice(this.#start, this.#end); }
    set text(value) {
      this.#clamp();
      const inserted = value === undefined || value === null ? "" : String(value);
      const old = this.#value;
      this.#element.value = old.slice(0, this.#start) + inserted + old.slice(this.#end);
      this.#start = this.#end = this.#start + inserted.length;
      if (this.#element.ownerDocument.activeElement === this.#element) {
        try { this.#element.setSelectionRange(this.#end, this.#end); } catch (e) { /* no caret in this kind of box */ }
      }
    }
    get htmlText() { return escapeHtml(this.text); }
    pasteHTML(html) { this.text = html; }
    moveStart(unit, count = 1) {
      const [at, taken] = step(this.#value, this.#point("start"), unit, count | 0);
      this.#setPoint("start", at);
      return taken;
    }
    moveEnd(unit, count = 1) {
      const [at, taken] = step(this.#value, this.#point("end"), unit, count | 0);
      this.#setPoint("end", at);
      return taken;
    }
    move(unit, count = 1) {
      this.collapse(count >= 0 ? false : true);
      const [at, taken] = step(this.#value, this.#start, unit, count | 0);
      this.#start = this.#end = at;
      return taken;
    }
    collapse(toStart = true) {
      this.#clamp();
      if (toBoolean(toStart, true)) this.#end = this.#start; else this.#start = this.#end;
    }
    expand(unit) {
      this.#clamp();
      const text = this.#value;
      const kind = String(unit || "character").toLowerCase();
      const before = [this.#start, this.#end];
      if (kind === "textedit") { this.#start = 0; this.#end = text.length; }
      else if (kind === "character") { if (this.#end === this.#start && this.#end < text.length) this.#end++; }
      else {
        const [back] = step(text, Math.min(this.#start + 1, text.length), unit, -1);
        const [forward] = step(text, this.#end === this.#start ? this.#end : this.#end - 1, unit, 1);
        this.#start = back; this.#end = Math.max(forward, back);
      }
      return before[0] !== this.#start || before[1] !== this.#end;
    }
    select() {
      this.#clamp();
      try { this.#element.setSelectionRange(this.#start, this.#end); } catch (e) { /* no selection in this kind of box */ }
    }
    duplicate() { this.#clamp(); return new ControlTextRange(this.#element, this.#start, this.#end); }
    parentElement() { return this.#element; }
    getBookmark() { this.#clamp(); return "\u0001appshell:" + this.#start + ":" + this.#end; }
    moveToBookmark(bookmark) {
      const match = /^\u0001appshell:(\d+):(\d+)$/.exec(String(bookmark));
      if (!match) return false;
      this.#start = +match[1]; this.#end = +match[2];
      this.#clamp();
      return true;
    }
    #other(range) {
      if (!(range instanceof ControlTextRange) || range.parentElement() !== this.#element) throw new TypeError("Invalid argument.");
      return range;
    }
    setEndPoint(how, range) {
      const [mine, theirs] = parseHow(how);
      const at = this.#other(range).#point(theirs);
      this.#setPoint(mine, at);
    }
    compareEndPoints(how, range) {
      const [mine, theirs] = parseHow(how);
      return sign(this.#point(mine) - this.#other(range).#point(theirs));
    }
    isEqual(range) {
      return range instanceof ControlTextRange && range.parentElement() === this.#element
        && range.#point("start") === this.#point("start") && range.#point("end") === this.#point("end");
    }
    inRange(range) {
      return range instanceof ControlTextRange && range.parentElement() === this.#element
        && range.#point("start") >= this.#point("start") && range.#point("end") <= this.#point("end");
    }
    findText(text, scope, flags) {
      this.#clamp();
      const wanted = String(text);
      if (!wanted) return false;
      const matchCase = ((flags | 0) & 4) !== 0;
      const haystack = matchCase ? this.#value : this.#value.toLowerCase();
      const at = haystack.indexOf(matchCase ? wanted : wanted.toLowerCase(), this.#start);
      if (at < 0) return false;
      this.#start = at; this.#end = at + wanted.length;
      return true;
    }
    scrollIntoView() { this.#element.scrollIntoView(); }
    execCommand(command, showUI, value) { this.select(); return document.execCommand(command, !!showUI, value); }
    queryCommandEnabled(command) { return document.queryCommandEnabled(command); }
  }

  // A range over the text of a document's body.
  class DocumentTextRange {
    #range;
    constructor(range) { this.#range = range; }
    get #root() {
      const doc = this.#range.startContainer.ownerDocument || this.#range.startContainer;
      return doc.body || doc.documentElement;
    }
    // The text offset of a boundary point within the body.
    #offsetOf(container, offset) {
      const probe = this.#root.ownerDocument.createRange();
      probe.selectNodeContents(this.#root);
      try { probe.setEnd(container, offset); } catch (e) { return 0; }
      return probe.toString().length;
    }
    #pointAt(offset) {
      const root = this.#root;
      const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT);
      let remaining = offset;
      let last = null;
      for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        if (remaining <= node.data.length) return [node, remaining];
        remaining -= node.data.length;
        last = node;
      }
      return last ? [last, last.data.length] : [root, root.childNodes.length];
    }
    #fullText() { return this.#root.textContent; }
    #point(which) {
      return which === "start"
        ? this.#offsetOf(this.#range.startContainer, this.#range.startOffset)
        : this.#offsetOf(this.#range.endContainer, this.#range.endOffset);
    }
    #setPoint(which, at) {
      const [node, offset] = this.#pointAt(at);
      if (which === "start") {
        const end = this.#point("end");
        this.#range.setStart(node, offset);
        if (end < at) this.#range.collapse(true);
      } else {
        const start = this.#point("start");
        this.#range.setEnd(node, offset);
        if (start > at) this.#range.collapse(false);
      }
    }
    get text() { return this.#range.toString(); }
    set text(value) {
      const node = this.#range.startContainer.ownerDocument.createTextNode(value === undefined || value === null ? "" : String(value));
      this.#range.deleteContents();
      this.#range.insertNode(node);
      this.#range.setStartAfter(node);
      this.#range.collapse(true);
    }
    get htmlText() {
      const holder = this.#root.ownerDocument.createElement("div");
      holder.appendChild(this.#range.cloneContents());
      return holder.innerHTML;
    }
    pasteHTML(html) {
      const fragment = this.#range.createContextualFragment(String(html));
      const last = fragment.lastChild;
      this.#range.deleteContents();
      this.#range.insertNode(fragment);
      if (last) { this.#range.setStartAfter(last); this.#range.collapse(true); }
    }
    moveStart(unit, count = 1) {
      const [at, taken] = step(this.#fullText(), this.#point("start"), unit, count | 0);
      this.#setPoint("start", at);
      return taken;
    }
    moveEnd(unit, count = 1) {
      const [at, taken] = step(this.#fullText(), this.#point("end"), unit, count | 0);
      this.#setPoint("end", at);
      return taken;
    }
    move(unit, count = 1) {
      this.collapse(count >= 0 ? false : true);
      const [at, taken] = step(this.#fullText(), this.#point("start"), unit, count | 0);
      this.#setPoint("start", at);
      this.#range.collapse(true);
      return taken;
    }
    collapse(toStart = true) { this.#range.collapse(toBoolean(toStart, true)); }
    expand(unit) {
      const kind = String(unit || "character").toLowerCase();
      const start = this.#point("start");
      const end = this.#point("end");
      if (kind === "textedit") { this.#range.selectNodeContents(this.#root); }
      else if (kind === "character") { if (start === end) this.moveEnd("character", 1); }
      else {
        const text = this.#fullText();
        const [back] = step(text, Math.min(start + 1, text.length), unit, -1);
        const [forward] = step(text, end === start ? end : end - 1, unit, 1);
        this.#setPoint("start", back);
        this.#setPoint("end", Math.max(forward, back));
      }
      return start !== this.#point("start") || end !== this.#point("end");
    }
    moveToElementText(element) { this.#range.selectNodeContents(element); }
    select() {
      const doc = this.#root.ownerDocument;
      // The selection leaves the text box it was in.
      if (isTextControl(doc.activeElement)) doc.activeElement.blur();
      const selection = doc.defaultView.getSelection();
      selection.removeAllRanges();
      selection.addRange(this.#range.cloneRange());
    }
    duplicate() { return new DocumentTextRange(this.#range.cloneRange()); }
    parentElement() {
      let node = this.#range.commonAncestorContainer;
      if (node.nodeType !== 1 && this.#range.startContainer === this.#range.endContainer
          && this.#range.startContainer.nodeType === 1) node = this.#range.startContainer;
      while (node && node.nodeType !== 1) node = node.parentNode;
      return node;
    }
    getBookmark() { return "\u0001appshell:" + this.#point("start") + ":" + this.#point("end"); }
    moveToBookmark(bookmark) {
      const match = /^\u0001appshell:(\d+):(\d+)$/.exec(String(bookmark));
      if (!match) return false;
      this.#setPoint("start", +match[1]);
      this.#setPoint("end", +match[2]);
      return true;
    }
    #other(range) {
      if (!(range instanceof DocumentTextRange)) throw new TypeError("Invalid argument.");
      return range;
    }
    setEndPoint(how, range) {
      const [mine, theirs] = parseHow(how);
      this.#setPoint(mine, this.#other(range).#point(theirs));
    }
    compareEndPoints(how, range) {
      const [mine, theirs] = parseHow(how);
      return sign(this.#point(mine) - this.#other(range).#point(theirs));
    }
    isEqual(range) {
      return range instanceof DocumentTextRange && range.#point("start") === this.#point("start")
        && range.#point("end") === this.#point("end");
    }
    inRange(range) {
      return range instanceof DocumentTextRange && range.#point("start") >= this.#point("start")
        && range.#point("end") <= this.#point("end");
    }
    findText(text, scope, flags) {
      const wanted = String(text);
      if (!wanted) return false;
      const matchCase = ((flags | 0) & 4) !== 0;
      const full = this.#fullText();
      const at = (matchCase ? full : full.toLowerCase()).indexOf(matchCase ? wanted : wanted.toLowerCase(), this.#point("start"));
      if (at < 0) return false;
      this.#setPoint("start", at);
      this.#setPoint("end", at + wanted.length);
      return true;
    }
    scrollIntoView() { const element = this.parentElement(); if (element) element.scrollIntoView(); }
    execCommand(command, showUI, value) { this.select(); return this.#root.ownerDocument.execCommand(command, !!showUI, value); }
    queryCommandEnabled(command) { return this.#root.ownerDocument.queryCommandEnabled(command); }
  }

  const bodyRange = (doc) => {
    const range = doc.createRange();
    range.selectNodeContents(doc.body || doc.documentElement);
    return range;
  };

  const selections = new WeakMap();
  const selectionOf = (doc) => {
    let selection = selections.get(doc);
    if (selection) return selection;
    const activeControl = () => (isTextControl(doc.activeElement) ? doc.activeElement : null);
    const controlPoints = (control) => {
      let start = control.value.length, end = start;
      try {
        if (typeof control.selectionStart === "number") { start = control.selectionStart; end = control.selectionEnd; }
      } catch (e) { /* a box without a caret position: its end */ }
      return [start, end];
    };
    selection = {};
    accessor(selection, "type", () => {
      const control = activeControl();
      if (control) { const [start, end] = controlPoints(control); return end > start ? "Text" : "None"; }
      const native = doc.defaultView.getSelection();
      return native && native.rangeCount && !native.isCollapsed ? "Text" : "None";
    });
    define(selection, "createRange", () => {
      const control = activeControl();
      if (control) { const [start, end] = controlPoints(control); return new ControlTextRange(control, start, end); }
      const native = doc.defaultView.getSelection();
      if (native && native.rangeCount) return new DocumentTextRange(native.getRangeAt(0).cloneRange());
      const range = bodyRange(doc);
      range.collapse(true);
      return new DocumentTextRange(range);
    });
    define(selection, "createRangeCollection", () => [selection.createRange()]);
    define(selection, "empty", () => {
      const control = activeControl();
      if (control) {
        const [start] = controlPoints(control);
        try { control.setSelectionRange(start, start); } catch (e) { /* nothing selected there */ }
        return;
      }
      const native = doc.defaultView.getSelection();
      if (native) native.removeAllRanges();
    });
    define(selection, "clear", () => {
      const control = activeControl();
      if (control) { const [start, end] = controlPoints(control); new ControlTextRange(control, start, end).text = ""; return; }
      const native = doc.defaultView.getSelection();
      if (native) native.deleteFromDocument();
    });
    selections.set(doc, selection);
    return selection;
  };

  part(() => {
    if (absent(Document.prototype, "selection"))
      accessor(Document.prototype, "selection", function () { return selectionOf(this); },
        function (value) { expando(this, "selection", value); });
    const controlRange = function createTextRange() { return new ControlTextRange(this, 0, String(this.value).length); };
    for (const proto of [HTMLInputElement.prototype, HTMLTextAreaElement.prototype]) {
      if (absent(proto, "createTextRange")) define(proto, "createTextRange", controlRange);
    }
    if (absent(HTMLBodyElement.prototype, "createTextRange"))
      define(HTMLBodyElement.prototype, "createTextRange", function createTextRange() {
        return new DocumentTextRange(bodyRange(this.ownerDocument));
      });
  });
})();
