#!/usr/bin/env bash
# Checks the syntax of every page script the shell runs. Each file is the body
# of a function called with the shell's constants (`protocol`), so it is
# checked wrapped the same way, with the JavaScript engine of node.
set -euo pipefail
command -v node >/dev/null || { echo "node is needed for the page script check (Debian: nodejs)"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
checked=0 failed=0
for script in "$@"; do
  wrapped="$work/$checked-$failed-$(basename "$script")"
  { echo "((protocol) => {"; cat "$script"; echo; echo "})({});"; } >"$wrapped"
  if node --check "$wrapped"; then
    checked=$((checked + 1))
  else
    echo "syntax error in $script (the check's line numbers count one line more)"
    failed=$((failed + 1))
  fi
done
echo "scripts: $checked passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$checked" -gt 0 ]
