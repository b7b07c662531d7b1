#!/usr/bin/env python3
"""How livable the source tree is, in numbers that can be compared before and
after a restructuring: the largest classes and files, public mutable fields,
uses of the main window's form(), folders that include each other, and what
each folder includes.

Reads the files as text (comments and strings blanked out); it does not
compile anything, so it counts what a reader sees, not what the compiler sees.

    scripts/house-metrics.py [ROOT]      (ROOT defaults to the checkout)
"""
import os
import re
import sys
from collections import defaultdict

# window/ holds the main window once it leaves ui/; a folder that is not
# there is passed over.
PROGRAM_DIRS = ["app", "categories", "db", "interop", "progress", "quiz",
                "settings", "ui", "window", "words"]
TEST_DIRS = ["autotests"]
SOURCE_EXT = (".cpp", ".h")


def strip_code(text):
    """Comments and string/char literals become blanks; lines stay where they are."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r"[^\n]", " ", text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^()\\ ]{0,16})\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = ")" + m.group(1) + '"'
            j = text.find(end, i + m.end())
            j = n if j < 0 else j + len(end)
            out.append('""' + re.sub(r"[^\n]", " ", text[i + 2:j]))
            i = j
        elif c in "\"'":
            # A digit separator (1'000) is not a character literal.
            if c == "'" and i > 0 and text[i - 1].isalnum() and i + 1 < n and text[i + 1].isalnum() \
                    and re.match(r"[0-9a-fA-F]", text[i - 1]):
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            j = min(j + 1, n)
            out.append(c + " " * max(0, j - i - 2) + (c if j - i >= 2 else ""))
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def line_of(text, pos):
    return text.count("\n", 0, pos) + 1


def match_close(text, pos, open_ch, close_ch):
    """Index of the bracket closing the one at pos (or len(text))."""
    depth = 0
    for k in range(pos, len(text)):
        ch = text[k]
        if ch == open_ch:
            depth += 1
        elif ch == close_ch:
            depth -= 1
            if depth == 0:
                return k
    return len(text) - 1


def strip_preprocessor(code):
    # Directive lines (with their continuations) carry no braces we want.
    return re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", lambda m: re.sub(r"[^\n]", " ", m.group(0)), code)


def list_files(root, dirs):
    files = []
    for d in dirs:
        base = os.path.join(root, d)
        for dirpath, dirnames, filenames in os.walk(base):
            dirnames.sort()
            for f in sorted(filenames):
                if f.endswith(SOURCE_EXT):
                    files.append(os.path.relpath(os.path.join(dirpath, f), root))
    return files


class Source:
    def __init__(self, root, rel):
        self.rel = rel
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as fh:
            self.text = fh.read()
        self.code = strip_preprocessor(strip_code(self.text))
        self.lines = self.text.count("\n") + (0 if self.text.endswith("\n") or not self.text else 1)


# ---------------------------------------------------------------- classes

ACCESS_RE = re.compile(r"\s*(public|protected|private)\s*(?:Q_SLOTS|slots)?\s*:(?!:)|\s*(?:signals|Q_SIGNALS)\s*:(?!:)")
MACRO_RE = re.compile(r"\s*(Q_OBJECT|Q_GADGET|Q_INTERFACES|Q_PROPERTY|Q_ENUM|Q_ENUMS|Q_FLAG|Q_DISABLE_COPY(?:_MOVE)?|Q_DECLARE_\w+)\b\s*(\((?:[^()]|\([^()]*\))*\))?")
TYPE_HEAD_RE = re.compile(r"(?:template\s*<[^{;]*>\s*)?\b(class|struct|union)\s+(?:\[\[[^\]]*\]\]\s*)?(?:\w+\s+(?=\w))?(\w+)\s*(?:final\s*)?(?::[^{;]*)?$", re.S)


class ClassInfo:
    def __init__(self, name, qual, kind, source, start, end):
        self.name, self.qual, self.kind = name, qual, kind
        self.source, self.start, self.end = source, start, end  # line numbers
        self.decl_lines = end - start + 1
        self.def_lines = 0
        self.def_files = set()
        self.fields = []          # (field, line, public?, mutable?)
        self.functions = []       # names of member functions declared
        self.mutators = []        # those that are neither const nor static
        self.nested = False

    @property
    def total(self):
        return self.decl_lines + self.def_lines


def strip_angles(s):
    """Template arguments removed, so that std::function<void(int)> has no '('."""
    out, depth = [], 0
    for i, ch in enumerate(s):
        if ch == "<" and not s[max(0, i - 8):i].rstrip().endswith("operator"):
            depth += 1
            continue
        if ch == ">" and depth:
            depth -= 1
            continue
        if not depth:
            out.append(ch)
    return "".join(out)


def top_split(s, sep=","):
    parts, depth, cur = [], 0, []
    for ch in s:
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(ch)
    parts.append("".join(cur))
    return parts


def parse_members(src, cls, body_start, body_end, default_public, classes, ns):
    """Walks a class body: access sections, data members, member functions, nested types."""
    code = src.code
    public = default_public
    i = body_start
    stmt_start = i
    while i < body_end:
        m = ACCESS_RE.match(code, i)
        if m and not code[stmt_start:i].strip():
            public = m.group(1) == "public"
            if m.group(1) is None:
                public = True  # signals are public member functions; no fields there
            i = m.end()
            stmt_start = i
            continue
        m = MACRO_RE.match(code, i)
        if m and not code[stmt_start:i].strip():
            i = m.end()
            stmt_start = i
            continue
        ch = code[i]
        if ch.isspace() and not code[stmt_start:i].strip():
            i += 1
            stmt_start = i
            continue
        if ch == "{":
            head = code[stmt_start:i]
            close = match_close(code, i, "{", "}")
            th = TYPE_HEAD_RE.search(head.strip())
            if th and "(" not in strip_angles(head) and "=" not in head:
                nested = collect_class(src, th.group(1), th.group(2), stmt_start, i, close, classes, ns + [cls.name])
                if nested:
                    nested.nested = True
                j = close + 1
                rest = re.match(r"[^;{}]*;", code[j:body_end])
                tail = rest.group(0) if rest else ""
                # "struct { ... } name;" declares a field too
                if tail.strip(" \n;"):
                    add_declaration(cls, src, tail, stmt_start, public, code)
                i = j + (len(tail) if rest else 0)
                stmt_start = i
                continue
            if re.search(r"\benum\b", head):
                i = close + 1
                semi = code.find(";", i)
                i = semi + 1 if semi >= 0 else i
                stmt_start = i
                continue
            # "operator==" is a name, not an initialiser.
            plain_head = re.sub(r"operator\s*[^\s(]+", "operator", head)
            if "(" in strip_angles(plain_head.split("=")[0]) and not re.search(r"=\s*$", plain_head):
                # An inline member function: its body ends the statement.
                add_declaration(cls, src, head, stmt_start, public, code)
                i = close + 1
                if code[i:i + 1] == ";":
                    i += 1
                stmt_start = i
                continue
            i = close + 1  # brace initialiser; the statement goes on to ';'
            continue
        if ch == "(":
            i = match_close(code, i, "(", ")") + 1
            continue
        if ch == ";":
            add_declaration(cls, src, code[stmt_start:i], stmt_start, public, code)
            i += 1
            stmt_start = i
            continue
        i += 1


DECL_SKIP = re.compile(r"^\s*(using|typedef|friend|static_assert|template|enum|Q_\w+)\b")
FWD_RE = re.compile(r"^\s*(class|struct|union)\s+\w+\s*$")


def add_declaration(cls, src, stmt, pos, public, code):
    s = " ".join(stmt.split())
    if not s or DECL_SKIP.match(s) or FWD_RE.match(s):
        if s.startswith("friend") or s.startswith("template"):
            name = function_name(s)
            if name and s.startswith("template"):
                cls.functions.append(name)
        return
    plain = strip_angles(s)
    before_init = top_split(plain, "=")[0]
    before_init = re.sub(r"\{[^{}]*\}", "", before_init)
    if "(" in before_init or re.search(r"\boperator\b", before_init):
        name = function_name(s)
        if name:
            cls.functions.append(name)
            # A member function that can change the object: not const, not static.
            tail = plain[plain.rfind(")") + 1:] if ")" in plain else ""
            if not re.match(r"\s*const\b", tail) and not re.match(r"\s*static\b", s) \
                    and name not in (cls.name, "~" + cls.name) and not name.startswith("operator"):
                cls.mutators.append(name)
        return
    words = re.findall(r"[A-Za-z_]\w*", before_init)
    if not words:
        return
    is_static = bool(re.search(r"\b(static|constexpr|consteval)\b", before_init))
    line = line_of(code, pos + (len(stmt) - len(stmt.lstrip())))
    decls = top_split(before_init, ",")
    first = decls[0]
    type_const = bool(re.match(r"^\s*(?:(?:mutable|inline|volatile)\s+)*const\b", first)) or \
        bool(re.search(r"\bconst\s+\w+\s*$", first) and not re.search(r"[*&]", first))
    for k, d in enumerate(decls):
        d = re.sub(r"\[[^\]]*\]", "", d)  # array sizes
        d = re.sub(r":\s*\d+\s*$", "", d)  # bit fields
        nm = re.findall(r"[A-Za-z_]\w*", d)
        if not nm:
            continue
        name = nm[-1]
        if name in ("const", "override", "final"):
            continue
        const = type_const
        if re.search(r"\*\s*const\s+\w+\s*$", d):
            const = True  # a const pointer
        elif re.search(r"\*\s*\w+\s*$", d) and type_const and "*" in d:
            const = False  # pointer to const: the pointer itself can change
        if re.search(r"\bmutable\b", first):
            const = False
        cls.fields.append((name, line, public, not (const or is_static), is_static))


def function_name(s):
    m = re.search(r"(~?\w+|operator\s*\S+?)\s*\(", strip_angles(s))
    return m.group(1) if m else None


def collect_class(src, kind, name, head_start, brace, close, classes, ns):
    start = line_of(src.code, head_start + (len(src.code[head_start:brace]) - len(src.code[head_start:brace].lstrip())))
    end = line_of(src.code, close)
    # A "template <...>" in front belongs to the declaration too.
    info = ClassInfo(name, "::".join(ns + [name]), kind, src.rel, start, end)
    classes.append(info)
    parse_members(src, info, brace + 1, close, kind != "class", classes, ns)
    return info


def walk_scope(src, begin, end, classes, defs, ns):
    """Top level of a file or namespace: classes, namespaces, out-of-class definitions."""
    code = src.code
    i = begin
    stmt_start = i
    while i < end:
        ch = code[i]
        if ch.isspace() and not code[stmt_start:i].strip():
            i += 1
            stmt_start = i
            continue
        if ch == ";":
            i += 1
            stmt_start = i
            continue
        if ch == "(":
            i = match_close(code, i, "(", ")") + 1
            continue
        if ch == "{":
            head = code[stmt_start:i]
            close = match_close(code, i, "{", "}")
            hs = head.strip()
            nm = re.match(r"^(?:inline\s+)?namespace\b\s*([\w:]*)\s*$", hs)
            if nm or re.match(r'^extern\s*""\s*$', hs):
                inner = ns + ([p for p in nm.group(1).split("::") if p] if nm and nm.group(1) else [])
                walk_scope(src, i + 1, close, classes, defs, inner)
                i = close + 1
                stmt_start = i
                continue
            th = TYPE_HEAD_RE.search(hs)
            if th and "(" not in strip_angles(hs) and "=" not in hs:
                collect_class(src, th.group(1), th.group(2), stmt_start, i, close, classes, ns)
                i = close + 1
                continue  # "};" or "} name;" ends it
            fm = re.search(r"((?:\w+(?:<[^<>;{}]*>)?\s*::\s*)+)(~?\w+|operator\s*[^\s(]+)\s*\(", hs)
            if fm and "=" not in hs.split("(")[0]:
                # A constructor's initialiser list may hold braces of its own.
                body = i
                after_params = params_end(hs)
                if after_params is not None and re.match(r"^[\s\w&]*(?:->[^:{]*)?:(?!:)", hs[after_params:]) \
                        and re.search(r"[\w>]\s*$", hs) and not re.search(r"\b(const|override|final|noexcept|mutable)\s*$", hs):
                    # this brace initialises a member; find the body after it
                    j = close + 1
                    while j < end:
                        if code[j] == "{":
                            pre = code[stmt_start:j].rstrip()
                            if re.search(r"[\w>]$", pre) and not re.search(r"\b(const|override|final|noexcept|mutable)$", pre):
                                j = match_close(code, j, "{", "}") + 1
                                continue
                            body = j
                            break
                        if code[j] == "(":
                            j = match_close(code, j, "(", ")") + 1
                            continue
                        j += 1
                    close = match_close(code, body, "{", "}")
                qual = [q.strip() for q in re.sub(r"<[^<>]*>", "", fm.group(1)).split("::") if q.strip()]
                start_line = line_of(code, stmt_start + (len(code[stmt_start:i]) - len(code[stmt_start:i].lstrip())))
                defs.append((ns + qual, fm.group(2), src.rel, start_line, line_of(code, close)))
                i = close + 1
                stmt_start = i
                continue
            i = close + 1
            continue
        i += 1


def params_end(head):
    """Index just past the parameter list of the function named in head."""
    m = re.search(r"::\s*(~?\w+|operator\s*[^\s(]+)\s*\(", head)
    if not m:
        return None
    k = match_close(head, m.end() - 1, "(", ")")
    return k + 1


def analyse_classes(sources):
    classes, defs = [], []
    for src in sources:
        walk_scope(src, 0, len(src.code), classes, defs, [])
    by_qual = {}
    by_name = defaultdict(list)
    for c in classes:
        by_qual[c.qual] = c
        by_name[c.name].append(c)
    unmatched = 0
    for qual, fname, rel, a, b in defs:
        target = None
        for k in range(len(qual)):
            q = "::".join(qual[k:])
            if q in by_qual:
                target = by_qual[q]
                break
        if target is None and qual and len(by_name.get(qual[-1], [])) == 1:
            target = by_name[qual[-1]][0]
        if target is None:
            unmatched += 1
            continue
        target.def_lines += b - a + 1
        target.def_files.add(rel)
    return classes, unmatched


# ---------------------------------------------------------------- includes

INCLUDE_RE = re.compile(r'(?m)^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]')


def qt_module_map():
    """Header name -> Qt module, from the installed Qt headers."""
    mods = {}
    for base in ("/usr/include/x86_64-linux-gnu/qt6", "/usr/include/aarch64-linux-gnu/qt6", "/usr/include/qt6"):
        if not os.path.isdir(base):
            continue
        for mod in sorted(os.listdir(base)):
            p = os.path.join(base, mod)
            if mod.startswith("Qt") and os.path.isdir(p):
                for h in os.listdir(p):
                    mods.setdefault(h, mod)
                    mods.setdefault(mod + "/" + h, mod)
        break
    return mods


def includes_of(src):
    for m in INCLUDE_RE.finditer(src.text):
        yield m.group(1), m.group(2), line_of(src.text, m.start())


# ---------------------------------------------------------------- report

def sources_by_rel(sources, rels):
    return [s for s in sources if s.rel in rels]


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
    PROGRAM_DIRS[:] = [d for d in PROGRAM_DIRS if os.path.isdir(os.path.join(root, d))]
    prog_files = list_files(root, PROGRAM_DIRS)
    test_files = list_files(root, TEST_DIRS)
    prog = [Source(root, f) for f in prog_files]
    tests = [Source(root, f) for f in test_files]
    print(f"house metrics of {root}")
    print(f"program: {len(prog)} files in {', '.join(PROGRAM_DIRS)}; tests: {len(tests)} files in autotests/")

    # 1. largest classes and files
    classes, unmatched = analyse_classes(prog)
    print("\n1. Largest classes (declaration lines + out-of-class member definitions)")
    top = sorted((c for c in classes if not c.nested), key=lambda c: -c.total)[:6]
    for c in top:
        spread = sorted(c.def_files | {c.source})
        whole = sum(s.lines for s in sources_by_rel(prog, spread))
        print(f"  {c.qual:<28} {c.total:5} lines  (declared {c.source}:{c.start}, {c.decl_lines} lines;"
              f" definitions {c.def_lines} lines; {len(spread)} files of {whole} lines in all)")
    if unmatched:
        print(f"  ({unmatched} qualified definitions belong to no class found: namespaces' functions)")
    print("   Largest files")
    for s in sorted(prog, key=lambda s: (-s.lines, s.rel))[:6]:
        print(f"  {s.rel:<40} {s.lines:5} lines")
    print("   Largest test files")
    for s in sorted(tests, key=lambda s: (-s.lines, s.rel))[:3]:
        print(f"  {s.rel:<40} {s.lines:5} lines")

    # 2. public mutable fields
    print("\n2. Public mutable fields (program headers)")
    header_classes = [c for c in classes if c.source.endswith(".h")]
    mutable, values = [], []
    for c in header_classes:
        pub = [f for f in c.fields if f[2] and f[3]]
        if not pub:
            continue
        own_functions = [f for f in c.functions if f != c.name and f != "~" + c.name and not f.startswith("operator")]
        # A struct whose functions only read it (a result handed back by
        # value, with a summary() or an empty()) is a value too.
        if c.kind == "struct" and not c.mutators:
            values.append((c, pub))
        else:
            mutable.append((c, pub))
    count = sum(len(p) for _, p in mutable)
    print(f"  in classes with behaviour: {count}")
    for c, pub in sorted(mutable, key=lambda x: x[0].qual):
        for name, line, *_ in pub:
            print(f"    {c.qual}::{name}  {c.source}:{line}")
    print(f"  value structs (data and read-only helpers, listed, not counted): {len(values)} structs, {sum(len(p) for _, p in values)} fields")
    for c, pub in sorted(values, key=lambda x: x[0].qual):
        print(f"    {c.qual} ({c.source}:{c.start}): {', '.join(f[0] for f in pub)}")

    # 3. form()
    print("\n3. form() uses")
    form_re = re.compile(r"\bform\s*\(\s*\)")
    for label, group in (("program", prog), ("autotests", tests)):
        per_file = {}
        for s in group:
            n = 0
            for m in form_re.finditer(s.code):
                if re.search(r"&\s*$", s.code[max(0, m.start() - 20):m.start()]) and \
                        re.match(r"\s*const\b", s.code[m.end():]):
                    continue  # the declaration itself
                n += 1
            if n:
                per_file[s.rel] = n
        print(f"  {label}: {sum(per_file.values())} uses in {len(per_file)} files")
        for rel, n in sorted(per_file.items()):
            print(f"    {rel}: {n}")

    # 4. and 5. folder includes
    edges = defaultdict(lambda: defaultdict(int))
    example = {}
    external = defaultdict(lambda: defaultdict(int))
    qt = qt_module_map()
    for s in prog:
        own = s.rel.split("/")[0]
        for kind, name, line in includes_of(s):
            first = name.split("/")[0]
            if kind == '"' and "/" in name and first in PROGRAM_DIRS:
                if first != own:
                    edges[own][first] += 1
                    example.setdefault((own, first), f"{s.rel}:{line} #include \"{name}\"")
                continue
            if kind == '"':
                key = "generated ui_*.h" if os.path.basename(name).startswith("ui_") else "same folder"
            elif name in qt or name.split("/")[-1] in qt and name.startswith("Qt"):
                key = qt.get(name, qt.get(name.split("/")[-1]))
            elif re.match(r"Q[A-Z]\w*$", name) or name.startswith("Qt"):
                key = "Qt (unresolved)"
            elif name == "sqlite3.h":
                key = "sqlite3"
            elif "." not in name:
                key = "standard library"
            else:
                key = "other <" + name + ">"
            external[own][key] += 1
    print("\n4. Folder pairs that include each other")
    pairs = []
    for a in PROGRAM_DIRS:
        for b in PROGRAM_DIRS:
            if a < b and edges[a].get(b) and edges[b].get(a):
                pairs.append((a, b))
    print(f"  {len(pairs)} pairs")
    for a, b in pairs:
        print(f"    {a} <-> {b}  ({edges[a][b]} / {edges[b][a]} includes)")
        print(f"      {example[(a, b)]}")
        print(f"      {example[(b, a)]}")

    print("\n5. What each folder includes (include lines per target)")
    for a in PROGRAM_DIRS:
        folders = ", ".join(f"{b} {n}" for b, n in sorted(edges[a].items()))
        outside = ", ".join(f"{k} {n}" for k, n in sorted(external[a].items()))
        print(f"  {a:<11} folders: {folders or '-'}")
        print(f"  {'':<11} other:   {outside or '-'}")


if __name__ == "__main__":
    main()
