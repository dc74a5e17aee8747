#!/usr/bin/env python3
"""Every code name a document of the tree writes in backticks must still
exist in the code, so that a rename or a removal shows in the documents
that tell of it.

Reads docs/*.md and every README.md. A backticked token is checked when it
looks like a name of the code:
  - a path (has a "/", or ends as code or a document does): the file or
    folder exists,
    from the top of the tree, from the document's folder, or as the end of
    a path in the tree (a header or source without its ending included);
  - an identifier, maybe called (F(...)): it stands as a word in some
    source, build or script file;
  - a qualified name A::B (or A::B::C, pair by pair): B is a member of A,
    declared in the body of A's class, struct, enum or namespace, or
    written as A::B in code (a definition A::B(...) or a use the compiler
    holds to the member); comments and string literals prove nothing.
    Where A is declared nowhere in the tree (a class of Qt) only B's word
    is looked for;
anything else (commands, options, texts, numbers) is passed over.
The threads and locks of docs/architecture.md are checked further where a
function's body shows a claim (lock_claims below): which function takes
the mediator lock on the idle period, that the delivery to the callbacks
takes no lock, that an export holds the library lock. Which layers of the
protocol stack each layer uses, as kynetlib/stack/README.md and
docs/architecture.md say it, is checked against the includes of each
layer's sources (layer_claims below), and so is the drawing of the whole
library's layers in kynetlib/README.md (drawn_layers below).
Usage: DocNamesTest.py <top of the tree>
"""
import os
import re
import sys

root = os.path.abspath(sys.argv[1])
skip_dirs = {".git", "build", "node_modules"}
source_endings = (".h", ".hpp", ".cpp", ".c", ".java", ".cmake", ".sh", ".py", ".txt", ".in", ".xml")
# Files named by their ending alone are checked when they are code or documents;
# other names (data files, what the build or the program makes) may not exist.
code_endings = (".h", ".hpp", ".cpp", ".c", ".java", ".cmake", ".sh", ".py", ".md")
# Folders of the build and of an installed tree, not of the sources.
made_folders = ("build", "build-", "bin/", "lib/", "share/", "include/")

documents, sources, paths = [], [], set()
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if d not in skip_dirs and not d.startswith("build")]
    for name in files:
        full = os.path.join(folder, name)
        rel = os.path.relpath(full, root)
        paths.add(rel)
        if name == "README.md" or (rel.startswith("docs" + os.sep) and name.endswith(".md")):
            documents.append(full)
        elif name.endswith(source_endings) or name == "CMakeLists.txt" or folder.endswith("scripts") \
                or rel.startswith(".ci"):
            sources.append(full)
    for d in dirs:
        paths.add(os.path.relpath(os.path.join(folder, d), root))

