#!/usr/bin/env python3
"""Tests of check_project_writes.py on small trees made at test time: a planted direct write of a
record from a view is found with its file and line, and so is a write through a helper function of
app/AppExtention/, followed through the helpers it calls; writes through the project, display-only
state, the folders that may write, and a widget's setter that shares a record setter's name are
not. A write inside an edit the project makes, or on a record the function has just made, is
through the project; an editor's rules, a class's methods or a namespace's functions, count where
they are called."""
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

    def findings(self, pending=None):
        return check_project_writes.check(self.root, os.path.join(self.root, "qt"),
                                          pending=pending or {})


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

    def test_a_planted_helper_write_is_found_where_the_helper_is_called(self):
        helpers = {
            # A namespace's free function that writes the item itself.
            "app/AppExtention/PageTweaks.cpp": (
                "namespace PageTweaks {\n"
                "void shrink(DVDMenuItem &item)\n"
                "{\n"
                "    item.setFrame(QRectF(0, 0, 1, 1));\n"
                "}\n"
                "void tidy(const DVDMenuItemRef &item)\n"
                "{\n"
                "    shrink(*item);\n"
                "}\n"
                "} // namespace PageTweaks\n"),
            # A class's static function that writes through the namespace's helper.
            "app/AppExtention/ItemKit.h": (
                "class ItemKit\n{\npublic:\n    static void fit(const DVDMenuItemRef &item);\n"
                "    void draw(const DVDMenuItemRef &item);\n};\n"),
            "app/AppExtention/ItemKit.cpp": (
                "void ItemKit::fit(const DVDMenuItemRef &item)\n"
                "{\n"
                "    PageTweaks::tidy(item);\n"
                "}\n"
                "void ItemKit::draw(const DVDMenuItemRef &item)\n"
                "{\n"
                "    PageTweaks::tidy(item);\n"
                "}\n"),
        }
        for call, through in (("PageTweaks::shrink(*item);", "setFrame"),
                              ("PageTweaks::tidy(item);", "shrink"),
                              ("ItemKit::fit(item);", "PageTweaks::tidy")):
            with self.subTest(call=call):
                tree = self.tree({**helpers, "app/Controller/EditControllers/SomeDialog.cpp": (
                    "void SomeDialog::okAction(const DVDMenuItemRef &item)\n"
                    "{\n"
                    "    " + call + "\n"
                    "}\n")})
                # The helper's own write is one around the project too.
                self.assertIn("app/AppExtention/PageTweaks.cpp:4:", "\n".join(tree.findings()))
                findings = [f for f in tree.findings() if f.startswith("app/Controller/")]
                self.assertEqual(len(findings), 1, findings)
                self.assertTrue(
                    findings[0].startswith("app/Controller/EditControllers/SomeDialog.cpp:3:"),
                    findings[0])
                self.assertIn(through, findings[0])
        # A member function that is not static is the object's own business, and a helper that
        # only reads is no write.
        tree = self.tree({**helpers,
                          "app/AppExtention/Reads.cpp": (
                              "namespace Reads {\nQRectF frameOf(const DVDMenuItemRef &item)\n"
                              "{\n    return item->frame();\n}\n}\n"),
                          "app/Controller/SomeView.cpp": (
                              "void SomeView::paint(const DVDMenuItemRef &item)\n{\n"
                              "    m_kit.draw(item);\n    Reads::frameOf(item);\n}\n")})
        self.assertEqual([f for f in tree.findings() if f.startswith("app/Controller/")], [])

    def test_faces_movies_and_mutators_not_named_set_are_records(self):
        tree = self.tree({
            "Platterkit/model/DVDMenu.h": (
                "class DVDMenu : public QObject\n{\npublic:\n"
                "    void updateBackgroundImage();\n};\n"),
            "app/AppExtention/EffectTextImage.h": (
                "class EffectTextImage : public QObject\n{\npublic:\n"
                "    void setTextString(const QString &text);\n};\n"),
            "app/AppExtention/Convert/VCMovie.h": (
                "class VCMovie : public QObject\n{\npublic:\n"
                "    void setTrimArray(const MovieTrimItemList &trims);\n"
                "    void setCurrentTime(int64_t t);\n};\n"),
            "app/Controller/EditControllers/SomeDialog.cpp": (
                "void SomeDialog::apply(const std::shared_ptr<EffectTextImage> &face,\n"
                "                       const std::shared_ptr<VCMovie> &movie, DVDMenu *page)\n"
                "{\n"
                "    face->setTextString(QString());\n"
                "    movie->setTrimArray({});\n"
                "    movie->setRotate(90);\n"
                "    page->updateBackgroundImage();\n"
                "    movie->setCurrentTime(0);\n"
                "}\n"),
        })
        lines = sorted(int(f.split(":")[1]) for f in tree.findings())
        self.assertEqual(lines, [4, 5, 6, 7], tree.findings())

    def test_a_write_at_the_end_of_a_chain_or_on_a_list_element_is_found(self):
        tree = self.tree({"app/Controller/SomeView.cpp": (
            "void SomeView::drop(const DVDTitleDataRef &title, const QList<DVDMenuItemRef> &items)\n"
            "{\n"
            "    title->first()->setMediaArray({});\n"
            "    items[0]->setJump(title);\n"
            "    items.first()->setJump(title);\n"
            "}\n")})
        lines = sorted(int(f.split(":")[1]) for f in tree.findings())
        self.assertEqual(lines, [3, 4, 5], tree.findings())

    def test_every_folder_of_the_application_is_watched_but_those_that_may_write(self):
        write = "    item->setJump(title);\n"
        for path, found in (("app/production/SomeStep.cpp", 1),
                            ("app/videoeditor/Controller/SomeEditor.cpp", 1),
                            ("app/AppExtention/Function/SomeFunction.cpp", 1),
                            ("app/AppExtention/Convert/DVDTitleData.cpp", 0),
                            ("app/AppExtention/Document/NewProjectBuilder.cpp", 0),
                            ("app/AppExtention/Document/ProjectPackage.cpp", 0),
                            ("app/production/ProductionInput.cpp", 0),
                            ("app/tests/SomeFixture.cpp", 0)):
            with self.subTest(path=path):
                tree = self.tree({path: "void f(const DVDMenuItemRef &item)\n{\n" + write
                                  + "}\n"})
                self.assertEqual(len(tree.findings()), found, tree.findings())

    def test_writes_inside_an_edit_or_on_a_record_just_made_are_through_the_project(self):
        kit = {
            "app/AppExtention/ItemKit.h": (
                "class ItemKit\n{\npublic:\n    static DVDMenuItemRef item();\n};\n"),
            # A factory: the item it writes is the one it makes and returns.
            "app/AppExtention/ItemKit.cpp": (
                "DVDMenuItemRef ItemKit::item()\n"
                "{\n"
                "    auto made = std::make_shared<DVDMenuItem>();\n"
                "    made->setJump(nullptr);\n"
                "    return made;\n"
                "}\n"),
            # A factory of a nested namespace's, known by its last name.
            "app/production/ProductionDiscModel.cpp": (
                "namespace Discwright::ProductionDiscModel {\n"
                "DVDMenuItemRef built()\n"
                "{\n"
                "    auto made = std::make_shared<DVDMenuItem>();\n"
                "    return made;\n"
                "}\n"
                "} // namespace Discwright::ProductionDiscModel\n"),
        }
        wrapper = (
            "bool SomeDialog::editClip(const std::function<bool()> &write)\n"
            "{\n"
            "    bool written = false;\n"
            "    return m_project->editTitle(m_title, [&] { written = write(); }) && written;\n"
            "}\n")
        handing_on = (
            "bool SomeDialog::writeSettings(const std::function<bool()> &write)\n"
            "{\n"
            "    return m_project->editSettings(write);\n"
            "}\n")
        not_a_wrapper = (
            "bool SomeDialog::later(const std::function<void()> &write)\n"
            "{\n"
            "    m_project->editTitle(m_title, {});\n"
            "    write();\n"
            "    return true;\n"
            "}\n")
        for name, body, found in (
                ("in the project's edit write",
                 "    m_project->editItem(item, [&] {\n        item->setJump(r);\n    });\n", 0),
                ("in the project's readying write of a title",
                 "    m_project->prepareTitle(m_title, [&] {\n        item->setJump(r);\n    });\n",
                 0),
                ("in a wrapper that hands its function to the project",
                 "    editClip([&] {\n        item->setJump(r);\n        return true;\n    });\n",
                 0),
                ("in a wrapper that hands its function on as it is",
                 "    writeSettings([&] {\n        item->setJump(r);\n        return true;\n    });\n",
                 0),
                ("on a record the function made",
                 "    auto fresh = std::make_shared<DVDMenuItem>();\n    fresh->setJump(r);\n", 0),
                ("on a factory's record", "    auto fresh = ItemKit::item();\n"
                 "    fresh->setJump(r);\n", 0),
                ("on a nested namespace's factory's record",
                 "    auto fresh = ProductionDiscModel::built();\n    fresh->setJump(r);\n", 0),
                ("after the edit was announced", "    m_project->editItem(item, {});\n"
                 "    item->setJump(r);\n", 1),
                ("in a function that runs its function outside the project",
                 "    later([&] { item->setJump(r); });\n", 1),
                ("on a record the function did not make", "    auto fresh = m_page->first();\n"
                 "    fresh->setJump(r);\n", 1)):
            with self.subTest(name):
                tree = self.tree({**kit, "app/Controller/EditControllers/SomeDialog.cpp": (
                    wrapper + handing_on + not_a_wrapper
                    + "void SomeDialog::apply(const DVDMenuItemRef &item, const QRectF &r)\n{\n"
                    + body + "}\n")})
                findings = tree.findings()
                self.assertEqual(len(findings), found, findings)

    def test_an_editors_rules_count_where_they_are_called(self):
        rules = {
            "app/videoeditor/Controller/VideoEditClipValues.h": (
                "class VideoEditClipValues\n{\npublic:\n    bool moveTo(const QRectF &r);\n"
                "    bool place(const QRectF &r);\n    QRectF frame() const;\n"
                "private:\n    DVDMenuItemRef m_item;\n};\n"),
            "app/videoeditor/Controller/VideoEditClipValues.cpp": (
                "bool VideoEditClipValues::moveTo(const QRectF &r)\n{\n"
                "    m_item->setJump(r);\n    return true;\n}\n"
                "bool VideoEditClipValues::place(const QRectF &r)\n{\n"
                "    return moveTo(r);\n}\n"
                "QRectF VideoEditClipValues::frame() const\n{\n    return m_item->frame();\n}\n"),
        }
        for call, found in (("m_values.place(r);", 1),
                            ("m_values.frame();", 0),
                            ("m_project->editTitle(m_title, [&] { m_values.place(r); });", 0)):
            with self.subTest(call=call):
                tree = self.tree({**rules, "app/videoeditor/Controller/SomeEditor.h": (
                    "class SomeEditor\n{\n    VideoEditClipValues m_values;\n};\n"),
                    "app/videoeditor/Controller/SomeEditor.cpp": (
                        "void SomeEditor::drag(const QRectF &r)\n{\n    " + call + "\n}\n")})
                findings = tree.findings()
                self.assertEqual(len(findings), found, findings)
                if found:
                    self.assertIn("SomeEditor.cpp:3:", findings[0])
                    self.assertIn("VideoEditClipValues::place", findings[0])

    def test_a_namespace_of_an_editors_rules_counts_where_its_functions_are_called(self):
        rules = {
            "app/chaptereditor/Controller/ChapterSplit.h": (
                "namespace ChapterSplit {\nResult prepareSplit(const DVDMenuItemRef &item);\n"
                "void splitClip(const DVDMenuItemRef &item, const Result &prepared);\n}\n"),
            "app/chaptereditor/Controller/ChapterSplit.cpp": (
                "namespace ChapterSplit {\n\n"
                "Result prepareSplit(const DVDMenuItemRef &item)\n{\n"
                "    return Result{item->frame()};\n}\n\n"
                "void rewrite(const DVDMenuItemRef &item, const Result &prepared)\n{\n"
                "    item->setFrame(prepared.frame);\n}\n\n"
                "void splitClip(const DVDMenuItemRef &item, const Result &prepared)\n{\n"
                "    rewrite(item, prepared);\n}\n\n"
                "} // namespace ChapterSplit\n"),
        }
        for name, text, found in (
                ("a qualified call",
                 "    ChapterSplit::splitClip(item, ChapterSplit::prepareSplit(item));\n", 1),
                ("a call after a using-directive",
                 "    splitClip(item, prepareSplit(item));\n", 1),
                ("a function that writes nothing", "    ChapterSplit::prepareSplit(item);\n", 0),
                ("a call inside the edit",
                 "    const auto prepared = ChapterSplit::prepareSplit(item);\n"
                 "    m_project->editTitle(m_title, [&] { ChapterSplit::splitClip(item, prepared); "
                 "});\n", 0)):
            with self.subTest(name):
                tree = self.tree({**rules, "app/chaptereditor/Controller/SomeEditor.cpp": (
                    "using namespace ChapterSplit;\n\n"
                    "void SomeEditor::split(const DVDMenuItemRef &item)\n{\n" + text + "}\n")})
                findings = tree.findings()
                self.assertEqual(len(findings), found, findings)
                if found:
                    self.assertIn("SomeEditor.cpp:5:", findings[0])
                    self.assertIn("ChapterSplit::splitClip", findings[0])

    def test_pending_writes_may_shrink_but_never_grow(self):
        path = "app/chaptereditor/Controller/SomeEditor.cpp"
        tree = self.tree({path: "    item->setJump(a);\n    item->setJump(b);\n"})
        self.assertEqual(tree.findings(pending={path: 2}), [])
        self.assertEqual(tree.findings(pending={path: 3}), [])
        findings = tree.findings(pending={path: 1})
        self.assertEqual(len(findings), 3, findings)
        self.assertIn("2 writes, 1 pending", findings[0])

    def test_the_program_as_it_stands_passes(self):
        root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
        self.assertEqual(check_project_writes.check(root, "/usr/include/x86_64-linux-gnu/qt6"), [])


if __name__ == "__main__":
    unittest.main()
