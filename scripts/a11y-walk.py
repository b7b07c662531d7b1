#!/usr/bin/python3
"""Walks velko-VOCABULARY's main window as a screen reader sees it.

Run by scripts/a11y-check.sh, which starts the program on a virtual display
with the accessibility bus; see there.  The database must hold a language
with a category of words.  With the keyboard alone, the walk

  - chooses the category in the tree, and Tabs round the first tab, the
    options, and the test tab with a test under way (started with F2),
    printing each control's role and name; Shift+Tab must go back the same
    way, and nothing may trap the focus;
  - opens the find bar with Ctrl+F and types a part of a word: the find
    box must tell the number of words found, Down must read a hit with its
    word and lesson, and Esc must close the bar with the focus on show;
  - opens the word grid's menu with the menu key (its first item active;
    reported, not judged: see there);
  - goes round the tabs with Ctrl+Tab from the word grid, and after every
    change of tab checks that no control out of sight has the focus;
  - checks that every focusable control on show has a name and a role, and
    that after F2 the answer box has the focus and names the word asked;
  - answers a word wrongly by a letter or two, then with the solution shown:
    each verdict box must be an alert that carries the verdict (in its
    description and a label), the wrong answer's box must then say in words
    which letters went wrong, the answer box's name must change no more than once per
    word, and Ctrl+R must make it say the word again (a change of name,
    which is what a screen reader speaks of the control with the focus);
  - stops the test, opens Test > Statistics with the keyboard and checks
    that every label and the chart let their figures be heard.

Prints a transcript of the answer and of the statistics window as a
screen reader reads them (role, name, then description).

Prints the walk and every fault; exits 1 when there was a fault, 2 when the
walk could not be made.
"""

import ctypes
import re
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib
from pyatspi import Registry

TITLE = "velko-VOCABULARY"
# X key codes as Xvfb's default keymap has them.
KEY_TAB = 23
KEY_SHIFT = 50
KEY_CONTROL = 37
KEY_DOWN = 116
KEY_RIGHT = 114
KEY_LEFT = 113
KEY_HOME = 110
KEY_ESCAPE = 9
KEY_MENU = 135
KEY_SPACE = 65
KEY_F2 = 68
KEY_F10 = 76
KEY_RETURN = 36
KEY_ALT = 64
KEY_A = 38
KEY_R = 27
KEY_F = 41
KEY_X = 53
KEY_T = 28
KEY_1 = 10

# Views whose children are items, not controls: the walk stops at them.
ITEM_VIEWS = {
    pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE,
    pyatspi.ROLE_TREE_TABLE,
    pyatspi.ROLE_LIST,
    pyatspi.ROLE_LIST_BOX,
    # Its tabs say "focused" whenever they are current.
    pyatspi.ROLE_PAGE_TAB_LIST,
}

faults = []

LABELS = (pyatspi.ROLE_LABEL, getattr(pyatspi, "ROLE_STATIC", pyatspi.ROLE_LABEL))


def fault(text):
    faults.append(text)
    print("FAULT: " + text, flush=True)


