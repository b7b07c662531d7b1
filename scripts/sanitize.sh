#!/usr/bin/env bash
# The second CI build: every test again under AddressSanitizer and
# UndefinedBehaviorSanitizer.  Any report fails the run.
#
# Leaks are not checked: Qt, fontconfig and the offscreen platform keep
# process-lifetime allocations that LeakSanitizer reports at exit, and a
# suppression list for them would have to follow every library update.  The
# program's own objects are owned by smart pointers and Qt parents; a leak
# there wastes memory but corrupts nothing, which is what this run is for.
#
#   scripts/sanitize.sh [build|test]   one step only (default: both)
#   VELKO_ASAN_BUILD_DIR=...  build folder (default ./build-asan)
set -euo pipefail
step=${1:-all}
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_ASAN_BUILD_DIR:-$top/build-asan}"
jobs=$(nproc)

if [ "$step" != test ]; then
  VELKO_CLANG=1 "$top/scripts/install-deps.sh"

  # Debug with -O1 and line tables only (-g1, enough for the reports' file and
  # line): the sanitizers' checks need no full optimisation, and -O0
  # would make the window tests several times slower.  Built with clang: every
  # test program pulls in most of Qt, and clang's precompiled headers are read
  # only as far as a file uses them, where g++ loads all of them for each
  # file; the tests compile in half the time.  No precompiled headers though:
  # compiled in batches, a first build takes little longer without them (187 s
  # against 165 s here), while a precompiled header holds the absolute paths
  # of its checkout, so that ccache never reuses a compile that uses one in
  # another clone: with them every test run compiled the checked build anew.
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" -DVELKO_SANITIZE=ON -DVELKO_BUILD_BENCH=OFF \
    -DVELKO_PRECOMPILED_HEADERS=OFF >/dev/null
  started=$SECONDS
  cmake --build "$build" -j "$jobs"
  echo "== sanitizer build took $((SECONDS - started)) s"
fi
[ "$step" = build ] && exit 0
started=$SECONDS

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "== sanitizer tests took $((SECONDS - started)) s"
