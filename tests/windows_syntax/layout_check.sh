#!/usr/bin/env bash
# Builds the layout stand-ins for Windows with MinGW-w64 and checks what a
# Windows build puts beside the program: appshell-gui.dll (the name the
# program loads), and a program that opens no console window.
set -euo pipefail
compiler="$1" build="$2" root="$3"
fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$build"
cmake -S "$root/tests/windows_syntax/layout" -B "$build" -G Ninja \
  -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_CXX_COMPILER="$compiler" \
  -DAPPSHELL_SOURCE_DIR="$root" >/dev/null
cmake --build "$build" >/dev/null

ls -l "$build/bin"
[ -f "$build/bin/appshell.exe" ] || fail "no appshell.exe in bin/"
[ -f "$build/bin/appshell-gui.dll" ] || fail "no appshell-gui.dll beside the program"
[ ! -e "$build/bin/libappshell-gui.dll" ] || fail "the library carries a lib prefix"
objdump="${compiler%-g++*}-objdump"
program_headers="$("$objdump" -p "$build/bin/appshell.exe")"
library_headers="$("$objdump" -p "$build/bin/appshell-gui.dll")"
grep -q "Subsystem.*(Windows GUI)" <<<"$program_headers" \
  || fail "appshell.exe is not a window program (it would open a console)"
grep -q "appshell_run_first_copy" <<<"$library_headers" \
  || fail "appshell-gui.dll does not export appshell_run_first_copy"
echo "Windows layout: bin/appshell.exe (window program) beside bin/appshell-gui.dll"
