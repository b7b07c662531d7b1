#!/bin/bash
# Says one word through the program's speech layer, Qt's speech module,
# speech-dispatcher and espeak-ng, into a null audio sink, and checks that
# the speech started and finished.
#
#   scripts/speech-check.sh [build folder]
#
# The build folder (default build/) holds the program's libraries; a small
# program (scripts/speech-check.cpp) is compiled against them.  The speech
# service runs in a fresh home, configuration and runtime folder of its own:
# espeak-ng its only output module, libao's null driver its sound card, so
# nothing is heard and no sound hardware is needed.  The service is started
# as the desktop starts it, by the first connection, and ended afterwards.
#
# Where speech cannot run here (packages missing, a build without the speech
# module, a service that does not start or has no voice) the check says why
# and is skipped: exit 0.  Exits 1 when the service answered with a voice but
# the word was not started or not finished in time.

set -u

word=${VELKO_SPEECH_WORD:-Hund}
locale=${VELKO_SPEECH_LOCALE:-de}
# Generous: on a busy machine the service takes seconds to list its voices.
step_timeout=60

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}

skip() { echo "speech check skipped: $*"; exit 0; }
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
cleanup() {
    # The service was started for this check: end it by the id it wrote.
    end_speech_service "$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home" "$work/config/speech-dispatcher" "$work/runtime" "$work/log" && chmod 700 "$work/runtime"
cat >"$work/config/speech-dispatcher/speechd.conf" <<CONF
LogLevel 3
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
    for f in "$work"/log/*.log; do
        [ -f "$f" ] && tail -n 20 "$f" | sed "s|^|  $(basename "$f"): |"
    done
    fail "exit status $status"
    ;;
esac
