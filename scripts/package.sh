#!/usr/bin/env bash
# Builds the Debian package in one command.  It packs the build the run and
# test scripts share (./build, RelWithDebInfo, stripped in the package), so
# after them it only packs; dpkg-shlibdeps finds the libraries it needs.
#
#   scripts/package.sh          the .deb lands in ./build/package
#   VELKO_BUILD_DIR=...         another build folder
#
# Install it with `sudo apt install ./build/package/velko-vocabulary_*.deb`,
# remove it with `sudo apt remove velko-vocabulary`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BUILD_DIR:-$top/build}"

VELKO_PACKAGE=1 "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target velko-vocabulary template
rm -rf "$build/package"
(cd "$build" && cpack -G DEB -B "$build/package" >/dev/null)
deb=$(ls "$build"/package/velko-vocabulary_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "package: $deb"
