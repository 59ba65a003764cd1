// Reports each step of the order page, and every script error, to the test
// server named in the page's address (?report=http://127.0.0.1:PORT), in
// order (synchronous requests: a step is on the wire before the page goes on).
(function () {
  var match = /[?&]report=([^&]*)/.exec(location.search);
  var server = match ? decodeURIComponent(match[1]) : "";
  function send(path, text) {
    var request = new XMLHttpRequest();
    request.open("POST", server + path, false);
    request.setRequestHeader("Content-Type", "text/plain; charset=utf-8");
    request.send(String(text));
  }
  window.step = function (name, detail) {
    send("/step", detail === undefined ? name : name + "=" + detail);
  };
  window.onerror = function (message, source, line, column, error) {
    send("/error", message + " (" + String(source).replace(/^.*\//, "") + ":" + line + ")"
      + (error && error.stack ? " " + String(error.stack).split("\n").slice(1, 6).join(" ").replace(/\s+/g, " ") : ""));
  };
})();
