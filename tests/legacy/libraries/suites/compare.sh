#!/usr/bin/env bash
# Runs every library suite in suites/ (Dojo's slow base tests too) in a bare
# view with the shell's agent and in the shell, and prints, for each page,
# the tests, how many pass in each, and those that fail in the shell only.
# Usage: APPSHELL_DISPLAY=N bash tests/legacy/libraries/suites/compare.sh
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../../.." && pwd)"
export APPSHELL_SLOW_SUITES=1
# Dojo's page takes minutes a runner, on a busy machine past Qt Test's own
# limit for a test function.
export QTEST_FUNCTION_TIMEOUT=1700000
bash "$root/scripts/test.sh" -R '^tst_suites$' --verbose | grep -E 'QINFO|FAIL!|Totals' | sed 's/^QINFO  : TestSuites::suite//'
