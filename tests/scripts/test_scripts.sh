#!/usr/bin/env bash
# What scripts/common.sh and the bench's entry promise: the package lists, the
# wait for another package manager, the own home, the display number, and a
# bench that only prints its help when asked for it.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
APPSHELL_ROOT="$ROOT"
. "$ROOT/scripts/common.sh"
WORK="$(mktemp -d)"
trap 'stop_display; rm -rf "$WORK"' EXIT
passed=0
failed=0
check() { # check DESCRIPTION COMMAND...
  local description="$1"
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $description"; fi
}
in_list() { local item="$1"; shift; printf '%s\n' "$@" | grep -qx -- "$item"; }
fails() { ! "$@"; }
mentions() { grep -q -- "$2" <<<"$1"; } # mentions TEXT PATTERN

# The demo installs what the demo needs, the tests all the rest up front.
for package in g++-mingw-w64-x86-64-posix clang libclang-rt-14-dev lintian desktop-file-utils xdotool mono-xsp4; do
  check "the demo does not install $package" fails in_list "$package" "${APPSHELL_DEMO_PACKAGES[@]}"
  check "the tests install $package" in_list "$package" "${APPSHELL_TEST_PACKAGES[@]}"
done
for package in "${APPSHELL_DEMO_PACKAGES[@]}"; do
  check "the tests install the demo's $package" in_list "$package" "${APPSHELL_TEST_PACKAGES[@]}"
done

# The ASP.NET server the tests install does not start by itself at boot.
check "mono-xsp4 is told not to start at boot" in_list "mono-xsp4 xsp4/xsp4_autostart boolean false" "${APPSHELL_PACKAGE_ANSWERS[@]}"

# Installing: nothing while the tests run; the package lists' lock waited for.
apt_calls="$WORK/apt-calls"
apt_get() { echo "$*" >>"$apt_calls"; "$APT_STUB" "$@"; }
sleep() { :; }
APT_STUB=true
no_install() { ( APPSHELL_NO_INSTALL=1 install_packages "$@" ) 2>/dev/null; }
check "APPSHELL_NO_INSTALL=1 fails on a missing package" fails no_install appshell-no-such-package-installed
check "APPSHELL_NO_INSTALL=1 passes when all is there" no_install bash coreutils
check "APPSHELL_NO_INSTALL=1 never runs apt" test ! -e "$apt_calls"
cat >"$WORK/locked-twice" <<'STUB'
#!/bin/sh
count=$(cat "$0.count" 2>/dev/null || echo 0); echo $((count + 1)) >"$0.count"
[ "$count" -ge 2 ] && exit 0
echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 1 (apt-get)"; exit 100
STUB
printf '#!/bin/sh\necho "E: The repository is not signed."; exit 100\n' >"$WORK/broken"
chmod +x "$WORK/locked-twice" "$WORK/broken"
APT_STUB="$WORK/locked-twice"
check "an update waits while another apt holds the lists" update_package_lists >/dev/null
check "and tries again until it has them" test "$(grep -c '^update' "$apt_calls")" -eq 3
APT_STUB="$WORK/broken"
: >"$apt_calls"
check "an update that fails otherwise fails at once" fails update_package_lists >/dev/null
check "without trying again" test "$(grep -c '^update' "$apt_calls")" -eq 1
unset -f apt_get sleep

# A home of one's own: HOME, a private runtime directory, XDG folders following
# HOME, the display's credentials kept.
own_home_environment() {
  (
    HOME="$WORK/real" XDG_RUNTIME_DIR="/run/user/1000" WAYLAND_DISPLAY=wayland-0 XAUTHORITY=
    XDG_CACHE_HOME="$WORK/real/.cache" XDG_CONFIG_HOME="$WORK/real/.config"
    use_own_home "$WORK/own"
    echo "HOME=$HOME RUNTIME=$XDG_RUNTIME_DIR MODE=$(stat -c %a "$XDG_RUNTIME_DIR") HOMEMODE=$(stat -c %a "$HOME")"
    echo "CACHE=${XDG_CACHE_HOME-unset} CONFIG=${XDG_CONFIG_HOME-unset} XAUTHORITY=$XAUTHORITY WAYLAND=$WAYLAND_DISPLAY"
  )
}
mkdir -p "$WORK/real" "$WORK/own/leftover"
touch "$WORK/real/.Xauthority"
environment="$(own_home_environment)"
check "use_own_home: $environment" test "$environment" = "HOME=$WORK/own RUNTIME=$WORK/own/runtime MODE=700 HOMEMODE=700
CACHE=unset CONFIG=unset XAUTHORITY=$WORK/real/.Xauthority WAYLAND=/run/user/1000/wayland-0"
check "use_own_home makes the home afresh" test ! -e "$WORK/own/leftover"

