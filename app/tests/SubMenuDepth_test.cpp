// Sub-menus nest no deeper than a project can be saved: the deepest chain the project allows
// saves, reads back whole and is kept on a signal, and one page deeper is refused before anything
// changes. The depth of a page counts the pages the archive nests it inside.

#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/SubMenuDepth.h"
#include "support/AppFakes.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// LeakSanitizer calls this hook at start-up for its default suppressions; the returned rule
// ignores leaks whose stack passes through libfontconfig, so only leaks elsewhere fail the run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

// Calls installLibraryEnvironment during static initialisation, so it has run before any test body
// builds a project; the bool exists only to hold that initialiser.
const bool libraryEnvironment = installLibraryEnvironment();

// Snapshots the project's disc, temporary data array and disc data with an empty path and returns
// the archive bytes. A failed snapshot records a non-fatal failure and yields an empty array. Two
// equal results mean the project's saved contents did not change.
QByteArray archiveOf(EditingProject &project)
{
    ProjectContents contents{project.dvd(), project.tempDataArray(), project.tempDvdData()};
    QString error;
    const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &error);
    EXPECT_TRUE(snapshot) << qPrintable(error);
    return snapshot ? snapshot->archive->data(&error) : QByteArray();
}

// The deepest page of contents, by SubMenuDepth's count.
int deepestPage(const DVDLibrary &dvd)
{
    // Starts at 0, so a disc without menus reports depth 0.
    int deepest = 0;
    for (const auto &page : dvd.menus())
        deepest = std::max(deepest, SubMenuDepth::pageDepth(dvd, page));
    return deepest;
}

// A named rule for growing a chain one page at a time; the main test runs each rule up to the
// maximum depth.
struct Chain
{
    const char *name;
    // The item the next sub-menu page hangs on, after page was made on item.
    std::function<DVDMenuItemRef(const DVDMenuRef &page, const DVDMenuItemRef &item)> next;
};

class SubMenuDepthTest : public ::testing::Test
{
protected:
    // Points XDG_DATA_HOME into this test's temporary directory and keeps the old value for
    // TearDown. The assert stops the test if the temporary directory could not be made.
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        m_dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_dataHome); }

    QTemporaryDir work;

private:
    QByteArray m_dataHome;
};

} // namespace

TEST(SubMenuDepthCount, PagesCountTheChainTheyAreWrittenInside)
{
    EditingProject project;
    auto title = std::make_shared<DVDTitleData>();
    title->setName(QStringLiteral("one"));
    project.insertTitles(0, {title});
    const DVDLibrary &dvd = *project.dvd();
    const DVDMenuRef first = dvd.menus().first();
    // The second main page counts 2, one more than the first, because the first leads to it.
    const DVDMenuRef second = project.addBlankPage();
    ASSERT_TRUE(second);
    const DVDMenuItemRef item = project.importTitleOnPage(second, title);
    ASSERT_TRUE(item);
    // Both sub-menu pages hang on the same item: sub1 is one below the item's page at depth 3, and
    // sub2 follows sub1 at 4.
    const DVDMenuRef sub1 = project.addSubMenuPage(item, title);
    const DVDMenuRef sub2 = project.addSubMenuPage(item, nullptr);
    ASSERT_TRUE(sub1 && sub2);
    // The first title item on sub1 becomes a parent, so nested hangs one level below sub1 and also
    // counts 4.
    const DVDMenuItemRef nestedParent = MenuTitleItems::currentPageTitles(*sub1).value(0);
    ASSERT_TRUE(nestedParent);
    const DVDMenuRef nested = project.addSubMenuPage(nestedParent, nullptr);
    ASSERT_TRUE(nested);

    const struct
    {
        const char *name;
        DVDMenuRef page;
        int depth;
    } rows[] = {
        {"the first main page", first, 1},
        {"the second main page, led to by the first", second, 2},
        {"a sub-menu's first page, one below its item's page", sub1, 3},
        {"a sub-menu's second page, led to by its first", sub2, 4},
        {"a page nested below a sub-menu page", nested, 4},
        {"no page", nullptr, 0},
    };
    // A null page counts 0, the last row.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SubMenuDepth::pageDepth(dvd, row.page), row.depth);
    }
    // A further page on item would follow sub2 at 4, giving 5; a page on nestedParent would follow
    // nested at 4, also 5.
    EXPECT_EQ(SubMenuDepth::newSubMenuPageDepth(dvd, item), 5);
    EXPECT_EQ(SubMenuDepth::newSubMenuPageDepth(dvd, nestedParent), 5);
    // Pins the limit that the chain test builds up to.
    EXPECT_EQ(SubMenuDepth::kMaxPageDepth, 160);
}

