#!/usr/bin/env bash
# Builds what the benchmarks need, gives them a display, and prints the table.
set -euo pipefail
APPSHELL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$APPSHELL_ROOT/scripts/common.sh"
case " $* " in
  *" -h "*|*" --help "*) exec python3 "$APPSHELL_ROOT/bench/run.py" --help ;;
esac

install_packages "${APPSHELL_DEMO_PACKAGES[@]}"
configure_and_build "$APPSHELL_ROOT/build" appshell appshell-gui bench/all >/dev/null
engine_environment
# The shell's runs write their profiles here, not into the runner's home
# (the start-up table gives each run a home of its own inside it).
use_own_home "$APPSHELL_ROOT/build/bench-home"
if [ -z "${DISPLAY:-}" ]; then
  start_display
  trap stop_display EXIT
fi
python3 "$APPSHELL_ROOT/bench/run.py" "$@"
