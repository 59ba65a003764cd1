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