def settle(seconds=0.25):
    """Waits, handling the events of the bus meanwhile: the states read
    from it are only kept current while its events are handled."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while time.time() < end:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def press(code, *modifiers):
    """Presses a key and waits until the focus moves, or a little while."""
    seen = Focus.events
    for m in modifiers:
        Registry.generateKeyboardEvent(m, None, pyatspi.KEY_PRESS)
    Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESSRELEASE)
    for m in reversed(modifiers):
        Registry.generateKeyboardEvent(m, None, pyatspi.KEY_RELEASE)
    context = GLib.MainContext.default()
    end = time.time() + 0.5
    while time.time() < end and Focus.events == seen:
        while context.iteration(False):
            pass
        time.sleep(0.01)
    settle(0.05)


def chord(code, modifier):
    """A key with a modifier held, slowly: Qt passes each key by the
    accessibility bus before it handles it, and a quick release of the
    modifier can overtake the key on the way."""
    Registry.generateKeyboardEvent(modifier, None, pyatspi.KEY_PRESS)
    settle(0.2)
    Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESSRELEASE)
    settle(0.3)
    Registry.generateKeyboardEvent(modifier, None, pyatspi.KEY_RELEASE)
    settle(0.2)


def states(acc):
    try:
        return acc.getState()
    except Exception:
        return None


def has(acc, state):
    s = states(acc)
    return s is not None and s.contains(state)


def children(acc):
    try:
        return [acc.getChildAtIndex(i) for i in range(acc.childCount)]
    except Exception:
        return []


def walk_tree(acc, visit, depth=0):
    """Calls visit on acc and everything below it that is a control."""
    if acc is None or depth > 40:
        return
    visit(acc)
    try:
        role = acc.getRole()
    except Exception:
        return
    if role in ITEM_VIEWS:
        return
    for child in children(acc):
        walk_tree(child, visit, depth + 1)


def describe(acc):
    if acc is None:
        return "(nothing)"
    try:
        role = acc.getRoleName()
    except Exception:
        role = "?"
    try:
        name = acc.name
    except Exception:
        name = ""
    return '%s "%s"' % (role, name)


def give_focus_to_window_under_pointer():
    """Does what a window manager does for a new window: gives it the
    keyboard.  Qt ignores the keyboard that only follows the pointer."""
    try:
        x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    except OSError:
        return False
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XQueryPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        return False
    root = x11.XDefaultRootWindow(display)
    root_back, child = ctypes.c_ulong(), ctypes.c_ulong()
    ints = [ctypes.c_int() for _ in range(4)]
    mask = ctypes.c_uint()
    x11.XQueryPointer(display, root, ctypes.byref(root_back), ctypes.byref(child),
                      *[ctypes.byref(i) for i in ints], ctypes.byref(mask))
    ok = child.value != 0
    if ok:
        revert_to_parent = 2
        x11.XSetInputFocus(display, child.value, revert_to_parent, 0)
        x11.XFlush(display)
    x11.XCloseDisplay(display)
    return ok


def find_window():
    deadline = time.time() + 20
    while time.time() < deadline:
        desktop = Registry.getDesktop(0)
        for app in children(desktop):
            for window in children(app):
                try:
                    if window.name == TITLE and window.getRole() == pyatspi.ROLE_FRAME and has(
                        window, pyatspi.STATE_SHOWING
                    ):
                        return window
                except Exception:
                    pass
        time.sleep(0.3)
    return None


ITEMS = {
    pyatspi.ROLE_TABLE_CELL,
    pyatspi.ROLE_LIST_ITEM,
    pyatspi.ROLE_TREE_ITEM,
    pyatspi.ROLE_PAGE_TAB,
}


class Focus:
    """The control with the keyboard focus, as the bus's events tell it.
    An item of a list, tree or grid stands for its view: Tab moves between
    controls, arrow keys between items."""

    current = None
    item = None
    events = 0

    @classmethod
    def changed(cls, event):
        cls.events += 1
        source = event.source
        try:
            role = source.getRole()
            if role == pyatspi.ROLE_PAGE_TAB:
                return  # tabs report the focus when made current; the bar has it
            item = None
            if role in ITEMS:
                item = source
                source = source.parent
        except Exception:
            return
        if event.detail1:
            cls.current = source
            cls.item = item
        elif item is None and cls.current is not None and key_of(cls.current) == key_of(source):
            cls.current = None
            cls.item = None


def active_menu_item(window):
    """The active item of a menu on show, read from the states: a menu's
    focus event sent while the menu is still being made known on the bus
    can be lost on the way, though the item is active all the same."""
    found = []

    def visit(acc):
        try:
            if acc.getRole() == pyatspi.ROLE_MENU_ITEM and has(acc, pyatspi.STATE_SHOWING) and (
                    has(acc, pyatspi.STATE_FOCUSED) or has(acc, pyatspi.STATE_SELECTED)):
                found.append(acc)
        except Exception:
            pass

    for top in children(window.getApplication()):
        walk_tree(top, visit)
    return found[0] if found else None


def focused(window):
    """The control with the focus: the last one the events named, if it
    still says so, or else the one whose state says so."""
    wait_until(lambda: Focus.current is not None, 0.5)
    acc = Focus.current
    if acc is not None and has(acc, pyatspi.STATE_FOCUSED):
        return acc
    Focus.current = polled_focus(window)
    return Focus.current


def polled_focus(window):
    """The innermost control whose state says it has the focus."""
    found = []

    def visit(acc):
        if has(acc, pyatspi.STATE_FOCUSED) and acc is not window:
            found.append(acc)

    walk_tree(window, visit)
    return found[-1] if found else None


def key_of(acc):
    """What tells two controls apart across two looks at the tree."""
    if acc is None:
        return None
    path = []
    node = acc
    for _ in range(40):
        try:
            parent = node.parent
            index = node.getIndexInParent()
        except Exception:
            break
        if parent is None:
            break
        path.append(index)
        node = parent
    return (describe(acc), tuple(reversed(path)))


FOUND = {}


def find_once(window, name, test):
    """The first control below window that passes test, looked up once: the
    controls stay, only their states change."""
    if name not in FOUND:
        found = []

        def visit(acc):
            try:
                if not found and test(acc):
                    found.append(acc)
            except Exception:
                pass

        walk_tree(window, visit)
        if not found:
            return None
        FOUND[name] = found[0]
    return FOUND[name]


def wait_until(test, seconds=2.0, pause=0.02):
    """Handles the bus's events until test() holds, or the time is up.  A
    test that asks the program much is asked seldom (pause): every question
    is a round trip the program answers between its own work."""
    context = GLib.MainContext.default()
    end = time.time() + seconds
    while True:
        try:
            if test():
                return True
        except Exception:
            pass
        if time.time() >= end:
            return False
        while context.iteration(False):
            pass
        time.sleep(pause)


def tab_page(window):
    """The index of the tab on show: the page of the tab widget on show."""
    pane = find_once(window, "pages", lambda acc: acc.getRole() == pyatspi.ROLE_LAYERED_PANE)
    if pane is None:
        return None
    for i, page in enumerate(children(pane)):
        if has(page, pyatspi.STATE_SHOWING):
            return i
    return None


def check_focus_shown(window, where):
    acc = focused(window)
    if acc is None:
        return None
    if not has(acc, pyatspi.STATE_SHOWING) or not has(acc, pyatspi.STATE_VISIBLE):
        fault("%s: the focus is on %s, which is not on show" % (where, describe(acc)))
    return acc


def check_names(window, where):
    def visit(acc):
        if not has(acc, pyatspi.STATE_FOCUSABLE) or not has(acc, pyatspi.STATE_SHOWING):
            return
        try:
            role = acc.getRole()
            name = acc.name
        except Exception:
            return
        if role in (pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID):
            fault("%s: a focusable control has no role: %s" % (where, describe(acc)))
        if not name or not name.strip():
            fault("%s: a focusable control has no name: %s" % (where, describe(acc)))

    walk_tree(window, visit)


def tab_round(window, where, limit=15):
    """Tabs until the focus comes back to where it started.  Returns the walk."""
    start = focused(window)
    walk = [start]
    current = start
    for _ in range(limit):
        press(KEY_TAB)
        after = check_focus_shown(window, where)
        if key_of(after) == key_of(current):
            fault("%s: Tab does not leave %s" % (where, describe(current)))
            return walk
        if key_of(after) == key_of(start):
            break
        walk.append(after)
        current = after
    else:
        fault("%s: Tab never came back to %s" % (where, describe(start)))
        return walk
    # Shift+Tab goes back the same way.
    back = [focused(window)]
    for _ in range(len(walk)):
        press(KEY_TAB, KEY_SHIFT)
        after = check_focus_shown(window, where)
        if key_of(after) == key_of(back[-1]):
            fault("%s: Shift+Tab does not leave %s" % (where, describe(back[-1])))
            break
        back.append(after)
    expected = [key_of(a) for a in [walk[0]] + list(reversed(walk[1:])) + [walk[0]]]
    if [key_of(a) for a in back] != expected[: len(back)]:
        fault("%s: Shift+Tab does not retrace Tab: %s" % (where, " < ".join(describe(a) for a in back)))
    return walk


STARTED = time.time()


def print_walk(title, walk):
    print("%s (%.0f s):" % (title, time.time() - STARTED))
    print("    " + " > ".join(describe(acc) for acc in walk))


def tab_to(window, test, limit=15):
    """Tabs until test(focused control) holds; False when it never does."""
    for _ in range(limit):
        acc = focused(window)
        try:
            if acc is not None and test(acc):
                return True
        except Exception:
            pass
        press(KEY_TAB)
    return False


def role_is(*roles):
    return lambda acc: acc.getRole() in roles


def go_to_tab(window, index, where):
    """Chooses a tab as a keyboard user does: Tab to the tab bar, then the
    arrow keys."""
    if not tab_to(window, role_is(pyatspi.ROLE_PAGE_TAB_LIST)):
        fault("%s: Tab never reaches the tabs" % where)
        return False
    for _ in range(3):
        now = tab_page(window)
        if now == index:
            break
        press(KEY_RIGHT if now is None or now < index else KEY_LEFT)
    settle(0.3)
    if tab_page(window) != index:
        fault("%s: the arrow keys do not choose tab %d" % (where, index))
        return False
    check_focus_shown(window, where)
    return True


def word_grid(window):
    return find_once(
        window,
        "grid",
        lambda acc: acc.getRole() == pyatspi.ROLE_TABLE and acc.name == "Words of the category",
    )


def choose_category(window, where):
    """In the tree: from the root down, opening each node, until a node
    shows words."""
    if not tab_to(window, role_is(pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE)):
        fault("%s: Tab never reaches the tree" % where)
        return False
    press(KEY_HOME)
    for _ in range(4):
        press(KEY_RIGHT)
        press(KEY_DOWN)
        grid = word_grid(window)
        if grid is not None and has(grid, pyatspi.STATE_SHOWING):
            return True
    fault("%s: no node of the tree shows words" % where)
    return False


def round_of(window, title):
    check_names(window, title)
    walk = tab_round(window, title)
    print_walk(title, walk)
    return walk


class Names:
    """The changes of name the bus tells of, as (control, new name): what a
    screen reader speaks when the control has the focus."""

    changes = []

    @classmethod
    def changed(cls, event):
        # The event's data is an object here, not the name: the name is
        # read from the control as the event is handled.
        try:
            cls.changes.append((event.source, event.source.name))
        except Exception:
            pass


def answer_box_names(since):
    return [name for acc, name in Names.changes[since:] if name.startswith("Answer for")]


def text_of(acc):
    try:
        text = acc.queryText()
        return text.getText(0, text.characterCount)
    except Exception:
        return ""


def description_of(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


def top_windows(window):
    """The application's windows on show: the main window, boxes, dialogs."""
    shown = []
    for top in children(window.getApplication()):
        if has(top, pyatspi.STATE_SHOWING):
            shown.append(top)
    return shown


