# Shared by the scripts: installs what the build and the shell need, and
# knows how to give the engine what it needs to run here.

# What building and showing the demo takes: the build, the shell's run-time
# parts, a virtual display with a window manager, and screenshots.
APPSHELL_DEMO_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libgl-dev libxcb1-dev qt6-qpa-plugins libqt6webenginecore6-bin
  xvfb xauth openbox x11-utils
  python3 imagemagick fonts-wqy-microhei qt6-translations-l10n
)

# What the tests take on top of that, all installed before the first test runs.
APPSHELL_TEST_PACKAGES=(
  "${APPSHELL_DEMO_PACKAGES[@]}"
  xdotool poppler-utils openssl
  libnss3-tools                     # certutil: the test certificate authority in a test's own NSS database (tests/handoff)
  dbus at-spi2-core python3-pyatspi # the accessibility bus, read as a screen reader reads it
  weston qt6-wayland                # the program on a Wayland desktop, in a display of its own (tests/startup)
  g++-mingw-w64-x86-64-posix        # compiles src/ for Windows, syntax only (tests/windows_syntax)
  clang libclang-rt-14-dev          # the fuzz targets (tests/fuzz/run.sh)
  dpkg-dev file lintian desktop-file-utils   # the package and its checks (tests/packaging)
  nodejs                            # the syntax check and the lint of the page scripts
  # ASP.NET WebForms pages served by Mono's ASP.NET (tests/legacy/libraries/aspnet):
  # the server, ASP.NET AJAX, the compiler of the pages' code, and Cecil for
  # the copy of the server that starts on this Mono (xsp/prepare.sh)
  mono-xsp4 libmono-system-web-extensions4.0-cil mono-mcs libmono-cecil-private-cil
)

# npm installs the pinned page script linter (install_page_script_linter). A
# Node.js from elsewhere may bring its own npm; Debian's is a package of its own.
if ! command -v npm >/dev/null 2>&1; then APPSHELL_TEST_PACKAGES+=(npm); fi

# Answers for the packages' own questions, given before they are installed:
# mono-xsp4 would otherwise start a web server at boot on every address
# (port 8084); the tests start their own, on 127.0.0.1, and stop it.
APPSHELL_PACKAGE_ANSWERS=(
  "mono-xsp4 xsp4/xsp4_autostart boolean false"
  "mono-xsp4 xsp4/xsp4_bind string 127.0.0.1"
)

# How long apt waits for another package manager (an update, an unattended
# upgrade) to let go of its lock before giving up, in seconds.
APT_LOCK_WAIT="${APT_LOCK_WAIT:-900}"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$APT_LOCK_WAIT" "$@"
}

# apt-get waits for dpkg's lock when told to, but an update does not wait for
# the lock of the package lists: that one is tried again while it is held.
update_package_lists() {
  local log deadline=$((SECONDS + APT_LOCK_WAIT)) status
  log="$(mktemp)"
  while :; do
    status=0
    apt_get update 2>&1 | tee "$log" || status=$?
    if [ "$status" -eq 0 ]; then rm -f "$log"; return 0; fi
    if ! grep -q "Could not get lock" "$log" || [ "$SECONDS" -ge "$deadline" ]; then
      rm -f "$log"
      return "$status"
    fi
    echo "Another package manager holds the package lists; waiting for it."
    sleep 5
  done
}

missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || echo "$package"
  done
}

