#!/bin/bash
# Takes the README's pictures from the real program: starts it on a virtual
# X display with a small database of real words, drives it by keyboard as a
# user would, and grabs its windows.
#
#   scripts/screenshots.sh [program] [folder]
#
# program defaults to build/velko-vocabulary (its template vkVocabulary.tem
# beside it, or in ../share/velko-vocabulary when installed), the folder to
# docs/.  Writes there:
#   tab-categories.png   the Categories tab, a lesson's words in the grid
#   tab-test.png         the Test tab with a test running
#   statistics.png       Test > Statistics... after a few answers
#   tab-options.png      the Options tab
#   import-preview.png   Category > Import... showing a word list's first rows
#   verdict-differences.png      a near miss's verdict, the differing letters marked
#   verdict-differences-200.png  the same with the window size at 200 %
#   tab-test-due.png     the Test tab with "Due words" chosen and each lesson's words due and new
#   find-bar.png         Edit > Find... with a part of a word typed, the first word found gone to
#   print-preview.png    Edit > Print... on that word's lesson
#
# The words are put in by the program's own command line (--import).  The
# program runs in a home of its own, seen by it as /home/you (a mount
# namespace, by unshare), so that the database path on the Options tab and
# the file in the import preview read as on a user's machine, never as a
# temporary folder.  It only reads the window and sends keys: nothing here
# knows how the program is built inside.
#
# Waits for each window and for its drawing to settle, with generous
# timeouts.  A picture that cannot be taken is a warning, and the pictures
# after it are left as they were; the exit status is 0 unless the arguments
# are wrong (2).  Needs Xvfb, xdotool, imagemagick and unshare (util-linux);
# runs on an Xvfb display of its own.

set -u

program=${1:-build/velko-vocabulary}
docs=${2:-$(dirname "$0")/../docs}
timeout=60 # seconds for any one window or drawing

warn() { echo "screenshots: warning: $*" >&2; }
usage() { echo "screenshots: $*" >&2; exit 2; }

[ -x "$program" ] || usage "no program at '$program' (build it first, or pass its path)"
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
template=$(dirname "$program")/vkVocabulary.tem
[ -f "$template" ] || template=$(dirname "$program")/../share/velko-vocabulary/vkVocabulary.tem
[ -f "$template" ] || usage "no template beside the program"
mkdir -p "$docs" || usage "cannot make the folder '$docs'"
docs=$(cd "$docs" && pwd)
for tool in Xvfb xdotool import convert compare unshare; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        warn "$tool is missing (./scripts/install-deps.sh installs it); the pictures are left as they were"
        exit 0
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/screenshots.XXXXXX") || { warn "cannot make a temporary folder"; exit 0; }
xvfb_pid=
program_pid=
. "$(dirname "$0")/lib/speechd.sh"
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    # The program started a speech service in its runtime folder.
    end_speech_service "$work/runtime"
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

# The home the program sees as /home/you.
you=$work/you
data=$you/.local/share/velko-VOCABULARY
mkdir -p "$data" "$you/.config" "$you/Documents" "$work/realhome" "$work/runtime" && chmod 700 "$work/runtime"
cp "$template" "$data/vkVocabulary.tem" && cp "$template" "$data/vkVocabulary.mdb" || { warn "cannot copy the template"; exit 0; }

# A few lessons of real words, stored by the program itself.  "Greetings"
# holds one word, so that a test on it can be answered right without
# reading the screen.
printf '%s\n' $'Lesson\tEnglish\tArticle\tForeign' \
    $'Animals\tdog\tder\tHund' $'Animals\tcat\tdie\tKatze' $'Animals\thorse\tdas\tPferd' \
    $'Animals\tbird\tder\tVogel' $'Animals\tmouse\tdie\tMaus' $'Animals\tfish\tder\tFisch' \
    $'Food\tbread\tdas\tBrot' $'Food\tapple\tder\tApfel' $'Food\tcheese\tder\tKäse' \
    $'Food\tmilk\tdie\tMilch' $'Food\tsoup\tdie\tSuppe' \
    $'Greetings\tgood morning\t\tguten Morgen' \
    $'House\twindow\tdas\tFenster' $'House\tdoor\tdie\tTür' $'House\ttable\tder\tTisch' \
    $'House\tchair\tder\tStuhl' $'House\tkitchen\tdie\tKüche' >"$work/German.tsv"
