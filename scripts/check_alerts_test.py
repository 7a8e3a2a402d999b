#!/usr/bin/env python3
"""Tests of check_alerts.py on small trees made at test time: a message box planted in a product
file or built in a test is found with its file and line; the presenter's own file, a test that only
looks at the presenter's boxes, and a comment are not."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_alerts  # noqa: E402


class Tree:
    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        for rel, text in files.items():
            path = os.path.join(self.dir.name, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)

    def found(self):
        return check_alerts.check(self.dir.name)


PRESENTER = "void f() { auto *box = new QMessageBox(QMessageBox::Warning, t, m, {}, w); }\n"
LOOKS = "auto *box = qobject_cast<QMessageBox *>(alerts.window(id));\nQMessageBox *b = nullptr;\n"


class CheckAlerts(unittest.TestCase):
    def test_clean_tree_passes(self):
        tree = Tree({
            "app/Controller/Panels/MessageBoxAlerts.cpp": PRESENTER,
            "app/tests/Controller/Look_test.cpp": LOOKS,
            "app/Controller/Quiet.cpp": "// A QMessageBox used to stand here.\nint x;\n",
        })
        self.assertEqual(tree.found(), [])

    def test_planted_boxes_are_found(self):
        cases = {
            "app/View/Planted.cpp": ("int a;\nauto *b = new QMessageBox(w);\n", 2),
            "app/Controller/Static.cpp": ("QMessageBox::information(nullptr, t, m);\n", 1),
            "app/Controller/Local.cpp": ("void f()\n{\n    QMessageBox box(w);\n}\n", 3),
            "app/main.cpp": ("#include <QMessageBox>\n", 1),
            "app/tests/Controller/Builds_test.cpp": (
                "auto box = std::make_unique<QMessageBox>();\n", 1),
        }
        for rel, (text, line) in cases.items():
            with self.subTest(rel):
                tree = Tree({"app/Controller/Panels/MessageBoxAlerts.cpp": PRESENTER, rel: text})
                found = tree.found()
                self.assertEqual(len(found), 1, found)
                self.assertTrue(found[0].startswith(f"{rel}:{line}:"), found)


if __name__ == "__main__":
    unittest.main()
