#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 30).
# Seeds stay as they are; what the fuzzer finds goes to a scratch corpus.
set -euo pipefail
SECONDS_EACH="${1:-30}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
. "$ROOT/scripts/common.sh"
BUILD="${APPSHELL_FUZZ_BUILD:-$ROOT/build/fuzz}"

# scripts/test.sh installs the compiler with everything else before the tests
# run, and the test run installs nothing (APPSHELL_NO_INSTALL=1); a run of this
# script on its own installs what is missing.
install_packages clang libclang-rt-14-dev cmake ninja-build qt6-base-dev
CC=clang CXX=clang++ cmake -S "$ROOT" -B "$BUILD" -G Ninja -DAPPSHELL_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$BUILD" --target config_fuzzer login_fuzzer

failed=0
for target in config login; do
  scratch="$(mktemp -d)"
  dict=()
  [ "$target" = config ] && dict=(-dict="$ROOT/tests/fuzz/xml.dict")
  echo "== ${target}_fuzzer, ${SECONDS_EACH}s"
  # A unit that runs for seconds or allocates tens of megabytes is a finding:
  # no input of this length may cost that much.
  if ! "$BUILD/tests/fuzz/${target}_fuzzer" "${dict[@]}" -max_total_time="$SECONDS_EACH" -max_len=4096 \
       -timeout=10 -malloc_limit_mb=64 \
       -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch" "$ROOT/tests/fuzz/corpus/$target" \
       2>"$scratch/log"; then
    failed=1
    tail -40 "$scratch/log"
    echo "artifacts: $scratch"
  else
    grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$scratch/log" || true
    rm -rf "$scratch"
  fi
done
if [ "$failed" = 0 ]; then echo "fuzz: 2 passed, 0 failed"; else echo "fuzz: failed"; exit 1; fi
