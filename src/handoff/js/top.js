// The page's half of a login hand-off. Runs in a world of its own in every
// document. Every document gets back the name its frame had before a
// hand-off renamed it, and keeps the text of its login navigations as the
// page wrote them; the top document keeps the frames that show a hand-off
// page (they report themselves by message, see frame.js) until the shell
// has it post their login form, or tell them none comes, and posts the top
// page's own login form where the address must stay as written.
if (location.protocol === protocol.handOffScheme + ":")
  return;
const ticketSource = protocol.tokenPattern.replace(/^\^/, "").replace(/\$$/, "");
const handOffName = new RegExp("^" + protocol.handOffFramePrefix + "(" + ticketSource + "):");
const report = console.debug.bind(console);
// This document is the answer to the frame's hand-off (each one, when a
// hand-off's redirect was handed off again): no redirect of it follows.
for (let handedOff = handOffName.exec(window.name); handedOff; handedOff = handOffName.exec(window.name)) {
  window.name = window.name.slice(handedOff[0].length);
  report(protocol.reportPrefix + protocol.loginAnsweredReport + handedOff[1]);
}
// The engine hands the shell a navigation's address with its escapes
// rewritten; the document has it as the page wrote it. A login navigation's
// text is kept by the top document (a frame's sent to it), so the shell can
// post to the address as written.
const isLoginText = (url) => /login\.aspx/i.test(url) && !/machine/i.test(url);
const writtenAddresses = [];
const keepWritten = (url) => {
  writtenAddresses.push(url);
  if (writtenAddresses.length > 16)
    writtenAddresses.shift();
};
// A login page whose form the user submits (what the user typed there)
// tells the shell before the engine asks about the navigation, which says
// neither who asked nor, in a frame, which document it leaves; a form the
// page's script submits on its own is handed off like any login navigation.
const isLoginPage = () => /login\.aspx/i.test(location.pathname + location.search);
let submitting = false;
document.addEventListener("submit", () => {
  submitting = true;
  setTimeout(() => { submitting = false; });
}, true);
// The address this document's own login form is posting to: the page's
// navigate listeners, registered after this one, do not hear of it (they
// would see the login data).
let postingTo = null;
if (window.navigation) {
  window.navigation.addEventListener("navigate", (event) => {
    const url = event.destination && event.destination.url;
    if (postingTo !== null && url === postingTo) {
      postingTo = null;
      event.stopImmediatePropagation();
      return;
    }
    if (typeof url !== "string" || !isLoginText(url))
      return;
    // A button's script submitting the form, at once or after a check with
    // the server that outlasts the click's activation, sends what the user
    // typed into this document, though the engine calls only the browser's
    // own submission the user's; a document the user never touched (a next
    // step posting itself as it loads) is handed off.
    const byTheUser = event.userInitiated || (navigator.userActivation && navigator.userActivation.hasBeenActive);
    if ((event.formData || submitting) && byTheUser && isLoginPage())
      report(protocol.reportPrefix + protocol.ownLoginFormReport + location.href + " " + url);
    if (window.top === window) {
      keepWritten(url);
      return;
    }
    window.top.postMessage({ [protocol.loginAddressMessage]: url }, "*");
  }, true);
}
if (window.top !== window)
  return;
window.addEventListener("message", (event) => {
  const data = event.data;
  if (data && typeof data === "object" && typeof data[protocol.loginAddressMessage] === "string"
      && isLoginText(data[protocol.loginAddressMessage]))
    keepWritten(data[protocol.loginAddressMessage]);
}, true);
Object.defineProperty(window, "appshellLoginAddresses", { value: () => writtenAddresses.slice() });

// A hidden form of this document posting `fields` to `action` into the
// frame or window named `target`; whether it went. The login data is for the
// server alone: in a closed shadow tree no observer, formdata listener or
// mutation event of the page's reaches the form or its fields.
const postForm = (action, fields, target) => {
  const host = document.createElement("span");
  host.style.display = "none";
  const form = document.createElement("form");
  form.method = "post";
  form.action = action;
  form.target = target;
  form.acceptCharset = "ISO-8859-1";
  for (const [field, value] of fields) {
    const input = document.createElement("input");
    input.type = "hidden";
    input.name = field;
    input.value = value;
    form.appendChild(input);
  }
  host.attachShadow({ mode: "closed" }).appendChild(form);
  (document.body || document.documentElement).appendChild(host);
  // A page's listener may have taken the form out again as it went in.
  const connected = form.isConnected;
  if (connected)
    form.submit();
  host.remove();
  return connected;
};

// Posts the fields to `action` from this document itself, if it is still
// of `pageOrigin` (the document the shell decided on); "posted", or why not.
Object.defineProperty(window, "appshellPostTop", { value: (action, fields, pageOrigin) => {
  if (typeof pageOrigin !== "string" || location.origin !== pageOrigin)
    return "refused";
  postingTo = new URL(action, document.baseURI).href;
  if (postForm(action, fields, "_self"))
    return "posted";
  postingTo = null;
  return "refused";
} });

const isTicket = (text) => new RegExp(protocol.tokenPattern).test(text);
const loginFrames = new Map();
window.addEventListener("message", (event) => {
  const data = event.data;
  if (!data || typeof data !== "object" || typeof data[protocol.loginFrameMessage] !== "string"
      || typeof data.name !== "string")
    return;
  const ticket = data[protocol.loginFrameMessage];
  if (!isTicket(ticket) || loginFrames.has(ticket) || !event.source || event.source === window)
    return;
  loginFrames.set(ticket, { source: event.source, name: data.name });
  report(protocol.reportPrefix + protocol.loginFrameReport + ticket);
}, true);

const isInTree = (w, frame) => {
  if (w === frame) return true;
  for (let i = 0; i < w.frames.length; ++i)
    if (isInTree(w.frames[i], frame)) return true;
  return false;
};

// Posts the fields into the frame of `ticket`; "posted", or why not.
Object.defineProperty(window, "appshellPostIntoFrame", { value: (ticket, action, fields, topOrigin) => {
  const entry = loginFrames.get(ticket);
  if (!entry) return "unknown";
  loginFrames.delete(ticket);
  // Only the top document the shell decided on builds the form (an origin
  // of the application; this document may have changed since), and only
  // for a web address.
  let actionOrigin;
  try { actionOrigin = new URL(action).origin; } catch { actionOrigin = null; }
  if (actionOrigin === null || actionOrigin === "null" || typeof topOrigin !== "string"
      || location.origin !== topOrigin) return "refused";
  const { source, name } = entry;
  let parent;
  try { parent = source.parent; } catch { parent = null; }
  if (!parent || parent === source || !isInTree(window, source)) return "gone";
  return postForm(action, fields, name) ? "posted" : "refused";
} });

// Tells a waiting frame that no login request comes.
Object.defineProperty(window, "appshellAbandonFrame", { value: (ticket) => {
  const entry = loginFrames.get(ticket);
  if (!entry) return false;
  loginFrames.delete(ticket);
  try {
    entry.source.postMessage({ [protocol.loginFailedMessage]: ticket }, "*");
  } catch {
    return false;
  }
  return true;
} });