def wait_for_window(window, test, seconds=5.0):
    found = []

    def look():
        for top in top_windows(window):
            try:
                if test(top):
                    found.append(top)
                    return True
            except Exception:
                pass
        return False

    wait_until(look, seconds, 0.25)
    return found[0] if found else None


def labels_below(acc):
    """The labels below acc that are on show, in order: what a screen reader
    reads of a box beside its name ("unrelated labels")."""
    found = []

    def visit(node):
        try:
            if node.getRole() in LABELS and has(node, pyatspi.STATE_SHOWING):
                found.append(node)
        except Exception:
            pass

    walk_tree(acc, visit)
    return found


def heard(acc):
    """One line of what a screen reader says of acc: role, name, description,
    and the text where it is not the name."""
    line = describe(acc)
    description = description_of(acc)
    if description:
        line += " - " + description
    return line


def is_box(top):
    # Boxes are named by their title, the program's name: the role tells
    # them from the main window.
    return top.getRole() in (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG)


def answer(window, keys, what, differences=None):
    """Types keys (key codes, or texts typed as they are; none: the answer
    box's text stays) and presses Enter in the answer box; prints and checks
    what the verdict box and the answer box tell, and that the box says
    `differences` where given.  Returns the answer box, or None."""
    box = focused(window)
    if box is None or box.getRole() != pyatspi.ROLE_TEXT:
        fault("answering: the answer box has no focus")
        return None
    print("    focus: %s" % describe(box))
    before = len(Names.changes)
    for key in keys:
        if isinstance(key, str):
            Registry.generateKeyboardEvent(0, key, pyatspi.KEY_STRING)
            wait_until(lambda: text_of(box).endswith(key), 3.0)
        else:
            press(key)
    typed = text_of(box)
    print("    %s \"%s\", Enter" % (what, typed))
    press(KEY_RETURN)
    verdict = wait_for_window(window, is_box)
    if verdict is None:
        fault("answering: no verdict box on the bus")
        return None
    labels = [acc.name for acc in labels_below(verdict) if acc.name.strip()]
    description = description_of(verdict)
    print("    %s \"%s\"" % (verdict.getRoleName(), verdict.name))
    for label in labels:
        print("        label \"%s\"" % label)
    print("        description \"%s\"" % description)
    if verdict.getRole() != pyatspi.ROLE_ALERT:
        fault("answering: the verdict box is a %s, not an alert" % verdict.getRoleName())
    # The message first, then, after any answer that is not right, where it
    # went wrong in words ("you typed Hunt; letter 4 is d, not t").
    said = description.split("\n")
    if not labels:
        fault("answering: the verdict box holds no label a screen reader reads")
    elif said[0] != labels[0]:
        fault("answering: the verdict box's description is not its text: %r" % description)
    elif labels[0].startswith("Correct!"):
        if len(said) > 1:
            fault("answering: a right answer is told differences: %r" % description)
    elif len(said) < 2 or not said[1].startswith("you typed %s" % typed):
        fault("answering: the verdict box does not say where the answer went wrong: %r" % description)
    else:
        print("        differences heard \"%s\"" % said[1])
        if differences is not None and said[1] != differences:
            fault("answering: the differences heard are not %r" % differences)
    print("    focus: %s" % describe(focused(window)))
    during = answer_box_names(before)
    if during:
        fault("answering: the answer box changed its name behind the verdict box: %s" % during)
    press(KEY_RETURN)
    hand_back_the_keyboard(window)
    wait_until(lambda: Focus.current is not None and Focus.current.getRole() == pyatspi.ROLE_TEXT, 3.0)
    back = focused(window)
    print("    box closed; focus: %s, its text \"%s\"" % (describe(back), text_of(back)))
    if back is None or back.getRole() != pyatspi.ROLE_TEXT or not back.name.startswith("Answer for: "):
        fault("answering: the focus does not come back to the answer box")
        return None
    news = answer_box_names(before)
    print("    the answer box's name changes: %s" % (news or "none (the same word is asked again)"))
    if len(news) > 1:
        fault("answering: the answer box's name changed %d times for one word" % len(news))
    return back


