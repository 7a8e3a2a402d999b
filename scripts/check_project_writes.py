#!/usr/bin/env python3
"""Fails when a view or a controller that must write through the project calls a record setter.

The project (EditingProject) is the one writer of the records it owns: the disc model's pages,
items and resources, the titles and clips, the style records and the disc-wide settings. The
windows change them through its request methods, which check, apply the change whole, emit the
one signal that names it and mark the project edited. A view, or a controller in WATCHED, that
calls a record's setter itself writes around the project: its views are never told and the edit
is never marked. The check reads every setter declared by the record headers and reports each
call of one from a watched file, with its line.

A setter whose name Qt also uses (setDuration, setName, ...) counts only where its receiver is
declared in the same file with a record type; display-only state that no package keeps (which
rows of the list are unfolded, the row views, a dragged picture) is never an edit and is allowed.
"""
import argparse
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
]
# Where no record is written: every view, and the controllers of the canvas and the title list.
WATCHED = [
    "app/View/**/*.h",
    "app/View/**/*.cpp",
    "app/Controller/MenuEditViewController.cpp",
    "app/Controller/SourceViewController.cpp",
    "app/Controller/SourceListMoves.cpp",
]
# Display-only state: not kept as an edit (which rows are unfolded, the row views, a dragged
# picture, the page the editor shows), and the text object's link back to the item it styles.
DISPLAY_ONLY = {"setIsExpand", "setTitleView", "setMediaDataView", "setDraggedImage",
                "setCurrentMenu", "setMenuItem"}

SETTER_DECL = re.compile(r"\bvoid\s+(set[A-Z_]\w*)\s*\(")
CLASS_DECL = re.compile(r"^\s*class\s+(\w+)(?:\s+final)?\s*(?::|$|\{)", re.M)
CALL = re.compile(r"([A-Za-z_]\w*(?:\(\))?)\s*(->|\.)\s*(set[A-Z_]\w*)\s*\(")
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


def check(root, qt_headers, watched=WATCHED):
    setters, classes = record_setters(root)
    shared = setters & qt_setters(qt_headers)
    findings = []
    files = set()
    for pattern in watched:
        files.update(glob.glob(os.path.join(root, pattern), recursive=True))
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = strip_comments(f.read())
        records = record_variables(text, classes)
        # A member is declared in the header of the same name.
        header = os.path.splitext(path)[0] + ".h"
        declared = text
        if path.endswith(".cpp") and os.path.exists(header):
            with open(header, encoding="utf-8", errors="replace") as f:
                declared += strip_comments(f.read())
        others = other_variables(declared, classes) - records
        for number, line in enumerate(text.split("\n"), 1):
            for receiver, _, name in CALL.findall(line):
                if name not in setters:
                    continue
                bare = receiver.rstrip("()")
                if bare in others:
                    continue
                if name in shared and bare not in records:
                    continue
                rel = os.path.relpath(path, root)
                findings.append(f"{rel}:{number}: {receiver}->{name}(...) writes a record "
                                f"around the project")
    return findings


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(__file__), ".."))
    parser.add_argument("--qt-headers", default="/usr/include/x86_64-linux-gnu/qt6")
    args = parser.parse_args(argv)
    findings = check(args.root, args.qt_headers)
    for finding in findings:
        print(finding)
    if findings:
        print(f"{len(findings)} direct record write(s): change the record through a request "
              f"method of EditingProject instead")
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
