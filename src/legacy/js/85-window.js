// uses: 00-prelude 10-dialogs
// gives: nothing
// ------------------------------------------------- IE's window members

// execScript, navigate, createPopup, and window.external's calls. The
// favourites are not the shell's to keep: AddFavorite says so in the
// window's status bar, and the rest of the page's handler runs on.
part(() => {
  if (absent(window, "execScript"))
    define(window, "execScript", function execScript(code, language) {
      if (language !== undefined && !/^\s*(j(ava)?script|ecmascript)\s*$/i.test(String(language)))
        throw new Error("Could not complete the operation due to error 80020101.");
      // In the window's global scope, as a script of the page.
      (0, window.eval)(String(code));
      return null;
    });
  if (absent(window, "navigate"))
    define(window, "navigate", function navigate(url) { window.location.assign(String(url)); });
});

part(() => {
  const external = window.external;
  if (!external) return;
  const tell = (what) => { try { askShell("notice", { what }); } catch { /* no status bar to tell */ } };
  const members = {
    AddFavorite() { tell("favorite"); },
    AddChannel() { tell("favorite"); },
    AddDesktopComponent() { tell("favorite"); },
    ImportExportFavorites() { tell("favorite"); },
    IsSubscribed() { return false; },
    AutoCompleteSaveForm() {},
    AutoScan() {},
    ShowBrowserUI() {},
    NavigateAndFind(url) { window.location.assign(String(url)); },
  };
  // The old control named them without regard to letter case
  // (external.addFavorite is how most pages wrote it).
  for (const name of Object.keys(members)) {
    for (const spelling of [name, name[0].toLowerCase() + name.slice(1)]) {
      if (absent(external, spelling)) define(external, spelling, members[name]);
    }
  }
  if (absent(external, "menuArguments")) define(external, "menuArguments", undefined);
});

// createPopup: a box without a frame over the page, with a document of its
// own that the page fills; shown at a place given on the screen or from an
// element's corner, gone when the user clicks elsewhere.
part(() => {
  if (!absent(window, "createPopup")) return;
  define(window, "createPopup", function createPopup() {
    const frame = document.createElement("iframe");
    frame.setAttribute("frameborder", "0");
    frame.style.cssText = "position: fixed; display: none; border: 0; margin: 0; padding: 0; z-index: 2147483647;"
      + " background: white; left: 0; top: 0; width: 0; height: 0;";
    (document.body || document.documentElement).appendChild(frame);
    const doc = frame.contentDocument;
    if (!doc.body) { doc.open(); doc.write("<html><body></body></html>"); doc.close(); }
    doc.body.style.margin = "0";
    let open = false;
    const hide = () => {
      if (!open) return;
      open = false;
      frame.style.display = "none";
      document.removeEventListener("mousedown", outside, true);
    };
    const outside = (event) => { if (event.target !== frame) hide(); };
    const popup = {};
    define(popup, "document", doc);
    accessor(popup, "isOpen", () => open);
    define(popup, "hide", hide);
    define(popup, "show", function show(x, y, width, height, element) {
      let left = Number(x) || 0;
      let top = Number(y) || 0;
      if (element && typeof element.getBoundingClientRect === "function") {
        const rect = element.getBoundingClientRect();
        left += rect.left;
        top += rect.top;
      } else {
        // From the screen to the page.
        left -= window.screenX + (window.outerWidth - window.innerWidth) / 2;
        top -= window.screenY + (window.outerHeight - window.innerHeight);
      }
      frame.style.left = Math.round(left) + "px";
      frame.style.top = Math.round(top) + "px";
      frame.style.width = (Number(width) | 0) + "px";
      frame.style.height = (Number(height) | 0) + "px";
      frame.style.display = "block";
      if (!open) {
        open = true;
        document.addEventListener("mousedown", outside, true);
      }
    });
    return popup;
  });
});

// The rest of what pages read of the old control's window, screen, navigator
// and document, and JScript's CollectGarbage: values as it gave them, calls
// that had nothing to do here do nothing.
part(() => {
  if (absent(window, "CollectGarbage")) define(window, "CollectGarbage", function CollectGarbage() {});
  const screenProto = Screen.prototype;
  // Pages work out the zoom of the text from them.
  if (absent(screenProto, "logicalXDPI")) accessor(screenProto, "logicalXDPI", () => 96, undefined);
  if (absent(screenProto, "logicalYDPI")) accessor(screenProto, "logicalYDPI", () => 96, undefined);
  if (absent(screenProto, "deviceXDPI")) accessor(screenProto, "deviceXDPI", () => Math.round(96 * window.devicePixelRatio), undefined);
  if (absent(screenProto, "deviceYDPI")) accessor(screenProto, "deviceYDPI", () => Math.round(96 * window.devicePixelRatio), undefined);
  if (absent(screenProto, "fontSmoothingEnabled")) accessor(screenProto, "fontSmoothingEnabled", () => true, undefined);
  if (absent(screenProto, "updateInterval")) accessor(screenProto, "updateInterval", () => 0, () => {});
  if (absent(screenProto, "bufferDepth")) accessor(screenProto, "bufferDepth", () => 0, () => {});
  const navigatorProto = Navigator.prototype;
  const language = () => String(navigator.language || "zh-CN").toLowerCase();
  for (const name of ["userLanguage", "browserLanguage", "systemLanguage"]) {
    if (absent(navigatorProto, name)) accessor(navigatorProto, name, language, undefined);
  }
  if (absent(Document.prototype, "expando"))
    accessor(Document.prototype, "expando", () => true, () => {});
  if (absent(CSSStyleSheet.prototype, "owningElement"))
    accessor(CSSStyleSheet.prototype, "owningElement", function owningElement() { return this.ownerNode; }, undefined);
});

// document.execCommand's commands of the old control that are the window's:
// Print prints as window.print() does, Refresh reloads, Stop stops loading.
// SaveAs is not offered (the page is printed, to a PDF file if need be).
part(() => {
  const execCommand = Document.prototype.execCommand;
  define(Document.prototype, "execCommand", function execCommand_(command) {
    const name = typeof command === "string" ? command.toLowerCase() : "";
    const view = this.defaultView;
    if (view && name === "print") { view.print(); return true; }
    if (view && name === "refresh") { view.location.reload(); return true; }
    if (view && name === "stop") { view.stop(); return true; }
    if (name === "saveas") return false;
    return apply(execCommand, this, arguments);
  });
});
