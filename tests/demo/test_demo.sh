#!/usr/bin/env bash
# The demo command as it runs without a display: the demo logs in, the
# picker opens, and the shell writes its profile into the demo's own home
# (build/demo-home), nothing into the home of whoever runs it.
set -euo pipefail
BUILD_DIR="$1"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
fail() { echo "FAIL: $*"; exit 1; }

# The runner's home: this test's own, empty but for its runtime directory.
before="$(cd "$HOME" && find . -mindepth 1 | LC_ALL=C sort)"
rm -f "$BUILD_DIR/demo-screenshot.png" "$BUILD_DIR/demo-picker.png"

CI=true APPSHELL_BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/run-demo.sh" >"$BUILD_DIR/demo-test.log" 2>&1 \
  || { tail -40 "$BUILD_DIR/demo-test.log"; fail "run-demo.sh failed"; }
grep "The demo login was verified" "$BUILD_DIR/demo-test.log" || fail "no verified login"
grep "The customer picker opened" "$BUILD_DIR/demo-test.log" || fail "the picker did not open"
[ -s "$BUILD_DIR/demo-screenshot.png" ] && [ -s "$BUILD_DIR/demo-picker.png" ] || fail "screenshots missing"

after="$(cd "$HOME" && find . -mindepth 1 | LC_ALL=C sort)"
if [ "$before" != "$after" ]; then
  echo "the demo wrote into the home of whoever ran it ($HOME):"
  diff <(echo "$before") <(echo "$after") || true
  fail "the demo used the runner's home"
fi
# The shell's profile went to the demo's home: the engine's cache and storage.
[ -d "$BUILD_DIR/demo-home/.cache" ] && [ -d "$BUILD_DIR/demo-home/.local/share" ] \
  || { find "$BUILD_DIR/demo-home" -maxdepth 3; fail "no profile in the demo's home"; }
echo "demo checks: 1 passed, 0 failed"
