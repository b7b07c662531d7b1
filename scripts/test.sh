#!/usr/bin/env bash
# Builds velko-VOCABULARY once and runs every test on that one build: the
# unit and window tests (offscreen), the program itself in a real X window
# under Xvfb, installed as a user's desktop sees it, walked by keyboard as a
# screen reader hears it, a word said through the real speech service, and
# the benchmarks once on small data.  The build is compiled with clang under
# AddressSanitizer and UndefinedBehaviorSanitizer, so that every check, not
# only the tests, runs with the memory checks: a second, unchecked build for
# the checks cost as much compiling again as the tests themselves.
# VELKO_SKIP_SANITIZE=1 makes the one build an ordinary one (g++, no checks).
# The plain CMake build (the default generator, as packagers run it) is
# checked by configuring it and running its generated steps, not by
# compiling everything a second time.
# Each phase prints how long it took.  A run with nothing changed since the
# last passing one only says so (VELKO_RERUN=1 runs everything again).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sanitize=1
[ "${VELKO_SKIP_SANITIZE:-0}" = 1 ] && sanitize=0
# A folder of its own: ./build is the run script's everyday build, which a
# checked build would replace.
build="${VELKO_CHECK_BUILD_DIR:-$top/build-check}"
[ $sanitize = 0 ] && build="${VELKO_CHECK_BUILD_DIR:-$top/build-check-plain}"
jobs=$(nproc)

phase_start=$SECONDS
phase() {
  echo "== $1 took $((SECONDS - phase_start)) s"
  phase_start=$SECONDS
}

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
    echo "sanitize=$sanitize"
  } | sha256sum | cut -d' ' -f1
}
# The record lives in the build folder: a run is complete again once the
# folder is gone.
passed="$build/last-passing-run"
seen=$(fingerprint)
if [ -n "$seen" ] && [ "${VELKO_RERUN:-0}" != 1 ] && [ -f "$passed" ] && [ "$(cat "$passed")" = "$seen" ]; then
  echo "== nothing changed since the passing run of $(date -r "$passed" '+%F %T'); VELKO_RERUN=1 runs it again"
  exit 0
fi
rm -f "$passed"

if [ $sanitize = 1 ]; then
  # Debug with -O1 and line tables only (-g1, enough for a report's file and
  # line): the sanitizers need no full optimisation, and -O0 would make the
  # window tests and checks several times slower.  clang, not g++: every test
  # program pulls in most of Qt, and clang compiles the batches of a unity
  # build in about half the time with the sanitizers on.  With the Qt
  # headers precompiled, a first build takes a fifth less compiler time (316
  # against 390 CPU seconds here); ccache cannot reuse a compile that loads a
  # precompiled header from another clone, but a new machine has no cache to
  # reuse, and a second run in the same checkout rebuilds only what changed.
  # The tests' own code without optimisation: it compiles in a quarter of
  # the time, and costs the run a few seconds more.
  config=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1"
          -DVELKO_SANITIZE=ON -DVELKO_PRECOMPILED_HEADERS=ON -DVELKO_TESTS_UNOPTIMISED=ON)
  # Leaks are not checked: Qt, fontconfig and the offscreen platform keep
  # process-lifetime allocations that LeakSanitizer reports at exit, and a
  # suppression list for them would have to follow every library update.  The
  # program's own objects are owned by smart pointers and Qt parents; a leak
  # there wastes memory but corrupts nothing, which is what this run is for.
  # Any other report ends the process that made it, and so fails its check.
  export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  # The speech check compiles a small program against the checked libraries.
  export CXX="clang++ -fsanitize=address,undefined"
else
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
fi
cmake -S "$top" -B "$build" -G Ninja "${config[@]}" -DVELKO_BUILD_TESTS=ON -DVELKO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" -j "$jobs"
phase "build"


# The plain build: CMake's default generator (Unix Makefiles), as packagers
# and many IDEs run it.  Compiling is the same under every generator; what
# differs is who makes the folders and runs the generated steps (moc, uic,
# rcc, the tests' own moc), and those it runs here, in seconds.
# What it reads is CMake's own files and which files there are, not what the
# sources say: when none of that changed since it last passed (a second run
# after an edit to a source file), it says so instead of running again.
plain_build_inputs() {
  {
    cmake --version
    git -C "$top" ls-files --cached --others --exclude-standard -- . ':(exclude)docs/*.png' 2>/dev/null || find "$top" -path "$build" -prune -o -type f -print
    cd "$top" && find . -path ./build\* -prune -o \( -name CMakeLists.txt -o -name '*.cmake' -o -name '*.cmake.in' -o -name '*.qrc' -o -name '*.qrc.in' \) -print0 | sort -z | xargs -0 -r sha256sum
  } | sha256sum | cut -d' ' -f1
}
plain_build_check() {
  local plain="$build/plain-generator" generated inputs
  inputs=$(plain_build_inputs)
  if [ -f "$plain.passed" ] && [ "$(cat "$plain.passed")" = "$inputs" ]; then
    echo "plain build: none of the CMake files and no file name changed since it passed at $(date -r "$plain.passed" '+%F %T')"
    return 0
  fi
  rm -f "$plain.passed"
  rm -rf "$plain"
  cmake -S "$top" -B "$plain" -DVELKO_BUILD_TESTS=ON >"$plain.log" 2>&1 || { cat "$plain.log"; return 1; }
  generated=$(cmake --build "$plain" --target help | sed -n 's/^\.\.\. \([A-Za-z0-9_-]*\(_moc\|_autogen\)\)$/\1\/fast/p')
  # Make's "<target>/fast" runs that target's own steps without building what
  # it depends on (an autogen step waits for its target's libraries otherwise).
  # shellcheck disable=SC2086 # one target a word
  cmake --build "$plain" -j "$jobs" --target $generated >>"$plain.log" 2>&1 || { cat "$plain.log"; return 1; }
  echo "plain build: configured with the default generator; its $(wc -w <<<"$generated") generated steps ran"
  rm -rf "$plain"
  echo "$inputs" >"$plain.passed"
}

