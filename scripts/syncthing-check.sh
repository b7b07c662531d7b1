#!/bin/bash
# Carries the program's sync files through the real engine learners run:
# two Syncthing daemons, each with a home of its own, that know only each
# other, on the loopback address only (no discovery, relays, NAT traversal,
# usage or crash reports, upgrades), sharing one folder.
#
#   scripts/syncthing-check.sh [build folder]
#
# First the engine itself: a file written on one side arrives whole on the
# other, and a file written under a temporary name and renamed into place
# (as the program writes its snapshot) is never seen there half written.
# Then, when the program in the build folder (default build/) knows --sync,
# two homes of the program, each with its settings and database: words and
# answers added on one arrive on the other through Syncthing and --sync; two
# words edited on both while the folder is paused end on both as their later
# edits, with every answer of both.
#
# Every step waits for what the daemons report (their REST API and event
# stream), never for a fixed time, and gives up after a generous bound.
# Nothing is watched on disk: each side is rescanned when a step has written
# to it, so nothing moves unless the check asks.
#
# Where Syncthing is not installed the check says so and is skipped (exit 0);
# VELKO_SYNCTHING_REQUIRED=1 (the test script, whose install step brings it)
# makes that a failure.  Exits 1 when a step fails, with the daemons' logs.

set -u

step_timeout=60
folder_id=velko
started=$SECONDS

top=$(cd "$(dirname "$0")/.." && pwd)
lib=$top/scripts/lib
build=${1:-$top/build}
[ -d "$build" ] && build=$(cd "$build" && pwd)

fail() {
    echo "syncthing check FAILED: $*" >&2
    show_logs >&2
    exit 1
}
skip() {
    [ "${VELKO_SYNCTHING_REQUIRED:-0}" = 1 ] && { echo "syncthing check FAILED: Syncthing was required, but: $*" >&2; exit 1; }
    echo "syncthing check skipped: $*"
    exit 0
}
command -v syncthing >/dev/null 2>&1 || skip "syncthing is not installed"
command -v python3 >/dev/null 2>&1 || skip "python3 is not installed"

