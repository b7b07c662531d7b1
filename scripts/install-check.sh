#!/usr/bin/env bash
# Installs a build into a scratch prefix and checks what a user's desktop
# will see: every file in its usual place, the desktop entry and the AppStream
# metadata valid, the manual page well formed, and the installed program
# starting as from the desktop menu (in a fresh home, where it makes its data
# folder and database).
#
#   scripts/install-check.sh [build folder]     (default ./build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-$top/build}"

prefix=$(mktemp -d "${TMPDIR:-/tmp}/install-check.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

id=net.velkosoftware.vocabulary
missing=0
for file in bin/velko-vocabulary \
            share/velko-vocabulary/vkVocabulary.tem share/velko-vocabulary/readme.txt \
            share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
            share/man/man1/velko-vocabulary.1 \
            share/icons/hicolor/scalable/apps/$id.svg \
            share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/$id.png; do
  if [ ! -f "$prefix/$file" ]; then
    echo "install-check: not installed: $file" >&2
    missing=1
  fi
done
[ "$missing" = 0 ] || exit 1

desktop-file-validate "$prefix/share/applications/$id.desktop"
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$id.metainfo.xml"
warnings=$(groff -man -ww -z -Tutf8 "$prefix/share/man/man1/velko-vocabulary.1" 2>&1)
if [ -n "$warnings" ]; then
  echo "install-check: the manual page has faults:" >&2
  echo "$warnings" >&2
  exit 1
fi
echo "install-check: files in place; desktop entry, metadata and manual page valid"

"$top/scripts/window-check.sh" "$prefix/bin/velko-vocabulary" "$build/screenshots/installed"
