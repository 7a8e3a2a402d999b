#!/usr/bin/env python3
"""Fails when code that must write through the project writes a record itself.

The project (EditingProject) is the one writer of the records it owns: the disc model's pages,
items and resources, the titles and clips and their movies, the text faces, the style records and
the disc-wide settings. Every window changes them through the project: a request method, which
checks, applies the change whole, emits the one signal that names it and marks the project
edited, or a write of the edit a dialog or an editor holds open (EditingProject::startEdit ...
apply). Code that calls a record's setter or mutator itself writes around the project: its views
are never told and the edit is never marked. The check reads every setter declared by the record
headers, and the mutators named below, and reports each call of one from a watched file, with its
line. It also follows calls: a free or static function of the helpers (HELPERS) that writes a
record, itself or through another such function, counts as a write where it is called.

A write is through the project when it runs inside an edit the project makes: lexically inside
the arguments of a call of one of the project's edit writes (EDIT_METHODS: the lambda the
project runs on the live record before it emits), or of a function that hands its own function
argument to one of them (an editor's wrapper, found by reading its body). A write of a record
the function itself has just made (std::make_shared, new, or a factory that returns one it made)
is no write of the project's: the record joins the project later, through it. The classes that
hold an editor's editing rules (WRITER_CLASSES) write the clip they are given: their writes count
where their methods are called, so an editor must call them inside its edit; a namespace of
such rules (free functions) counts the same where its functions are called, qualified or after a
using-directive.

Every file of app/ is watched but the records themselves, the project and the helpers it writes
its pages with, and what builds records before they join the project or copies them for
production, or rules over a disc its caller builds (UNWATCHED). Every other file writes nothing
around the project (PENDING, the ratchet that counted what was left, is empty).

A setter whose name Qt also uses (setDuration, setName, ...) counts only where its receiver is
declared in the same file with a record type; display-only state that no package keeps (which
rows of the list are unfolded, the row views, a dragged picture, a player's position) is never
an edit and is allowed.
"""
import argparse
import collections
import glob
import os
import re
import sys

# The record headers: what the project owns.
RECORDS = [
    "Platterkit/model/*.h",
    "app/AppExtention/Convert/DVDTitleData.h",
    "app/AppExtention/Convert/MediaData.h",
    "app/AppExtention/Convert/TempDvdData.h",
    "app/AppExtention/Convert/TempEditData.h",
    "app/AppExtention/Convert/BackPictureItem.h",
    "app/AppExtention/Convert/BackgroundRenderData.h",
    "app/AppExtention/Convert/MarkerItem.h",
    "app/AppExtention/Convert/MovieTrimItem.h",
    "app/AppExtention/Convert/VCMovie.h",
    "app/AppExtention/EffectTextImage.h",
]
# The engine movie's picture settings, which a clip's movie keeps in the package.
ENGINE_PICTURE_SETTERS = {
    "setCropRect", "setCropRectString", "setOutputVideoSize", "setOutputVideoSizeString",
    "setHflip", "setVflip", "setRotate", "setSaturation", "setBrightness", "setContrast",
    "setHue", "setSharpness", "setEffectName", "setWatermark",
}
# Record methods not named set... that write the record.
MUTATORS = {
    "updateDVDMenu", "updateDVDMenus", "updateDVDMenuTitleSize", "updateDVDMenuJump",
    "updateMenuElementJump", "deleteDVDMenu", "removeMenus", "updateBackgroundImage",
    "useTextSource", "b_updateCurrentRenderWithNameOrSizeChanged", "updateMovieAttributesToMovie",
    "newMediaEditDic", "updateFFMovie",
}
# Functions that write only copies, by a way a reading of the text cannot follow: the pieces a
# record's copy method made, and the disc production builds from its input's copy of the project
# (ProductionInput, whose records are the copy's own).
COPYING_FUNCTIONS = {"MediaData::joinedPieces", "ProductionDiscModel::getDVDObj"}
# The project's edit writes: the function each is handed runs on the live record, then the one
# signal that names it.
EDIT_METHODS = {"editItem", "prepareItem", "prepareStyleRecord", "editPage", "editStyleRecord",
                "editSettings", "editTitle", "prepareTitle"}
