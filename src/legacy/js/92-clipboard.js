// uses: 00-prelude 90-text-ranges
// gives: nothing
// -------------------------------------------------- window.clipboardData

// The "复制" buttons of the old control's pages: clipboardData.setData("Text",
// ...) puts the text on the clipboard while the page handles the user's own
// action (a click, a key), and answers false at any other time. getData
// reads the clipboard only while the user's paste is dispatched, as the
// text ranges do; at any other time it gives null, as when the user did
// not allow it.
const clipboardFormat = (format) => {
  const name = String(format).toLowerCase();
  if (name === "text") return "text/plain";
  if (name === "url") return "text/uri-list";
  throw new TypeError("Invalid argument.");
};
const userActivation = navigator.userActivation;

const writeClipboard = (format, text) => {
  if (!userActivation || !userActivation.isActive) return false;
  let written = false;
  const onCopy = (event) => {
    event.clipboardData.setData(format, text);
    if (format !== "text/plain") event.clipboardData.setData("text/plain", text);
    event.preventDefault();
    event.stopImmediatePropagation();
    written = true;
  };
  // The page's own copy handlers do not see the shell's copy.
  window.addEventListener("copy", onCopy, true);
  try { document.execCommand("copy"); } finally { window.removeEventListener("copy", onCopy, true); }
  return written;
};

part(() => {
  if (!absent(window, "clipboardData")) return;
  const clipboard = {};
  define(clipboard, "setData", function setData(format, data) {
    return writeClipboard(clipboardFormat(format), data === undefined || data === null ? "" : String(data));
  });
  define(clipboard, "getData", function getData(format) {
    const type = clipboardFormat(format);
    const paste = pasteInProgress(window);
    if (!paste || !paste.clipboardData) return null;
    return paste.clipboardData.getData(type);
  });
  define(clipboard, "clearData", function clearData(format) {
    if (format !== undefined) clipboardFormat(format);
    return writeClipboard("text/plain", "");
  });
  define(window, "clipboardData", clipboard);
});
