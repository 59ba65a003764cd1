// IE's event calls (60-events): attachEvent, window.event, IE's button numbers.
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // what an IE handler's mouse event is as an object: the engine's event of
  // its kind, whose members act on the event, the same one to a handler and
  // window.event, and back to the outer event after a nested one
  eventAsObject() {
    const b = document.getElementById('b'); const seen = [];
    const outer = document.body;
    outer.addEventListener('click', () => seen.push('bubbled'));
    b.attachEvent('onclick', function (e) {
      seen.push(e instanceof MouseEvent, e.constructor === MouseEvent, e.AT_TARGET, e.isTrusted, e.type, e.srcElement === b,
        e.preventDefault === e.preventDefault, typeof e.getModifierState('Shift'));
      e.preventDefault();
      e.cancelBubble = true;
      b.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
      b.dispatchEvent(new MouseEvent('mousedown', { button: 1, buttons: 4 }));
      seen.push(window.event === e, e.defaultPrevented, e.button);
    });
    b.attachEvent('onkeydown', () => seen.push(window.event.key));
    b.attachEvent('onmousedown', (e) => seen.push(window.event === e, e.button));
    b.attachEvent('onwheel', (e) => seen.push(e.deltaY, e instanceof WheelEvent, window.event.button));
    b.addEventListener('click', (e) => seen.push('dom:' + e.defaultPrevented + ':' + e.button));
    const done = b.dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true, button: 2 }));
    b.dispatchEvent(new WheelEvent('wheel', { deltaY: 3, buttons: 4 }));
    return seen.join(' ') + ' ' + done;
  },
  // what page code of the old control's time does with the event of an IE
  // handler: copies it member by member to use after the handler returns,
  // reads what was put on it before it was fired, and marks it for the
  // standard listeners that run after
  eventCopiedAndMarked() {
    const b = document.getElementById('b'); const seen = [];
    let copy;
    b.attachEvent('onclick', () => {
      copy = {};
      for (const key in window.event) copy[key] = window.event[key];
      seen.push(window.event.fromPage);
      window.event.handled = 'ie';
    });
    document.body.addEventListener('click', (e) => seen.push(e.handled));
    const event = new MouseEvent('click', { bubbles: true, clientX: 7, button: 2 });
    event.fromPage = 'page';
    b.dispatchEvent(event);
    seen.push(copy.type, copy.clientX, copy.button, copy.srcElement === b, typeof copy.preventDefault, copy.isTrusted);
    return seen.join(' ');
  },
  // attachEvent, window.event, cancel
  attachEvent() {
    const b = document.getElementById('b'); let seen = '';
    b.attachEvent('onclick', function (e) { seen = (this === window) + ':' + (window.event === e); return false; });
    const ok = b.dispatchEvent(new MouseEvent('click', {cancelable: true}));
    return seen + ':' + ok;
  },
  // a handler attached twice to one target and type runs once; attached to
  // another target or type, there too; detached, from that one alone
  attachOnce() {
    const b = document.getElementById('b'); const seen = [];
    const handler = () => seen.push(window.event.type + ':' + (window.event.currentTarget === b ? 'b' : 'body'));
    b.attachEvent('onclick', handler);
    b.attachEvent('onclick', handler);
    b.attachEvent('onmousedown', handler);
    document.body.attachEvent('onclick', handler);
    document.body.detachEvent('onmousedown', handler);
    b.dispatchEvent(new MouseEvent('click', {bubbles: true}));
    b.detachEvent('onclick', handler);
    b.dispatchEvent(new MouseEvent('click', {bubbles: true}));
    b.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
    b.detachEvent('onmousedown', handler);
    document.body.detachEvent('onclick', handler);
    b.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
    b.dispatchEvent(new MouseEvent('click', {bubbles: true}));
    return seen.join(' ');
  },
  // IE's button numbers in IE's handlers and window.event, the engine's elsewhere
  buttonNumbers() {
    const b = document.getElementById('b'); const seen = [];
    b.attachEvent('onmousedown', function (e) { seen.push('ie:' + e.button + ':' + window.event.button + ':' + (window.event === e)); });
    b.addEventListener('mousedown', (e) => seen.push('dom:' + e.button));
    b.dispatchEvent(new MouseEvent('mousedown', {button: 0, buttons: 1}));
    b.dispatchEvent(new MouseEvent('mousedown', {button: 1, buttons: 4}));
    b.dispatchEvent(new MouseEvent('mousedown', {button: 2, buttons: 2}));
    return seen.join(' ');
  },
  // a move reports the buttons held, to every handler
  buttonsHeld() {
    const b = document.getElementById('b'); const seen = [];
    b.addEventListener('mousemove', (e) => seen.push(e.button));
    b.attachEvent('onmousemove', (e) => seen.push('ie' + e.button));
    b.dispatchEvent(new MouseEvent('mousemove', {buttons: 1}));
    b.dispatchEvent(new MouseEvent('mousemove', {buttons: 2}));
    b.dispatchEvent(new MouseEvent('mousemove', {buttons: 0}));
    return seen.join(' ');
  },
};
