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
# answers added on one arrive on the other through Syncthing and --sync; the
# same word edited on both while the folder is paused ends the same,
# expected way on both, with every answer of both.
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
trap 'exit 1' INT TERM HUP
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
    read -r since[a] since[b] <<<"$ids"
}
# wait_for WHAT COMMAND...: tries COMMAND until it succeeds, after each event.
wait_for() {
    local what=$1 deadline=$((SECONDS + step_timeout))
    shift
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "$what: not within $step_timeout s"
        for side in a b; do
            [ -n "${pid[$side]:-}" ] && ! kill -0 "${pid[$side]}" 2>/dev/null && fail "$what: syncthing $side ended"
        done
        next_event
    done
}

# Four free ports on the loopback address, taken from the system at once so
# that they differ, and let go just before the daemons take them.
read -r gui[a] gui[b] listen[a] listen[b] < <(python3 -c '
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
    HOME=$work/$side/user STNODEFAULTFOLDER=1 STNOUPGRADE=1 STNORESTART=1 \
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
# Rescans both sides at once (the call returns once the scan has ended) and
# waits until they hold the same.
carry() {
    st a POST "/rest/db/scan?folder=$folder_id" >/dev/null || fail "syncthing a: the rescan failed"
    st b POST "/rest/db/scan?folder=$folder_id" >/dev/null || fail "syncthing b: the rescan failed"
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
never_partial() {
    local final=$work/b/folder/velko-sync/check.vksync
    if [ -e "$final" ]; then
        looks=$((looks + 1))
        [ "$(stat -c %s "$final")" = "$whole_size" ] && [ "$(sha256sum <"$final")" = "$whole_sum" ] ||
            fail "b saw the renamed file partial: $(stat -c %s "$final") of $whole_size bytes"
    fi
    agree
}
st a POST "/rest/db/scan?folder=$folder_id" >/dev/null || fail "syncthing a: the rescan failed"
wait_for "the renamed file carried to b" never_partial
[ ! -e "$work/b/folder/velko-sync/.check.vksync-new" ] || fail "the temporary name stayed on b"
echo "phase 1: a file renamed into place arrived whole ($whole_size bytes, looked at $looks times on the way), its temporary name gone"
rm -f "$work/a/folder/plain.bin" "$work/a/folder/velko-sync/check.vksync"
carry "the phase's files removed on both sides"

# Phase 2: the program's sync through the engine.
program=$build/velko-vocabulary
template=$build/vkVocabulary.tem
if [ ! -x "$program" ] || [ ! -f "$template" ]; then
    echo "phase 2: skipped, no program and template in '$build' (build it first)"
elif ! "$program" --help 2>/dev/null | grep -q -- '--sync'; then
    echo "phase 2: sync not built yet"
else
    phase2
fi

echo "syncthing check: passed in $((SECONDS - started)) s"
