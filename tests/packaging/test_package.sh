#!/usr/bin/env bash
# Builds the .deb, unpacks it into a scratch root and checks its files, its
# declared dependencies, and that the unpacked program starts.
set -euo pipefail
BUILD_DIR="$1"
WORK="$(mktemp -d)"
PROGRAM_PID=""
trap '[ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# The install tree, as cmake --install lays it out.
DESTDIR="$WORK/installed" cmake --install "$BUILD_DIR" >/dev/null
for file in opt/appshell/appshell opt/appshell/libappshell-gui.so opt/appshell/app.config \
            usr/bin/appshell usr/share/applications/appshell.desktop \
            usr/share/icons/hicolor/scalable/apps/appshell.svg; do
  [ -e "$WORK/installed/$file" ] || fail "cmake --install did not lay out $file"
done

# The package.
(cd "$WORK" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" >/dev/null)
DEB="$(ls "$WORK"/package/*.deb)"
dpkg-deb -x "$DEB" "$WORK/root"
[ "$(readlink "$WORK/root/usr/bin/appshell")" = "../../opt/appshell/appshell" ] || fail "the link on the PATH"
[ -x "$WORK/root/opt/appshell/appshell" ] || fail "the program is missing or not executable"
[ -f "$WORK/root/opt/appshell/libappshell-gui.so" ] || fail "the window library is missing"
grep -q "<customerNumber>" "$WORK/root/opt/appshell/app.config" || fail "the sample app.config"
grep -q "^Exec=appshell$" "$WORK/root/usr/share/applications/appshell.desktop" || fail "the desktop entry"
DEPENDS="$(dpkg-deb -f "$DEB" Depends)"
for dependency in libqt6webenginewidgets6 libqt6network6 libqt6webenginecore6-bin qt6-qpa-plugins; do
  echo "$DEPENDS" | grep -q "$dependency" || fail "Depends lacks $dependency: $DEPENDS"
done
dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./conffiles | grep -qx "/opt/appshell/app.config" \
  || fail "app.config is not a conffile"
if ldd "$WORK/root/opt/appshell/libappshell-gui.so" | grep -q "not found"; then fail "unresolved libraries"; fi

# The unpacked program runs on the display and shows its window.
if [ -n "${DISPLAY:-}" ]; then
  cat >"$WORK/root/opt/appshell/app.config" <<'CONFIG'
<configuration><appSettings><url>about:blank</url><appName>Packaged</appName></appSettings></configuration>
CONFIG
  mkdir -m 700 "$WORK/runtime"
  XDG_RUNTIME_DIR="$WORK/runtime" "$WORK/root/opt/appshell/appshell" 2>/dev/null &
  PROGRAM_PID=$!
  for _ in $(seq 300); do
    xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '^Packaged$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  xdotool search --onlyvisible --pid "$PROGRAM_PID" --name '^Packaged$' >/dev/null || fail "the unpacked program shows no window"
fi
echo "package checks: 1 passed, 0 failed"
