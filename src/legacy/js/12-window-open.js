// uses: 00-prelude 10-dialogs
// gives: nothing
// ---------------------------------------------------------------- window.open

// Past the program's bound on the windows pages open by themselves, the
// engine gives a page's window.open no window (null, as when a browser
// blocks a pop-up). The shell hears of it from here, so that the window
// that asked says why in its status bar; the page gets the engine's answer
// unchanged.
part(() => {
  const own = getOwnPropertyDescriptor(window, "open");
  if (!own || typeof own.value !== "function") return;
  const nativeOpen = own.value;
  // Kept as the engine had it (enumerable, writable, configurable alike).
  defineProperty(window, "open", {
    value: function open() {
      const opened = apply(nativeOpen, this === undefined || this === null ? window : this, arguments);
      if (opened === null) {
        try { askShell("refused", {}); } catch { /* nothing more to say */ }
      }
      return opened;
    },
    writable: own.writable, enumerable: own.enumerable, configurable: own.configurable,
  });
});