# C-like code without its comments and the contents of its string literals
# (raw strings first: they may hold quotes, braces and slashes).
c_endings = (".h", ".hpp", ".cpp", ".c", ".java")
c_noise = re.compile(r'\bR"([^(\s"]*)\(.*?\)\1"|//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                     re.S)


def without_noise(match):
    text = match.group(0)
    kept = "\n" * text.count("\n")
    return '""' + kept if text[0] in "R\"" else kept


words = set()
code = []  # the text of every source file, C-like ones without their noise
for path in sources:
    if os.path.samefile(path, __file__):
        continue  # this checker's own words prove nothing
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        continue
    words.update(re.findall(r"[A-Za-z_][A-Za-z0-9_]*", text))
    code.append(c_noise.sub(without_noise, text) if path.endswith(c_endings) else text)
code = "\n".join(code)

# Where each opening brace of the code closes (an unclosed one: at the end).
closing, opened = {}, []
for brace in re.finditer(r"[{}]", code):
    if brace.group(0) == "{":
        opened.append(brace.start())
    elif opened:
        closing[opened.pop()] = brace.start()
scopes = {}


def scope_spans(name):
    """Where the bodies of every class, struct, union, enum or namespace `name` lie."""
    if name not in scopes:
        # Between the keyword and the name: export macros, attributes.
        head = re.compile(r"\b(?:class|struct|union|enum|namespace)\s+(?:(?:class|struct)\s+)?"
                          r"(?:\w+(?:\s*\(\(.*?\)\))?\s+|\[\[.*?\]\]\s*)*?"
                          r"(?:\w+::)*" + re.escape(name) + r"\s*(?:final\s*)?(?::(?!:)[^;{]*)?\{")
        scopes[name] = [(match.end(), closing.get(match.end() - 1, len(code))) for match in head.finditer(code)]
    return scopes[name]


def scope_bodies(name):
    """The bodies of every class, struct, union, enum or namespace `name`."""
    return [code[start:end] for start, end in scope_spans(name)]


def is_member(outer, member):
    if re.search(r"\b" + re.escape(outer) + r"\s*::\s*~?" + re.escape(member) + r"\b", code):
        return True
    bodies = scope_bodies(outer)
    if not bodies:
        # A class of another library (Qt's): its members are not here to
        # look at, so the code using the name is all there is to check.
        return member in words
    word = re.compile(r"\b" + re.escape(member) + r"\b")
    return any(word.search(body) for body in bodies)


identifier = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*(::[A-Za-z_~][A-Za-z0-9_]*)*(\(.*\))?$")


def path_exists(token, document):
    token = token.rstrip("/")
    here = os.path.relpath(os.path.dirname(document), root)
    for candidate in (token, os.path.normpath(os.path.join(here, token))):
        if candidate in paths:
            return True
    tail = os.sep + token
    return any(p.endswith(tail) or p.endswith(tail + ".h") or p.endswith(tail + ".cpp") or p == token + ".h"
               or p == token + ".cpp" for p in paths)


failures = []
for document in sorted(documents):
    with open(document, encoding="utf-8") as f:
        text = f.read()
    # Fenced blocks are examples (commands, XML), not names.
    # (emptied, keeping their lines, so that the numbers below stay true).
    text = re.sub(r"```.*?```", lambda block: "\n" * block.group(0).count("\n"), text, flags=re.S)
    for number, line in enumerate(text.splitlines(), 1):
        for token in re.findall(r"`([^`\n]+)`", line):
            token = token.strip()
            if " " in token or token.startswith(("-", "$", "@", ".")) or "\\" in token:
                continue
            looks_like_path = "/" in token or token.endswith(code_endings)
            if looks_like_path:
                if any(c in token for c in "<>*$:") or token.startswith(("/", "~") + made_folders):
                    continue
                if not path_exists(token, document):
                    failures.append(f"{os.path.relpath(document, root)}:{number}: no file or folder `{token}`")
                continue
            # A prefix ("tindrel_") names a family, not one thing.
            if not identifier.match(token) or token.endswith("_"):
                continue
            parts = [part.lstrip("~") for part in token.split("(", 1)[0].split("::")]
            where = f"{os.path.relpath(document, root)}:{number}: `{token}`"
            if parts[0] not in words:
                failures.append(f"{where}: no `{parts[0]}` in the code")
                continue
            for outer, member in zip(parts, parts[1:]):
                if not is_member(outer, member):
                    failures.append(f"{where}: `{member}` is no member of `{outer}`")
                    break

# What the threads and locks of docs/architecture.md claim, as far as the
# body of a function shows it: each claim is a phrase the document says and
# the checks of the code it stands on. A phrase the document no longer says
# fails as well: its check goes with the sentence.
after_head = r"\s*\([^;{}()]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{"
lock_taken = re.compile(r"\b(?:lock_guard|unique_lock|scoped_lock|shared_lock)\b|\.lock\(\)|\bEnter\(\)")


def function_body(outer, name):
    """The body of outer::name, defined outside its class or inside it; None when there is none."""
    outside = re.compile(r"^[\w:<>*&\s]*?\b" + re.escape(outer) + r"\s*::\s*" + re.escape(name) + after_head, re.M)
    inside = re.compile(r"^\s*(?:[\w:<>*&]+\s+)*" + re.escape(name) + after_head, re.M)
    spans = [(0, len(code), outside)] + [(start, end, inside) for start, end in scope_spans(outer)]
    for start, end, head in spans:
        match = head.search(code, start, end)
        if match:
            return code[match.end():closing.get(match.end() - 1, len(code))]
    return None


def body_says(qualified, pattern, wanted=True):
    outer, name = qualified.rsplit("::", 1)
    body = function_body(outer, name)
    if body is None:
        return f"no body of `{qualified}` in the code"
    found = re.search(pattern, body) if isinstance(pattern, str) else pattern.search(body)
    if bool(found) != wanted:
        return f"`{qualified}` {'does not' if wanted else 'does'} hold `{found.group(0) if found else pattern}`"
    return None


def scope_says(outer, pattern):
    if not any(re.search(pattern, body) for body in scope_bodies(outer)):
        return f"`{outer}` does not hold `{pattern}`"
    return None


lock_claims = [
    ("the idle thread of `PlatformCommMediator` takes the mediator lock every 500 ms (`KyCommMediator::Release`)",
     lambda: [body_says("PlatformCommMediator::IdleLoop", r"timedwait\(\s*idlePeriod_\s*\)"),
              body_says("PlatformCommMediator::IdleLoop", r"\bRelease\(\s*\)"),
              scope_says("KyCommMediator", r"\bidlePeriod_\s*=\s*500\b"),
              body_says("KyCommMediator::Release", r"(?:lock_guard|unique_lock|scoped_lock)\s*<[^>]*>\s*\w+\s*\(\s*lock_\s*\)")]),
    ("hold none of these locks while a callback runs (`DeliveryList::Deliver` takes no lock",
     lambda: [body_says("DeliveryList::Deliver", r"\bcall\s*\("),
              body_says("DeliveryList::Deliver", lock_taken, wanted=False)]),
    ("it then takes the library lock and the later ones like any caller",
     lambda: [scope_says("CVDiscover", r"\bunique_lock\s*<\s*LibraryLock\s*>")]),
]
architecture = os.path.join(root, "docs", "architecture.md")
if os.path.exists(architecture):
    with open(architecture, encoding="utf-8") as f:
        said = " ".join(f.read().split())
    for phrase, checks in lock_claims:
        if phrase not in said:
            failures.append(f"docs/architecture.md: no longer says \"{phrase}\" (its check is in {os.path.basename(__file__)})")
            continue
        for problem in checks():
            if problem:
                failures.append(f"docs/architecture.md: \"{phrase}\": {problem}")

# Which layers of the protocol stack each layer uses, as the documents say
# it: every include in a layer's own sources (its tests apart) names a
# header of that layer or of a layer the document lets it use. A header
# named without its folder is looked up in the stack's folders; one found in
# none of them (the platform's, the C header) is no layer's.
stack = os.path.join(root, "kynetlib", "stack")
layer_claims = [  # (document, phrase, {layer: layers it may use})
    ("kynetlib/stack/README.md", "`core` uses nothing of the library; `diag` uses `core`",
     {"core": set(), "diag": {"core"}}),
    ("kynetlib/stack/README.md", "`link` and `session` use `core` and `diag`",
     {"link": {"core", "diag"}, "session": {"core", "diag"}}),
    ("kynetlib/stack/README.md", "`parl` uses all four",
     {"parl": {"core", "diag", "link", "session"}}),
    ("docs/architecture.md", "`core` <- `diag` <- `link`, `session`; `parl` on all four",
     {"core": set(), "diag": {"core"}, "link": {"core", "diag"}, "session": {"core", "diag"},
      "parl": {"core", "diag", "link", "session"}}),
]


def layer_includes(layer):
    """{(file, included layer)} for every include of another stack layer in `layer`'s own sources."""
    found = set()
    stack_files = [os.path.relpath(os.path.join(root, p), stack) for p in paths
                   if p.startswith(os.path.join("kynetlib", "stack") + os.sep)]
    for folder, dirs, files in os.walk(os.path.join(stack, layer)):
        dirs[:] = [d for d in dirs if d != "tests"]
        for name in files:
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, name)
            with open(full, encoding="utf-8", errors="replace") as f:
                included = re.findall(r'^\s*#\s*include\s*"([^"]+)"', f.read(), re.M)
            for header in included:
                if header.startswith("stack/"):
                    owners = {header.split("/")[1]}
                else:
                    owners = {p.split(os.sep)[0] for p in stack_files if p.endswith(os.sep + header)}
                if layer in owners or not owners:
                    continue
                for owner in owners:
                    found.add((os.path.relpath(full, root), owner))
    return found