# Installs what is missing of the packages named. With APPSHELL_NO_INSTALL=1
# (set for the tests, which scripts/test.sh provides for up front) it only
# says what is missing, and fails.
install_packages() {
  local missing=()
  mapfile -t missing < <(missing_packages "$@")
  if [ ${#missing[@]} -gt 0 ] && [ "${APPSHELL_NO_INSTALL:-}" = 1 ]; then
    echo "Not installed: ${missing[*]} (bash scripts/test.sh installs them before the tests run)" >&2
    return 1
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    printf '%s\n' "${APPSHELL_PACKAGE_ANSWERS[@]}" | as_root debconf-set-selections
    update_package_lists
    apt_get install -y --no-install-recommends "${missing[@]}"
  fi
}

# ESLint for the page scripts into FOLDER, at the versions that
# tests/page_scripts/package-lock.json pins: npm ci installs exactly those,
# checked against the hashes recorded there, and runs no install script of
# theirs. Again only when the lock file changed.
install_page_script_linter() {
  local folder pinned="$APPSHELL_ROOT/tests/page_scripts"
  folder="$(mkdir -p "$1" && cd "$1" && pwd)"
  if [ -x "$folder/node_modules/.bin/eslint" ] && cmp -s "$pinned/package-lock.json" "$folder/package-lock.json"; then
    return 0
  fi
  cp "$pinned/package.json" "$pinned/package-lock.json" "$folder/"
  (cd "$folder" && npm ci --ignore-scripts --no-audit --no-fund --no-update-notifier --loglevel=error \
                         --cache "$folder/npm-cache")
}

# The engine refuses to start as root unless its sandbox is off. Only then.
engine_environment() {
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
}

# configure_and_build BUILD_DIR [TARGET...]: every target when none is named.
# APPSHELL_CMAKE_OPTIONS (an array) adds options to the configure step.
configure_and_build() {
  local build_dir="$1"
  shift
  cmake -S "$APPSHELL_ROOT" -B "$build_dir" -G Ninja ${APPSHELL_CMAKE_OPTIONS[@]+"${APPSHELL_CMAKE_OPTIONS[@]}"}
  if [ $# -gt 0 ]; then
    cmake --build "$build_dir" --target "$@"
  else
    cmake --build "$build_dir"
  fi
}

# Makes FOLDER afresh and makes it the home of this script and of what it
# starts: the engine's profile and cache, downloads, the certificate store
# (~/.pki) and the instance channel (a private runtime directory in it) all
# land there, never in the home of whoever runs the script, nor in the
# profile the installed program uses. Only what derives from HOME is moved:
# the display's credentials and a Wayland socket keep pointing where they were.
use_own_home() {
  local home="$1"
  if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then
    export XAUTHORITY="$HOME/.Xauthority"
  fi
  if [ -n "${WAYLAND_DISPLAY:-}" ] && [ "${WAYLAND_DISPLAY#/}" = "$WAYLAND_DISPLAY" ] \
     && [ -n "${XDG_RUNTIME_DIR:-}" ]; then
    export WAYLAND_DISPLAY="$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY"
  fi
  rm -rf "$home"
  mkdir -p "$home"
  chmod 700 "$home"
  mkdir -m 700 "$home/runtime"
  export HOME="$home" XDG_RUNTIME_DIR="$home/runtime"
  unset XDG_CACHE_HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_STATE_HOME
}

# The home of a whole test run (scripts/test.sh): a home of its own, made
# afresh, that nothing else on the machine writes, marked as such. Every test
# has a home of its own inside the build (tests/CMakeLists.txt); what a test
# writes outside it lands here, where homes_check (tests/homes.sh) finds it,
# and what other programs write into the user's home is no finding.
use_test_run_home() {
  use_own_home "$1"
  : >"$HOME/$APPSHELL_TEST_RUN_MARK"
}
APPSHELL_TEST_RUN_MARK=.appshell-test-run

# Starts Xvfb and a window manager on the first free display from
# APPSHELL_DISPLAY (a number; 90 when unset), and returns once the window
# manager has taken the screen; sets DISPLAY and XVFB_PID/WM_PID
# for stop_display.
start_display() {
  local display_number="${APPSHELL_DISPLAY:-90}"
  case "$display_number" in
    ''|*[!0-9]*) echo "APPSHELL_DISPLAY must be a display number, such as 90; it is \"$display_number\"" >&2
                 return 1 ;;
  esac
  local attempt
  for attempt in $(seq 20); do
    while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
      display_number=$((display_number + 1))
    done
    Xvfb ":$display_number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
    XVFB_PID=$!
    export DISPLAY=":$display_number"
    for _ in $(seq 100); do
      xdpyinfo >/dev/null 2>&1 && break
      kill -0 "$XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    # Another server may have taken the number first: then the next one.
    if kill -0 "$XVFB_PID" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then break; fi
    kill "$XVFB_PID" 2>/dev/null || true
    if [ "$attempt" -eq 20 ]; then echo "No virtual display would start (Xvfb)" >&2; return 1; fi
    display_number=$((display_number + 1))
  done
  # What the tests look at (the windows' frames, stacking, which is active)
  # is the window manager's: they start once it has taken the screen, which
  # it marks with its check window on the root window. A window manager that
  # ended before that is started again (one did so once while another build
  # loaded the machine); what it said is shown if it never takes the screen.
  local wm_log
  wm_log="$(mktemp)"
  for attempt in 1 2 3; do
    openbox >"$wm_log" 2>&1 &
    WM_PID=$!
    for _ in $(seq 300); do
      if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then rm -f "$wm_log"; return 0; fi
      kill -0 "$WM_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$WM_PID" 2>/dev/null; then break; fi
    local status=0
    wait "$WM_PID" 2>/dev/null || status=$?
    echo "The window manager (openbox) ended on $DISPLAY with status $status before it took the screen (attempt $attempt)" >&2
  done
  echo "The window manager (openbox) did not take the virtual display $DISPLAY; it said:" >&2
  cat "$wm_log" >&2
  rm -f "$wm_log"
  stop_display
  return 1
}

stop_display() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
