#!/usr/bin/env bash
# The tests' own homes (tests/CMakeLists.txt, appshell_own_home).
#
#   homes.sh prepare ROOT NAME...   empties ROOT, makes a home for each test
#                                   (NAME/, NAME/runtime, both 0700) and notes
#                                   what the home of the run holds
#   homes.sh check ROOT             fails when anything appeared in the home
#                                   of the run since then
#
# Both run with the environment of whoever runs ctest. scripts/test.sh gives
# the whole run a home of its own that nothing else on the machine writes,
# marked with .appshell-test-run (scripts/common.sh, use_test_run_home): a
# test that writes outside its own home writes there, and anything at all
# that appears in it, at any depth, is a finding, while what other programs
# write into the user's home meanwhile is none. Run by hand with the user's
# own home, ctest checks that one where a program of ours would write (the
# home itself, the XDG folders under it, the download folder and the
# certificate store), for new entries only; other programs may write there
# too, so only the test command's check is free of false alarms.
set -euo pipefail
MODE="$1"
ROOT="$2"
shift 2
RUN_HOME="${HOME:?HOME is not set}"
RUN_MARK=.appshell-test-run

snapshot() {
  local folder
  if [ -e "$RUN_HOME/$RUN_MARK" ]; then
    find "$RUN_HOME" -mindepth 1 -printf '%p\n' | LC_ALL=C sort
    return
  fi
  for folder in "$RUN_HOME" "$RUN_HOME/.cache" "$RUN_HOME/.local" "$RUN_HOME/.local/share" \
                "$RUN_HOME/.local/state" "$RUN_HOME/.config" "$RUN_HOME/Downloads" \
                "$RUN_HOME/.pki" "$RUN_HOME/.pki/nssdb"; do
    if [ -d "$folder" ]; then find "$folder" -mindepth 1 -maxdepth 1 -printf '%p\n'; fi
  done | LC_ALL=C sort
}

case "$MODE" in
  prepare)
    case "$ROOT" in
      */tests/home) ;;
      *) echo "homes.sh: $ROOT is not a test home folder (…/tests/home)" >&2; exit 2 ;;
    esac
    case "$RUN_HOME/" in
      "$ROOT"/*) echo "homes.sh: ctest runs with HOME inside $ROOT; run it with your own" >&2; exit 2 ;;
    esac
    rm -rf "$ROOT"
    mkdir -p "$ROOT"
    for name in "$@"; do
      mkdir -m 700 "$ROOT/$name" "$ROOT/$name/runtime"
      # The display's credentials stay reachable when they come from the home.
      if [ -z "${XAUTHORITY:-}" ] && [ -f "$RUN_HOME/.Xauthority" ]; then
        ln -s "$RUN_HOME/.Xauthority" "$ROOT/$name/.Xauthority"
      fi
    done
    snapshot >"$ROOT/.run-home-before"
    if [ -e "$RUN_HOME/$RUN_MARK" ]; then
      echo "homes for $# tests in $ROOT; the run's own home: $RUN_HOME"
    else
      echo "homes for $# tests in $ROOT; real home: $RUN_HOME (checked where a program of ours writes; others may write there too: scripts/test.sh gives the run a home of its own)"
    fi
    ;;
  check)
    [ -f "$ROOT/.run-home-before" ] || { echo "FAIL: no note of the home of the run (homes_prepare did not run)"; exit 1; }
    added="$(snapshot | LC_ALL=C comm -13 "$ROOT/.run-home-before" -)"
    if [ -n "$added" ]; then
      echo "FAIL: a test wrote outside its own home, into the home of the run ($RUN_HOME):"
      echo "$added"
      echo "(a test without a home of its own: give it one with appshell_own_home in tests/CMakeLists.txt)"
      exit 1
    fi
    echo "home of the run untouched: $RUN_HOME"
    ;;
  *)
    echo "usage: homes.sh prepare ROOT NAME... | homes.sh check ROOT" >&2
    exit 2
    ;;
esac
