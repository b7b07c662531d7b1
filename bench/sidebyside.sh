#!/usr/bin/env bash
# Times our program beside two other vocabulary trainers, KWordQuiz and
# Parley, on the same words: from launch to the main window's first paint,
# and the peak memory by then.  Optional and never run in CI: the peers are
# large desktop packages (apt-get install kwordquiz parley), and a peer that
# is not installed is left out of the table.
#
#   bench/sidebyside.sh [--words N] [--rounds R] [--perf DIR] [--build-dir DIR]
#
# --words   words in the list (default 100000), one list for every program:
#           a KVTML file for the peers, our database for us, made from the
#           same generated pairs
# --rounds  measured rounds (default 7), after one warm-up round; each round
#           runs every program once, in a rotated order
# --perf    the timing tools (time_to_window.sh, xwaitwin.c, gen_kvtml.py,
#           make_db.py, qtfloor/); default ../shared/perf beside the checkout
#
# Runs under its own Xvfb (display :58 unless SIDEBYSIDE_DISPLAY is set).
# Prints one table of medians with each figure's ratio to ours and to an
# empty Qt window (the floor every Qt program pays).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
words=100000 rounds=7
perf="${VELKO_PERF_TOOLS:-$top/../shared/perf}"
# A worktree beside the checkout has the tools two folders up.
[ -d "$perf" ] || perf="$top/../../shared/perf"
build="${VELKO_BENCH_BUILD_DIR:-$top/build-release}"
while [ $# -gt 0 ]; do
  case "$1" in
    --words) words="$2"; shift ;;
    --rounds) rounds="$2"; shift ;;
    --perf) perf="$2"; shift ;;
    --build-dir) build="$2"; shift ;;
    *) echo "usage: $0 [--words N] [--rounds R] [--perf DIR] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
perf=$(cd "$perf" && pwd)
for tool in time_to_window.sh gen_kvtml.py make_db.py xwaitwin.c qtfloor; do
  [ -e "$perf/$tool" ] || { echo "missing $perf/$tool" >&2; exit 2; }
done

# Our program and the floor, in Release.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target velko-vocabulary template >/dev/null
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cmake -S "$perf/qtfloor" -B "$work/qtfloor" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$work/qtfloor" >/dev/null
floor=$(find "$work/qtfloor" -maxdepth 1 -type f -executable | head -n1)
# time_to_window.sh looks for its helper beside itself; a copy of the tools
# keeps the shared folder untouched.
cp -r "$perf" "$work/perf"
cc -O2 -o "$work/perf/xwaitwin" "$perf/xwaitwin.c" -lX11 -lXdamage -lXfixes

# One word list, two formats.
python3 "$perf/gen_kvtml.py" "$words" "$work/words.kvtml" --seed 1 >/dev/null
python3 "$perf/make_db.py" "$words" "$build/vkVocabulary.tem" "$work/vkVocabulary.mdb" >/dev/null

display="${SIDEBYSIDE_DISPLAY:-:58}"
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
sleep 1

# name | window title regex | command
programs=("velko|^velko-VOCABULARY$|ours" "floor|.|$floor")
command -v kwordquiz >/dev/null && programs+=("KWordQuiz|KWordQuiz|kwordquiz $work/words.kvtml")
command -v parley >/dev/null && programs+=("Parley|Parley|parley $work/words.kvtml")

# The KDE programs want a session bus; each run gets its own.
session=
command -v dbus-run-session >/dev/null && session="dbus-run-session --"

runOne() {
  local name=$1 regex=$2 cmd=$3 home="$work/home-$1"
  # The KDE programs note an open file in their home folder; ended by the
  # timer, they leave that note, and the next start asks about it instead of
  # loading the words.  Each of their runs starts with a fresh home.
  [ "$cmd" != ours ] && rm -rf "$home"
  mkdir -p "$home/config" "$home/run"
  if [ "$cmd" = ours ]; then
    # Started as a user starts it: from its folder.  The file is copied
    # once: its first open, in the warm-up round, files the sort keys of
    # every word, as the first start on a file from another tool does; the
    # measured rounds open it as every later start does.
    if [ ! -f "$home/run/vkVocabulary.mdb" ]; then
      cp "$work/vkVocabulary.mdb" "$home/run/vkVocabulary.mdb"
      cp "$build/vkVocabulary.tem" "$home/run/vkVocabulary.tem"
    fi
    cmd="$build/velko-vocabulary"
  fi
  # shellcheck disable=SC2086
  # Our window's clock redraws every second: "complete" waits for 0.7 s
  # without drawing, not a whole second, which that clock never leaves.
  (cd "$home/run" && HOME="$home" XDG_CONFIG_HOME="$home/config" TTW_LABEL="$name" TTW_QUIET_MS=700 \
    TTW_LOG="$work/log.csv" $session "$work/perf/time_to_window.sh" "$regex" $cmd >/dev/null 2>&1) || true
}

: >"$work/log.csv"
n=${#programs[@]}
for round in $(seq 0 "$rounds"); do
  for k in $(seq 0 $((n - 1))); do
    IFS='|' read -r name regex cmd <<<"${programs[$(((round + k) % n))]}"
    runOne "$name" "$regex" "$cmd"
  done
  [ "$round" = 0 ] && : >"$work/log.csv" # the warm-up round is not counted
done

echo
echo "$words words; medians of $rounds rounds: first paint from launch and the peak RSS by then; then the"
echo "last drawing before 0.7 s without drawing (a program that shows its window before the words gets there later)"
awk -F, '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n == 0 ? 0 : (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
  }
  $3 != "" && $3 + 0 > 0 {
    paint[$1] = paint[$1] " " $3; mem[$1] = mem[$1] " " $5; seen[$1] = 1
    if ($4 + 0 > 0) done[$1] = done[$1] " " $4
    if ($6 + 0 > 0) donemem[$1] = donemem[$1] " " $6
  }
  END {
    ours = median(paint["velko"]); floor = median(paint["floor"]); oursDone = median(done["velko"])
    printf "%-10s | %12s | %10s | %8s | %8s | %12s | %10s | %8s\n", "program", "first paint", "peak RSS", "x ours", "x floor", "complete", "peak RSS", "x ours"
    printf "-----------+--------------+------------+----------+----------+--------------+------------+---------\n"
    for (p in seen) {
      t = median(paint[p]); m = median(mem[p]) / 1024; c = median(done[p]); cm = median(donemem[p]) / 1024
      printf "%-10s | %9.1f ms | %6.1f MiB | %7.2fx | %7.2fx | %9.1f ms | %6.1f MiB | %7.2fx\n", p, t, m, (ours > 0 ? t / ours : 0), (floor > 0 ? t / floor : 0), c, cm, (oursDone > 0 ? c / oursDone : 0)
    }
  }' "$work/log.csv"