# The tests and the checks run side by side: the checks mostly wait for a
# window, the speech service or the accessibility bus, and the tests fill
# the cores meanwhile.  Each side writes to a log of its own, shown whole
# when it failed.
logs=$(mktemp -d "${TMPDIR:-/tmp}/velko-test.XXXXXX")
checks_pid=
trap '[ -n "$checks_pid" ] && kill -- "-$checks_pid" 2>/dev/null; rm -rf "$logs"' EXIT
checks() {
  local status=0 started
  # The X libraries the real window loads (xkbcommon) read a string's last
  # byte with strndup: strict string checks report it in code not ours.  The
  # speech library looks for a reply's end with strstr over all of it, line
  # after line, and the checked strstr measures the whole text each time:
  # listing the voices took over a minute and the check gave up.
  export ASAN_OPTIONS="${ASAN_OPTIONS/:strict_string_checks=1/}:intercept_strstr=0"
  step() {
    local name=$1
    shift
    started=$SECONDS
    if "$@"; then
      echo "== $name took $((SECONDS - started)) s"
    else
      echo "== the $name failed"
      status=1
    fi
  }
  # Three rows of checks side by side, each check on a display, session bus
  # and speech service of its own: the window with its pictures, then the
  # installed program; the spoken word, then the screen reader's walk; the
  # benchmarks, then the real sync engine.
  {
    step "plain build check" plain_build_check
    step "window check" "$top/scripts/window-check.sh" "$build/velko-vocabulary" "$build/screenshots" "$top/docs"
    # The installed program: files in place, desktop entry and metadata
    # valid, and a start as from the desktop menu.
    step "install check" "$top/scripts/install-check.sh" "$build"
    exit $status
  } >"$logs/checks-window" 2>&1 &
  local window=$!
  {
    step "benchmarks on small data" "$top/scripts/bench.sh" --small --build-dir "$build"
    # Two Syncthing daemons on the loopback address carry a snapshot between
    # two homes of the program.
    VELKO_SYNCTHING_REQUIRED=1 step "syncthing check" "$top/scripts/syncthing-check.sh" "$build"
    exit $status
  } >"$logs/checks-bench" 2>&1 &
  local bench=$!
  # A word said through speech-dispatcher and espeak-ng into a null sound
  # card, and the program ended after it.  The install step brought every
  # package speech needs, so a check that cannot run fails here.
  VELKO_SPEECH_REQUIRED=1 step "speech check" "$top/scripts/speech-check.sh" "$build"
  step "screen-reader check" "$top/scripts/a11y-check.sh" "$build/velko-vocabulary"
  wait "$bench" || status=1
  cat "$logs/checks-bench"
  wait "$window" || status=1
  cat "$logs/checks-window"
  return $status
}
# A process group of its own, so that a failed run stops every check.
set -m
checks >"$logs/checks" 2>&1 &
checks_pid=$!
set +m
tests_status=0
# The window test of the practice modes takes the README's pictures of them.
# One test more than there are cores: many of them wait a while (for a lock
# another instance holds, a window, a child process), and a core left idle
# meanwhile made the tests a third slower.
VELKO_PICTURES="$top/docs" QT_QPA_PLATFORM=offscreen ctest --test-dir "$build" --output-on-failure -j "$((jobs + 1))" 2>&1 |
  tee "$logs/tests" ||
  tests_status=$?
phase "tests"
checks_status=0
wait "$checks_pid" || checks_status=$?
checks_pid=
if [ $checks_status -ne 0 ]; then
  cat "$logs/checks"
else
  # The benchmarks' table and each check's summary line.
  grep -v '^  ' "$logs/checks" || true
fi
phase "checks (beside the tests)"
# One closing line for the whole run: ctest's tests and the checks beside them.
total=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$logs/tests" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of [0-9]*$/\1/p' "$logs/tests" | tail -n 1)
checks_total=$(grep -c '^== .* \(took\|failed\)' "$logs/checks" || true)
checks_failed=$(grep -c '^== .* failed$' "$logs/checks" || true)
[ -n "$total" ] || { total=0; failed=1; }
echo "tests and checks: $((total + checks_total - failed - checks_failed)) passed, $((failed + checks_failed)) failed"
[ $tests_status -eq 0 ] && [ $checks_status -eq 0 ] || exit 1
[ -n "$seen" ] && echo "$seen" >"$passed"
exit 0
