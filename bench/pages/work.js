// The page work the bench times, each piece returning the milliseconds it
// took. A piece named "ie-..." is IE's code for what the piece of the same
// name without the prefix does with the standard calls; the shell runs the
// first, the bare view the second.
"use strict";
(() => {
  const time = (body) => {
    const start = performance.now();
    const sink = body();
    const ms = performance.now() - start;
    window.benchSink = sink;
    return ms;
  };
  const frame = () => document.getElementById("frame");
  const button = () => document.getElementById("button");
  const clicks = 5000;
  const click = (target, i) => target.dispatchEvent(new MouseEvent("click", { bubbles: true, cancelable: true,
    clientX: i & 255, clientY: 7, button: 0, buttons: 1 }));

  const pieces = {
    // A frame's window and document read as a page reaches into its frames.
    "frame-reads": () => time(() => {
      const f = frame();
      let n = 0;
      for (let i = 0; i < 50000; ++i) {
        if (f.contentWindow) ++n;
        if (f.contentDocument) ++n;
      }
      return n;
    }),
    // The event read in a handler: its position, button, target, and the
    // default action refused.
    "event-reads": () => {
      const b = button();
      let n = 0;
      const handler = (e) => { n += e.clientX + e.clientY + e.button + (e.target === b) + e.type.length; e.preventDefault(); };
      b.addEventListener("click", handler);
      const ms = time(() => { for (let i = 0; i < clicks; ++i) click(b, i); return n; });
      b.removeEventListener("click", handler);
      return ms;
    },
    "ie-event-reads": () => {
      const b = button();
      let n = 0;
      const handler = () => { const e = window.event; n += e.clientX + e.clientY + e.button + (e.srcElement === b) + e.type.length; e.returnValue = false; };
      b.attachEvent("onclick", handler);
      const ms = time(() => { for (let i = 0; i < clicks; ++i) click(b, i); return n; });
      b.detachEvent("onclick", handler);
      return ms;
    },
    // A handler added, the event fired, the handler removed, as a page's
    // widgets do as they come and go; the handler stops the event there.
    "event-attach": () => time(() => {
      const b = button();
      let n = 0;
      for (let i = 0; i < clicks; ++i) {
        const handler = (e) => { n += e.clientX + e.button; e.stopPropagation(); };
        b.addEventListener("click", handler);
        click(b, i);
        b.removeEventListener("click", handler);
      }
      return n;
    }),
    "ie-event-attach": () => time(() => {
      const b = button();
      let n = 0;
      for (let i = 0; i < clicks; ++i) {
        const handler = (e) => { n += e.clientX + e.button; e.cancelBubble = true; };
        b.attachEvent("onclick", handler);
        click(b, i);
        b.detachEvent("onclick", handler);
      }
      return n;
    }),
    // One walk of a 1000-row table as the pages of the time total a column:
    // rows and cells asked for anew at each step.
    "table-walk": () => {
      let t = document.getElementById("big");
      if (!t) {
        t = document.createElement("table");
        t.id = "big";
        const body = t.createTBody();
        for (let i = 0; i < 1000; ++i) {
          const r = body.insertRow();
          r.insertCell().textContent = i;
          r.insertCell().textContent = "x" + i;
        }
        document.body.appendChild(t);
      }
      return time(() => {
        let n = 0;
        for (let w = 0; w < 20; ++w)
          for (let i = 0; i < t.rows.length; i++) n += t.rows[i].cells[1].innerHTML.length + t.rows[i].cells.length;
        return n;
      });
    },
    // A page's modal dialog, opened and closed by its own page once loaded,
    // and a pop-up of the same page the same way.
    "modal-dialog": () => time(() => showModalDialog("/dialog.html")),
    "pop-up": () => new Promise((done) => {
      const start = performance.now();
      const w = window.open("/dialog.html");
      const poll = () => (w.closed ? done(performance.now() - start) : setTimeout(poll, 0));
      poll();
    }),
  };
  window.benchWork = (name) => pieces[name]();
  window.benchPieces = pieces;
})();
