// A script a loader adds to the page.
window.addedScriptRan = (window.addedScriptRan || 0) + 1;
