#!/usr/bin/env bash
# Builds the Debian package in one command: a Release build of the program
# alone (no tests, no benchmarks, static libraries) installed under /usr, and
# packed by CPack with its dependencies found by dpkg-shlibdeps.
#
#   scripts/package.sh          the .deb lands in ./build-package
#   VELKO_PACKAGE_BUILD_DIR=... another build folder
#
# Install it with `sudo apt install ./build-package/velko-vocabulary_*.deb`,
# remove it with `sudo apt remove velko-vocabulary`.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_PACKAGE_BUILD_DIR:-$top/build-package}"

VELKO_PACKAGE=1 "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELKO_BUILD_TESTS=OFF -DVELKO_BUILD_BENCH=OFF -DVELKO_SHARED_LIBRARIES=OFF >/dev/null
cmake --build "$build"
rm -f "$build"/velko-vocabulary_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velko-vocabulary_*.deb)
dpkg-deb --field "$deb" Package Version Architecture Depends
echo "package: $deb"
