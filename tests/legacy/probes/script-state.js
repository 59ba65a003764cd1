// A script element's readyState and readystatechange (75-script-state).
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // readyState and readystatechange when an added script arrived
  addedScriptArrived() {
    const s = document.createElement('script'); const seen = [s.readyState];
    s.onreadystatechange = function () { seen.push('change:' + this.readyState); };
    s.addEventListener('readystatechange', () => seen.push('event'));
    s.onload = () => { seen.push('load'); window.probeResult = seen.join(' '); };
    s.src = 'data:text/javascript,window.ran=1'; seen.push(s.readyState);
    document.head.appendChild(s); return 'wait';
  },
  // loading, interactive while it runs, loaded
  statesWhileRunning() {
    const s = document.createElement('script'); const seen = [];
    s.src = 'data:text/javascript,window.runningState%3Ddocument.currentScript.readyState';
    s.onreadystatechange = () => seen.push('change:' + s.readyState);
    s.onload = () => { window.probeResult = [seen[0], window.runningState, ...seen.slice(1), s.readyState].join(' '); };
    document.head.appendChild(s); seen.push(s.readyState); return 'wait';
  },
};
