#!/usr/bin/env bash
# Builds velko-VOCABULARY and runs every test: the program itself in a real
# X window under Xvfb, installed as a user's desktop sees it, and walked by
# keyboard as a screen reader hears it; the benchmarks once on small data;
# and the unit and window tests (offscreen), in a second build under
# AddressSanitizer and UndefinedBehaviorSanitizer.  The tests are built and
# run once, in the checked build: building them twice would double the time
# a run takes for checks the checked build already makes.
# VELKO_SKIP_SANITIZE=1 builds and runs them in the normal build instead.
# Each phase prints how long it took.  A run with nothing changed since the
# last passing one only says so (VELKO_RERUN=1 runs everything again).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BUILD_DIR:-$top/build}"
jobs=$(nproc)

phase_start=$SECONDS
phase() {
  echo "== $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

sanitize=1
[ "${VELKO_SKIP_SANITIZE:-0}" = 1 ] && sanitize=0
VELKO_CLANG=$sanitize "$top/scripts/install-deps.sh"
phase "install"

# What the last passing run saw: the commit, every change and new file in the
# checkout, the installed packages and the kind of run.  Outside a git
# checkout there is no such record and every run is complete.
fingerprint() {
  git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1 || return 0
  {
    git -C "$top" rev-parse HEAD
    # The README's pictures are what a run writes, not what it tests.
    git -C "$top" diff --binary HEAD -- . ':(exclude)docs/*.png'
    git -C "$top" ls-files --others --exclude-standard -z -- . ':(exclude)docs/*.png' | (cd "$top" && xargs -0 -r sha256sum)
    dpkg-query -W
    echo "sanitize=${VELKO_SKIP_SANITIZE:-0}"
  } | sha256sum | cut -d' ' -f1
}
# The record lives in the build folder; a run that needs the sanitizer
# build is complete again when that folder is gone.
passed="$build/last-passing-run"
asan_build="${VELKO_ASAN_BUILD_DIR:-$top/build-asan}"
seen=$(fingerprint)
if [ -n "$seen" ] && [ "${VELKO_RERUN:-0}" != 1 ] && [ -f "$passed" ] && [ "$(cat "$passed")" = "$seen" ] &&
  { [ $sanitize = 0 ] || [ -d "$asan_build" ]; }; then
  echo "== nothing changed since the passing run of $(date -r "$passed" '+%F %T'); VELKO_RERUN=1 runs it again"
  exit 0
fi
rm -f "$passed"
tests=ON
[ $sanitize = 1 ] && tests=OFF
# The two builds run side by side: each has stretches where one big batch or
# a link holds up the rest, and the other build fills the idle core.
asan_pid=
asan_log=
if [ $sanitize = 1 ]; then
  asan_log=$(mktemp "${TMPDIR:-/tmp}/velko-sanitizer-build.XXXXXX")
  # A process group of its own, so that a failed run stops the whole build.
  setsid "$top/scripts/sanitize.sh" build >"$asan_log" 2>&1 &
  asan_pid=$!
  trap '[ -n "$asan_pid" ] && kill -- "-$asan_pid" 2>/dev/null; rm -f "$asan_log"' EXIT
fi
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKO_BUILD_TESTS=$tests >/dev/null
cmake --build "$build" -j "$jobs"
phase "build"
if [ $sanitize = 0 ]; then
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$jobs"
  phase "tests"
fi
"$top/scripts/bench.sh" --small --build-dir "$build"
phase "benchmarks on small data"
if [ -x "$top/scripts/window-check.sh" ]; then
  "$top/scripts/window-check.sh" "$build/velko-vocabulary" "$build/screenshots" "$top/docs"
  phase "window check"
fi
# A word said through speech-dispatcher and espeak-ng into a null sound card;
# skipped, with the reason, where speech cannot run.
if [ -x "$top/scripts/speech-check.sh" ]; then
  "$top/scripts/speech-check.sh" "$build"
  phase "speech check"
fi
# The installed program: files in place, desktop entry and metadata valid,
# and a start as from the desktop menu.
"$top/scripts/install-check.sh" "$build"
phase "install check"
if [ -x "$top/scripts/a11y-check.sh" ]; then
  "$top/scripts/a11y-check.sh" "$build/velko-vocabulary"
  phase "screen-reader check"
fi
# The checks above need only the first build: they run while the sanitizer
# build finishes, mostly waiting for a window or the accessibility bus.
if [ $sanitize = 1 ]; then
  status=0
  wait "$asan_pid" || status=$?
  asan_pid=
  if [ $status -ne 0 ]; then
    cat "$asan_log"
    echo "== the sanitizer build failed" >&2
    exit $status
  fi
  grep '^== ' "$asan_log" || true
  phase "sanitizer build (beside the first)"
fi
if [ $sanitize = 1 ]; then
  "$top/scripts/sanitize.sh" test
  phase "sanitizer tests"
fi
[ -n "$seen" ] && echo "$seen" >"$passed"
exit 0
