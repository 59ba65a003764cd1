// The frame's half of a login hand-off, run by the page the frame shows
// meanwhile (frame.html); `protocol.ticket` is this frame's. The frame takes a
// name no other frame has, keeping its own name behind it (the next
// document in the frame puts it back, see top.js), and reports to the top
// document. If the top document answers that no login request comes, the
// frame says so and takes its own name back.
const ticket = protocol.ticket;
const original = window.name;
window.name = protocol.handOffFramePrefix + ticket + ":" + original;
window.addEventListener("message", (event) => {
  if (event.source !== window.top || !event.data || event.data[protocol.loginFailedMessage] !== ticket)
    return;
  window.name = original;
  const state = document.getElementById("state");
  state.textContent = protocol.failedText;
  state.style.color = "#b00000";
});
window.addEventListener("load", () =>
  window.top.postMessage({ [protocol.loginFrameMessage]: ticket, name: window.name }, "*"));