# The list the import preview shows: articles still on the words.
printf '%s\n' $'English\tGerman' $'tree\tder Baum' $'flower\tdie Blume' $'grass\tdas Gras' \
    $'garden\tder Garten' $'leaf\tdas Blatt' $'rain\tder Regen' $'sun\tdie Sonne' >"$you/Documents/garden.tsv"
if ! env HOME="$you" XDG_CONFIG_HOME="$you/.config" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
    "$program" --database "$data/vkVocabulary.mdb" --import "$work/German.tsv" --language German \
    >"$work/import.log" 2>&1; then
    cat "$work/import.log" >&2
    warn "the words could not be imported; the pictures are left as they were"
    exit 0
fi

# Due words: answers of the last weeks, as practice on earlier days leaves
# them, so that words fall due today and on the days to come.  Written
# straight into the file's Answers table, as any SQLite tool may.
if ! python3 - "$data/vkVocabulary.mdb" >"$work/history.log" 2>&1 <<'HISTORY'
import datetime, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
now = datetime.datetime.now(datetime.timezone.utc).replace(hour=9, minute=0, second=0, microsecond=0)
words = db.execute("SELECT Words.ID FROM Words JOIN Categories ON Categories.ID = Words.Category "
                   "WHERE Categories.Category <> 'Greetings' ORDER BY Words.ID").fetchall()
for i, (word,) in enumerate(words):
    first = 35 - (i * 7) % 25           # days ago
    second = first - 3 - (i * 5) % 9   # a review some days later
    third = max(1, second - 8 - i % 6)
    for days, grade in ((first, 0), (second, 3 if i % 4 == 0 else 0), (third, 4 if i % 5 == 0 else 0)):
        at = (now - datetime.timedelta(days=days, minutes=i)).strftime('%Y-%m-%dT%H:%M:%S.000Z')
        db.execute("INSERT INTO Answers (Word, AskedAt, Direction, Grade, Hint) VALUES (?, ?, 0, ?, 0)",
                   (word, at, grade))
db.commit()
HISTORY
then
    cat "$work/history.log" >&2
    warn "the earlier answers could not be written; the due words show none"
fi

# /home seen by the program: a fresh one holding every real home (the
# program itself may live in one) and "you".
inner='real=$1 you=$2; shift 2
mount --rbind /home "$real" && mount -t tmpfs -o mode=755 tmpfs /home || exit 97
for d in "$real"/* "$real"/.[!.]*; do
    [ -d "$d" ] || continue
    mkdir -p "/home/${d##*/}" && mount --rbind "$d" "/home/${d##*/}" || exit 97
done
mkdir -p /home/you && mount --bind "$you" /home/you || exit 97
cd /home/you/.local/share/velko-VOCABULARY && exec "$@"'
namespace=
for try in "unshare --user --map-root-user --mount" "unshare --mount"; do
    # shellcheck disable=SC2086
    if $try sh -c "$inner" sh "$work/realhome" "$you" true 2>/dev/null; then
        namespace=$try
        break
    fi
done
if [ -z "$namespace" ]; then
    warn "unshare cannot give the program a home of its own here (no user or mount namespaces);" \
        "the pictures would show a temporary folder and are left as they were"
    exit 0
fi

# A display of its own: never the desktop's, and never one where another
# copy of the program has a window by the same title.
. "$(dirname "$0")/lib/xvfb.sh"
start_xvfb "$work" || { warn "Xvfb did not start"; exit 0; }
export DISPLAY=$display

# The program as a user starts it, on the settings the last start left.
launch() {
    # shellcheck disable=SC2086
    env -u WAYLAND_DISPLAY -u SESSION_MANAGER HOME=/home/you XDG_CONFIG_HOME=/home/you/.config \
        XDG_DATA_HOME=/home/you/.local/share XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb \
        $namespace sh -c "$inner" sh "$work/realhome" "$you" "$program" >>"$work/program.log" 2>&1 &
    program_pid=$!
}
launch

# Ids of the viewable windows whose title matches.
windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }

# Prints the id of a viewable window matching $1 other than the ids that
# follow, once there is one.
wait_window() {
    local regex=$1 deadline=$((SECONDS + timeout)) id
    shift
    while [ "$SECONDS" -lt "$deadline" ]; do
        for id in $(windows "$regex"); do
            case " $* " in *" $id "*) ;; *) echo "$id"; return 0 ;; esac
        done
        kill -0 "$program_pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

