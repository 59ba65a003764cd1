// uses: 00-prelude
// gives: nothing
// A section of the test's own, joined after the prelude: its first part
// fails, the one after it and the sections after it are set up.
part(() => { throw new Error("the part fails"); });
part(() => { window.setAfterTheFailure = true; });
