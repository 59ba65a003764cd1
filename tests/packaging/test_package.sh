#!/usr/bin/env bash
# Builds the .deb (and its -dbgsym), judges both as Debian's tools do
# (lintian, desktop-file-validate), unpacks the package into a scratch root
# and checks its files, its control fields, and that the unpacked program
# starts with the configuration it finds through its link.
set -euo pipefail
BUILD_DIR="$1"
WORK="$(mktemp -d)"
PROGRAM_PID=""
trap '[ -n "$PROGRAM_PID" ] && kill "$PROGRAM_PID" 2>/dev/null; rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# cmake --install into a prefix of one's own (development): everything under
# it, the links pointing inside it.
PREFIX="$WORK/prefix"
cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null
for file in opt/appshell/appshell opt/appshell/libappshell-gui.so etc/appshell/app.config \
            usr/share/applications/appshell.desktop usr/share/icons/hicolor/scalable/apps/appshell.svg \
            usr/share/doc/appshell/copyright usr/share/doc/appshell/changelog.Debian.gz \
            usr/share/man/man1/appshell.1.gz; do
  [ -f "$PREFIX/$file" ] || fail "cmake --install did not lay out $file"
done
[ "$(readlink "$PREFIX/opt/appshell/app.config")" = "$PREFIX/etc/appshell/app.config" ] \
  || fail "the configuration link of an install into a prefix: $(readlink "$PREFIX/opt/appshell/app.config")"
[ "$(readlink "$PREFIX/usr/bin/appshell")" = "$PREFIX/opt/appshell/appshell" ] \
  || fail "the link on the PATH of an install into a prefix: $(readlink "$PREFIX/usr/bin/appshell")"

# The packages.
(cd "$WORK" && cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$WORK/package" >/dev/null)
DEB="$(ls "$WORK"/package/appshell_*.deb)"
DBGSYM="$(ls "$WORK"/package/appshell-dbgsym_*.d*deb)"
echo "packages: $(basename "$DEB") $(basename "$DBGSYM")"

# Debian's judgement: lintian fails on errors and warnings (what is left is
# justified in the package's own overrides).
LINTIAN_ROOT=()
[ "$(id -u)" -eq 0 ] && LINTIAN_ROOT=(--allow-root)
lintian "${LINTIAN_ROOT[@]}" --fail-on error,warning --info "$DEB" "$DBGSYM" || fail "lintian"

dpkg-deb -x "$DEB" "$WORK/root"
desktop-file-validate "$WORK/root/usr/share/applications/appshell.desktop" || fail "desktop-file-validate"
grep -q "^Exec=appshell$" "$WORK/root/usr/share/applications/appshell.desktop" || fail "the desktop entry's command"
grep -q "^Name\[zh_CN\]=." "$WORK/root/usr/share/applications/appshell.desktop" || fail "no Chinese name"

# Files and links.
[ "$(readlink "$WORK/root/usr/bin/appshell")" = "/opt/appshell/appshell" ] || fail "the link on the PATH"
[ "$(readlink "$WORK/root/opt/appshell/app.config")" = "/etc/appshell/app.config" ] || fail "the configuration link"
[ -x "$WORK/root/opt/appshell/appshell" ] || fail "the program is missing or not executable"
[ -f "$WORK/root/opt/appshell/libappshell-gui.so" ] || fail "the window library is missing"
grep -q "<customerNumber>" "$WORK/root/etc/appshell/app.config" || fail "the sample app.config"
dpkg-deb --ctrl-tarfile "$DEB" | tar -xO ./conffiles | grep -qx "/etc/appshell/app.config" \
  || fail "app.config is not a conffile"
DBGSYM_FILES="$(dpkg-deb -c "$DBGSYM")"
for binary in opt/appshell/appshell opt/appshell/libappshell-gui.so; do
  file "$WORK/root/$binary" | grep -q ", stripped" || fail "$binary is not stripped: $(file "$WORK/root/$binary")"
  build_id="$(file "$WORK/root/$binary" | grep -o 'BuildID\[sha1\]=[0-9a-f]*' | cut -d= -f2)"
  [ -n "$build_id" ] || fail "$binary has no build id"
  grep -q "/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" <<<"$DBGSYM_FILES" \
    || fail "the debug symbols of $binary are not in $(basename "$DBGSYM")"
done
if ldd "$WORK/root/opt/appshell/libappshell-gui.so" | grep -q "not found"; then fail "unresolved libraries"; fi

# Control fields.
field() { dpkg-deb -f "$DEB" "$1"; }
DEPENDS="$(field Depends)"
for dependency in libqt6webenginewidgets6 libqt6network6 libqt6webenginecore6-bin qt6-qpa-plugins; do
  echo "$DEPENDS" | grep -q "$dependency" || fail "Depends lacks $dependency: $DEPENDS"
done
[ "$(echo "$DEPENDS" | tr ',' '\n' | grep -c "libqt6webenginecore6-bin")" -eq 1 ] \
  || fail "libqt6webenginecore6-bin more than once in Depends: $DEPENDS"
field Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "Maintainer without an address: $(field Maintainer)"
[ "$(field Description | wc -l)" -ge 3 ] || fail "no extended description: $(field Description)"
CHANGELOG_VERSION="$(zcat "$WORK/root/usr/share/doc/appshell/changelog.Debian.gz" | head -1 | sed -n 's/^appshell (\(.*\)).*/\1/p')"
[ "$CHANGELOG_VERSION" = "$(field Version)" ] \
  || fail "the changelog's version $CHANGELOG_VERSION is not the package's $(field Version)"

# The unpacked program runs on the display and shows its window, titled from
# the configuration it reads through the link beside it. The link names
# /etc/appshell/app.config, which belongs to this machine: in the scratch root
# it is pointed at the scratch root's own file instead.
if [ -n "${DISPLAY:-}" ]; then
  cat >"$WORK/root/etc/appshell/app.config" <<'CONFIG'
<configuration><appSettings><url>about:blank</url><appName>Packaged</appName></appSettings></configuration>
CONFIG
  ln -sfn "$WORK/root/etc/appshell/app.config" "$WORK/root/opt/appshell/app.config"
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
