#!/bin/bash
# The screen-reader check: starts the built program on a virtual X display
# with the accessibility bus, as a user would start it, and walks its main
# window with the keyboard over AT-SPI (scripts/a11y-walk.py).  Fails when a
# focusable control has no name or role, when Tab or Shift+Tab cannot leave
# a control, or when a control that is not on show holds the focus after a
# change of tab; or when what a screen reader hears in a test falls short:
# a verdict box that is no alert carrying its message (and after a wrong
# answer the letters that differ, in words), an answer box that
# names a word more than once or that Ctrl+R does not have say again, or a
# statistics window whose figures are not heard.  It prints a transcript of
# a test answer and of the statistics window as a screen reader reads them.
#
#   scripts/a11y-check.sh [program]
#
# program defaults to build/velko-vocabulary; the template vkVocabulary.tem
# must lie beside it.  The program runs in a fresh home, configuration and
# current folder, on a copy of the template holding one language, one
# category and two words, so nothing of the user's is read or changed.
#
# Needs Xvfb (xvfb), dbus-run-session (dbus), the accessibility bus
# (at-spi2-core) and pyatspi (python3-pyatspi).
# Exits 0 when the walk found nothing, 1 when it found faults, 2 when the
# check could not be made.

set -u

program=${1:-build/velko-vocabulary}
timeout=90

fail() { echo "a11y-check: $*" >&2; exit 2; }

for tool in Xvfb dbus-run-session /usr/bin/python3 timeout; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (install xvfb, dbus, python3-pyatspi)"
done
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing (install python3-pyatspi)"
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "the accessibility bus is missing (install at-spi2-core)"
[ -x "$program" ] || fail "no program at '$program' (build it first, or pass its path)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
template=$(dirname "$program")/vkVocabulary.tem
[ -f "$template" ] || fail "no template beside the program: '$template'"
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/a11y-check.XXXXXX") || fail "cannot make a temporary folder"
mkdir -p "$work/home" "$work/config" "$work/run" "$work/runtime" && chmod 700 "$work/runtime"
cp "$template" "$work/run/vkVocabulary.mdb" || fail "cannot copy the template"
/usr/bin/python3 - "$work/run/vkVocabulary.mdb" <<'EOF' || fail "cannot fill the database"
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("INSERT INTO Languages (Language) VALUES ('German')")
db.execute("INSERT INTO Categories (Category, Language) VALUES ('Animals', 1)")
db.execute("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (1, 'dog', 'der', 'Hund')")
db.execute("INSERT INTO Words (Category, WordEnglish, Article, WordForeign) VALUES (1, 'cat', 'die', 'Katze')")
db.commit()
EOF

xvfb_pid=
. "$here/lib/speechd.sh"
cleanup() {
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    # The program started a speech service in its runtime folder.
    end_speech_service "$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

. "$here/lib/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start"

# A session bus of its own; the accessibility bus starts on it on demand.
# Qt shows itself on that bus only when asked, as a desktop asks when a
# screen reader runs.
export WORK="$work" PROGRAM="$program" HERE="$here"
export DISPLAY="$display"
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY
timeout -k 5 "$timeout" dbus-run-session -- bash -c '
    cd "$WORK/run" || exit 2
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 \
        "$PROGRAM" >"$WORK/program.log" 2>&1 &
    program_pid=$!
    /usr/bin/python3 -B "$HERE/a11y-walk.py"
    status=$?
    kill "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
    exit $status
'
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
    echo "a11y-check: the walk did not finish within $timeout s" >&2
    status=2
fi
if [ "$status" -ne 0 ] && [ -s "$work/program.log" ]; then
    sed 's/^/  program: /' "$work/program.log" >&2
fi
exit "$status"
