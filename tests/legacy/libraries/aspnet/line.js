// A script the order page's partial update brings along with a line's fields.
window.lineScript = "line.js";
if (typeof Sys !== "undefined" && Sys.Application) Sys.Application.notifyScriptLoaded();
