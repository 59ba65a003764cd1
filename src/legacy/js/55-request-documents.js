// uses: 00-prelude 20-msxml-documents
// gives: nothing
// --------------------------------------- responseXML of XMLHttpRequest

// The engine's own request object's responseXML gets the MSXML document's
// members too (setProperty("SelectionLanguage", ...), selectNodes, .xml,
// .text, as on documents made through ActiveXObject): IE's paths call them
// on whatever request object the page made. The document is the engine's,
// as it was parsed (no blanks dropped).
part(() => {
  accessor(xhrProto, "responseXML", function responseXML() {
    const response = apply(xhrResponseXML, this, []);
    if (response && !msxml.has(response)) makeMsxml(response, 3);
    return response;
  }, undefined);
});