wait_gone() {
    local deadline=$((SECONDS + timeout))
    while [ "$SECONDS" -lt "$deadline" ]; do
        windows "$1" | grep -qx "$2" || return 0
        sleep 0.1
    done
    return 1
}

# Keys for window $1.  Without a window manager the keyboard focus falls
# back to the root window whenever a window that had it goes (a message box,
# a popup), and keys sent then are lost: each batch gives the focus first.
focus() { timeout 10 xdotool windowfocus --sync "$1" 2>/dev/null; }
keys_to() {
    local window=$1
    shift
    settle "$window"
    focus "$window"
    xdotool key --delay 60 "$@"
}
type_to() {
    focus "$1"
    xdotool type --delay 40 "$2"
}

# Waits until two grabs of window $1 in a row are alike: the window has
# done what the last keys asked for (a test, for one, starts when its words
# are read, and keys sent before land nowhere).  The status bar's clock can
# differ between two grabs; the next pair is then alike.  Leaves the last
# grab in $work/now.ppm.
settle() {
    local deadline=$((SECONDS + timeout)) last="$work/last.ppm" now="$work/now.ppm"
    import -window "$1" "$last" 2>/dev/null || return 1
    while [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.2
        import -window "$1" "$now" 2>/dev/null || return 1
        [ "$(compare -metric AE "$last" "$now" null: 2>&1)" = 0 ] && return 0
        mv "$now" "$last"
    done
    return 1
}

# Grabs window $1 into $2 once it has settled.
grab() {
    settle "$1" || return 1
    # No time stamps in the file: a picture that did not change leaves the
    # checkout unchanged.
    convert "$work/now.ppm" -strip "$work/shot.png" && mv "$work/shot.png" "$2"
}

taken=()
shot() {
    if grab "$1" "$docs/$2"; then
        taken+=("$2")
        return 0
    fi
    warn "could not grab $2"
    return 1
}

# Answers the message box each answer brings up.
answer() {
    local box
    settle "$main" || return 1
    type_to "$main" "$1" && keys_to "$main" Return || return 1
    box=$(wait_window '^velko-VOCABULARY$' "$main") || return 1
    keys_to "$box" Return && wait_gone '^velko-VOCABULARY$' "$box"
}

give_up() {
    warn "$1; pictures taken: ${taken[*]:-none}"
    # The screen as it was, to see what stood in the way.
    [ -n "${VELKO_SCREENSHOTS_FAILED:-}" ] && import -window root "$VELKO_SCREENSHOTS_FAILED" 2>/dev/null
    sed 's/^/  program: /' "$work/program.log" >&2
    exit 0
}

main=$(wait_window '^velko-VOCABULARY$') || give_up "the main window did not appear within $timeout s"

# Categories: the tab strip has the focus; into the tree, open German and
# its first lesson.
keys_to "$main" Tab Down Right Down || give_up "keys could not be sent"
shot "$main" tab-categories.png || give_up "the Categories tab"

# Test: the lesson list has the focus on the tab.  Three right answers on
# "Greetings" (third in the list; Space picks it), then a test on every lesson, answered
# from memory: the picture shows it running, with its first verdicts.
keys_to "$main" ctrl+Tab Home Down Down space F2 || give_up "keys could not be sent"
for _ in 1 2 3; do
    answer 'guten Morgen' || give_up "no verdict came for an answer"
done
# A near miss with a letter too many and one missing: the verdict marks both
# (settings begun by this start count near misses).
verdict_shot() {
    local box
    settle "$main" || return 1
    type_to "$main" 'gutten Morgn' && keys_to "$main" Return || return 1
    box=$(wait_window '^velko-VOCABULARY$' "$main") || return 1
    shot "$box" "$1"
    keys_to "$box" Return && wait_gone '^velko-VOCABULARY$' "$box"
}
verdict_shot verdict-differences.png || give_up "the verdict with its differences"
keys_to "$main" F2 || give_up "keys could not be sent"
# Back into the lesson list: Alt+A is the "Ask" box just after it.
keys_to "$main" alt+a shift+Tab ctrl+a F2 || give_up "keys could not be sent"
for guess in 'der Hund' 'die Suppe'; do
    answer "$guess" || give_up "no verdict came for an answer"
done
shot "$main" tab-test.png || give_up "the Test tab"

# Statistics of every lesson, the test stopped first.
keys_to "$main" F2 alt+t a || give_up "keys could not be sent"
stats=$(wait_window '^Statistics$') || give_up "the statistics window did not appear"
shot "$stats" statistics.png || give_up "the statistics window"
keys_to "$stats" Escape && wait_gone '^Statistics$' "$stats" || give_up "the statistics window did not close"

keys_to "$main" ctrl+Tab || give_up "keys could not be sent"
shot "$main" tab-options.png || give_up "the Options tab"

# Import: the file dialog, a file name typed in, then the preview.
keys_to "$main" alt+c i || give_up "keys could not be sent"
picker=$(wait_window '^Import Words$') || give_up "the import's file dialog did not appear"
type_to "$picker" /home/you/Documents/garden.tsv && keys_to "$picker" Return || give_up "keys could not be sent"
preview=$(wait_window '^Import Words$' "$picker") || give_up "the import preview did not appear"
# With the articles split off, as the file's "der Baum" asks for.
keys_to "$preview" alt+s || give_up "keys could not be sent"
shot "$preview" import-preview.png || give_up "the import preview"
keys_to "$preview" Escape
wait_gone '^Import Words$' "$preview" || give_up "the import preview did not close"

# Due words: the Test tab with the choice made, each lesson telling its
# words due and new.  From the Options tab back to the Test tab; Alt+D
# checks "Due words", and again unchecks it, so that the tests after it
# are the classic ones.
keys_to "$main" ctrl+shift+Tab alt+d || give_up "keys could not be sent"
shot "$main" tab-test-due.png || give_up "the Test tab with the due words"
# The click comes a moment after the key: the box is seen unticked (and the
# choice stored) before the program is ended below.
keys_to "$main" alt+d && settle "$main" || give_up "keys could not be sent"

# Find and print: Ctrl+F from the Test tab shows the Categories tab with the
# find bar; a part of a word typed lists its words of every lesson, Enter
# goes to the first.  Then Ctrl+P on its lesson: the print preview.
keys_to "$main" ctrl+f || give_up "keys could not be sent"
type_to "$main" isch && keys_to "$main" Return || give_up "keys could not be sent"
shot "$main" find-bar.png || give_up "the find bar"
keys_to "$main" Escape ctrl+p || give_up "keys could not be sent"
printing=$(wait_window '^Print ' "$main") || give_up "the print preview did not appear"
shot "$printing" print-preview.png || give_up "the print preview"
keys_to "$printing" Escape
wait_gone '^Print ' "$printing" || give_up "the print preview did not close"

# The verdict again at twice the size: the program ended, the window size
# set to 200 % as the Options tab stores it, and started again.  Ended from
# outside: what it keeps is in the files already (a choice is stored when it
# is made), and Category > Exit sent by keys was not taken on this display
# without a window manager.
kill "$program_pid" 2>/dev/null
wait "$program_pid" 2>/dev/null
program_pid=
settings=$you/.config/velko-SOFTWARE/velko-VOCABULARY.reg
grep -q '^"Zoom"=' "$settings" 2>/dev/null && sed -i '/^"Zoom"=/d' "$settings"
sed -i 's/^\[HKEY_CURRENT_USER\\Software\\velko-SOFTWARE\\velko-VOCABULARY\]\r\?$/&\n"Zoom"=dword:000000c8/' \
    "$settings" && grep -q '^"Zoom"=dword:000000c8' "$settings" || give_up "the window size could not be set"
# The display may still be letting the last program go: a second try.
for _ in 1 2; do
    launch
    main=$(wait_window '^velko-VOCABULARY$') && break
    wait "$program_pid" 2>/dev/null
    program_pid=
done
[ -n "$program_pid" ] || give_up "the main window did not come back at 200 %"
# As at the first start: into the tree, then the Test tab's lesson list.
keys_to "$main" Tab Down Right Down || give_up "keys could not be sent"
keys_to "$main" ctrl+Tab Home Down Down space F2 || give_up "keys could not be sent"
verdict_shot verdict-differences-200.png || give_up "the verdict at 200 %"

echo "screenshots: ${taken[*]} in $docs"
exit 0
