#!/usr/bin/env python3
"""Fails when a message box is built anywhere in app/ but the alert presenter's own files.

Every alert of the program goes through the alert presenter, so that the quit can answer it and the
tests can script it. The check reads every source file of app/ (the tests too) and reports each line
that builds a message box: `new QMessageBox`, a `QMessageBox` variable or member made in place, a
`QMessageBox` made by std::make_unique or std::make_shared, or one of its static question
functions. Outside the tests, even naming the class is reported: a product file has no reason to.
"""
import os
import re
import sys

ALLOWED = {"app/Controller/Panels/MessageBoxAlerts.h", "app/Controller/Panels/MessageBoxAlerts.cpp"}
BUILDS = [
    re.compile(r"\bnew\s+QMessageBox\b"),
    re.compile(r"\bmake_(unique|shared)\s*<\s*QMessageBox\s*>"),
    re.compile(r"\bQMessageBox::(information|warning|critical|question|about|aboutQt)\s*\("),
    # A variable made in place: "QMessageBox box(" or "QMessageBox box{" (not a pointer or a
    # reference).
    re.compile(r"\bQMessageBox\s+\w+\s*[({;]"),
]
NAMED = re.compile(r"\bQMessageBox\b")
COMMENT = re.compile(r"//.*$")


def is_test(rel):
    return "/tests/" in rel


def check(root):
    found = []
    base = os.path.join(root, "app")
    for dirpath, dirnames, filenames in os.walk(base):
        dirnames.sort()
        for name in sorted(filenames):
            if not name.endswith((".h", ".cpp")):
                continue
            full = os.path.join(dirpath, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            if rel in ALLOWED:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    code = COMMENT.sub("", line)
                    if any(p.search(code) for p in BUILDS) or (
                            not is_test(rel) and NAMED.search(code)):
                        found.append(f"{rel}:{number}: {line.strip()}")
    return found


def main(root):
    found = check(root)
    for line in found:
        print(f"message box outside the alert presenter: {line}")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
