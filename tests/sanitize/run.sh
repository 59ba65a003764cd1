#!/usr/bin/env bash
# Builds the tests that need no display (the core_tests target) with
# AddressSanitizer and UBSan, and runs them: a memory fault, a leak or
# undefined behaviour in the shell's own code fails the test it happens in.
# Qt and the engine are Debian's own, not sanitized.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$ROOT/scripts/common.sh"
BUILD="${APPSHELL_SANITIZE_BUILD:-$ROOT/build/sanitize}"

# scripts/test.sh installs everything before the tests run; a run of this
# script on its own installs what is missing.
install_packages cmake ninja-build g++ qt6-base-dev qt6-webengine-dev libgl-dev libxcb1-dev
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DAPPSHELL_SANITIZE=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$BUILD" --target core_tests

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$BUILD" --output-on-failure --parallel "$(nproc)" -R "$(cat "$BUILD/tests/core_tests.regex")"
