#!/bin/sh
# The sync merge's property run at full size: 3 computers, OPERATIONS random
# changes each (add, edit, delete, move, rename, answer, import) with merges
# in random pairs, then merged until quiet; every seed must end with one
# checksum everywhere, no answer lost and no deleted word back.  Prints each
# seed with its checksums.  Minutes, not seconds: the test command runs a
# few short seeds of the same test.
#   scripts/sync-property.sh [SEEDS [OPERATIONS [FIRST_SEED]]]   (default 100 1000 1)
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VELKO_BUILD_DIR:-$here/build}
seeds=${1:-100}
operations=${2:-1000}
first=${3:-1}
program=$build/autotests/sync_tests
if [ ! -x "$program" ]; then
  echo "sync-property: build the tests first ($program is missing)" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
VELKO_SYNC_SEEDS=$seeds VELKO_SYNC_OPERATIONS=$operations VELKO_SYNC_FIRST_SEED=$first QT_QPA_PLATFORM=offscreen \
  "$program" tst_syncmerge randomRuns -maxwarnings 0 >"$work/out.txt" 2>&1 && status=0 || status=$?
grep -E 'seed [0-9]+:|FAIL|Loc:|Actual|Expected|Totals' "$work/out.txt" | sed 's/^QINFO  : tst_SyncMerge::randomRuns([^)]*) //'
exit $status
