// uses: 00-prelude
// gives: nothing
// ----------------------------- readyState of script and link elements

// IE told a page that a script or style sheet it added had arrived through
// the element's readyState ("loaded" for a script, "complete" for a style
// sheet) and its readystatechange event (onreadystatechange, attachEvent);
// loaders of the time wait for that alone when the agent says IE. It comes
// once the engine has loaded the file (or failed to: IE said "loaded" for a
// missing script too), before the element's own load handler. Until then
// the element is "loading", and "interactive" while its script runs (Dojo's
// loader finds the module a define() comes from that way); one without an
// address is "complete". Never
// "uninitialized", which told loaders that IE would fetch a script before it
// was added to the page (the engine does not).
part(() => {
  const states = new WeakMap();
  const handlers = new WeakMap();
  const elements = [HTMLScriptElement, HTMLLinkElement];
  const addressOf = (element) => element.getAttribute(element instanceof HTMLScriptElement ? "src" : "href");
  const runningScript = getterOf(Document.prototype, "currentScript");
  const waiting = (element) => (element === apply(runningScript, document, []) ? "interactive" : "loading");
  for (const kind of elements) {
    const proto = kind.prototype;
    if (absent(proto, "readyState"))
      accessor(proto, "readyState", function readyState() {
        return states.get(this) || (addressOf(this) ? waiting(this) : "complete");
      }, function (value) { expando(this, "readyState", value); });
    if (absent(proto, "onreadystatechange"))
      accessor(proto, "onreadystatechange", function onreadystatechange() {
        return handlers.get(this) || null;
      }, function (value) { handlers.set(this, typeof value === "function" ? value : null); });
  }
  const arrived = (event) => {
    const element = event.target;
    if (!(element instanceof HTMLScriptElement || element instanceof HTMLLinkElement) || states.has(element)) return;
    states.set(element, element instanceof HTMLScriptElement ? "loaded" : "complete");
    const change = new NativeEvent("readystatechange");
    const handler = handlers.get(element);
    if (handler) apply(handler, element, [change]);
    element.dispatchEvent(change);
  };
  // An element's load event never reaches the window: the document is the
  // first to see it.
  document.addEventListener("load", arrived, true);
  document.addEventListener("error", arrived, true);
});
