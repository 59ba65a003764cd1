// The top document's half of a frame's login hand-off. Runs in a world of
// its own in every document. Every document gets back the name its frame
// had before a hand-off renamed it; the top document keeps the frames that
// show a hand-off page (they report themselves by message, see frame.js)
// until the shell has it post their login form, or tell them none comes.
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
if (window.top !== window)
  return;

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
  const form = document.createElement("form");
  form.method = "post";
  form.action = action;
  form.target = name;
  form.acceptCharset = "ISO-8859-1";
  form.style.display = "none";
  for (const [field, value] of fields) {
    const input = document.createElement("input");
    input.type = "hidden";
    input.name = field;
    input.value = value;
    form.appendChild(input);
  }
  (document.body || document.documentElement).appendChild(form);
  form.submit();
  form.remove();
  return "posted";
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
