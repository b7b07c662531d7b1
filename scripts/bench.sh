#!/usr/bin/env bash
# Builds the benchmark programs in Release and runs them on made-up data,
# printing one table: figure | measured | floor | ratio | goal | ok?
#
#   scripts/bench.sh                 100,000 words in 1,000 categories; a few minutes
#   scripts/bench.sh --small         every benchmark once on 2,000 words, in seconds:
#                                    checks that they build and run, judges nothing
#   scripts/bench.sh --build-dir DIR build there (default: build-release, or
#                                    $VELKO_BENCH_BUILD_DIR); an existing build keeps
#                                    its own build type
#
# Wall times on a shared machine are noisy: the programs take medians and
# judge by the CPU time the measured process spent (shown beside).  The
# exit status is 0 unless a benchmark program fails; a missed goal is shown
# as NO in the table, never as a failure.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build="${VELKO_BENCH_BUILD_DIR:-$top/build-release}"
small=0
while [ $# -gt 0 ]; do
  case "$1" in
    --small) small=1 ;;
    --build-dir) build="$2"; shift ;;
    *) echo "usage: $0 [--small] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done

"$top/scripts/install-deps.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_BENCH=ON >/dev/null
fi
if ! cmake --build "$build" --target template velko-benchdata bench_window bench_startup \
  bench_startup_program bench_startup_floor bench_interop bench_twowriters bench_settings bench_kvtml bench_judge \
  bench_progress bench_find bench_undo bench_anki bench_modes bench_sync >"$build/bench-build.log" 2>&1; then
  cat "$build/bench-build.log" >&2
  exit 1
fi
bin="$build/bench"

data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES="qt.qpa.*=false"

if [ "$small" = 1 ]; then
  words=2000 categories=100 repeat=1 answers=5 runs=1 importrows=20000
else
  words=100000 categories=1000 repeat=7 answers=200 runs=11 importrows=1000000
fi
# The start-up, the tree and a test over every category: the words spread
# over the categories of 20 languages.  The test figures: the same number of
# words in 100 larger categories, so that 1, 10 and 100 of them make tests of
# 1 %, 10 % and all of the words.  The word grid: every word in one category.
"$bin/velko-benchdata" "$data/vocabulary.mdb" --languages 20 --categories "$categories" --words "$words"
"$bin/velko-benchdata" "$data/lessons.mdb" --languages 20 --categories 100 --words "$words"
"$bin/velko-benchdata" "$data/onecategory.mdb" --languages 1 --categories 1 --words "$words"
mkdir -m 700 "$data/runtime"
export XDG_RUNTIME_DIR="$data/runtime"

rows="$data/rows"
: >"$rows"
failed=0
run() {
  local out
  # The offscreen platform cannot raise a window and says so each time.
  if out=$("$@" 2> >(grep -v 'This plugin does not support raise()' >&2)); then
    grep '^ROW|' <<<"$out" >>"$rows" || true
  else
    echo "FAILED: $*" >&2
    grep '^ROW|' <<<"$out" >>"$rows" || true
    failed=1
  fi
}
run "$bin/bench_startup" --db "$data/vocabulary.mdb" --big-first "$data/onecategory.mdb" --runs "$runs"
run "$bin/bench_window" teststart --db "$data/lessons.mdb" --sizes 1,10,100 --repeat "$repeat"
run "$bin/bench_window" teststart --db "$data/vocabulary.mdb" --sizes "$categories" --repeat 1 --note "every category"
run "$bin/bench_window" answer --db "$data/lessons.mdb" --answers "$answers"
run "$bin/bench_window" categories --db "$data/vocabulary.mdb" --repeat "$((repeat * 2 + 1))"
run "$bin/bench_window" refresh --db "$data/onecategory.mdb" --repeat "$repeat"
run "$bin/bench_window" gridmemory --db "$data/onecategory.mdb"
run "$bin/bench_window" memory --db "$data/lessons.mdb" --answers "$((answers / 10 + 1))"
run "$bin/bench_twowriters" --db "$data/lessons.mdb" --saves "$((answers * 5))"
run "$bin/bench_settings" --runs "$((repeat / 2 + 1))"
run "$bin/bench_interop" --db "$data/vocabulary.mdb" --template "$build/vkVocabulary.tem" --runs "$((repeat / 2 + 1))" --rows "$importrows"
run "$bin/bench_kvtml"
run "$bin/bench_judge" --answers "$((answers * 100))" --runs "$((repeat / 2 + 1))"
run "$bin/bench_progress" --db "$data/vocabulary.mdb" --answers "$((answers * 5000))" --repeat "$repeat"
if [ "$small" = 1 ]; then
  run "$bin/bench_sync" --small --runs 1
else
  run "$bin/bench_sync" --runs 3
fi
if [ "$small" = 1 ]; then
  run "$bin/bench_find" --sizes "$words" --runs 1 --keep "$data/find"
else
  run "$bin/bench_find" --sizes "$words,$((words * 10))" --runs 5 --keep "$data/find"
fi
if [ "$small" = 1 ]; then
  run "$bin/bench_undo" --template "$build/vkVocabulary.tem" --words "$words" --answers "$((words * 10))" --edits 100 --repeat 1
else
  run "$bin/bench_undo" --template "$build/vkVocabulary.tem" --repeat "$((repeat / 2 + 1))"
fi
# A 100 MB package of its own making: a minute, so not on small data.
[ "$small" = 1 ] || run "$bin/bench_anki"

echo
{
  echo "ROW|figure|measured|floor|ratio|goal|ok?"
  cat "$rows"
} | awk -F'|' -v small="$small" '
  { if (small == 1 && NR > 1) $7 = "-"
    n = NR; for (i = 2; i <= NF; i++) { cell[n, i] = $i; if (length($i) > width[i]) width[i] = length($i) } cols = NF }
  END {
    for (r = 1; r <= n; r++) {
      line = ""
      for (i = 2; i <= cols; i++) line = line sprintf(i == 2 ? "%-*s" : " | %-*s", width[i], cell[r, i])
      print line
      if (r == 1) { rule = ""; for (i = 2; i <= cols; i++) rule = rule (i == 2 ? "" : "-+-") sprintf("%*s", width[i], "") ; gsub(/ /, "-", rule); print rule }
    }
  }'
echo "(ok? compares CPU times: on a shared machine a wall time includes waiting for a core)"
echo "($(nproc) cores; load average at the end: $(cut -d' ' -f1-3 /proc/loadavg))"
[ "$small" = 1 ] && echo "(--small: each figure once on $words words; nothing is judged)"
exit "$failed"