# A wrong answer to each word of the database a11y-check.sh makes, and where
# a screen reader must hear that it went wrong.  Neither is a near miss
# (Almost), which would keep the word's weight and ask the other word next.
SLIPS = {
    "dog": ("der Hunt", "you typed der Hunt; letter 8 is d, not t"),
    "cat": ("die Kat", "you typed die Kat; letters 8 and 9, ze, are missing"),
}


def answer_words(window):
    """A wrong answer a letter or two off, then the solution the box then
    shows, which is right; then Ctrl+R twice."""
    print("Transcript of a test answer:")
    box = focused(window)
    asked = box.name[len("Answer for: "):] if box is not None else ""
    slip, differences = SLIPS.get(asked, ("x", None))
    if answer(window, [slip], "typed", differences) is None:
        return
    back = answer(window, [], "the solution shown")
    if back is None:
        return
    asked = back.name[len("Answer for: "):]
    for attempt in (1, 2):
        before = len(Names.changes)
        chord(KEY_R, KEY_CONTROL)
        if not wait_until(lambda: answer_box_names(before), 3.0):
            # A key can be lost on this display without a window manager
            # while the keyboard comes back from a box: one more try.
            print("    Ctrl+R: nothing heard yet, again")
            chord(KEY_R, KEY_CONTROL)
            wait_until(lambda: answer_box_names(before), 3.0)
        said = answer_box_names(before)
        print("    Ctrl+R: %s" % (said or "nothing"))
        if len(said) != 1 or asked not in said[0]:
            fault("Ctrl+R in the answer box does not say the word asked (%s) once: %s" % (asked, said))


