#!/bin/bash
# Starts the built program on a virtual X display, as a user would start it
# for the first time, and checks that its main window appears.
#
#   scripts/window-check.sh [program] [screenshot folder] [pictures folder]
#
# program defaults to build/velko-vocabulary, the folder to build/screenshots.
# With a pictures folder (the test script gives docs/), a window that
# appeared is followed by scripts/screenshots.sh, which drives the program
# with real words and writes the README's pictures there; a picture it
# cannot take is a warning, never a failed check.
# The template vkVocabulary.tem must lie beside the program, or, for an
# installed program, in ../share/velko-vocabulary.  The program runs in a
# fresh home, configuration and current folder, so nothing of the user's is
# read or changed: a built program in a folder holding a copy of the template;
# an installed one in its empty home, as the desktop menu starts it, and it
# must then make its database in its data folder.  On success a
# picture of the screen is left in the folder as window-check.png.
#
# Needs Xvfb (package xvfb), xwininfo and xprop (x11-utils) and import
# (imagemagick).
# Exits 0 when the window appeared, 1 when it did not, 2 when the check could
# not be made.

set -u

title="velko-VOCABULARY"
timeout=15

program=${1:-build/velko-vocabulary}
outdir=${2:-build/screenshots}
pictures=${3:-}

fail() { echo "window-check: $*" >&2; exit 2; }

for tool in Xvfb xwininfo xprop import; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (install xvfb, x11-utils and imagemagick)"
done
[ -x "$program" ] || fail "no program at '$program' (build it first, or pass its path)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
template=$(dirname "$program")/vkVocabulary.tem
installed=0
if [ ! -f "$template" ] && [ -f "$(dirname "$program")/../share/velko-vocabulary/vkVocabulary.tem" ]; then
    installed=1
fi
[ -f "$template" ] || [ "$installed" = 1 ] || fail "no template beside the program: '$template'"
mkdir -p "$outdir" || fail "cannot make the folder '$outdir'"
outdir=$(cd "$outdir" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/window-check.XXXXXX") || fail "cannot make a temporary folder"
mkdir -p "$work/home" "$work/config" "$work/data" "$work/run" "$work/runtime" && chmod 700 "$work/runtime"
if [ "$installed" = 1 ]; then
    start_in="$work/home"
else
    start_in="$work/run"
    cp "$template" "$work/run/" || fail "cannot copy the template"
fi

xvfb_pid=
program_pid=
. "$(dirname "$0")/lib/speechd.sh"
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    # The program may have started a speech service in its runtime folder.
    end_speech_service "$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start"

(
    cd "$start_in" &&
    exec env -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
        XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$display" \
        QT_QPA_PLATFORM=xcb "$program"
) >"$work/program.log" 2>&1 &
program_pid=$!

# The ids of the viewable ordinary windows with exactly this title.  Message
# boxes may carry the program title too, but they are dialog windows.
viewable_windows() {
    xwininfo -display "$display" -root -tree 2>/dev/null |
        sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p" |
        while read -r id; do
            xwininfo -display "$display" -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
            xprop -display "$display" -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null |
                grep -q '_NET_WM_WINDOW_TYPE_DIALOG' && continue
            echo "$id"
        done
}

found=
deadline=$((SECONDS + timeout))
while [ "$SECONDS" -lt "$deadline" ]; do
    found=$(viewable_windows "$title" | head -n 1)
    [ -n "$found" ] && break
    if ! kill -0 "$program_pid" 2>/dev/null; then
        wait "$program_pid"
        status=$?
        program_pid=
        echo "window-check: the program ended (exit status $status) before its window appeared" >&2
        sed 's/^/  program: /' "$work/program.log" >&2
        exit 1
    fi
    sleep 0.3
done

if [ -z "$found" ]; then
    echo "window-check: no window titled \"$title\" appeared within $timeout s" >&2
    echo "window-check: named windows on the display:" >&2
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -o '0x[0-9a-f]* "[^"]*"' | sed 's/^/  /' >&2
    sed 's/^/  program: /' "$work/program.log" >&2
    exit 1
fi

# The window paints first and the database is made just after, from the
# template: on a busy machine the file may come a moment after the window.
if [ "$installed" = 1 ]; then
    deadline=$((SECONDS + timeout))
    while [ ! -f "$work/data/velko-VOCABULARY/vkVocabulary.mdb" ] && [ "$SECONDS" -lt "$deadline" ] &&
        kill -0 "$program_pid" 2>/dev/null; do
        sleep 0.3
    done
fi
if [ "$installed" = 1 ] && [ ! -f "$work/data/velko-VOCABULARY/vkVocabulary.mdb" ]; then
    echo "window-check: the installed program made no database in its data folder" >&2
    find "$work/home" "$work/data" >&2
    exit 1
fi

# Let the window paint before the picture is taken.
sleep 1
shot="$outdir/window-check.png"
if import -display "$display" -window root "$shot" 2>"$work/import.log"; then
    echo "window-check: window \"$title\" ($found) appeared; screenshot in $shot"
else
    cat "$work/import.log" >&2
    echo "window-check: window \"$title\" ($found) appeared, but the screenshot failed" >&2
fi
if [ -n "$pictures" ]; then
    "$(dirname "$0")/screenshots.sh" "$program" "$pictures" ||
        echo "window-check: warning: the README's pictures were not taken" >&2
fi
exit 0
