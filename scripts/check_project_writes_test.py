#!/usr/bin/env python3
"""Tests of check_project_writes.py on small trees made at test time: a planted direct write of a
record from a view is found with its file and line; writes through the project, display-only state
and a widget's setter that shares a record setter's name are not."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_project_writes  # noqa: E402

RECORD = """#pragma once
class DVDMenuItem : public QObject
{
public:
    void setJump(const ObjectRef &jump);
    void setFrame(const QRectF &frame);
};
using DVDMenuItemRef = std::shared_ptr<DVDMenuItem>;
"""
TITLE = """#pragma once
class DVDTitleData : public CodingBase
{
public:
    void setIsExpand(bool expand) { m_isExpand = expand; }
    void setMediaArray(const MediaDataList &medias) { m_mediaArray = medias; }
};
"""
QT_FRAME = """class QLineEdit : public QWidget
{
public:
    void setFrame(bool);
};
"""


class Tree:
    def __init__(self, files):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        files = dict(files)
        files.setdefault("Platterkit/model/DVDMenuItem.h", RECORD)
        files.setdefault("app/AppExtention/Convert/DVDTitleData.h", TITLE)
        files.setdefault("qt/QtWidgets/qlineedit.h", QT_FRAME)
        for path, text in files.items():
            full = os.path.join(self.root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)

    def findings(self):
        return check_project_writes.check(self.root, os.path.join(self.root, "qt"))


class ProjectWritesCheck(unittest.TestCase):
    def tree(self, files):
        made = Tree(files)
        self.addCleanup(made.dir.cleanup)
        return made

    def test_a_planted_direct_write_from_a_view_is_found_with_its_line(self):
        tree = self.tree({"app/View/MenuEditView/ShapeView.cpp": (
            "void ShapeView::dropEvent(QDropEvent *event)\n"
            "{\n"
            "    const DVDMenuItemRef slot = m_draggedInItem.lock();\n"
            "    slot->setJump(title);\n"
            "}\n")})
        findings = tree.findings()
        self.assertEqual(len(findings), 1, findings)
        self.assertTrue(findings[0].startswith("app/View/MenuEditView/ShapeView.cpp:4:"),
                        findings[0])
        self.assertIn("setJump", findings[0])

    def test_the_title_list_controllers_are_watched_too(self):
        for path in ("app/Controller/SourceListMoves.cpp",
                     "app/Controller/SourceViewController.cpp",
                     "app/Controller/MenuEditViewController.cpp"):
            with self.subTest(path=path):
                tree = self.tree({path: "    target->setMediaArray(clips);\n"})
                self.assertEqual(len(tree.findings()), 1)

    def test_writes_through_the_project_and_display_state_pass(self):
        tree = self.tree({
            "app/View/SourceView/SourceTableView.cpp": (
                "    title->setIsExpand(false);\n"
                "    // slot->setJump(title); a comment is no call\n"),
            "app/Controller/SourceListMoves.cpp": (
                "void f(EditingProject &project)\n"
                "{\n"
                "    project.requestMoveClip(1, 0, 2, -1);\n"
                "}\n"),
            # A file outside the watched folders may write (the project itself).
            "app/AppExtention/Document/EditingProject.cpp": "    slot->setJump(title);\n",
        })
        self.assertEqual(tree.findings(), [])

    def test_a_setter_named_as_a_widgets_counts_only_on_a_record(self):
        tree = self.tree({"app/View/MainView/SomeView.cpp": (
            "void SomeView::build(const DVDMenuItemRef &item)\n"
            "{\n"
            "    QLineEdit *field = new QLineEdit(this);\n"
            "    field->setFrame(false);\n"
            "    item->setFrame(QRectF(0, 0, 10, 10));\n"
            "}\n")})
        findings = tree.findings()
        self.assertEqual(len(findings), 1, findings)
        self.assertTrue(findings[0].startswith("app/View/MainView/SomeView.cpp:5:"), findings[0])

    def test_the_program_as_it_stands_passes(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        self.assertEqual(check_project_writes.check(root, "/usr/include/x86_64-linux-gnu/qt6"), [])


if __name__ == "__main__":
    unittest.main()
