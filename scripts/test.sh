#!/usr/bin/env bash
# Builds velko-VOCABULARY and runs every test: the unit and window tests
# (offscreen), the benchmarks once on small data, and the program itself
# in a real X window under Xvfb.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BUILD_DIR:-$top/build}"
jobs=$(nproc)

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
if [ -x "$top/scripts/window-check.sh" ]; then
  "$top/scripts/window-check.sh" "$build/velko-vocabulary" "$build/screenshots"
fi
