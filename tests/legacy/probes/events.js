// IE's event calls (60-events): attachEvent, window.event, IE's button numbers.
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // attachEvent, window.event, cancel
  attachEvent() {
    const b = document.getElementById('b'); let seen = '';
    b.attachEvent('onclick', function (e) { seen = (this === window) + ':' + (window.event === e); return false; });
    const ok = b.dispatchEvent(new MouseEvent('click', {cancelable: true}));
    return seen + ':' + ok;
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
