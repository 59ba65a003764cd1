# Shared by the scripts: installs what the build and the shell need, and
# knows how to give the engine what it needs to run here.

APPSHELL_PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev libgl-dev libxcb1-dev qt6-qpa-plugins libqt6webenginecore6-bin
  xvfb xauth openbox x11-utils xdotool
  python3 imagemagick dpkg-dev file fonts-wqy-microhei
  g++-mingw-w64-x86-64-posix  # compiles src/ for Windows, syntax only (tests/windows_syntax)
  qt6-translations-l10n poppler-utils openssl
  nodejs  # the syntax check of the page scripts
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
      || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}

# The engine refuses to start as root unless its sandbox is off. Only then.
engine_environment() {
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
}

configure_and_build() {
  local build_dir="$1"
  cmake -S "$APPSHELL_ROOT" -B "$build_dir" -G Ninja
  cmake --build "$build_dir"
}

# Starts Xvfb and a window manager on a free display; sets DISPLAY and
# XVFB_PID/WM_PID for stop_display.
start_display() {
  local display_number=90
  while [ -e "/tmp/.X11-unix/X$display_number" ] || [ -e "/tmp/.X$display_number-lock" ]; do
    display_number=$((display_number + 1))
  done
  Xvfb ":$display_number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  export DISPLAY=":$display_number"
  for _ in $(seq 100); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  sleep 0.5
}

stop_display() {
  [ -n "${WM_PID:-}" ] && kill "$WM_PID" 2>/dev/null || true
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
}
