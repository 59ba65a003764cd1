// What a library's own test suite reports, read from its harness once the
// run is over: {done: true, results: {"test name": "passed" | ...}}, or
// {done: false} while it runs (an object, not JSON: MooTools 1.2 replaces
// the page's JSON). Harnesses: Prototype's unittest.js (a log table and a
// summary line), JSSpec (MooTools' specs), DOH (Dojo's).
(function () {
  var results = {};
  var rows, i, cells, name, spec, example, j;
  if (window.JSSpec && JSSpec.runner && JSSpec.log) {
    // Over once every example's line in the log says how it went.
    rows = document.querySelectorAll("li[id^=example_]");
    if (!JSSpec.runner.totalExamples || rows.length < JSSpec.runner.totalExamples) return { done: false };
    for (i = 0; i < rows.length; i++)
      if (!/^(success|exception)$/.test(rows[i].className)) return { done: false };
    for (i = 0; i < JSSpec.runner.specs.length; i++) {
      spec = JSSpec.runner.specs[i];
      for (j = 0; j < spec.examples.length; j++) {
        example = spec.examples[j];
        name = spec.context + " :: " + example.name;
        results[name] = example.isFailure() ? "failed" : example.isError() ? "error" : "passed";
      }
    }
    return { done: true, results: results };
  }
  // DOH (Dojo's): the list of groups and their tests, a footer once the run is over.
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
  var summary = document.querySelector("#testlog .logsummary");
  if (summary && /\d+ tests,/.test(summary.textContent)) {
    rows = document.querySelectorAll("#testlog tbody.loglines tr");
    for (i = 0; i < rows.length; i++) {
      cells = rows[i].getElementsByTagName("td");
      results[cells[0].textContent] = cells[1].textContent;
    }
    return { done: true, results: results };
  }
  return { done: false };
})();