def hand_back_the_keyboard(window):
    """With no window manager the keyboard goes nowhere when a box closes: a
    window manager gives it back to the main window, so the walk does, once
    the box is gone (given before, it goes with the box)."""
    wait_until(lambda: [describe(t) for t in top_windows(window)] == [describe(window)], 3.0, 0.25)
    settle(0.6)
    give_focus_to_window_under_pointer()
    settle(0.4)


def numbers(text):
    return re.findall(r"\d[\d,.]*\d|\d", text)


def check_statistics(window):
    """Opens Test > Statistics with the keys and reads it as a screen reader
    does: every label and the chart must let their figures be heard."""
    # The menu is not always told of on the bus (see the word grid's menu
    # above): the window it opens is what counts.
    stats = None
    for attempt in range(3):
        chord(KEY_T, KEY_ALT)
        settle(0.3)
        press(KEY_A)
        stats = wait_for_window(window, lambda top: top.name == "Statistics", 3.0)
        if stats is not None:
            break
        print("Alt+T, A: no statistics window yet (focus: %s); again" % describe(focused(window)))
        press(KEY_ESCAPE)
        press(KEY_ESCAPE)
    if stats is None:
        fault("Test > Statistics (Alt+T, A) shows no window on the bus")
        return
    print("Transcript of the statistics window:")
    print("    %s" % describe(stats))
    shown = []

    def visit(acc):
        try:
            role = acc.getRole()
        except Exception:
            return
        if not has(acc, pyatspi.STATE_SHOWING):
            return
        if role in (pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL, pyatspi.ROLE_SCROLL_BAR) and not acc.name:
            return
        if acc is stats:
            return
        shown.append(acc)

    walk_tree(stats, visit)
    counts_heard = False
    chart_heard = False
    for acc in shown:
        print("    " + heard(acc))
        role = acc.getRole()
        said = acc.name + " " + description_of(acc)
        if role in LABELS:
            text = text_of(acc) or acc.name
            hidden = [n for n in numbers(text) if n not in said]
            if hidden:
                fault("statistics: the label %s hides its figures %s" % (describe(acc), hidden))
            if "never asked" in text:
                counts_heard = not hidden and bool(numbers(acc.name))
        if acc.name.startswith("Answers per day"):
            chart_heard = bool(numbers(acc.name.split(":", 1)[-1]))
    if not counts_heard:
        fault("statistics: the numbers of words never asked, shaky and known are not heard")
    if not chart_heard:
        fault("statistics: the chart of answers per day names no figures")
    press(KEY_ESCAPE)
    hand_back_the_keyboard(window)


