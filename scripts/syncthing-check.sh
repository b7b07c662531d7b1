#!/bin/bash
# Two computers of one learner, for real: two Syncthing daemons on the
# loopback address only (no discovery, relays, NAT traversal or usage
# reporting; each knows the other by device ID at tcp://127.0.0.1:PORT)
# share one folder between two homes of the program.  Words (--import) and
# answers (the sqlite3 shell) added on the first are carried by Syncthing as
# the first's snapshot, merged by --sync on the second, and checked there.
# Then the same word is edited on both while the folder is paused
# ("offline"): once it runs again, both end with the later edit.
#
#   scripts/syncthing-check.sh [build folder]
#
# Every wait is bounded; every process it starts is ended by its pid.  Where
# syncthing, curl, sqlite3 or python3 are missing the check says so and is
# skipped (exit 0), unless VELKO_SYNCTHING_REQUIRED=1.  Exits 1 when
# something did not arrive or the two ended apart.

set -u

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -d "$build" ] && build=$(cd "$build" && pwd)
program=$build/velko-vocabulary
template=$build/vkVocabulary.tem
wait_s=${VELKO_SYNCTHING_WAIT:-90} # for Syncthing to start, connect, or carry one file

say() { echo "syncthing-check: $*"; }
skip() {
  say "skipped: $*"
  [ "${VELKO_SYNCTHING_REQUIRED:-0}" = 1 ] && exit 1
  exit 0
}
fail() { say "FAILED: $*"; exit 1; }

for tool in syncthing curl sqlite3 python3; do
  command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (./scripts/install-deps.sh installs it)"
done
[ -x "$program" ] && [ -f "$template" ] || fail "no program or template in $build (build it first)"

work=$(mktemp -d "${TMPDIR:-/tmp}/syncthing-check.XXXXXX") || fail "cannot make a temporary folder"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null
  done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
  done
  if [ "${VELKO_SYNCTHING_KEEP:-0}" = 1 ]; then say "kept $work"; else rm -rf "$work"; fi
}
trap cleanup EXIT

# Free ports on the loopback address, from the system.
read -r port_a port_b gui_a gui_b < <(python3 -c '
import socket
socks = [socket.socket() for _ in range(4)]
for s in socks: s.bind(("127.0.0.1", 0))
print(*[s.getsockname()[1] for s in socks])')
key=velko$RANDOM$RANDOM

for side in a b; do
  mkdir -p "$work/$side/shared/.stfolder" "$work/$side/config" "$work/$side/st"
  syncthing generate --home="$work/$side/st" --no-default-folder >"$work/$side/generate.log" 2>&1 ||
    fail "syncthing generate: $(tail -1 "$work/$side/generate.log")"
  cp "$template" "$work/$side/vkVocabulary.mdb"
  # Each home's settings name its computer, as Sync options would.
  mkdir -p "$work/$side/config/velko-SOFTWARE"
  printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\n"SyncComputerName"="%s"\n' \
    "$([ "$side" = a ] && echo desktop || echo laptop)" >"$work/$side/config/velko-SOFTWARE/velko-VOCABULARY.reg"
done
id_a=$(syncthing serve --home="$work/a/st" --device-id 2>/dev/null)
id_b=$(syncthing serve --home="$work/b/st" --device-id 2>/dev/null)
[ -n "$id_a" ] && [ -n "$id_b" ] || fail "no device IDs"

write_config() { # side own_port gui_port
  local side=$1 port=$2 gui=$3
  cat >"$work/$side/st/config.xml" <<XML
<configuration version="36">
  <folder id="velko" label="velko" path="$work/$side/shared" type="sendreceive" rescanIntervalS="1" fsWatcherEnabled="true" fsWatcherDelayS="1">
    <device id="$id_a"></device>
    <device id="$id_b"></device>
  </folder>
  <device id="$id_a" name="a" compression="metadata"><address>tcp://127.0.0.1:$port_a</address></device>
  <device id="$id_b" name="b" compression="metadata"><address>tcp://127.0.0.1:$port_b</address></device>
  <gui enabled="true" tls="false"><address>127.0.0.1:$gui</address><apikey>$key</apikey></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:$port</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <startBrowser>false</startBrowser>
    <crashReportingEnabled>false</crashReportingEnabled>
  </options>
</configuration>
XML
}
write_config a "$port_a" "$gui_a"
write_config b "$port_b" "$gui_b"

for side in a b; do
  STNOUPGRADE=1 syncthing serve --home="$work/$side/st" --no-browser --no-restart --no-upgrade \
    --logfile="$work/$side/syncthing.log" >/dev/null 2>&1 &
  pids+=($!)
done

api() { # gui_port method path [body]
  curl -s -m 10 -H "X-API-Key: $key" -X "$2" ${4:+-d "$4"} "http://127.0.0.1:$1$3"
}
until_true() { # seconds command...
  local limit=$1; shift
  for _ in $(seq $((limit * 2))); do "$@" && return 0; sleep 0.5; done
  return 1
}
connected() { api "$gui_a" GET /rest/system/connections | grep -q '"connected": *true'; }
until_true "$wait_s" connected || fail "the two daemons did not connect (see their logs)"
say "two Syncthing daemons connected on 127.0.0.1:$port_a and 127.0.0.1:$port_b"

velko() { # side arguments...
  local side=$1; shift
  XDG_CONFIG_HOME="$work/$side/config" HOME="$work/$side" "$program" --database "$work/$side/vkVocabulary.mdb" "$@"
}
arrived() { # file on one side, the same on the other
  [ -f "$1" ] && [ -f "$2" ] && cmp -s "$1" "$2"
}
snapshot_of() { ls "$work/$1/shared/velko-sync/"*.vksync 2>/dev/null | head -1; }

# Words and answers on a.
printf 'dog\tHund\ncat\tKatze\nhouse\tHaus\n' >"$work/words.tsv"
velko a --import "$work/words.tsv" --language German --category Animals >/dev/null || fail "--import on a"
sqlite3 "$work/a/vkVocabulary.mdb" "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) SELECT ID, '2026-01-02T10:00:00.000Z', 0, 0, 0 FROM Words; INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) SELECT ID, '2026-01-03T10:00:00.000Z', 0, 3, 0 FROM Words WHERE WordEnglish = 'dog';" ||
  fail "the sqlite3 shell on a"
line=$(velko a --sync "$work/a/shared") || fail "--sync on a: $line"
say "a: $line"
snap_a=$(snapshot_of a)
[ -n "$snap_a" ] || fail "a wrote no snapshot"
until_true "$wait_s" arrived "$snap_a" "$work/b/shared/velko-sync/$(basename "$snap_a")" ||
  fail "Syncthing did not carry a's snapshot to b"
line=$(velko b --sync "$work/b/shared") || fail "--sync on b: $line"
say "b: $line"
case $line in *"3 words, 4 answers"*) ;; *) fail "b expected 3 words and 4 answers: $line" ;; esac
words_b=$(sqlite3 "$work/b/vkVocabulary.mdb" "SELECT group_concat(WordEnglish || '=' || WordForeign, ' ') FROM (SELECT * FROM Words ORDER BY WordEnglish)")
[ "$words_b" = "cat=Katze dog=Hund house=Haus" ] || fail "b has: $words_b"
say "b has every word and answer of a: $words_b"

