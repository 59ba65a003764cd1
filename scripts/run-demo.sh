#!/usr/bin/env bash
# Installs what is missing, builds, and runs the shell on the bundled demo web
# application. With a display it opens the shell for you; without one it runs
# the shell on a virtual display, lets the demo log in once, saves a
# screenshot, then opens the demo's customer picker and saves another.
# Only what the demo needs is installed and built: the program and its window
# library, not the tests or the benchmarks. The shell runs with a home of its
# own, made afresh (build/demo-home): its profile, cache and downloads never
# mix with yours or with those of the installed program.
set -euo pipefail
APPSHELL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$APPSHELL_ROOT/scripts/common.sh"

BUILD_DIR="${APPSHELL_BUILD_DIR:-$APPSHELL_ROOT/build}"
install_packages "${APPSHELL_DEMO_PACKAGES[@]}"
configure_and_build "$BUILD_DIR" appshell appshell-gui
engine_environment
use_own_home "$BUILD_DIR/demo-home"

DEMO_LOG="$(mktemp)"
python3 "$APPSHELL_ROOT/demo/server.py" --port 0 >"$DEMO_LOG" 2>&1 &
DEMO_PID=$!
SHELL_PID=""
cleanup() {
  [ -n "$SHELL_PID" ] && kill "$SHELL_PID" 2>/dev/null || true
  kill "$DEMO_PID" 2>/dev/null || true
  stop_display
  rm -f "$DEMO_LOG"
}
trap cleanup EXIT

for _ in $(seq 100); do
  grep -q "demo web application on" "$DEMO_LOG" && break
  sleep 0.1
done
DEMO_URL="$(grep -o 'http://127.0.0.1:[0-9]*/' "$DEMO_LOG" | head -1)"
[ -n "$DEMO_URL" ] || { echo "The demo web application did not start:"; cat "$DEMO_LOG"; exit 1; }

write_config() {
  cat >"$BUILD_DIR/bin/app.config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <appSettings>
    <appName>appshell demo</appName>
    <url>$1</url>
    <dialogBoxTitle>appshell demo</dialogBoxTitle>
    <appURL>$DEMO_URL</appURL>
    <customerNumber>DEMO-0001</customerNumber>
  </appSettings>
</configuration>
CONFIG
}

if [ -n "${DISPLAY:-}" ] && [ "${CI:-}" != "true" ]; then
  write_config "$DEMO_URL"
  echo "Demo web application: $DEMO_URL (stops when the shell ends)"
  "$BUILD_DIR/bin/appshell"
  exit 0
fi

# No display: a virtual one and one automatic login (the instance channel is
# in the demo's own runtime directory).
write_config "${DEMO_URL}?auto=1"
start_display
"$BUILD_DIR/bin/appshell" &
SHELL_PID=$!
for _ in $(seq 600); do
  grep -q "flag verified" "$DEMO_LOG" && break
  sleep 0.1
done
sleep 2
SCREENSHOT="$BUILD_DIR/demo-screenshot.png"
import -window root "$SCREENSHOT"
grep "login:" "$DEMO_LOG" || true
if ! grep -q "flag verified" "$DEMO_LOG"; then
  echo "The demo login did not arrive. Screenshot: $SCREENSHOT"
  exit 1
fi
echo "The demo login was verified. Screenshot: $SCREENSHOT"

# The order page then opens its customer picker, a modal dialog.
for _ in $(seq 300); do
  grep -q "picker: customers requested" "$DEMO_LOG" && break
  sleep 0.1
done
sleep 2
PICKER_SCREENSHOT="$BUILD_DIR/demo-picker.png"
import -window root "$PICKER_SCREENSHOT"
if grep -q "picker: customers requested" "$DEMO_LOG"; then
  echo "The customer picker opened. Screenshot: $PICKER_SCREENSHOT"
else
  echo "The customer picker did not open. Screenshot: $PICKER_SCREENSHOT"
  exit 1
fi