for document, phrase, allowed in layer_claims:
    path = os.path.join(root, document)
    if not os.path.exists(path) or not os.path.isdir(stack):
        continue
    with open(path, encoding="utf-8") as f:
        said = " ".join(f.read().split())
    if phrase not in said:
        failures.append(f"{document}: no longer says \"{phrase}\" (its check is in {os.path.basename(__file__)})")
        continue
    for layer, may_use in allowed.items():
        for where, used in sorted(layer_includes(layer)):
            if used not in may_use:
                failures.append(f"{document}: \"{phrase}\": {where} includes a header of `{used}`")

# The layers of the whole library as kynetlib/README.md draws them: an
# indented block of layers joined by "->", each using only the layers after
# it; "prefix/{a, b}" are layers that use none of each other, "a (b, c)"
# names folders that are part of layer a. Every include in a layer's own
# sources (its tests apart) names a header of that layer or of a later one
# (the public C header apart), and every layer folder is drawn.
library = os.path.join(root, "kynetlib")
drawing_phrase = "(`docs_names_test` checks the drawing):"


def top_level_split(text, separator):
    parts, depth, current = [], 0, ""
    for ch in text:
        depth += ch in "({"
        depth -= ch in ")}"
        if ch == separator and depth == 0:
            parts.append(current)
            current = ""
        else:
            current += ch
    return parts + [current]