work=$(mktemp -d "${TMPDIR:-/tmp}/syncthing-check.XXXXXX") || { echo "syncthing check FAILED: no temporary folder" >&2; exit 1; }
declare -A pid=() gui=() listen=() device=() since=()
stop_daemons() {
    local side
    for side in "${!pid[@]}"; do
        kill "${pid[$side]}" 2>/dev/null
    done
    for side in "${!pid[@]}"; do
        # A daemon asked to end writes its index and ends in a moment; one
        # that has not ended in 10 s is killed.
        for _ in $(seq 1 100); do
            kill -0 "${pid[$side]}" 2>/dev/null || break
            sleep 0.1
        done
        kill -KILL "${pid[$side]}" 2>/dev/null
        wait "${pid[$side]}" 2>/dev/null
        unset "pid[$side]"
    done
}
cleanup() {
    stop_daemons
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "syncthing check: stopped" >&2; exit 1' INT TERM HUP
show_logs() {
    local side
    for side in a b; do
        [ -f "$work/$side/syncthing.log" ] && tail -n 25 "$work/$side/syncthing.log" | sed "s|^|  syncthing $side: |"
    done
}

apikey=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# st SIDE METHOD PATH [--data JSON] [--test EXPR] [--print EXPR] [--quiet]
st() {
    local side=$1
    shift
    python3 "$lib/syncthing-rest.py" call "http://127.0.0.1:${gui[$side]}" "$apikey" "$@"
}
# Waits for the next event of either daemon, at most a second, so that a
# condition is tried again as soon as something happened.
next_event() {
    local ids
    ids=$(python3 "$lib/syncthing-rest.py" events "$apikey" 1 \
        "http://127.0.0.1:${gui[a]}" "${since[a]}" "http://127.0.0.1:${gui[b]}" "${since[b]}") || return 0
    read -r "since[a]" "since[b]" <<<"$ids"
}
# wait_for WHAT COMMAND...: tries COMMAND until it succeeds, after each event.
wait_for() {
    local what=$1 deadline=$((SECONDS + step_timeout)) daemon
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$what: not within $step_timeout s"
        for daemon in a b; do
            [ -n "${pid[$daemon]:-}" ] && ! kill -0 "${pid[$daemon]}" 2>/dev/null && fail "$what: syncthing $daemon ended"
        done
        next_event
    done
}

# Four free ports on the loopback address, taken from the system at once so
# that they differ, and let go just before the daemons take them.
read -r "gui[a]" "gui[b]" "listen[a]" "listen[b]" < <(python3 -c '
import socket
held = [socket.socket() for _ in range(4)]
for s in held:
    s.bind(("127.0.0.1", 0))
print(" ".join(str(s.getsockname()[1]) for s in held))') || fail "no free ports"
since[a]=0
since[b]=0

# The daemons' own settings and index in their homes; the user's home is a
# folder of the check's too, so nothing is written into the real one.
for side in a b; do
    mkdir -p "$work/$side/user" "$work/$side/folder/.stfolder"
    HOME=$work/$side/user syncthing generate --home="$work/$side/home" --no-default-folder >"$work/$side/generate.log" 2>&1 ||
        { cat "$work/$side/generate.log" >&2; fail "syncthing $side: no keys"; }
    device[$side]=$(HOME=$work/$side/user syncthing serve --home="$work/$side/home" --device-id 2>/dev/null) ||
        fail "syncthing $side: no device id"
done
write_config() {
    local side=$1 other=$2
    cat >"$work/$side/home/config.xml" <<EOF
<configuration version="36">
    <folder id="$folder_id" label="$folder_id" path="$work/$side/folder" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="false" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <filesystemType>basic</filesystemType>
        <device id="${device[a]}" introducedBy=""></device>
        <device id="${device[b]}" introducedBy=""></device>
        <minDiskFree unit="%">0</minDiskFree>
        <paused>false</paused>
        <markerName>.stfolder</markerName>
    </folder>
    <device id="${device[$side]}" name="$side" compression="metadata" introducer="false">
        <address>dynamic</address>
    </device>
    <device id="${device[$other]}" name="$other" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${listen[$other]}</address>
        <paused>false</paused>
        <autoAcceptFolders>false</autoAcceptFolders>
    </device>
    <gui enabled="true" tls="false" debugging="false">
        <address>127.0.0.1:${gui[$side]}</address>
        <apikey>$apikey</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${listen[$side]}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <stunKeepaliveStartS>0</stunKeepaliveStartS>
        <urAccepted>-1</urAccepted>
        <urSeen>3</urSeen>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <minHomeDiskFree unit="%">0</minHomeDiskFree>
        <setLowPriority>false</setLowPriority>
    </options>
</configuration>
EOF
}
write_config a b
write_config b a
# One after the other: a daemon dials the other as it starts, and one that
# found nobody listening waits long before it tries again.  b listens before
# it answers on its API, so a finds it at once.
for side in b a; do
    # STMONITORED: the daemon runs in this process, with no monitor process
    # above it to restart it, so that the pid held is the daemon's own.
    HOME=$work/$side/user STMONITORED=yes STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1 \
        syncthing serve --home="$work/$side/home" --no-browser --no-restart --no-upgrade \
        --no-default-folder --skip-port-probing --logflags=3 >"$work/$side/syncthing.log" 2>&1 &
    pid[$side]=$!
    wait_for "syncthing $side answering on 127.0.0.1:${gui[$side]}" st "$side" GET /rest/system/ping --quiet --test "j['ping'] == 'pong'"
done
connected() {
    st a GET /rest/system/connections --quiet --test "j['connections']['${device[b]}']['connected']" &&
        st b GET /rest/system/connections --quiet --test "j['connections']['${device[a]}']['connected']"
}
# Neither knows any other address or way to be found.
for side in a b; do
    st "$side" GET /rest/config/options --test "not j['globalAnnounceEnabled'] and not j['localAnnounceEnabled'] and not j['relaysEnabled'] and not j['natEnabled'] and j['urAccepted'] < 0 and not j['crashReportingEnabled'] and j['autoUpgradeIntervalH'] == 0 and j['listenAddresses'] == ['tcp://127.0.0.1:${listen[$side]}']" ||
        fail "syncthing $side: its options are not the loopback-only ones written"
done
wait_for "the daemons connected to each other" connected
echo "syncthing check: two daemons on 127.0.0.1 (sync ports ${listen[a]} and ${listen[b]}), connected after $((SECONDS - started)) s"

# What a side's folder holds, every file with its checksum, the folder
# marker aside.
contents() {
    (cd "$work/$1/folder" && find . -path ./.stfolder -prune -o -type f -print0 | sort -z | xargs -0 -r sha256sum)
}
idle() {
    st "$1" GET "/rest/db/status?folder=$folder_id" --quiet --test "j['state'] == 'idle' and j['needTotalItems'] == 0" &&
        st "$1" GET "/rest/db/completion?folder=$folder_id&device=${device[$2]}" --quiet --test "j['completion'] == 100 and j['needItems'] == 0 and j['needDeletes'] == 0"
}
# Both sides hold the same files, and each daemon knows the other has all.
agree() {
    idle a b && idle b a && [ "$(contents a)" = "$(contents b)" ]
}
# A folder just resumed refuses a scan until it runs again.
rescan() {
    wait_for "a rescan of $1" st "$1" POST "/rest/db/scan?folder=$folder_id" --quiet
}
# Rescans both sides at once (the call returns once the scan has ended) and
# waits until they hold the same.
carry() {
    rescan a
    rescan b
    wait_for "$1" agree
}
wait_for "the shared folder ready on both sides" agree

# Phase 1: the engine.
head -c 300000 /dev/urandom >"$work/a/folder/plain.bin"
carry "a file written on a carried to b"
cmp -s "$work/a/folder/plain.bin" "$work/b/folder/plain.bin" || fail "the file arrived changed"
echo "phase 1: a file of $(stat -c %s "$work/a/folder/plain.bin") bytes written on a arrived whole on b"

# A file written in two halves under a temporary name, the daemon rescanning
# in between so that it carries the half-written temporary file, then
# renamed into place: on the other side the final name must never hold less
# than the whole file.
mkdir -p "$work/a/folder/velko-sync"
whole=$work/whole.bin
head -c 3000000 /dev/urandom >"$whole"
whole_size=$(stat -c %s "$whole")
whole_sum=$(sha256sum <"$whole")
temporary=$work/a/folder/velko-sync/.check.vksync-new
head -c 1500000 "$whole" >"$temporary"
carry "the half-written temporary file carried to b"
tail -c +1500001 "$whole" >>"$temporary"
mv "$temporary" "$work/a/folder/velko-sync/check.vksync"
looks=0
look_at_final() {
    local final=$work/b/folder/velko-sync/check.vksync
    if [ -e "$final" ]; then
        looks=$((looks + 1))
        { [ "$(stat -c %s "$final")" = "$whole_size" ] && [ "$(sha256sum <"$final")" = "$whole_sum" ]; } ||
            fail "b saw the renamed file partial: $(stat -c %s "$final") of $whole_size bytes"
    fi
}
# Looked at after every event of the daemons on the way, and once more when
# both sides agree.
never_partial() {
    look_at_final
    agree && look_at_final
}
rescan a
wait_for "the renamed file carried to b" never_partial
[ ! -e "$work/b/folder/velko-sync/.check.vksync-new" ] || fail "the temporary name stayed on b"
echo "phase 1: a file renamed into place arrived whole ($whole_size bytes, looked at $looks times on the way), its temporary name gone"
rm -f "$work/a/folder/plain.bin" "$work/a/folder/velko-sync/check.vksync"
carry "the phase's files removed on both sides"

# Phase 2: the program's sync through the engine.  Two computers of one
# learner: a home of the program each (settings with a computer name of its
# own, a database), each syncing into its side of the shared folder.
program=$build/velko-vocabulary
template=$build/vkVocabulary.tem
velko() {
    local side=$1
    shift
    # Bounded: a --sync that hangs must fail the check, not stop it.  In the
    # check's process group, so that a caller stopping the group stops it.
    XDG_CONFIG_HOME=$work/$side/program/config HOME=$work/$side/program/home QT_QPA_PLATFORM=offscreen \
        timeout --foreground "$step_timeout" "$program" --database "$work/$side/program/vocabulary.mdb" "$@"
}
sql() {
    sqlite3 -bail "$work/$1/program/vocabulary.mdb" "$2" || fail "sqlite3 on $1's database: $2"
}
# A word by what a learner sees of it, an answer by its word, never by the
# row IDs: the two computers hand those out each on its own.
words_sql="SELECT l.Language, c.Category, w.WordEnglish, IFNULL(w.Article, ''), w.WordForeign FROM Words w
           JOIN Categories c ON c.ID = w.Category JOIN Languages l ON l.ID = c.Language ORDER BY 1, 2, 3, 5"
answers_sql="SELECT w.WordEnglish, a.AskedAt, a.Direction, a.Grade, a.Hint FROM Answers a JOIN Words w ON w.ID = a.Word
             ORDER BY 1, 2, 3, 4, 5"
# answer SIDE ENGLISH ASKED-AT DIRECTION GRADE HINT, as another tool records one.
answer() {
    sql "$1" "INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) SELECT ID, '$3', $4, $5, $6 FROM Words WHERE WordEnglish = '$2'"
}
foreign() {
    sql "$1" "SELECT WordForeign FROM Words WHERE WordEnglish = '$2'"
}
# Waits until the wall clock's second has turned, at most a second: the
# later edit is later whatever resolution the clock rule reads.
next_second() {
    local second
    second=$(date +%s)
    while [ "$(date +%s)" = "$second" ]; do sleep 0.05; done
}
# velko_sync SIDE: merges the other computer's snapshot and writes this one's.
velko_sync() {
    local summary
    summary=$(velko "$1" --sync "$work/$1/folder" 2>&1) || fail "--sync on $1 failed: $summary"
    [ "$(wc -l <<<"$summary")" = 1 ] || fail "--sync on $1 said more than one line: $summary"
    echo "phase 2: $1 --sync: $summary"
}
snapshots() {
    find "$work/$1/folder/velko-sync" -maxdepth 1 -name '*.vksync' -printf '%f\n' 2>/dev/null | sort
}
# same WHAT SQL: both databases answer the query alike.
same() {
    local a b
    a=$(sql a "$2")
    b=$(sql b "$2")
    [ "$a" = "$b" ] || fail "$1 differ:
a:
$a
b:
$b"
}
# A paused folder has no state at all: the daemon runs nothing for it.
paused() {
    st "$1" GET "/rest/config/folders/$folder_id" --quiet --test "j['paused'] == $2" &&
        st "$1" GET "/rest/db/status?folder=$folder_id" --quiet --test "(j['state'] == '') == $2"
}
pause() {
    local side
    for side in a b; do
        st "$side" PATCH "/rest/config/folders/$folder_id" --data "{\"paused\": $([ "$1" = True ] && echo true || echo false)}" >/dev/null ||
            fail "syncthing $side: the folder's pause did not change"
    done
    for side in a b; do
        wait_for "the folder paused=$1 on $side" paused "$side" "$1"
    done
}
phase2() {
    local side name
    for side in a b; do
        mkdir -p "$work/$side/program/config/velko-SOFTWARE" "$work/$side/program/home"
        cp "$template" "$work/$side/program/vocabulary.mdb"
        name=desktop
        [ "$side" = b ] && name=laptop
        printf 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY]\n"SyncComputerName"="%s"\n' "$name" \
            >"$work/$side/program/config/velko-SOFTWARE/velko-VOCABULARY.reg"
    done

    # Words and answers made on a, carried to b.
    printf 'English\tArticle\tForeign\nhouse\tdas\tHaus\ndog\tder\tHund\ncat\tdie\tKatze\ntree\tder\tBaum\n' >"$work/words.tsv"
    velko a --import "$work/words.tsv" --language German --category Lektion1 >"$work/import.log" 2>&1 ||
        { cat "$work/import.log" >&2; fail "the import on a failed"; }
    answer a house 2026-12-01T08:00:00.000Z 0 0 0
    answer a house 2026-12-02T08:00:00.000Z 1 3 1
    answer a dog 2026-12-01T08:00:05.000Z 0 4 0
    velko_sync a
    [ "$(snapshots a | wc -l)" = 1 ] || fail "a wrote not one snapshot into velko-sync/: $(snapshots a)"
    carry "a's snapshot carried to b"
    velko_sync b
    [ "$(sql b "SELECT count(*) FROM Words")" = 4 ] || fail "b has not a's 4 words: $(sql b "$words_sql")"
    [ "$(sql b "SELECT count(*) FROM Answers")" = 3 ] || fail "b has not a's 3 answers: $(sql b "$answers_sql")"
    same "the words after the first sync" "$words_sql"
    same "the answers after the first sync" "$answers_sql"
    carry "b's snapshot carried to a"
    { [ "$(snapshots a)" = "$(snapshots b)" ] && [ "$(snapshots a | wc -l)" = 2 ]; } ||
        fail "not one snapshot for each computer: a has $(snapshots a), b has $(snapshots b)"
    echo "phase 2: 4 words and 3 answers made on a arrived on b; a snapshot for each computer on both sides"

    # Offline: two words edited on both, the later edit of each on another
    # computer (so that neither computer's id decides), and an answer
    # recorded on each.
    pause True
    sql a "UPDATE Words SET WordForeign = 'Gebäude' WHERE WordEnglish = 'house'"
    answer a cat 2026-12-03T09:00:00.000Z 0 0 0
    next_second
    sql b "UPDATE Words SET WordForeign = 'Heim' WHERE WordEnglish = 'house'"
    sql b "UPDATE Words SET WordForeign = 'Hündchen' WHERE WordEnglish = 'dog'"
    answer b tree 2026-12-03T10:00:00.000Z 1 2 0
    next_second
    sql a "UPDATE Words SET WordForeign = 'Wauwau' WHERE WordEnglish = 'dog'"
    velko_sync a
    velko_sync b
    # Each side holds its own new snapshot and the other's old one.
    [ "$(contents a)" != "$(contents b)" ] || fail "the folder was carried while paused"
    pause False
    carry "the offline snapshots carried both ways"
    velko_sync a
    velko_sync b
    same "the words after the offline edits" "$words_sql"
    same "the answers after the offline edits" "$answers_sql"
    for side in a b; do
        [ "$(foreign "$side" house)" = Heim ] || fail "house on $side does not end with b's later edit 'Heim': $(foreign "$side" house)"
        [ "$(foreign "$side" dog)" = Wauwau ] || fail "dog on $side does not end with a's later edit 'Wauwau': $(foreign "$side" dog)"
        [ "$(sql "$side" "SELECT count(*) FROM Answers")" = 5 ] || fail "$side has not all 5 answers: $(sql "$side" "$answers_sql")"
        [ "$(sql "$side" "SELECT count(*) FROM Words")" = 4 ] || fail "$side has not 4 words: $(sql "$side" "$words_sql")"
    done
    echo "phase 2: two words edited on both while paused end as their later edits on both (house: b's Heim, dog: a's Wauwau); the 5 answers of both on both"
}
if [ ! -x "$program" ] || [ ! -f "$template" ]; then
    echo "phase 2: skipped, no program and template in '$build' (build it first)"
elif ! XDG_CONFIG_HOME=$work/help HOME=$work/help "$program" --help 2>/dev/null | grep -q -- '--sync'; then
    echo "phase 2: sync not built yet"
else
    phase2
fi

echo "syncthing check: passed in $((SECONDS - started)) s"