def find_a_word(window):
    """Ctrl+F, then a part of a word typed: what a screen reader hears of
    the find bar."""
    chord(KEY_F, KEY_CONTROL)
    wait_until(lambda: Focus.current is not None and Focus.current.name == "Find a word", 3.0)
    acc = focused(window)
    print("Ctrl+F: %s" % describe(acc))
    if acc is None or acc.getRole() != pyatspi.ROLE_TEXT or acc.name != "Find a word":
        fault("Ctrl+F: the find box has no focus")
        return
    Registry.generateKeyboardEvent(0, "hun", pyatspi.KEY_STRING)
    wait_until(lambda: "found" in description_of(focused(window)), 5.0)
    said = description_of(focused(window))
    print("Find box after typing \"hun\": %s - %s" % (describe(focused(window)), said))
    if said != "1 word found.":
        fault("find: the find box does not tell the words found (%r)" % said)
    press(KEY_DOWN)
    wait_until(lambda: Focus.current is not None and Focus.current.getRole() == pyatspi.ROLE_LIST_ITEM, 3.0)
    acc = focused(window)
    if acc is not None and acc.getRole() in (pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX):
        # The list has the focus: a screen reader reads its current item.
        current = [c for c in children(acc) if has(c, pyatspi.STATE_SELECTED) or has(c, pyatspi.STATE_FOCUSED)]
        print("Down in the find box: %s, current %s" % (describe(acc), describe(current[0]) if current else "none"))
        acc = current[0] if current else None
    else:
        print("Down in the find box: %s" % describe(acc))
    if acc is None or "Hund" not in (acc.name or "") or "Animals" not in (acc.name or ""):
        fault("find: a hit is not heard with its word and lesson")
    press(KEY_ESCAPE)
    check_focus_shown(window, "Esc in the find bar")
    print("Esc in the find bar: %s" % describe(focused(window)))


