#!/usr/bin/env bash
# Builds velko-VOCABULARY and runs every test: the unit and window tests
# (offscreen), the benchmarks once on small data, and the program itself
# in a real X window under Xvfb; then the same tests again in a second build
# under AddressSanitizer and UndefinedBehaviorSanitizer (skipped with
# VELKO_SKIP_SANITIZE=1).  Each phase prints how long it took.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BUILD_DIR:-$top/build}"
jobs=$(nproc)

phase_start=$SECONDS
phase() {
  echo "== $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

"$top/scripts/install-deps.sh"
phase "install"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$jobs"
phase "build"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
phase "tests"
"$top/scripts/bench.sh" --small --build-dir "$build"
phase "benchmarks on small data"
if [ -x "$top/scripts/window-check.sh" ]; then
  "$top/scripts/window-check.sh" "$build/velko-vocabulary" "$build/screenshots"
  phase "window check"
fi
if [ -x "$top/scripts/a11y-check.sh" ]; then
  "$top/scripts/a11y-check.sh" "$build/velko-vocabulary"
  phase "screen-reader check"
fi
if [ "${VELKO_SKIP_SANITIZE:-0}" != 1 ]; then
  "$top/scripts/sanitize.sh"
  phase "sanitizer build and tests"
fi
