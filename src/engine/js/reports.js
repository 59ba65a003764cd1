// The top document tells the shell its ready state. Runs in a world of its
// own, so pages see none of it; reports are console messages that start
// with the running program's secret, which pages cannot know.
if (window.top !== window || location.protocol === protocol.handOffScheme + ":")
  return;
const report = console.debug.bind(console);
const send = () => report(protocol.reportPrefix + protocol.readyReport + document.readyState);
send();
document.addEventListener("readystatechange", send, true);