def verdicts_heard(since):
    # The labels whose names changed, less the status bar's clock.
    return [n for a, n in Names.changes[since:]
            if a.getRole() == pyatspi.ROLE_LABEL and n and not n.startswith("Time:")]


def is_mode_choice(acc):
    # A combo box is heard by the item it shows.
    return acc.getRole() == pyatspi.ROLE_COMBO_BOX and acc.name in ("Type", "Choose", "Flip", "Articles")


def choose_walk(window):
    """A Choose test by keyboard alone: the Mode choice reached by Tab, F2,
    the options named by their number and text, key 1 and its verdict
    heard, F2 and the summary heard; then back to Type."""
    # The statistics window, should it still be open, closed first.
    for _ in range(3):
        if len(top_windows(window)) <= 1:
            break
        press(KEY_ESCAPE)
        hand_back_the_keyboard(window)
    print("Transcript of a Choose question:")
    if not tab_to(window, is_mode_choice, 20):
        fault("Test tab: Tab never reaches the Mode choice")
        return
    press(KEY_DOWN)  # Type, then Choose
    settle(0.3)
    press(KEY_F2)
    wait_until(lambda: Focus.current is not None and Focus.current.getRole() == pyatspi.ROLE_PUSH_BUTTON, 3.0)
    acc = focused(window)
    print("    focus after F2: %s" % describe(acc))
    if acc is None or acc.getRole() != pyatspi.ROLE_PUSH_BUTTON or not re.match(r"\d ", acc.name or ""):
        fault("a Choose test gives the keyboard to no option named by its number and text")
    else:
        options = [c.name for c in children(acc.parent)
                   if c.getRole() == pyatspi.ROLE_PUSH_BUTTON and has(c, pyatspi.STATE_SHOWING)]
        print("    options: %s" % options)
        before = len(Names.changes)
        press(KEY_1)
        wait_until(lambda: any(a.getRole() == pyatspi.ROLE_LABEL for a, n in Names.changes[before:]), 3.0)
        heard = verdicts_heard(before)
        print("    key 1, heard: %s" % heard)
        if not heard:
            fault("the verdict of a choice is not heard")
        acc = focused(window)
        print("    focus after the verdict: %s" % describe(acc))
        if acc is None or acc.getRole() != pyatspi.ROLE_PUSH_BUTTON:
            fault("after a choice the keyboard is on no option of the next word")
    before = len(Names.changes)
    press(KEY_F2)
    wait_until(lambda: any(a.getRole() == pyatspi.ROLE_LABEL for a, n in Names.changes[before:]), 3.0)
    heard = verdicts_heard(before)
    print("    F2 stops, heard: %s" % heard)
    if not any("asked" in n for n in heard):
        fault("the summary of a Choose test is not heard")
    if tab_to(window, is_mode_choice, 20):
        press(KEY_HOME)