# The classes (or namespaces) of an editor's editing rules, which write the clip or title they are
# given: each writing method or function counts as a write where it is called.
WRITER_CLASSES = ["app/videoeditor/Controller/VideoEditClipValues",
                  "app/chaptereditor/Controller/ChapterSplit"]

# What may write records: the records, the project and its page helpers, what builds records
# before they join the project or copies them for production, and the tests' fixtures.
UNWATCHED = [
    "app/AppExtention/Convert/",
    "app/AppExtention/Document/EditingProject.",
    "app/AppExtention/Document/ProjectRecordContext.",
    "app/AppExtention/Document/MenuPageEdits.",
    "app/AppExtention/MenuTitleItems.",
    "app/AppExtention/TitlePageEdits.",
    "app/AppExtention/EffectTextImage.",
    "app/AppExtention/Document/NewProjectBuilder.",
    "app/AppExtention/Document/ProjectPackage",
    "app/AppExtention/Document/ProjectValueMending.",
    "app/AppExtention/Document/UnsavedEditsPackage.",
    "app/AppExtention/TitleImport.",
    # The disc rules over a disc the caller builds (the tests' and the benches' discs): no window
    # runs them on the project's disc, and a call of one from a watched file still counts as a
    # write where it is called (HELPERS).
    "app/AppExtention/DVDLibraryExtention.",
    "app/production/ClipValueMending.",
    "app/production/ProductionInput",
    "app/production/ProductionDiscModel.",
    "app/tests/",
]
WATCHED = ["app/**/*.h", "app/**/*.cpp"]
# Writes still made around the project, by file: a file may have fewer writes than its count, never
# more, so that the counts only shrink. None is left.
PENDING = {}
# Where the free and static functions that write records are looked for: the helpers, and
# production's page rules, which write the copy production makes and the live pages only when
# the project runs them.
HELPERS = ["app/AppExtention/**/*.cpp", "app/production/ProductionDiscModel.cpp"]

# Display-only state: not kept as an edit (which rows are unfolded, the row views, a dragged
# picture, the page the editor shows), the text object's link back to the item it styles, and a
# movie's playback state.
DISPLAY_ONLY = {"setIsExpand", "setTitleView", "setMediaDataView", "setDraggedImage",
                "setCurrentMenu", "setMenuItem", "setCurrentTime", "setExportMovie",
                "setWatermarkCacheImage", "setPlayer_id", "setDelegate", "setDisableVideo",
                "setForwardOnlyKey", "setShownPicturePixels", "setVideoDecodeThreads", "setRate",
                "setPlayVolume", "setDisplaySize"}

SETTER_DECL = re.compile(r"\bvoid\s+(set[A-Z_]\w*)\s*\(")
CLASS_DECL = re.compile(r"^\s*class\s+(\w+)(?:\s+final)?\s*(?::|$|\{)", re.M)
# A call on a receiver: a name, a call's result (so that each link of a chain is read), an
# element of a list, or a dereferenced pointer. Matches overlap, so a chain's every link is seen.
CALL = re.compile(r"(?<!\w)(?=(\(\*\w+\)|[A-Za-z_]\w*(?:\(\))?|[A-Za-z_]\w*\[[^\]\n]*\])"
                  r"\s*(->|\.)\s*([A-Za-z_]\w*)\s*\()")
QT_SETTER = re.compile(r"\b(set[A-Z_]\w*)\s*\(")


