"""The layers of src/, lowest first, shared by the checks that hold them.

core; model; api; auth and services; richtext; the feature slices board,
detail, create and settings; main; app; tooling (its own library, on top of
the app's). A file may use what its own folder and any lower layer define,
never what a higher one or a sibling slice of the same layer defines.
"""

import re

RANK = {
    "core": 0, "model": 1, "api": 2, "auth": 3, "services": 3, "richtext": 4,
    "board": 5, "detail": 5, "create": 5, "settings": 5, "main": 6, "app": 7,
    "tooling": 8,
}


def may_use(own, target):
    """Whether a file in folder `own` may use what folder `target` defines."""
    return target == own or RANK[target] < RANK[own]


# A string literal naming a QML file: "X.qml", "../app/X.qml",
# "qrc:/qt/qml/Tavolin/app/X.qml", or a prefix ending in "/" that code joins
# a file name to ("qrc:/qt/qml/Tavolin/detail/qml/" + file).
QML_LITERAL = re.compile(r'"((?:[^"\\\n]|\\.)*?(?:\.qml|/))"')
MODULE_PREFIX = re.compile(r"^qrc:/qt/qml/Tavolin/")


def qml_file_folders(src):
    """QML file name -> the layer folders under `src` holding a file of that name."""
    folders = {}
    for path in src.rglob("*.qml"):
        if "node_modules" in path.parts:
            continue
        relative = path.relative_to(src)
        if len(relative.parts) >= 2:
            folders.setdefault(path.name, set()).add(relative.parts[0])
    return folders


def qml_loads(src, path, text, by_name):
    """(line, literal, folder) for each QML file, or module folder, that a
    string of `text` (the file at `path`, comments already blanked) names.

    A module address ("qrc:/qt/qml/Tavolin/<folder>/...") is in its folder; a
    relative path (Qt.resolvedUrl, a Loader's source, Qt.createComponent) is
    resolved against the file's own folder; a bare file name that resolves to
    nothing there (C++ that joins it to a prefix) is looked up by name."""
    found = []
    for match in QML_LITERAL.finditer(text):
        literal = match.group(1)
        number = text.count("\n", 0, match.start()) + 1
        if MODULE_PREFIX.match(literal):
            rest = MODULE_PREFIX.sub("", literal).split("/")
            if len(rest) >= 2:
                found.append((number, literal, rest[0]))
            continue
        if not literal.endswith(".qml") or ":" in literal:
            continue
        resolved = (path.parent / literal).resolve()
        try:
            relative = resolved.relative_to(src.resolve())
        except ValueError:
            relative = None
        if relative is not None and resolved.exists() and len(relative.parts) >= 2:
            found.append((number, literal, relative.parts[0]))
        elif "/" not in literal:
            for folder in sorted(by_name.get(literal, ())):
                found.append((number, literal, folder))
        elif relative is not None and len(relative.parts) >= 2:
            found.append((number, literal, relative.parts[0]))
    return found


def blank_comments_and_strings(text, strings=True):
    """The text with comments (and string literals) replaced by spaces, lines kept."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
        elif strings and c in "\"'`":
            end = i + 1
            while end < n and text[end] != c:
                end += 2 if text[end] == "\\" else 1
            end = min(end + 1, n)
        else:
            out.append(c)
            i += 1
            continue
        out.append(re.sub(r"[^\n]", " ", text[i:end]))
        i = end
    return "".join(out)
