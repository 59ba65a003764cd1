// MSXML members on the engine's own request documents (55-request-documents).
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // MSXML members on the engine's own responseXML
  requestDocument() {
    const x = new XMLHttpRequest();
    x.open('GET', 'data:text/xml,' + encodeURIComponent('<r><i n="1">a</i><i n="2">b</i></r>'), false); x.send();
    const d = x.responseXML; d.setProperty('SelectionLanguage', 'XPath');
    return d.selectNodes('//i').length + ':' + d.selectSingleNode('//i[@n="2"]').text + ':' + d.documentElement.xml;
  },
};