def record_setters(root):
    setters, classes = set(), set()
    for pattern in RECORDS:
        for path in glob.glob(os.path.join(root, pattern)):
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            setters.update(SETTER_DECL.findall(text))
            classes.update(CLASS_DECL.findall(text))
    return setters - DISPLAY_ONLY, classes


def qt_setters(qt_headers):
    names = set()
    if not qt_headers or not os.path.isdir(qt_headers):
        return names
    for module in ("QtCore", "QtGui", "QtWidgets"):
        for path in glob.glob(os.path.join(qt_headers, module, "*.h")):
            with open(path, encoding="utf-8", errors="replace") as f:
                names.update(QT_SETTER.findall(f.read()))
    return names


def record_variables(text, classes):
    # Names declared with a record type: `DVDMenuItemRef item`, `const DVDTitleDataRef &title`,
    # `std::shared_ptr<DVDMenu> page`, `DVDMenuItem *item`, `auto x = std::make_shared<MediaData>`.
    names = set()
    alternatives = "|".join(sorted(re.escape(c) for c in classes))
    if not alternatives:
        return names
    typed = re.compile(
        r"\b(?:(?:%s)Ref|std::(?:shared|weak)_ptr<\s*(?:%s)\s*>|(?:%s)\s*[*&])\s*&?\s*(\w+)"
        % (alternatives, alternatives, alternatives))
    made = re.compile(r"\b(\w+)\s*=\s*std::make_shared<\s*(?:%s)\s*>" % alternatives)
    names.update(typed.findall(text))
    names.update(made.findall(text))
    return names


def other_variables(text, classes):
    # Names declared with a class type that is no record: `EditingProject *project`,
    # `ItemControlView *m_itemControlView`.
    names = set()
    for type_name, name in re.findall(r"\b([A-Z]\w*)\s*[*&]\s*(\w+)", text):
        if type_name not in classes:
            names.add(name)
    return names


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", lambda m: "\n" * m.group(0).count("\n"), text, flags=re.S)
    text = re.sub(r"//[^\n]*", "", text)
    # A string's text is no code: its brackets must not open a call (offsets stay as they were).
    return re.sub(r'"(?:\\.|[^"\\\n])*"', lambda m: '"' + " " * (len(m.group(0)) - 2) + '"',
                  text)


def watched_files(root, watched):
    files = set()
    for pattern in watched:
        files.update(glob.glob(os.path.join(root, pattern), recursive=True))
    out = []
    for path in sorted(files):
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        if any(rel.startswith(prefix) for prefix in UNWATCHED):
            continue
        out.append(path)
    return out


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return strip_comments(f.read())


def line_of(text, offset):
    return text.count("\n", 0, offset) + 1


def matching_end(text, start, opening, closing):
    """Just past the closing that matches the opening at start; the text's end when none does."""
    depth = 0
    for i in range(start, len(text)):
        if text[i] == opening:
            depth += 1
        elif text[i] == closing:
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def body_end(text, start):
    return matching_end(text, start, "{", "}")


def close_paren(text, start):
    return matching_end(text, start, "(", ")")


DEFINITION = re.compile(
    r"^[A-Za-z_][\w:<>,\s\*&]*?\b((?:\w+::)*\w+)\s*\(([^;{}]*)\)\s*(?:const\s*)?\{",
    re.M)
# A nested namespace (namespace Discwright::ProductionDiscModel) is known by its last name, as
# its functions are called.
NAMESPACE = re.compile(r"^namespace\s+(?:\w+::)*(\w+)\s*\{", re.M)
QUALIFIED_CALL = re.compile(r"\b(\w+)::(\w+)\s*\(")
BARE_CALL = re.compile(r"(?<![\w.>:])([a-z_]\w*)\s*\(")
STATIC_DECL = re.compile(r"\bstatic\s+[^;(]*?\b(\w+)\s*\(")
FUNCTION_PARAMETER = re.compile(r"std::function<[^;{}]*?>\s*&?\s*(\w+)")


