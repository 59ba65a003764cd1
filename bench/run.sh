#!/usr/bin/env bash
# Builds what the benchmarks need, gives them a display, and prints the table.
set -euo pipefail
APPSHELL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$APPSHELL_ROOT/scripts/common.sh"

install_packages "${APPSHELL_PACKAGES[@]}"
configure_and_build "$APPSHELL_ROOT/build" >/dev/null
engine_environment
if [ -z "${DISPLAY:-}" ]; then
  start_display
  trap stop_display EXIT
fi
python3 "$APPSHELL_ROOT/bench/run.py" "$@"
