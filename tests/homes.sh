#!/usr/bin/env bash
# The tests' own homes (tests/CMakeLists.txt, appshell_own_home).
#
#   homes.sh prepare ROOT NAME...   empties ROOT, makes a home for each test
#                                   (NAME/, NAME/runtime, both 0700) and notes
#                                   what the real home holds
#   homes.sh check ROOT             fails when anything appeared in the real
#                                   home since then
#
# Both run with the environment of whoever runs ctest, so HOME here is the
# real home. What the check looks at is where a program of ours would write:
# the home itself, the XDG folders under it (cache, data, state, config), the
# download folder and the certificate store. It looks for new entries only:
# a file of another program changing meanwhile is no finding.
set -euo pipefail
MODE="$1"
ROOT="$2"
shift 2
REAL_HOME="${HOME:?HOME is not set}"

snapshot() {
  local folder
  for folder in "$REAL_HOME" "$REAL_HOME/.cache" "$REAL_HOME/.local" "$REAL_HOME/.local/share" \
                "$REAL_HOME/.local/state" "$REAL_HOME/.config" "$REAL_HOME/Downloads" \
                "$REAL_HOME/.pki" "$REAL_HOME/.pki/nssdb"; do
    if [ -d "$folder" ]; then find "$folder" -mindepth 1 -maxdepth 1 -printf '%p\n'; fi
  done | LC_ALL=C sort
}

case "$MODE" in
  prepare)
    case "$ROOT" in
      */tests/home) ;;
      *) echo "homes.sh: $ROOT is not a test home folder (…/tests/home)" >&2; exit 2 ;;
    esac
    case "$REAL_HOME/" in
      "$ROOT"/*) echo "homes.sh: ctest runs with HOME inside $ROOT; run it with your own" >&2; exit 2 ;;
    esac
    rm -rf "$ROOT"
    mkdir -p "$ROOT"
    for name in "$@"; do
      mkdir -m 700 "$ROOT/$name" "$ROOT/$name/runtime"
      # The display's credentials stay reachable when they come from the home.
      if [ -z "${XAUTHORITY:-}" ] && [ -f "$REAL_HOME/.Xauthority" ]; then
        ln -s "$REAL_HOME/.Xauthority" "$ROOT/$name/.Xauthority"
      fi
    done
    snapshot >"$ROOT/.real-home-before"
    echo "homes for $# tests in $ROOT; real home: $REAL_HOME"
    ;;
  check)
    [ -f "$ROOT/.real-home-before" ] || { echo "FAIL: no note of the real home (homes_prepare did not run)"; exit 1; }
    added="$(snapshot | LC_ALL=C comm -13 "$ROOT/.real-home-before" -)"
    if [ -n "$added" ]; then
      echo "FAIL: the test run wrote into the real home ($REAL_HOME):"
      echo "$added"
      echo "(a test without a home of its own: give it one with appshell_own_home in tests/CMakeLists.txt)"
      exit 1
    fi
    echo "real home untouched: $REAL_HOME"
    ;;
  *)
    echo "usage: homes.sh prepare ROOT NAME... | homes.sh check ROOT" >&2
    exit 2
    ;;
esac