TEST(SubMenuDepthCount, ParentLinksInALoopStopAtThePages)
{
    auto dvd = std::make_shared<DVDLibrary>();
    auto a = std::make_shared<DVDMenu>();
    auto b = std::make_shared<DVDMenu>();
    auto itemA = std::make_shared<DVDMenuItem>();
    auto itemB = std::make_shared<DVDMenuItem>();
    a->setItems({itemA});
    b->setItems({itemB});
    // Each page hangs on the other's item, as only a damaged package can have it.
    a->setParent(itemB);
    b->setParent(itemA);
    dvd->setMenus({a, b});
    // Following parent links alone would cycle between a and b forever; the bound of 3 requires
    // the count to stop once the loop's two pages have been passed.
    EXPECT_LE(SubMenuDepth::pageDepth(*dvd, a), 3);
}

TEST_F(SubMenuDepthTest, TheDeepestChainSavesReadsBackAndIsKeptAndOneDeeperIsRefused)
{
    // The first rule hangs each new page on the first title item of the page just made, so every
    // page nests inside the one before. The second keeps the same item, so all pages are
    // successive pages of one sub-menu.
    const Chain chains[] = {
        {"sub-menus nested in sub-menus",
         [](const DVDMenuRef &page, const DVDMenuItemRef &) {
             return MenuTitleItems::currentPageTitles(*page).value(0);
         }},
        {"one sub-menu of many pages",
         [](const DVDMenuRef &, const DVDMenuItemRef &item) { return item; }},
    };
    for (const Chain &chain : chains) {
        SCOPED_TRACE(chain.name);
        // A fresh project per chain, so the two chains share no pages.
        EditingProject project;
        auto title = std::make_shared<DVDTitleData>();
        title->setName(QStringLiteral("one"));
        project.insertTitles(0, {title});
        // The item sits on the first main page at depth 1, and the chain grows from it.
        DVDMenuItemRef item = project.importTitleOnPage(project.dvd()->menus().first(), title);
        ASSERT_TRUE(item);
        // The first main page is the chain's first page.
        for (int depth = 2; depth <= SubMenuDepth::kMaxPageDepth; ++depth) {
            // Each pass adds one page, for depths 2 to kMaxPageDepth: 159 pages when the limit is
            // 160.
            const DVDMenuRef page = project.addSubMenuPage(item, title);
            ASSERT_TRUE(page) << "at depth " << depth;
            item = chain.next(page, item);
            ASSERT_TRUE(item);
        }
        // The 159 added pages plus the first main page give kMaxPageDepth menus.
        ASSERT_EQ(project.dvd()->menus().size(), SubMenuDepth::kMaxPageDepth);
        ASSERT_EQ(deepestPage(*project.dvd()), SubMenuDepth::kMaxPageDepth);

        // One deeper: nothing changes and nobody is told of a change.
        const QByteArray before = archiveOf(project);
        // A non-empty archive is needed, or the equality below would pass on two failed snapshots.
        ASSERT_FALSE(before.isEmpty());
        // Both signals are counted, because a refused add must emit neither the warning before a
        // change nor the page notice.
        int signalled = 0;
        QObject::connect(&project, &EditingProject::aboutToChange, [&] { ++signalled; });
        QObject::connect(&project, &EditingProject::pageAdded, [&] { ++signalled; });
        // The depth check refuses before any edit, and addSubMenuPage then returns null instead of
        // a page.
        EXPECT_FALSE(SubMenuDepth::canAddSubMenuPage(*project.dvd(), item));
        EXPECT_EQ(project.addSubMenuPage(item, title), nullptr);
        EXPECT_EQ(signalled, 0);
        // Identical bytes show that the refused add left every saved part of the project
        // untouched.
        EXPECT_EQ(archiveOf(project), before);

        // Saved and read back whole.
        ProjectContents contents{project.dvd(), project.tempDataArray(), project.tempDvdData()};
        // The chain's name makes the file name, so each chain writes its own package in the
        // temporary directory.
        const QString saved = work.filePath(QStringLiteral("%1.dwproj").arg(chain.name));
        QString error;
        const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &error);
        ASSERT_TRUE(snapshot) << qPrintable(error);
        ASSERT_TRUE(ProjectPackage::writePackage(
            *snapshot, saved, ProjectPackage::WriteMode::Replace, nullptr, &error))
            << qPrintable(error);
        // Reading back checks both the page count and the deepest depth, so the nesting survived
        // and not only the pages.
        const auto read = ProjectPackage::readPackage(saved, &error);
        ASSERT_TRUE(read) << qPrintable(error);
        EXPECT_EQ(read->dvd->menus().size(), SubMenuDepth::kMaxPageDepth);
        EXPECT_EQ(deepestPage(*read->dvd), SubMenuDepth::kMaxPageDepth);

        // What a termination signal keeps of the unsaved edits reads back whole too.
        const QString kept
            = UnsavedEditsPackage::write(contents, QString(), QStringLiteral("Untitled"), &error);
        // An empty path is the failure result; error then says why.
        ASSERT_FALSE(kept.isEmpty()) << qPrintable(error);
        const auto keptRead = ProjectPackage::readPackage(kept, &error);
        ASSERT_TRUE(keptRead) << qPrintable(error);
        EXPECT_EQ(keptRead->dvd->menus().size(), SubMenuDepth::kMaxPageDepth);
        EXPECT_EQ(deepestPage(*keptRead->dvd), SubMenuDepth::kMaxPageDepth);
    }
}
