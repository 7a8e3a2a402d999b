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
line. It also follows calls: a free or static function of app/AppExtention/ that writes a record,
itself or through another such function, counts as a write where it is called.

Every file of app/ is watched but the records themselves, the project and the helpers it writes
its pages with, and what builds records before they join the project or copies them for
production (UNWATCHED). The writes still made elsewhere are counted in PENDING, which may only
shrink; the video editor's and the chapter editor's run inside the project's open edit
(EditingProject::editTitle), which a reading of the text cannot tell from a write around it.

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
# Functions outside app/AppExtention/ that write the live project's records.
WRITING_FUNCTIONS = {"ProductionDiscModel::b_updateDvdMenuDuration"}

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
    "app/production/ClipValueMending.",
    "app/production/ProductionInput",
    "app/tests/",
]
WATCHED = ["app/**/*.h", "app/**/*.cpp"]
# Writes still made in place and told to the project afterwards, by file, until they go through
# the project. A file may have fewer writes than its count, never more: the counts only shrink.
# The video editor and the chapter editor, whose writes run inside the edit they hold open.
PENDING_EDITORS = {
    "app/chaptereditor/Controller/ChapterEditorWindowController.cpp": 10,
    "app/chaptereditor/Controller/ChapterMarkerRules.cpp": 2,
    "app/chaptereditor/Controller/ChapterSplit.cpp": 4,
    "app/videoeditor/Controller/COMVideoEditorWindowController.cpp": 2,
    "app/videoeditor/Controller/COMVideoEditorWindowControllerDelegate.cpp": 1,
    "app/videoeditor/Controller/COMVideoEditorWindowControllerSetting.cpp": 4,
    "app/videoeditor/Controller/VideoEditClipValues.cpp": 16,
    "app/videoeditor/Controller/VideoEditTrimRules.cpp": 2,
    "app/videoeditor/View/COMVEProgressBarGeometry.cpp": 5,
}
# The rest: the page dialogs' controls, the window's kit and production's own updates of the
# pages (some of production's writes are on the copies it makes, which the check cannot tell).
PENDING_OTHERS = {
    "app/AppExtention/DVDLibraryExtention.cpp": 11,
    "app/AppExtention/Document/OfflineClips.cpp": 3,
    "app/AppExtention/Function/ControllerFunction.cpp": 2,
    "app/AppExtention/TitleStillRefresh.cpp": 2,
    "app/Controller/EditControllers/BackgroundMusicWindowController.cpp": 13,
    "app/Controller/EditControllers/BackgroundPictureWindowController.cpp": 28,
    "app/Controller/EditControllers/ButtonEditWindowController.cpp": 12,
    "app/Controller/EditControllers/MenuTextStyleEditor.cpp": 6,
    "app/Controller/EditControllers/PageDialogRules.cpp": 1,
    "app/Controller/EditControllers/SettingWindowController.cpp": 8,
    "app/Controller/EditControllers/TitleTextEditWindowController.cpp": 47,
    "app/Controller/EditControllers/WarningViewWindowController.cpp": 6,
    "app/Controller/MainWindowController.cpp": 12,
    "app/Controller/MainWindowDocumentHost.cpp": 2,
    "app/Controller/MenuEditViewController.cpp": 4,
    "app/Controller/ProductionStartController.cpp": 2,
    "app/Controller/SourceListMoves.cpp": 1,
    "app/production/DVDMenuVideo.cpp": 7,
    "app/production/DVDMenuVideoFrameImage.cpp": 1,
    "app/production/DVDPlayer.cpp": 2,
    "app/production/DVDTitleVideo.cpp": 1,
    "app/production/MakeDVDVideo.cpp": 4,
    "app/production/ProductionDiscModel.cpp": 16,
}
PENDING = {**PENDING_EDITORS, **PENDING_OTHERS}
# Where the free and static functions that write records are looked for.
HELPERS = "app/AppExtention/**/*.cpp"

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
CALL = re.compile(r"(\(\*\w+\)|[A-Za-z_]\w*(?:\(\))?)\s*(->|\.)\s*([A-Za-z_]\w*)\s*\(")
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
    return re.sub(r"//[^\n]*", "", text)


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


class Writes:
    """The record writes of one file's text, line by line."""

    def __init__(self, setters, shared, classes):
        self.setters, self.shared, self.classes = setters, shared, classes

    def lines(self, text, declared):
        records = record_variables(text, self.classes)
        others = other_variables(declared, self.classes) - records
        for number, line in enumerate(text.split("\n"), 1):
            for receiver, _, name in CALL.findall(line):
                if name not in self.setters:
                    continue
                bare = re.sub(r"[()*]", "", receiver)
                if bare in others:
                    continue
                if name in self.shared and bare not in records:
                    continue
                yield number, f"{receiver}->{name}(...)"


DEFINITION = re.compile(
    r"^[A-Za-z_][\w:<>,\s\*&]*?\b((?:\w+::)*\w+)\s*\(([^;{}]*)\)\s*(?:const\s*)?\{",
    re.M)
NAMESPACE = re.compile(r"^namespace\s+(\w+)\s*\{", re.M)
QUALIFIED_CALL = re.compile(r"\b(\w+)::(\w+)\s*\(")
BARE_CALL = re.compile(r"(?<![\w.>:])([a-z_]\w*)\s*\(")
STATIC_DECL = re.compile(r"\bstatic\s+[^;(]*?\b(\w+)\s*\(")


def body_end(text, start):
    depth = 0
    for i in range(start, len(text)):
        if text[i] == "{":
            depth += 1
        elif text[i] == "}":
            depth -= 1
            if depth == 0:
                return i + 1
    return len(text)


def helper_functions(root, writes):
    """The free and static functions of app/AppExtention/ that write records, as Scope::name,
    each with the first write it makes (followed through the functions it calls)."""
    functions = {}  # Scope::name -> (file, body, file-local names)
    for path in sorted(glob.glob(os.path.join(root, HELPERS), recursive=True)):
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
    writing = {}
    for key, (path, body, text) in functions.items():
        for _, what in writes.lines(body, text):
            writing[key] = what
            break
    # Follow calls until nothing more is found: a function that calls a writing one writes.
    changed = True
    while changed:
        changed = False
        for key, (path, body, _) in functions.items():
            if key in writing:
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


def check(root, qt_headers, watched=WATCHED, pending=None):
    pending = PENDING if pending is None else pending
    setters, classes = record_setters(root)
    setters |= MUTATORS | ENGINE_PICTURE_SETTERS
    shared = setters & qt_setters(qt_headers)
    writes = Writes(setters, shared, classes)
    helpers = helper_functions(root, writes)
    helpers.update({name: name + "(...)" for name in WRITING_FUNCTIONS})
    findings = []
    for path in watched_files(root, watched):
        text = read(path)
        # A member is declared in the header of the same name.
        header = os.path.splitext(path)[0] + ".h"
        declared = text
        if path.endswith(".cpp") and os.path.exists(header):
            declared += read(header)
        rel = os.path.relpath(path, root).replace(os.sep, "/")
        found = []
        for number, what in writes.lines(text, declared):
            found.append(f"{rel}:{number}: {what} writes a record around the project")
        for number, line in enumerate(text.split("\n"), 1):
            for scope, short in QUALIFIED_CALL.findall(line):
                name = f"{scope}::{short}"
                if name in helpers:
                    found.append(f"{rel}:{number}: {name}(...) writes a record around the "
                                 f"project (through {helpers[name]})")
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
