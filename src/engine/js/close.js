// The engine lets a page close its window only while the window's history
// holds one entry; the shell decides instead, so window.close() always asks it.
const report = console.debug.bind(console);
const message = protocol.reportPrefix + protocol.closeReport;
window.close = function close() { report(message); };