def definitions(text):
    """The function definitions of a file: (start, end, qualified name, parameters)."""
    return [(m.start(), body_end(text, m.end() - 1), m.group(1), m.group(2))
            for m in DEFINITION.finditer(text)]


def fresh_names(body, factories):
    """The records a function makes itself: std::make_shared, new, or a factory's result."""
    names = set(re.findall(r"\b(\w+)\s*=\s*(?:std::make_shared\s*<|new\s+\w)", body))
    names.update(re.findall(r"\b(\w+)\s*\(\s*std::make_shared\s*<", body))
    for name, scope, short in re.findall(r"\b(\w+)\s*=\s*(\w+)::(\w+)\s*\(", body):
        if f"{scope}::{short}" in factories:
            names.add(name)
    return names


def edit_spans(text, edit_calls):
    """The argument lists of the edit calls of a file: what runs there runs inside the edit."""
    if not edit_calls:
        return []
    spans = []
    pattern = re.compile(r"\b(%s)\s*\(" % "|".join(sorted(map(re.escape, edit_calls))))
    for m in pattern.finditer(text):
        open_at = m.end() - 1
        spans.append((open_at, close_paren(text, open_at)))
    return spans


class Writes:
    """The record writes of one file's text, with their offsets."""

    def __init__(self, setters, shared, classes):
        self.setters, self.shared, self.classes = setters, shared, classes
        self.factories = set()
        self.edit_calls = set(EDIT_METHODS)

    def found(self, text, declared, extra_calls=None):
        """(offset, what) of each write around the project in text: a record's setter, or a call
        of one of extra_calls (qualified names and member names of writing helpers)."""
        records = record_variables(text, self.classes)
        others = other_variables(declared, self.classes) - records
        spans = edit_spans(text, self.edit_calls)
        functions = definitions(text)

        def inside_edit(offset):
            return any(s < offset < e for s, e in spans)

        def fresh(offset, name):
            for start, end, _, _ in functions:
                if start <= offset < end:
                    return name in fresh_names(text[start:end], self.factories)
            return False

        for m in CALL.finditer(text):
            receiver, _, name = m.groups()
            if name not in self.setters:
                continue
            bare = re.sub(r"[()*]", "", receiver)
            if bare in others:
                continue
            if name in self.shared and bare not in records:
                continue
            if inside_edit(m.start()) or fresh(m.start(), bare):
                continue
            yield m.start(), f"{receiver}->{name}(...) writes a record around the project"
        for offset, what in extra_calls_in(text, extra_calls or {}):
            if not inside_edit(offset):
                yield offset, what


def extra_calls_in(text, extra_calls):
    for m in QUALIFIED_CALL.finditer(text):
        name = f"{m.group(1)}::{m.group(2)}"
        if name in extra_calls:
            yield m.start(), (f"{name}(...) writes a record around the project "
                              f"(through {extra_calls[name]})")
    bare = {k[1:]: v for k, v in extra_calls.items() if k.startswith("~")}
    if bare:
        for m in BARE_CALL.finditer(text):
            if m.group(1) in bare:
                yield m.start(), (f"{m.group(1)}(...) writes a record around the project "
                                  f"(through {bare[m.group(1)]})")
    members = {k[1:]: v for k, v in extra_calls.items() if k.startswith(".")}
    if members:
        for m in CALL.finditer(text):
            receiver, _, name = m.groups()
            if name in members and re.sub(r"[()*]", "", receiver) in members[name][1]:
                yield m.start(), (f"{receiver}.{name}(...) writes a record around the project "
                                  f"(through {members[name][0]})")


