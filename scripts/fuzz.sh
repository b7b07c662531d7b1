#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each one for a bounded time over its
# seed corpus in fuzz/corpus/<target>.  New inputs go to a scratch corpus in
# the build folder; a crash or a broken check stops with the input saved as
# $build/findings/<target>/crash-*.  Keep a finding as a corpus file once it
# is fixed, so every later run replays it.
#
#   scripts/fuzz.sh [seconds per target [target ...]]   (default 60, all)
#   VELKO_FUZZ_BUILD_DIR=...  build folder   (default ./build-fuzz)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds="${1:-60}"
build="${VELKO_FUZZ_BUILD_DIR:-$top/build-fuzz}"
# A target per fuzz/fuzz_<name>.cpp, or the names given after the seconds.
targets=("${@:2}")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$top"/fuzz/fuzz_*.cpp; do
    f=${f##*/fuzz_}
    targets+=("${f%.cpp}")
  done
fi

VELKO_FUZZ=1 "$top/scripts/install-deps.sh"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELKO_FUZZ=ON -DVELKO_SANITIZE=ON -DVELKO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz -j "$(nproc)"

# The settings target writes its file on every run: keep it in memory.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
status=0
for t in "${targets[@]}"; do
  seeds="$top/fuzz/corpus/$t"
  scratch="$build/corpus/$t"
  findings="$build/findings/$t"
  mkdir -p "$scratch" "$findings"
  echo "== fuzz_$t: ${seconds}s"
  started=$(date +%s)
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/" "$scratch" "$seeds" \
        >"$build/fuzz_$t.log" 2>&1; then
    status=1
    echo "fuzz_$t FOUND A FAULT (input in $findings):"
    grep -E 'ERROR|check failed|SUMMARY|Test unit written' "$build/fuzz_$t.log" | head -20 || true
  fi
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz_$t.log" | grep -o '[0-9]*$' || echo '?')
  cov=$(grep -o 'cov: [0-9]*' "$build/fuzz_$t.log" | tail -1 || true)
  echo "fuzz_$t: $runs executions in $(( $(date +%s) - started ))s, $cov"
done
exit $status
