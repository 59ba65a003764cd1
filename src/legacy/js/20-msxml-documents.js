// uses: 00-prelude
// gives: msxml documentOf isXmlNode stripBlankText makeMsxml newMsxmlDocument fromXslPattern nodeList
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
    try { doc.appendChild(doc.createProcessingInstruction("xml", parsed.declaration)); } catch { /* not kept */ }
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
      } catch {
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
      try { finishLoad(doc, state, xhr, url); } catch { state.parseError = loadFailure(url); }
      fire(doc, "ondataavailable");
      state.readyState = 4;
      fire(doc, "onreadystatechange");
    };
    try {
      apply(xhrOpen, xhr, ["GET", url, true]);
      apply(xhrSend, xhr, []);
    } catch {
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