# The home of a test run: the test homes' check looks there, finds what a
# test wrote outside its own home at any depth, and nothing that another
# program wrote into the user's home meanwhile.
homes="$ROOT/tests/homes.sh"
run_home="$WORK/run"
mkdir -p "$run_home/leftover" "$WORK/real/.cache"
( HOME="$WORK/real"; use_test_run_home "$run_home"; mkdir -p "$HOME/.cache/deep/er" )
check "use_test_run_home makes the run's home afresh" test ! -e "$run_home/leftover"
check "use_test_run_home marks it" test -e "$run_home/$APPSHELL_TEST_RUN_MARK"
in_run_home_at() { local home="$1"; shift; env HOME="$home" bash "$homes" "$@" >"$WORK/homes.out" 2>&1; }
in_run_home() { in_run_home_at "$run_home" "$@"; }
test_homes="$WORK/build/tests/home"
check "homes.sh prepares the tests' homes" in_run_home prepare "$test_homes" first second
mkdir -p "$test_homes/first/.cache/mesa_shader_cache" "$WORK/real/.cache/mesa_shader_cache"
touch "$test_homes/second/written" "$WORK/real/.cache/mesa_shader_cache/index"
check "what a test writes in its own home, and other programs in the user's, is no finding" in_run_home check "$test_homes"
touch "$run_home/.cache/deep/er/escaped"
check "a test that wrote outside its own home fails the check" fails in_run_home check "$test_homes"
check "and the check names what it wrote" grep -qx -- "$run_home/.cache/deep/er/escaped" "$WORK/homes.out"
check "homes.sh refuses a run home inside the tests' homes" fails in_run_home_at "$test_homes/first" prepare "$test_homes" first

# The display number: the first free one from APPSHELL_DISPLAY.
first=$((300 + RANDOM % 200))
while [ -e "/tmp/.X11-unix/X$first" ] || [ -e "/tmp/.X$first-lock" ] \
   || [ -e "/tmp/.X11-unix/X$((first + 1))" ] || [ -e "/tmp/.X$((first + 1))-lock" ]; do first=$((first + 2)); done
check "APPSHELL_DISPLAY=abc is refused" fails eval '(APPSHELL_DISPLAY=abc start_display) 2>/dev/null'
APPSHELL_DISPLAY=$first start_display
check "start_display takes APPSHELL_DISPLAY=$first (got $DISPLAY)" test "$DISPLAY" = ":$first"
second="$(APPSHELL_DISPLAY=$first; start_display; echo "$DISPLAY"; stop_display)"
check "a second start_display takes the next free number (got $second)" test "$second" = ":$((first + 1))"
stop_display
# The tests look at windows as the window manager has them: start_display
# returns once it has taken the screen, however slowly it starts on a busy
# machine.
mkdir -p "$WORK/slow-wm"
printf '#!/bin/sh\nsleep 2\nexec %s "$@"\n' "$(command -v openbox)" >"$WORK/slow-wm/openbox"
chmod +x "$WORK/slow-wm/openbox"
managed="$(PATH="$WORK/slow-wm:$PATH"; APPSHELL_DISPLAY=$first; start_display >/dev/null
           xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null; stop_display)"
check "start_display returns once the window manager has the screen (got: $managed)" mentions "$managed" "window id"
printf '#!/bin/sh\nexit 1\n' >"$WORK/slow-wm/openbox"
started="$(PATH="$WORK/slow-wm:$PATH"; APPSHELL_DISPLAY=$first; status=0
           start_display 2>/dev/null || status=$?; echo "$status ${XVFB_PID:-}")"
check "start_display fails when the window manager does not start" fails test "${started% *}" = 0
gone() { local _; for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || return 0; command sleep 0.1; done; return 1; }
check "and leaves no display of its own behind" gone "${started#* }"

# The bench's help: printed at once, nothing built or started.
help="$(env -u DISPLAY timeout 60 python3 "$ROOT/bench/run.py" --help 2>&1)"
check "bench/run.py --help prints help" mentions "$help" "^usage: bench/run.sh"
check "bench/run.py --help names its parts" mentions "$help" "--startup"
mkdir -p "$WORK/bin"
printf '#!/bin/sh\necho "$0 $*" >>%s/ran; exit 1\n' "$WORK" >"$WORK/bin/cmake"
cp "$WORK/bin/cmake" "$WORK/bin/Xvfb"
chmod +x "$WORK/bin/cmake" "$WORK/bin/Xvfb"
help="$(env -u DISPLAY PATH="$WORK/bin:$PATH" timeout 60 bash "$ROOT/bench/run.sh" --help 2>&1)"
check "bench/run.sh --help prints help" mentions "$help" "^usage: bench/run.sh"
check "bench/run.sh --help builds and starts nothing" test ! -e "$WORK/ran"
check "bench/run.py rejects what it does not know" fails eval 'python3 "$ROOT/bench/run.py" --no-such-option 2>/dev/null'

# A part of the bench that needs no display ends with the time it took.
if [ -x "$ROOT/build/bench/bench_config" ]; then
  output="$(python3 "$ROOT/bench/run.py" --config 2>&1)"
  check "bench/run.py --config ends with its time" mentions "$(tail -1 <<<"$output")" "^bench time: [0-9]* s$"
fi

echo "script checks: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
