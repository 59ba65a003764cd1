// uses: 00-prelude 20-msxml-documents 56-dictionary
// gives: nothing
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
    let response;
    try { response = apply(xhrResponseXML, xhr, []); } catch { response = null; }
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
    } catch { text = ""; }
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
    if (controlMakers.has(id)) return controlMakers.get(id)();
    throw automationError();
  });
});