# Offline: the folder paused on both, the same word edited on each.
for gui in "$gui_a" "$gui_b"; do
  api "$gui" PATCH /rest/config/folders/velko '{"paused": true}' >/dev/null || fail "pausing the folder"
done
sqlite3 "$work/a/vkVocabulary.mdb" "UPDATE Words SET WordForeign = 'Hund (a)' WHERE WordEnglish = 'dog'"
velko a --sync "$work/a/shared" >/dev/null || fail "--sync on a while paused"
sleep 0.1
sqlite3 "$work/b/vkVocabulary.mdb" "UPDATE Words SET WordForeign = 'Hund (b, later)' WHERE WordEnglish = 'dog'"
velko b --sync "$work/b/shared" >/dev/null || fail "--sync on b while paused"
for gui in "$gui_a" "$gui_b"; do
  api "$gui" PATCH /rest/config/folders/velko '{"paused": false}' >/dev/null || fail "resuming the folder"
done
both_carried() {
  local f
  for f in "$work"/a/shared/velko-sync/*.vksync "$work"/b/shared/velko-sync/*.vksync; do
    local name; name=$(basename "$f")
    arrived "$work/a/shared/velko-sync/$name" "$work/b/shared/velko-sync/$name" || return 1
  done
  [ "$(ls "$work"/a/shared/velko-sync/*.vksync | wc -l)" -ge 2 ]
}
until_true "$wait_s" both_carried || fail "Syncthing did not carry both snapshots after the pause"
say "a: $(velko a --sync "$work/a/shared")"
say "b: $(velko b --sync "$work/b/shared")"
dog_a=$(sqlite3 "$work/a/vkVocabulary.mdb" "SELECT WordForeign FROM Words WHERE WordEnglish = 'dog'")
dog_b=$(sqlite3 "$work/b/vkVocabulary.mdb" "SELECT WordForeign FROM Words WHERE WordEnglish = 'dog'")
[ "$dog_a" = "Hund (b, later)" ] && [ "$dog_b" = "Hund (b, later)" ] || fail "after the offline edits a has '$dog_a', b has '$dog_b'"
count() { sqlite3 "$work/$1/vkVocabulary.mdb" "SELECT (SELECT count(*) FROM Words) || ' words, ' || (SELECT count(*) FROM Answers) || ' answers'"; }
[ "$(count a)" = "$(count b)" ] || fail "a has $(count a), b has $(count b)"
say "both end with the later edit, '$dog_a', and $(count a)"
say "passed"