def helper_functions(root, writes):
    """The free and static functions of the helpers that write records, as Scope::name, each with
    the first write it makes (followed through the functions it calls). Factories (functions that
    return a record they made) go into writes.factories."""
    functions = {}  # Scope::name -> (file, body, file-local names)
    paths = set()
    for pattern in HELPERS:
        paths.update(glob.glob(os.path.join(root, pattern), recursive=True))
    for path in sorted(paths):
        text = read(path)
        header = os.path.splitext(path)[0] + ".h"
        statics = set()
        if os.path.exists(header):
            statics = set(STATIC_DECL.findall(read(header)))
        spans = [(m.start(), body_end(text, m.end() - 1), m.group(1))
                 for m in NAMESPACE.finditer(text)]
        for m in DEFINITION.finditer(text):
            name = m.group(1)
            end = body_end(text, m.end() - 1)
            if "::" in name:
                scope, _, short = name.rpartition("::")
                scope = scope.split("::")[-1]
                namespaced = any(n == scope for _, _, n in spans) or re.search(
                    r"\bnamespace\s+%s\b" % re.escape(scope), text)
                if not namespaced and short not in statics:
                    continue
                key = f"{scope}::{short}"
            else:
                inside = [n for s, e, n in spans if s < m.start() < e]
                key = f"{inside[-1]}::{name}" if inside else f"{os.path.basename(path)}::{name}"
            functions[key] = (path, text[m.start():end], text)
    # Factories: a function that returns a record it made (followed through other factories).
    changed = True
    while changed:
        changed = False
        for key, (_, body, _) in functions.items():
            if key in writes.factories:
                continue
            made = fresh_names(body, writes.factories)
            if any(name in made for name in re.findall(r"\breturn\s+(\w+)\s*;", body)):
                writes.factories.add(key)
                changed = True
    writing = {}
    for key, (path, body, text) in functions.items():
        if key in COPYING_FUNCTIONS:
            continue
        for _, what in writes.found(body, text):
            writing[key] = what.split(" writes a record")[0]
            break
    # Follow calls until nothing more is found: a function that calls a writing one writes.
    changed = True
    while changed:
        changed = False
        for key, (path, body, _) in functions.items():
            if key in writing or key in COPYING_FUNCTIONS:
                continue
            local = os.path.basename(path)
            for scope, short in QUALIFIED_CALL.findall(body):
                if f"{scope}::{short}" in writing:
                    writing[key] = f"{scope}::{short}(...)"
                    break
            else:
                for short in BARE_CALL.findall(body):
                    scope = key.rpartition("::")[0]
                    for candidate in (f"{scope}::{short}", f"{local}::{short}"):
                        if candidate in writing and candidate != key:
                            writing[key] = f"{short}(...)"
                            break
                    if key in writing:
                        break
            if key in writing:
                changed = True
    return writing


def writer_methods(root, writes, helpers):
    """The writing methods of WRITER_CLASSES, as {".method": (first write, receiver names)}: the
    receivers are the names other files declare with the class's type. The writing functions of
    a namespace of the name come as {"Namespace::function": (first write, None)}."""
    found = {}
    for stem in WRITER_CLASSES:
        cls = os.path.basename(stem)
        if not os.path.exists(os.path.join(root, stem + ".cpp")):
            continue
        text = read(os.path.join(root, stem + ".cpp"))
        declared = text + read(os.path.join(root, stem + ".h"))
        bodies = {}
        spans = [(m.start(), body_end(text, m.end() - 1)) for m in NAMESPACE.finditer(text)
                 if m.group(1) == cls]
        for start, end, name, _ in definitions(text):
            if name.startswith(cls + "::") or (
                    "::" not in name and any(s < start < e for s, e in spans)):
                bodies[name.split("::")[-1]] = text[start:end]
        writing = {}
        for method, body in bodies.items():
            for _, what in writes.found(body, declared, helpers):
                writing[method] = what.split(" writes a record")[0]
                break
        changed = True
        while changed:
            changed = False
            for method, body in bodies.items():
                if method in writing:
                    continue
                for short in BARE_CALL.findall(body):
                    if short in writing and short != method:
                        writing[method] = f"{short}(...)"
                        changed = True
                        break
        for method, what in writing.items():
            key = f"{cls}::{method}" if spans else "." + method
            found[key] = (f"{cls}::{method} ({what})", None if spans else set())
    return found


