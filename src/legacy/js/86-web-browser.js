// uses: 00-prelude 10-dialogs
// gives: nothing
// ------------------------------------------ the WebBrowser object's ExecWB

// Report pages print through the WebBrowser control they place in the page
// (<object classid="CLSID:8856F961-340A-11D0-A96B-00C04FD705A2">):
// ExecWB(6, ...) prints, (7, ...) shows the print preview, (8, ...) the
// page set-up, each as the shell's own dialog over the window that asked.
// A print always asks first: a page does not print behind the user's back.
// Select all (17), reload (22) and close (45) act as there; other commands
// are not there, as on a control that does not support them.
const webBrowserClass = /^\s*clsid:\s*\{?8856F961-340A-11D0-A96B-00C04FD705A2\}?\s*$/i;
const printCommands = new Map([[6, "print"], [7, "preview"], [8, "setup"]]);

const execWB = function ExecWB(command) {
  const id = Number(command) | 0;
  if (printCommands.has(id)) {
    askShell("print", { what: printCommands.get(id) });
    return undefined;
  }
  switch (id) {
    case 17: document.execCommand("selectAll"); return undefined;
    case 22: window.location.reload(); return undefined;
    case 45: window.close(); return undefined;
    default: {
      const error = new Error("Trying to revoke a drop target that has not been registered");
      error.number = -2147221248; // OLECMDERR_E_NOTSUPPORTED
      throw error;
    }
  }
};

part(() => {
  const proto = HTMLObjectElement.prototype;
  if (!absent(proto, "ExecWB")) return;
  // Only an object that is the WebBrowser control has it.
  const isWebBrowser = (element) => webBrowserClass.test(element.getAttribute("classid") || "");
  accessor(proto, "ExecWB", function () { return isWebBrowser(this) ? execWB : undefined; },
    function (value) { expando(this, "ExecWB", value); });
  if (absent(proto, "QueryStatusWB"))
    accessor(proto, "QueryStatusWB", function () {
      // OLECMDF_SUPPORTED | OLECMDF_ENABLED for the commands it carries out.
      return isWebBrowser(this) ? function QueryStatusWB(command) {
        const id = Number(command) | 0;
        return printCommands.has(id) || id === 17 || id === 22 || id === 45 ? 3 : 0;
      } : undefined;
    }, function (value) { expando(this, "QueryStatusWB", value); });
});
