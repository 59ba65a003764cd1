// uses: 00-prelude 20-msxml-documents
// gives: islandDocument
// ----------------------------------------------------------- XML islands

const islands = new WeakMap();
// An inline island is taken from the document as the HTML parser left it:
// the page's address is never asked for again (it may be the answer to a
// POST, and a second request could act a second time). The parser keeps
// neither the letter case of names nor empty-element tags.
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
    doc = islandFromTree(element);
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
  // Islands are data: the old control never showed them. (The page
  // script's one style sheet: unselectable="on", which kept an element's
  // text from being selected, is there too.)
  const sheet = new CSSStyleSheet();
  sheet.replaceSync("xml { display: none !important; }"
    + " [unselectable=on], [unselectable=on] * { -webkit-user-select: none; user-select: none; }");
  document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
});