def drawn_layers(text):
    """[(group index, layer folder, [folders of its parentheses])] of the drawing after the phrase."""
    block = text.split(drawing_phrase, 1)[1].lstrip("\n").split("\n\n", 1)[0]
    layers = []
    for index, group in enumerate(part.strip() for part in " ".join(block.split()).split("->")):
        prefix, items = "", group
        if "{" in group:
            prefix, items = group[:group.index("{")], group[group.index("{") + 1:group.rindex("}")]
        for item in top_level_split(items, ","):
            name = item.split("(")[0].strip()
            inner = item[item.index("(") + 1:item.rindex(")")] if "(" in item else ""
            parts = [prefix + name + "/" + sub.strip() for sub in inner.split(",") if sub.strip()]
            layers.append((index, prefix + name, parts))
    return layers


def library_sources():
    for top in ("api", "model", "stack"):
        for folder, dirs, files in os.walk(os.path.join(library, top)):
            dirs[:] = [d for d in dirs if d != "tests"]
            for name in files:
                if name.endswith((".h", ".cpp")):
                    yield os.path.relpath(os.path.join(folder, name), library)


readme = os.path.join(library, "README.md")
if os.path.isdir(library) and os.path.exists(readme):
    with open(readme, encoding="utf-8") as f:
        readme_text = f.read()
    where = "kynetlib/README.md"
    if drawing_phrase not in readme_text:
        failures.append(f"{where}: no longer says \"{drawing_phrase}\" (its check is in {os.path.basename(__file__)})")
    else:
        layers = drawn_layers(readme_text)
        group_of = {folder: index for index, folder, _ in layers}
        for _, folder, parts in layers:
            for drawn in [folder] + parts:
                if not os.path.isdir(os.path.join(library, drawn)):
                    failures.append(f"{where}: the drawing names `{drawn}`, which is no folder of the library")
        sources = sorted(library_sources())
        public_header = os.path.join("api", "c", "include", "KynetLib.h")

        def layer_of(path):
            owners = [folder for folder in group_of if path.startswith(folder + os.sep)]
            return max(owners, key=len) if owners else None

        for source in sources:
            layer = layer_of(source)
            if layer is None:
                failures.append(f"{where}: kynetlib/{source} is in no layer of the drawing")
                continue
            with open(os.path.join(library, source), encoding="utf-8", errors="replace") as f:
                included = re.findall(r'^\s*#\s*include\s*"([^"]+)"', f.read(), re.M)
            for header in included:
                header = header[len("kynetlib/"):] if header.startswith("kynetlib/") else header
                beside = os.path.normpath(os.path.join(os.path.dirname(source), header))
                if beside in sources:
                    found = [beside]
                elif header in sources:
                    found = [header]
                else:
                    found = [s for s in sources if s.endswith(os.sep + header)]
                for target in found:
                    used = layer_of(target)
                    if target == public_header or used is None or used == layer:
                        continue
                    if group_of[used] <= group_of[layer]:
                        failures.append(f"{where}: kynetlib/{source} of `{layer}` includes {header} of `{used}`, "
                                        "which the drawing does not put after it")

for failure in failures:
    print(failure)
print(f"{len(documents)} documents read, {len(failures)} names not found or claims not held")
sys.exit(1 if failures else 0)
