#!/usr/bin/env bash
# prepare.sh SITE DEST: makes DEST a copy of the web site SITE that Debian's
# xsp4 can serve on this Mono, with the server itself in DEST/bin/.
#
# Debian 12's mono-xsp4 4.2 does not start on its Mono 6.8: it was built
# against TLS types Mono 6 removed from Mono.Security (a TypeLoadException
# before it listens). The server is run from a copy whose references to them
# point to stand-ins (LegacyTls.cs) instead; the installed files stay as they
# are. Run it as `mono DEST/bin/xsp4-appshell.exe --root DEST ...`.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
site="$1"
dest="$2"
xsp4=/usr/lib/mono/4.5/xsp4.exe
cecil=(/usr/lib/mono/gac/Mono.Cecil/0.11.*/Mono.Cecil.dll)
[ -f "$xsp4" ] || { echo "$xsp4 is missing (apt-get install mono-xsp4)" >&2; exit 1; }
[ -f "${cecil[0]}" ] || { echo "Mono.Cecil is missing (apt-get install libmono-cecil-private-cil)" >&2; exit 1; }
mkdir -p "$dest/bin" "$dest/../tools"
cp -R "$site/." "$dest/"
tools="$(cd "$dest/.." && pwd)/tools"
mcs -nologo -target:library -out:"$dest/bin/LegacyTls.dll" "$here/LegacyTls.cs"
mcs -nologo -r:"${cecil[0]}" -out:"$tools/retarget-tls.exe" "$here/RetargetTls.cs"
MONO_PATH="$(dirname "${cecil[0]}")" mono "$tools/retarget-tls.exe" "$xsp4" "$dest/bin/LegacyTls.dll" "$dest/bin/xsp4-appshell.exe"
