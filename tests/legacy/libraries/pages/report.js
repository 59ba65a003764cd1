// Reports each step of a corpus page, and every script error, to the test
// server, in order (synchronous requests: a step is on the wire before the
// page goes on).
(function () {
  function send(path, text) {
    var request = new XMLHttpRequest();
    request.open("POST", path, false);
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
  // A library's own version of a page: ?lib=jquery-1.8.3 and the like.
  window.param = function (name, otherwise) {
    var match = new RegExp("[?&]" + name + "=([^&]*)").exec(location.search);
    return match ? decodeURIComponent(match[1]) : otherwise;
  };
})();
