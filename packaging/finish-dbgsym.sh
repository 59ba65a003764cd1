#!/bin/sh
# Finishes the debug symbols package CPack made (appshell-dbgsym_*.ddeb) as
# Debian's own symbol packages are: CPack's md5sums name the files by their
# paths in its staging folder, and the package lacks its copyright and
# changelog, which a symbols package finds through a link to the documents
# of the package it belongs to (hence its Source field).
#   finish-dbgsym.sh PACKAGE.ddeb
set -eu
PACKAGE="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
dpkg-deb -R "$PACKAGE" "$WORK/root"
control="$WORK/root/DEBIAN/control"
name="$(sed -n 's/^Package: //p' "$control")"
owner="${name%-dbgsym}"
mkdir -p "$WORK/root/usr/share/doc"
ln -sfn "$owner" "$WORK/root/usr/share/doc/$name"
grep -q "^Source: " "$control" || sed -i "1i Source: $owner" "$control"
(cd "$WORK/root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\n' | LC_ALL=C sort | xargs -d '\n' md5sum) \
  >"$WORK/root/DEBIAN/md5sums"
dpkg-deb --root-owner-group --build "$WORK/root" "$PACKAGE" >/dev/null