def receivers_of(text, classes):
    names = set()
    for cls in classes:
        names.update(re.findall(r"\b%s\b\s*[*&]?\s*(\w+)\s*[;,)=({]" % re.escape(cls), text))
    return names


def wrappers(root, files, writes):
    """Functions that hand their own function argument to an edit call: calls of them are edit
    calls too. Followed until no more are found."""
    texts = [read(path) for path in files]
    changed = True
    while changed:
        changed = False
        for text in texts:
            spans = edit_spans(text, writes.edit_calls)
            for start, end, name, parameters in definitions(text):
                short = name.split("::")[-1]
                if short in writes.edit_calls:
                    continue
                for parameter in FUNCTION_PARAMETER.findall(parameters):
                    # Called inside the edit call, or handed to it as it is.
                    called = [m.start() for m in re.finditer(
                        r"\b%s\b" % re.escape(parameter), text[start:end])]
                    if any(s < start + c < e for c in called for s, e in spans):
                        writes.edit_calls.add(short)
                        changed = True
                        break


def check(root, qt_headers, watched=WATCHED, pending=None):
    pending = PENDING if pending is None else pending
    setters, classes = record_setters(root)
    setters |= MUTATORS | ENGINE_PICTURE_SETTERS
    shared = setters & qt_setters(qt_headers)
    writes = Writes(setters, shared, classes)
    files = watched_files(root, watched)
    wrappers(root, files, writes)
    helpers = helper_functions(root, writes)
    calls = dict(helpers)
    members = writer_methods(root, writes, helpers)
    writer_files = {os.path.join(root, stem + ext) for stem in WRITER_CLASSES
                    for ext in (".cpp", ".h")}
    writer_classes = [os.path.basename(stem) for stem in WRITER_CLASSES]
    findings = []
    for path in files:
        if os.path.normpath(path) in {os.path.normpath(p) for p in writer_files}:
            continue
        text = read(path)
        # A member is declared in the header of the same name.
        header = os.path.splitext(path)[0] + ".h"
        declared = text
        if path.endswith(".cpp") and os.path.exists(header):
            declared += read(header)
        receivers = receivers_of(declared, writer_classes)
        file_calls = dict(calls)
        for key, (what, _) in members.items():
            if key.startswith("."):
                file_calls[key] = (what, receivers)
                continue
            file_calls[key] = what
            scope, _, short = key.partition("::")
            if re.search(r"\busing\s+namespace\s+%s\s*;" % re.escape(scope), text):
                file_calls["~" + short] = what
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        found = [f"{rel}:{line_of(text, offset)}: {what}"
                 for offset, what in sorted(writes.found(text, declared, file_calls))]
        allowed = pending.get(rel, 0)
        if len(found) > allowed:
            findings.extend(found if not allowed else
                            [f"{rel}: {len(found)} writes, {allowed} pending"] + found)
    return findings


def counts(root, qt_headers, watched=WATCHED):
    """The writes around the project per folder, pending ones included."""
    per_folder = collections.Counter()
    for finding in check(root, qt_headers, watched, pending={}):
        per_folder[os.path.dirname(finding.split(":")[0])] += 1
    return per_folder


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--qt-headers", default="/usr/include/x86_64-linux-gnu/qt6")
    parser.add_argument("--counts", action="store_true",
                        help="print the writes per folder, pending ones included")
    args = parser.parse_args(argv)
    if args.counts:
        for folder, count in sorted(counts(args.root, args.qt_headers).items()):
            print(f"{count:5d} {folder}")
        return 0
    findings = check(args.root, args.qt_headers)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} record write(s) around the project: change the record through a "
              f"request method of EditingProject, or a write of the edit the window holds open")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
