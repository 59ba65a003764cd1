#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under a virtual display.
set -euo pipefail
APPSHELL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$APPSHELL_ROOT/scripts/common.sh"

install_packages "${APPSHELL_TEST_PACKAGES[@]}"
install_page_script_linter "$APPSHELL_ROOT/build/page-script-lint"
# A compiler warning fails the test command's build (Debian 12's g++).
APPSHELL_CMAKE_OPTIONS=(-DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
configure_and_build "$APPSHELL_ROOT/build"
engine_environment
start_display
trap stop_display EXIT
# The display and its window manager keep the home they started with; the
# tests and ctest get the run's own.
use_test_run_home "$APPSHELL_ROOT/build/tests/run-home"
ctest --test-dir "$APPSHELL_ROOT/build" --output-on-failure --parallel 2 "$@"
