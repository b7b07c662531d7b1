#!/bin/bash
# Says one word through the program's speech layer, Qt's speech module,
# speech-dispatcher and espeak-ng, into a null audio sink, and checks that
# the speech started and finished.  Then starts the built program itself on
# a virtual X display, has it say a word as a test begins, and ends it each
# way a learner does (Category > Exit, the window's close button): the
# process must be gone within a bounded time every time.
#
#   scripts/speech-check.sh [build folder]
#
# The build folder (default build/) holds the program and its libraries; a
# small program (scripts/speech-check.cpp) is compiled against them.  The
# speech service runs in a fresh home, configuration and runtime folder of
# its own: espeak-ng its only output module, libao's null driver its sound
# card, so nothing is heard and no sound hardware is needed.  The service is
# started as the desktop starts it, by the first connection, and ended
# afterwards.
#
# Where speech cannot run here (packages missing, a build without the speech
# module, a service that does not start or has no voice) the check says why
# and is skipped: exit 0; so is the program's part where Xvfb, xdotool,
# imagemagick or python3 are missing.  Exits 1 when the service answered with
# a voice but the word was not started or not finished in time, or when the
# program did not speak or did not end.

set -u

word=${VELKO_SPEECH_WORD:-Hund}
locale=${VELKO_SPEECH_LOCALE:-de}
# Generous: on a busy machine the service takes seconds to list its voices.
step_timeout=60
# Ending takes a moment; a program that has not ended by then never will.
end_timeout=45

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
[ -d "$build" ] && build=$(cd "$build" && pwd)

# VELKO_SPEECH_REQUIRED=1 (the test script, whose install step brings every
# package speech needs) turns a skip into a failure: a service that stopped
# answering must not pass for one that is missing.
skip() {
    [ "${VELKO_SPEECH_REQUIRED:-0}" = 1 ] && fail "speech was required, but: $*"
    echo "speech check skipped: $*"
    exit 0
}
fail() { echo "speech check FAILED: $*" >&2; exit 1; }

command -v speech-dispatcher >/dev/null 2>&1 || skip "speech-dispatcher is not installed"
[ -x /usr/lib/speech-dispatcher-modules/sd_espeak-ng ] || skip "speech-dispatcher's espeak-ng module is not installed (speech-dispatcher-espeak-ng)"
command -v espeak-ng >/dev/null 2>&1 || skip "espeak-ng is not installed"
[ -n "$(ls /usr/lib/*/qt6/plugins/texttospeech/*speechd* 2>/dev/null)" ] || skip "Qt's speech-dispatcher plugin is not installed (qt6-speech-speechd-plugin)"
pkg-config --exists Qt6Core 2>/dev/null || skip "the Qt Core development files are not installed"
# CXX may carry the flags the build's libraries need (a sanitized build's).
read -ra cxx <<<"${CXX:-g++}"
command -v "${cxx[0]}" >/dev/null 2>&1 || skip "no C++ compiler (${cxx[0]})"
[ -f "$build/libvelko_widgets.so" ] || fail "no libvelko_widgets.so in '$build' (build the program first)"
grep -q "VELKO_HAVE_TEXTTOSPEECH" "$build/build.ninja" 2>/dev/null ||
    skip "the build in '$build' was made without Qt's speech module (qt6-speech-dev)"

work=$(mktemp -d "${TMPDIR:-/tmp}/speech-check.XXXXXX") || fail "cannot make a temporary folder"
. "$(dirname "$0")/lib/speechd.sh"
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill -KILL "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    # The service was started for this check: end it by the id it wrote.
    end_speech_service "$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
