// What a library's own test suite reports, read from its harness once the
// run is over: {done: true, results: {"test name": "passed" | ...}}, or
// {done: false} while it runs. Harnesses: DOH (Dojo's), QUnit (jQuery's,
// Backbone's, Underscore's).
(function () {
  var results = {};
  var rows, i, cells, name;
  // The list of groups and their tests, a footer once the run is over.
  var list = document.getElementById("testList");
  if (window.doh && list) {
    if (!list.getElementsByTagName("tfoot").length) return { done: false };
    var group = "";
    rows = list.getElementsByTagName("tbody")[0].getElementsByTagName("tr");
    for (i = 0; i < rows.length; i++) {
      cells = rows[i].getElementsByTagName("td");
      name = rows[i].getElementsByClassName("testGroupName")[0];
      if (name) group = name.textContent;
      else if (cells.length > 2)
        results[group + " :: " + cells[2].textContent] = rows[i].className === "success" ? "passed" : rows[i].className || "not run";
    }
    return { done: true, results: results };
  }
  // QUnit: one item per test, its module and name in spans, the result in
  // its class; the summary once every test has run.
  var tests = document.getElementById("qunit-tests");
  if (window.QUnit && tests) {
    var summary = document.getElementById("qunit-testresult");
    if (!summary || !/completed/i.test(summary.textContent)) return { done: false };
    var items = tests.children;
    for (i = 0; i < items.length; i++) {
      var module = items[i].getElementsByClassName("module-name")[0];
      var test = items[i].getElementsByClassName("test-name")[0];
      if (!test) continue;
      name = (module ? module.textContent + " :: " : "") + test.textContent;
      while (results[name] !== undefined) name += " (again)";
      results[name] = items[i].className === "pass" ? "passed" : items[i].className || "not run";
    }
    return { done: true, results: results };
  }
  return { done: false };
})();
