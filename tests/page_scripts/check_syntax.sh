#!/usr/bin/env bash
# check_syntax.sh WRAPPER SCRIPT...: checks the syntax of every page script
# the shell runs, each inside the wrapper the program runs it in, with the
# JavaScript engine of node.
set -euo pipefail
command -v node >/dev/null || { echo "node is needed for the page script check (Debian: nodejs)"; exit 1; }
exec node "$(dirname "${BASH_SOURCE[0]}")/check_syntax.mjs" "$@"
