// uses: 00-prelude 20-msxml-documents 30-xml-islands
// gives: nothing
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
