#!/usr/bin/env bash
# lint.sh LINTER_DIR FILE...: the page scripts' lint (lint.mjs) with the
# ESLint that scripts/test.sh installed into LINTER_DIR.
set -euo pipefail
LINTER_DIR="$1"
shift
command -v node >/dev/null || { echo "node is needed for the page script lint (Debian: nodejs)"; exit 1; }
if [ ! -x "$LINTER_DIR/node_modules/.bin/eslint" ]; then
  echo "ESLint is not installed in $LINTER_DIR: bash scripts/test.sh installs it" >&2
  exit 1
fi
exec node "$(dirname "${BASH_SOURCE[0]}")/lint.mjs" "$LINTER_DIR" "$@"