def main():
    Registry.registerEventListener(Focus.changed, "object:state-changed:focused")
    Registry.registerEventListener(Names.changed, "object:property-change:accessible-name")
    window = find_window()
    if window is None:
        print("a11y-walk: no window titled %s on the accessibility bus" % TITLE, file=sys.stderr)
        return 2
    # Read every state from the program itself: what the bus keeps of an
    # application goes stale unless all of its events are handled.
    try:
        window.getApplication().set_cache_mask(Atspi.Cache.NONE)
    except Exception as error:
        print("a11y-walk: cannot turn off the state cache: %s" % error, file=sys.stderr)
    settle(0.5)
    # Qt sends changes of name only once it knows that someone listens; told
    # while it was starting, it can miss that.  The status bar's clock
    # changes its name every second: until it is heard, ask again.
    for _ in range(3):
        if wait_until(lambda: Names.changes, 2.5):
            break
        Registry.deregisterEventListener(Names.changed, "object:property-change:accessible-name")
        Registry.registerEventListener(Names.changed, "object:property-change:accessible-name")
    else:
        print("a11y-walk: the program tells of no change of name", file=sys.stderr)
        return 2
    # Without a window manager the keyboard goes where the pointer is: rest
    # it on the window's status bar, where it clicks nothing.
    try:
        x, y, width, height = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        Registry.generateMouseEvent(x + width // 2, y + height - 3, "abs")
        settle(0.3)
    except Exception as error:
        print("a11y-walk: cannot place the pointer: %s" % error, file=sys.stderr)
    if not give_focus_to_window_under_pointer():
        print("a11y-walk: cannot give the window the keyboard", file=sys.stderr)
        return 2
    settle(0.5)
    if tab_page(window) != 0:
        print("a11y-walk: the window did not start on its first tab", file=sys.stderr)
        return 2
    Focus.current = polled_focus(window)
    print("Focus at start: %s" % describe(focused(window)))
    check_names(window, "at start")

    if choose_category(window, "Categories tab"):
        round_of(window, "Categories tab, a category chosen")
        find_a_word(window)
        # The menu key on the grid: its menu, its first item active.
        if tab_to(window, role_is(pyatspi.ROLE_TABLE)):
            def menu_shown():
                return wait_until(lambda: Focus.current.getRole() == pyatspi.ROLE_MENU_ITEM or
                                  active_menu_item(window) is not None, 3.0)

            press(KEY_MENU)
            if not menu_shown():
                print("Menu key on the word grid: no menu; Shift+F10 instead")
                press(KEY_F10, KEY_SHIFT)
                menu_shown()
            acc = Focus.current
            if acc is None or acc.getRole() != pyatspi.ROLE_MENU_ITEM:
                acc = active_menu_item(window)
            print("Menu key on the word grid: %s" % describe(acc))
            if acc is None or acc.getRole() != pyatspi.ROLE_MENU_ITEM:
                # In one walk in two or three on this virtual display, with
                # no window manager, the bus never tells of the menu: a
                # screenshot then shows it open, its first item active, as
                # in every other walk.  Qt lists no popup among the
                # application's children, so only the item's focus event
                # names it, and that event is lost on the way.  The window
                # test (tst_keyboard) checks the menu and its active item on
                # every run, so here it is only reported.
                print("WARNING: the menu key on the word grid gave no menu with an active item")
            press(KEY_ESCAPE)

        # A word chosen in the grid, then round the tabs and back: the tree
        # shows its root again and the grid hides; it must not keep the focus.
        if tab_to(window, role_is(pyatspi.ROLE_TABLE)):
            press(KEY_DOWN)
            for tab in (1, 2, 0):
                press(KEY_TAB, KEY_CONTROL)
                wait_until(lambda: tab_page(window) == tab)
                if tab_page(window) != tab:
                    fault("Ctrl+Tab from the word grid does not go on to tab %d" % tab)
                    break
                acc = check_focus_shown(window, "Ctrl+Tab from the word grid to tab %d" % tab)
                print("Ctrl+Tab from the word grid, tab %d: %s" % (tab, describe(acc)))
        else:
            fault("Categories tab: Tab never reaches the word grid")

    if go_to_tab(window, 2, "Options tab"):
        round_of(window, "Options tab")

    # A test under way: F2 starts it, the answer box has the keyboard, and
    # nothing on the tab traps it.
    if go_to_tab(window, 1, "Test tab"):
        if tab_to(window, role_is(pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX)):
            press(KEY_SPACE)
            press(KEY_F2)
            wait_until(lambda: Focus.current.getRole() == pyatspi.ROLE_TEXT)
            acc = focused(window)
            print("Focus after F2 starts a test: %s" % describe(acc))
            if acc is None or acc.getRole() != pyatspi.ROLE_TEXT or not acc.name.startswith("Answer for"):
                fault("after F2 starts a test the answer box has no focus, or does not name the word asked")
            round_of(window, "Test tab, a test under way")
            answer_words(window)
            press(KEY_F2)
            check_statistics(window)
            hand_back_the_keyboard(window)
            if tab_page(window) == 1 or go_to_tab(window, 1, "Test tab, for Choose"):
                choose_walk(window)
        else:
            fault("Test tab: Tab never reaches the list of categories")

    if faults:
        print("a11y-walk: %d fault(s)" % len(faults))
        return 1
    print("a11y-walk: no faults")
    return 0


if __name__ == "__main__":
    sys.exit(main())