show_service_log() {
    for f in "$work"/log/*.log; do
        [ -f "$f" ] && grep -v 'LINE here' "$f" | tail -n 20 | sed "s|^|  $(basename "$f"): |"
    done
}
mkdir -p "$work/home" "$work/config/speech-dispatcher" "$work/runtime" "$work/log" && chmod 700 "$work/runtime"
# Log level 4 notes each text that goes to the voice: how the check sees the
# program speak.  The service stays between the program's starts, ended by
# the clean-up: one that shuts itself down as the next start connects would
# fail that start.
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
LogLevel 4
Timeout 0
LogDir "$work/log"
AudioOutputMethod "libao"
AddModule "espeak-ng" "sd_espeak-ng" "espeak-ng.conf"
DefaultModule espeak-ng
CONF
echo "default_driver=null" >"$work/home/.libao"

launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(ccache)
# shellcheck disable=SC2046
"${launcher[@]}" "${cxx[@]}" -std=c++20 -fPIC -O1 -I"$top" $(pkg-config --cflags Qt6Core) \
    "$top/scripts/speech-check.cpp" -o "$work/speech-check" \
    -L"$build" -lvelko_widgets -lvelko_core -Wl,-rpath,"$build" $(pkg-config --libs Qt6Core) ||
    fail "cannot compile scripts/speech-check.cpp against '$build'"

echo "speech check: \"$word\" ($locale) through speech-dispatcher and espeak-ng into libao's null sink"
output=$(cd "$work" && env -u SPEECHD_ADDRESS -u DBUS_SESSION_BUS_ADDRESS HOME="$work/home" \
    XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    timeout $((4 * step_timeout)) "$work/speech-check" "$word" "$locale" "$step_timeout" 2>"$work/stderr")
status=$?
echo "$output" | sed 's/^/  /'
case $status in
0)
    echo "speech check passed: the word was started and finished"
    ;;
3)
    skip "$(echo "$output" | tail -n 1)"
    ;;
*)
    [ $status = 124 ] && echo "  the check program did not end"
    sed 's/^/  stderr: /' "$work/stderr"
    show_service_log
    fail "exit status $status"
    ;;
esac

# The program itself: a test's first word is said (the option to speak each
# new word is on where no screen reader runs), then the program is ended.
program=$build/velko-vocabulary
template=$build/vkVocabulary.tem
program_skip() {
    [ "${VELKO_SPEECH_REQUIRED:-0}" = 1 ] && fail "speech was required, but the program's end was not checked: $*"
    echo "speech check: the program's end was not checked: $*"
    exit 0
}
for tool in Xvfb xdotool import compare /usr/bin/python3; do
    command -v "$tool" >/dev/null 2>&1 || program_skip "$tool is missing (./scripts/install-deps.sh installs it)"
done
[ -x "$program" ] && [ -f "$template" ] || fail "no program with its template in '$build' (build it first)"
. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb "$work" || fail "Xvfb did not start"
mkdir -p "$work/run" && printf '%s\n' $'Lesson\tEnglish\tArticle\tForeign' $'Animals\tdog\tder\tHund' >"$work/words.tsv"
as_user=(env -u SPEECHD_ADDRESS -u DBUS_SESSION_BUS_ADDRESS -u WAYLAND_DISPLAY -u SESSION_MANAGER HOME="$work/home"
    XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" XDG_RUNTIME_DIR="$work/runtime")

# Lines of the service's log that tell a text went to the voice.
said() { cat "$work"/log/speech-dispatcher*.log 2>/dev/null | grep -c 'Module speak'; }

# Until two grabs of window $1 in a row are alike: the window has done what
# the last keys asked for.  The status bar's clock may differ between two
# grabs; the next pair is then alike.
settle() {
    local deadline=$((SECONDS + step_timeout))
    import -display "$display" -window "$1" "$work/last.ppm" 2>/dev/null || return 1
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        import -display "$display" -window "$1" "$work/now.ppm" 2>/dev/null || return 1
        [ "$(compare -metric AE "$work/last.ppm" "$work/now.ppm" null: 2>&1)" = 0 ] && return 0
        mv "$work/now.ppm" "$work/last.ppm"
    done
    return 1
}
keys() {
    local window=$1
    shift
    settle "$window" && DISPLAY=$display xdotool windowfocus --sync "$window" key --delay 100 "$@" 2>/dev/null
}
# What the window's close button sends: the window manager's request to close.
close_window() {
    /usr/bin/python3 - "$display" "$1" <<'CLOSE'
import ctypes, sys
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XInternAtom.restype = ctypes.c_ulong
x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x.XFlush.argtypes = [ctypes.c_void_p]
class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]
class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]
display = x.XOpenDisplay(sys.argv[1].encode())
if not display:
    sys.exit("cannot open the display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[2])
event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
x.XSendEvent(display, int(sys.argv[2]), 0, 0, ctypes.byref(event))
x.XFlush(display)
CLOSE
}

# The main window: of the visible windows with the program's title (the
# splash and a message box have it too), the largest.
main_window() {
    local id size best= most=0
    for id in $(DISPLAY=$display xdotool search --onlyvisible --name '^velko-VOCABULARY$' 2>/dev/null); do
        size=$(DISPLAY=$display xdotool getwindowgeometry "$id" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
        [ -n "$size" ] || continue
        set -- $size
        if [ $(($1 * $2)) -gt "$most" ]; then
            most=$(($1 * $2))
            best=$id
        fi
    done
    echo "$best"
}

# Starts the program on a fresh copy of the one-word database and fresh
# settings, has a test say its first word, ends the program the way $1
# names, and waits for the process to go.
end_after_speaking() {
    local way=$1 log="$work/program-$1.log" window= before deadline status
    rm -rf "$work/config/velko-SOFTWARE" "$work/run/vkVocabulary.mdb"
    cp "$template" "$work/run/vkVocabulary.tem" && cp "$template" "$work/run/vkVocabulary.mdb" ||
        fail "cannot copy the template"
    (cd "$work/run" && "${as_user[@]}" "$program" --database vkVocabulary.mdb --import "$work/words.tsv" \
        --language German) >"$log" 2>&1 || { cat "$log"; fail "the word could not be imported"; }
    (cd "$work/run" && exec "${as_user[@]}" DISPLAY="$display" QT_QPA_PLATFORM=xcb "$program") >>"$log" 2>&1 &
    program_pid=$!
    deadline=$((SECONDS + step_timeout))
    while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ] && kill -0 "$program_pid" 2>/dev/null; do
        sleep 0.2
        window=$(main_window)
    done
    [ -n "$window" ] || { sed 's/^/  program: /' "$log"; fail "the program's window did not appear"; }

    # From the tab strip into the category tree, then the Test tab, where the
    # lesson list has the focus: its one lesson picked, the test started.
    before=$(said)
    keys "$window" Tab ctrl+Tab Home space F2 || fail "keys could not be sent to the program"
    deadline=$((SECONDS + step_timeout))
    while [ "$(said)" -le "$before" ] && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
    done
    if [ "$(said)" -le "$before" ]; then
        show_service_log
        [ -n "${VELKO_SPEECH_CHECK_SHOT:-}" ] && import -display "$display" -window root "$VELKO_SPEECH_CHECK_SHOT"
        fail "the program did not say the test's first word within $step_timeout s"
    fi
    echo "  the program said the test's first word"

    case $way in
    menu)
        # The menu holds the keyboard once it is open: the item's key goes to it.
        keys "$window" alt+c && settle "$window" && DISPLAY=$display xdotool key x 2>/dev/null ||
            fail "keys could not be sent to the program"
        what="Category > Exit"
        ;;
    close)
        # The splash may have been the largest window when it was looked for.
        window=$(main_window)
        settle "$window" && close_window "$window" || fail "the window could not be asked to close"
        what="the window's close button"
        ;;
    esac
    deadline=$((SECONDS + end_timeout))
    local asked=1 again=$((SECONDS + 5))
    while kill -0 "$program_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        # On a busy display a window's close request is at times not taken
        # (Qt ignores one while the window counts as blocked): a learner
        # would press the button again.  A program that hangs on its way
        # out, as it did once it had spoken, stays running whatever comes.
        if [ "$way" = close ] && [ "$SECONDS" -ge "$again" ] && kill -0 "$program_pid" 2>/dev/null; then
            close_window "$window" 2>/dev/null && asked=$((asked + 1))
            again=$((SECONDS + 5))
        fi
    done
    [ "$asked" -gt 1 ] && echo "  (the close request was sent $asked times)"
    if kill -0 "$program_pid" 2>/dev/null; then
        for id in $(DISPLAY=$display xdotool search --onlyvisible --name '.' 2>/dev/null); do
            echo "  window on screen: $(DISPLAY=$display xdotool getwindowname "$id" 2>/dev/null) ($id)"
        done
        echo "  close request sent to: $window"
        # Where it hangs, for whoever reads the failure.
        if command -v gdb >/dev/null 2>&1; then
            timeout 60 gdb -p "$program_pid" -batch -ex "thread apply all bt 20" 2>/dev/null |
                grep -E '^(Thread|#)' | sed 's/^/  stack: /' | head -n 120
        fi
        kill -KILL "$program_pid" 2>/dev/null
        wait "$program_pid" 2>/dev/null
        program_pid=
        sed 's/^/  program: /' "$log"
        fail "the program was still running $end_timeout s after $what, once it had spoken"
    fi
    wait "$program_pid"
    status=$?
    program_pid=
    [ "$status" = 0 ] || { sed 's/^/  program: /' "$log"; fail "the program ended with status $status after $what"; }
    echo "  the program ended after $what"
}

echo "speech check: the program says a word, then is ended"
end_after_speaking menu
end_after_speaking close
echo "speech check passed: the program ended every way after speaking"
