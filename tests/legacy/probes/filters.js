// Filters (72-filters): alpha opacity and the style's attribute calls.
// Run on bare.html by tst_legacyscript; each gives a text the test compares, or
// "wait" and later window.probeResult.
window.sectionProbes = {
  // alpha opacity through style.filter and element.filters
  alphaOpacity() {
    const b = document.getElementById('b'); b.style.filter = 'alpha(opacity=30)';
    const r = [getComputedStyle(b).opacity, b.style.filter, b.filters.alpha.opacity, b.filters('alpha').opacity];
    b.filters.alpha.opacity = 80; r.push(getComputedStyle(b).opacity);
    b.style.filter = ''; r.push(getComputedStyle(b).opacity, String(b.filters.alpha));
    b.style.filter = 'blur(2px)'; r.push(getComputedStyle(b).filter);
    return r.join('|');
  },
  // an SVG filter in a data address stays the engine's
  svgFilter() {
    const b = document.getElementById('b');
    b.style.filter = "url(\"data:image/svg+xml;utf8,<svg xmlns='http://www.w3.org/2000/svg'><filter id='f'><feGaussianBlur stdDeviation='3'/></filter></svg>#f\")";
    return [getComputedStyle(b).filter.slice(0, 4), String(b.filters.alpha), getComputedStyle(b).opacity].join('|');
  },
  // the style's attribute calls, a filter removed takes its opacity
  styleAttributeCalls() {
    const b = document.getElementById('b'); const s = b.style;
    s.setAttribute('backgroundColor', 'red'); s.filter = 'alpha(opacity=40)';
    const r = [s.getAttribute('backgroundColor'), s.getAttribute('filter'), getComputedStyle(b).opacity];
    r.push(s.removeAttribute('filter'), s.filter, getComputedStyle(b).opacity, s.removeAttribute('filter'));
    r.push(s.removeAttribute('backgroundColor'), s.backgroundColor, !/background|opacity/.test(b.getAttribute('style')));
    return r.join('|');
  },
};
