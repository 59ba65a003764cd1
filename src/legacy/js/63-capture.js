// uses: 00-prelude
// gives: attributeHandler
// ------------------------------------------- setCapture, releaseCapture

// A drag of the old control's time takes the mouse with setCapture in
// onmousedown and gives it back with releaseCapture in onmouseup: meanwhile
// every mouse event of the document goes to that element (to the element
// under the mouse when that is inside it, unless asked otherwise), also
// where the mouse is outside it. The element gets losecapture when it
// loses the mouse.
const captureTypes = ["mousedown", "mouseup", "mousemove", "click", "dblclick", "mouseover", "mouseout", "contextmenu"];
const CaptureMouseEvent = MouseEvent;
let captured = null; // { element, container }
let captureListening = false;

const redirectToCapture = (event) => {
  if (!captured || !event.isTrusted) return;
  const { element, container } = captured;
  const target = event.target;
  if (container && target instanceof Node && element.contains(target)) return;
  if (target === element) return;
  event.stopImmediatePropagation();
  const copy = new CaptureMouseEvent(event.type, {
    bubbles: event.bubbles, cancelable: event.cancelable, view: event.view, detail: event.detail,
    screenX: event.screenX, screenY: event.screenY, clientX: event.clientX, clientY: event.clientY,
    ctrlKey: event.ctrlKey, shiftKey: event.shiftKey, altKey: event.altKey, metaKey: event.metaKey,
    button: event.button, buttons: event.buttons, relatedTarget: event.relatedTarget,
  });
  if (!element.dispatchEvent(copy)) event.preventDefault();
};

// A handler the engine does not know, written in the page's markup
// (onlosecapture, onpropertychange), run as the old control ran attribute
// handlers: `this` the element, the event in `event`, names looked up in
// the element, its form and the document.
const attributeHandler = (element, attribute) => {
  const source = element.getAttribute(attribute);
  if (!source) return null;
  try {
    return new Function("event", "with (this.ownerDocument) with (this.form || {}) with (this) {\n" + source + "\n}");
  } catch (e) {
    setTimeout(() => { throw e; });
    return null;
  }
};

const releaseCaptureNow = () => {
  if (!captured) return;
  const { element } = captured;
  captured = null;
  const event = new NativeEvent("losecapture");
  const handler = typeof element.onlosecapture === "function" ? element.onlosecapture : attributeHandler(element, "onlosecapture");
  if (handler) element.addEventListener("losecapture", (e) => apply(handler, element, [e]), { once: true });
  element.dispatchEvent(event);
};

part(() => {
  if (absent(Element.prototype, "setCapture"))
    define(Element.prototype, "setCapture", function setCapture(containerCapture) {
      if (captured && captured.element !== this) releaseCaptureNow();
      captured = { element: this, container: toBoolean(containerCapture, true) };
      if (!captureListening) {
        captureListening = true;
        for (const type of captureTypes) window.addEventListener(type, redirectToCapture, true);
        // The mouse is given back when the window loses it.
        window.addEventListener("blur", releaseCaptureNow, false);
      }
    });
  if (absent(Element.prototype, "releaseCapture"))
    define(Element.prototype, "releaseCapture", function releaseCapture() {
      if (captured && captured.element === this) releaseCaptureNow();
    });
  if (absent(Document.prototype, "releaseCapture"))
    define(Document.prototype, "releaseCapture", function releaseCapture() { releaseCaptureNow(); });
});
