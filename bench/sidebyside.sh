#!/usr/bin/env bash
# Times our program beside two other vocabulary trainers, KWordQuiz and
# Parley, on the same words: from launch to the main window's first paint,
# and the peak memory by then.  Optional and never run in CI: the peers are
# large desktop packages (apt-get install kwordquiz parley), and a peer that
# is not installed is left out of the table.
#
#   bench/sidebyside.sh [--words N] [--rounds R] [--build-dir DIR]
#
# --words      words in the list (default 100000), one list for every
#              program: our database made by velko-benchdata (German, with
#              articles, lessons of 100 words), and the same words exported
#              by our command line as a KVTML file for the peers
# --rounds     measured rounds (default 7), after one warm-up round; each
#              round runs every program once, in a rotated order
# --build-dir  the Release build to use and fill (default build-release)
#
# Everything it needs is built from this checkout: velko-firstpaint (an X
# client that times a window's first drawing; needs libx11-dev and
# libxdamage-dev) and velko-windowfloor (an empty Qt window, the floor every
# Qt program pays).  Runs under its own Xvfb, on a display Xvfb picks.
# Prints one table of medians with each figure's ratio to ours and to the
# empty window.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
words=100000 rounds=7
build="${VELKO_BENCH_BUILD_DIR:-$top/build-release}"
while [ $# -gt 0 ]; do
  case "$1" in
    --words) words="$2"; shift ;;
    --rounds) rounds="$2"; shift ;;
    --build-dir) build="$2"; shift ;;
    *) echo "usage: $0 [--words N] [--rounds R] [--build-dir DIR]" >&2; exit 2 ;;
  esac
  shift
done
for tool in Xvfb cmake; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (./scripts/install-deps.sh installs it)" >&2; exit 2; }
done

# Our program, the data maker, the timer and the floor, in Release.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELKO_BUILD_BENCH=ON >/dev/null
fi
build=$(cd "$build" && pwd) # the runs start in folders of their own
# A build that was configured before the X headers were installed looks
# for them again.
grep -q '^VELKO_BUILD_BENCH:BOOL=OFF' "$build/CMakeCache.txt" && {
  echo "$build was configured with -DVELKO_BUILD_BENCH=OFF; use another --build-dir" >&2
  exit 2
}
[ -f "$build/bench/velko-firstpaint" ] || cmake "$build" >/dev/null
if ! cmake --build "$build" --target velko-vocabulary template velko-benchdata velko-windowfloor velko-firstpaint \
  >"$build/sidebyside-build.log" 2>&1; then
  cat "$build/sidebyside-build.log" >&2
  echo "the build failed; velko-firstpaint needs the X11 and DAMAGE headers (libx11-dev libxdamage-dev)" >&2
  exit 1
fi
timer="$build/bench/velko-firstpaint"
floor="$build/bench/velko-windowfloor"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# One word list, two formats: lessons of 100 words, as the KDE trainers keep them.
categories=$(((words + 99) / 100))
"$build/bench/velko-benchdata" "$work/vkVocabulary.mdb" --languages 1 --categories "$categories" --words "$words" \
  --template "$build/vkVocabulary.tem" >/dev/null
# The export reads a copy: its first open files the sort keys, which our own
# first start is left to do in the warm-up round.
cp "$work/vkVocabulary.mdb" "$work/export.mdb"
HOME="$work" XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=offscreen \
  "$build/velko-vocabulary" --database "$work/export.mdb" --export "$work/words.kvtml" >/dev/null
rm -f "$work/export.mdb"

. "$top/scripts/lib/xvfb.sh"
start_xvfb "$work" || { echo "Xvfb did not start" >&2; exit 2; }
export DISPLAY="$display"

# name | window title regex | command
programs=("velko|^velko-VOCABULARY$|ours" "floor|^empty Qt window$|$floor")
command -v kwordquiz >/dev/null && programs+=("KWordQuiz|KWordQuiz|kwordquiz $work/words.kvtml")
command -v parley >/dev/null && programs+=("Parley|Parley|parley $work/words.kvtml")

# The KDE programs want a session bus; each run gets its own, around the
# timer, so that the timer's child is the program itself.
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
  # Our window's clock redraws every second: "complete" waits for 0.7 s
  # without drawing, not a whole second, which that clock never leaves.
  # shellcheck disable=SC2086
  (cd "$home/run" && HOME="$home" XDG_CONFIG_HOME="$home/config" \
    $session "$timer" --label "$name" --quiet 700 "$regex" -- $cmd 2>/dev/null) >>"$work/log.csv" || true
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

failed=$(awk -F, '$7 != "ok" { print $1 " (" $7 ")" }' "$work/log.csv" | sort | uniq -c)
[ -n "$failed" ] && echo "runs left out of the medians: $failed" >&2

echo
echo "$words words; medians of $rounds rounds: first paint from launch and the peak RSS by then; then the"
echo "last drawing before 0.7 s without drawing (a program that shows its window before the words gets there later)"
awk -F, '
  function median(list,   n, a, i, j, t) {
    n = split(list, a, " ")
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return n == 0 ? 0 : (n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2)
  }
  $7 == "ok" && $3 + 0 > 0 {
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
