// The dvdauthor control file: golden documents of whole discs and the navigation commands.

#include "Platterkit/authoring/DVDAuthorXML.h"
#include "Platterkit/authoring/MenuButtons.h"
#include "Platterkit/model/DVDLibrary.h"
#include "support/TestMenus.h"
#include "support/TestTitles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Platterkit::MenuButtons;
using namespace testing_support;

namespace {

QString golden(const QString &name)
{
    // DW_SOURCE_DIR has to expand to a string literal, since it is joined to the folder by literal
    // concatenation; the golden files are therefore read from the source tree, not the build tree.
    return QStringLiteral(DW_SOURCE_DIR "/Platterkit/tests/data/") + name;
}

// Compares with a golden file byte for byte. DW_UPDATE_GOLDEN=1 rewrites the file instead, for a
// person to review in the diff.
void expectGolden(const QString &actual, const QString &name)
{
    const QString path = golden(name);
    // Only the exact value 1 rewrites the file, since an unset or non-numeric variable reads as 0.
    // The file is still read back and compared below, so an update run passes whenever the write
    // worked.
    if (qEnvironmentVariableIntValue("DW_UPDATE_GOLDEN") == 1) {
        QFile out(path);
        // An ASSERT in a void helper returns from the helper only; the failure is recorded, but
        // the calling test goes on.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(actual.toUtf8());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
    const QByteArray expected = file.readAll();
    // Both sides are compared as std::string, so a mismatch prints the two documents in full.
    EXPECT_EQ(actual.toUtf8().toStdString(), expected.toStdString())
        << "golden file " << qPrintable(name);
}

// dvdauthor's own schema accepts the document.
void expectValidForDvdauthor(const QString &document)
{
    const QString schema = QStringLiteral("/usr/share/dvdauthor/dvdauthor.xsd");
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    // GTEST_SKIP leaves only this helper and marks the test skipped; any checks the caller makes
    // afterwards still run.
    if (xmllint.isEmpty() || !QFile::exists(schema)) {
        GTEST_SKIP() << "xmllint or the dvdauthor schema is missing";
    }
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("author.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(document.toUtf8());
    // Closing flushes the document, so xmllint reads all of it rather than a partly written file.
    file.close();
    QProcess lint;
    // --noout stops xmllint from echoing the document, so its exit code is the only answer: 0 when
    // the document is valid against the schema.
    lint.start(xmllint, {QStringLiteral("--noout"), QStringLiteral("--schema"), schema, path});
    // A run that takes longer than 30 s fails here instead of hanging the test.
    ASSERT_TRUE(lint.waitForFinished(30000));
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

// The disc of the worked example: 4:3 NTSC, two normal titles (chapters of 300, 300 and 120 s, and
// one chapter), one page whose first two elements lead to the titles and whose other elements are
// buttons without jumps; menuLoop on.
struct WorkedExample
{
    std::shared_ptr<DVDLibrary> library = std::make_shared<DVDLibrary>();
    std::shared_ptr<TestTitleVideo> first
        = TestTitleVideo::make(QStringLiteral("A"), {300, 300, 120});
    std::shared_ptr<TestTitleVideo> second = TestTitleVideo::make(QStringLiteral("B"), {45});
    DVDMenuRef page = makeTemplatePage(2);

    WorkedExample()
    {
        library->setFormat(0);
        library->setAspectType(0);
        library->setMenuLoop(true);
        library->setTitles({first, second});
        library->setMenus({page});
        // The current menu is a page of its own, separate from the one page listed in the disc's
        // menus.
        library->setCurrentMenu(makeTemplatePage(2));
        // Only elements 0 and 1 get targets here; the rest keep whatever makeTemplatePage gave
        // them.
        leadTo(page->items()[0], first);
        leadTo(page->items()[1], second);
    }

    // setTitles replaces the whole list, so first and second keep their title numbers 1 and 2 and
    // the new title becomes title 3.
    void addWarningTitle()
    {
        auto warning = TestTitleVideo::make(QStringLiteral("W"), {5}, true);
        library->setTitles({first, second, warning});
    }
};

} // namespace

TEST(DVDAuthorXML, WorkedExample)
{
    WorkedExample disc;
    const QString document = DVDAuthorXML(*disc.library).authorContent();
    expectGolden(document, QStringLiteral("author_worked_example.xml"));
    expectValidForDvdauthor(document);
}

TEST(DVDAuthorXML, WithoutMenus)
{
    WorkedExample disc;
    disc.library->setNoMenu(true);
    const QString document = DVDAuthorXML(*disc.library).authorContent();
    expectGolden(document, QStringLiteral("author_no_menu.xml"));
    expectValidForDvdauthor(document);
}

TEST(DVDAuthorXML, WithAWarningTitle)
{
    WorkedExample disc;
    disc.addWarningTitle();
    const QString document = DVDAuthorXML(*disc.library).authorContent();
    expectGolden(document, QStringLiteral("author_warning_title.xml"));
    expectValidForDvdauthor(document);

    // Starting with the first title: the disc starts the auto-play register and the warning
    // title's end goes to title 1.
    disc.library->setPlayFirstTitle(true);
    const QString playFirst = DVDAuthorXML(*disc.library).authorContent();
    EXPECT_TRUE(playFirst.contains(
        QLatin1String("<fpc>g1=0;g2=0;g3=0;g4=0;g5=0; g4=1;jump title 1;</fpc>")));
    EXPECT_TRUE(playFirst.contains(QLatin1String(
        "<pgc><vob file=\"title2.dvd\"  /><post>g5=93; jump title 1;</post></pgc>\n")));
}

TEST(DVDAuthorXML, HeadersFollowTheStandardAndAspect)
{
    struct Row
    {
        const char *name;
        qint64 format;
        qint64 aspect;
        const char *titleHeader;
    };
    const Row rows[] = {
        {"PAL 16:9", 1, 1, "<video aspect=\"16:9\" resolution=\"720x576\" />"},
        {"PAL 4:3", 1, 0, "<video aspect=\"4:3\" resolution=\"720x576\" />"},
        {"format 2 is NTSC", 2, 0, "<video aspect=\"4:3\" resolution=\"720x480\" />"},
        {"aspect 2 is 4:3", 0, 2, "<video aspect=\"4:3\" resolution=\"720x480\" />"},
    };
    // Each row builds a fresh disc, so one row's format and aspect cannot carry over into the
    // next.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        WorkedExample disc;
        disc.library->setFormat(row.format);
        disc.library->setAspectType(row.aspect);
        const QString document = DVDAuthorXML(*disc.library).authorContent();
        QString menuHeader = QString::fromLatin1(row.titleHeader);
        // The menu header differs from the title header only by a second space before the tag end.
        // For example, <video aspect="4:3" resolution="720x576" /> becomes the same text with "
        // />".
        menuHeader.replace(QLatin1String(" />"), QLatin1String("  />"));
        EXPECT_TRUE(
            document.contains(QLatin1String("<titles>\n") + QLatin1String(row.titleHeader)));
        EXPECT_TRUE(document.contains(QLatin1String("<menus>\n") + menuHeader));
    }
}

TEST(DVDAuthorXML, MenuVideoOptionsHook)
{
    // The override's text goes between the resolution and the tag end, with a single space on each
    // side.
    struct Widescreen : DVDAuthorXML
    {
        using DVDAuthorXML::DVDAuthorXML;
        QString customDVDMenuVideoOptions() const override
        {
            return QStringLiteral("widescreen=\"nopanscan\"");
        }
    };
    WorkedExample disc;
    EXPECT_TRUE(
        Widescreen(*disc.library)
            .authorContent()
            .contains(QLatin1String(
                "<video aspect=\"4:3\" resolution=\"720x480\" widescreen=\"nopanscan\" />")));
}

TEST(DVDAuthorXML, CellTimes)
{
    // Times read hours:minutes:seconds.hundredths, and the hundredths are cut, not rounded: 59.999
    // gives 59.99 and 0.009 gives 00.00. Hours are not capped at two digits: 360000 s is 100
    // hours.
    const std::pair<double, const char *> rows[] = {
        {3725.456, "01:02:05.45"},
        {0.009, "00:00:00.00"},
        {360000, "100:00:00.00"},
        {600, "00:10:00.00"},
        {59.999, "00:00:59.99"},
    };
    for (const auto &[seconds, text] : rows)
        EXPECT_EQ(DVDAuthorXML::dvdCellTimeString(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(DVDAuthorXML, ChapterList)
{
    struct Row
    {
        const char *name;
        QList<double> chapters;
        const char *vob;
    };
    // The disc is NTSC: each start is listed at the time of its picture, the picture nearest 10 s
    // starting at 10.01 s and the one nearest 1.5 s at 1.5015 s.
    const Row rows[] = {
        {"one chapter", {45}, "<vob file=\"title0.dvd\"  />"},
        {"a zero chapter first hides the next start",
         {0, 10, 20},
         "<vob file=\"title0.dvd\" chapters=\"00:00:10.01\" />"},
        {"fractional starts", {1.5, 2.25}, "<vob file=\"title0.dvd\" chapters=\"00:00:01.51\" />"},
    };
    // The values are chapter lengths, so the starts are running sums. Lengths 1.5 and 2.25 give
    // starts 0 and 1.5, and only 1.5 is written. Lengths 0, 10, 20 give starts 0, 0 and 10, and
    // only 10 is written.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        DVDLibrary library;
        library.setTitles({TestTitleVideo::make(QStringLiteral("A"), row.chapters)});
        // A fresh library per row, so each title is the disc's only title and is always written as
        // title0.dvd.
        EXPECT_TRUE(DVDAuthorXML(library).authorContent().contains(QLatin1String(row.vob)));
    }

    // A title that is not a production title gets no chapter list.
    DVDLibrary plain;
    plain.setTitles({std::make_shared<TestTitleResource>()});
    // The expected text shows the pre command on the title's program chain, and a single space
    // before the tag end where production titles carry two.
    EXPECT_TRUE(DVDAuthorXML(plain).authorContent().contains(
        QLatin1String("<pgc><pre> if (g5 != 93) g3=0; </pre><vob file=\"title0.dvd\" /><post>")));
}

TEST(DVDAuthorXML, ButtonsAreTheElementsThatLeadSomewhereAndAreNotDisabled)
{
    WorkedExample disc;
    // The page: title slot 0 -> A, title slot 1 -> B, then "pre", "next", "play".
    const DVDMenuItemList items = disc.page->items();
    // The page keeps the element at index 3 as a button while index 2 drops out, so the button
    // names below keep the element indexes and have gaps.
    items[2]->setJump(nullptr);   // third element: a button without a jump
    items[3]->setJump(disc.page); // fourth leads somewhere: the page itself
    items[1]->setDisabled(true);  // disabled with a jump: no button
    const QString document = DVDAuthorXML(*disc.library).authorContent();

    EXPECT_TRUE(document.contains(
        QLatin1String("<button name=\"b00\"> g4=0;jump title 1 chapter 1; </button>")));
    EXPECT_FALSE(document.contains(QLatin1String("name=\"b01\"")))
        << "disabled elements get no button";
    EXPECT_FALSE(document.contains(QLatin1String("name=\"b02\"")));
    // The page is the disc's first menu, so a jump to it is written as menu 1.
    EXPECT_TRUE(
        document.contains(QLatin1String("<button name=\"b03\"> g4=0;jump menu 1; </button>")));
    // Two buttons survive (b00 and b03), so the highlight register is kept within 1 to 2.
    EXPECT_TRUE(document.contains(QLatin1String("if ( g3 lt 1 || g3 gt 2 )")))
        << "the highlight limit counts the buttons written";

    // The indexes are element positions on the page, not button numbers.
    EXPECT_EQ(MenuButtons::buttonItemIndexes(*disc.page), (QList<qsizetype>{0, 3}));
    // A null element is never a button.
    EXPECT_FALSE(MenuButtons::becomesButton(DVDMenuItemRef()));
}

TEST(DVDAuthorXML, ButtonNamesOnlyDifferWithinAPage)
{
    // The name is "b", then the page index, then the element index, with no separator. Page 11
    // element 0 and page 1 element 10 both give "b110", so names are unique only within one page.
    EXPECT_EQ(MenuButtons::buttonName(11, 0), QStringLiteral("b110"));
    EXPECT_EQ(MenuButtons::buttonName(1, 10), QStringLiteral("b110"));
    EXPECT_EQ(MenuButtons::buttonName(0, 3), QStringLiteral("b03"));
}

TEST(DVDAuthorXML, PagesAndTheRootMenu)
{
    WorkedExample disc;
    auto second = makeTemplatePage(2);
    auto sub = makeTemplatePage(1);
    sub->setParent(disc.page->items()[0]);
    // The menus are numbered in list order: page 1, sub-page 2, second 3. Their files are
    // menu0.dvd to menu2.dvd.
    disc.library->setMenus({disc.page, sub, second});
    disc.library->setMenuLoop(false);
    disc.library->updateDVDMenuJump(nullptr);
    const QString document = DVDAuthorXML(*disc.library).authorContent();

    // The root menu dispatches on g1. Values 1 to 3 open that menu; 0 or anything above 3 falls
    // back to menu 1.
    EXPECT_TRUE(document.contains(
        QLatin1String("if (g1 == 1) jump menu 1;if (g1 == 2) jump menu 2;if (g1 == 3) jump menu 3;"
                      "if (g1 == 0 || g1 > 3) jump menu 1;</pre></pgc>\n")));
    EXPECT_TRUE(document.contains(QLatin1String("<pre>g1=3;"))) << "each page records its number";
    // File numbers start at 0, so menu2.dvd is the third page, the one jumped to as menu 3.
    EXPECT_TRUE(document.contains(QLatin1String("<vob file=\"menu2.dvd\" />")));
    // The main chain is page 1 then page 3; the sub-page chain has one page.
    EXPECT_TRUE(
        document.contains(QLatin1String("<post>jump menu 3;</post></pgc>\n<pgc><pre>g1=2;")));
    // menu1.dvd is the sub-page, menu 2. Its element 1 is named b11: page index 1, element index
    // 1.
    EXPECT_TRUE(document.contains(QLatin1String(
        "<vob file=\"menu1.dvd\" /><button name=\"b11\"> g4=0;jump menu 1; </button>")))
        << "the first sub-page leads back to the page holding its parent element";
    EXPECT_TRUE(
        document.contains(QLatin1String("<button name=\"b00\"> g4=0;jump menu 2; </button>")))
        << "an element with sub-pages leads to them";
}

TEST(DVDAuthorXML, AutoPlaySequence)
{
    WorkedExample disc;
    disc.library->setAutoPlayVideos(1);
    disc.library->setPlayTitleSequence(true);
    const QString document = DVDAuthorXML(*disc.library).authorContent();
    // In mode 1 with a title sequence, title 1's post command sends a set g4 back to the root menu
    // and otherwise goes on to title 2.
    EXPECT_TRUE(document.contains(QLatin1String(
        "<post>if ( g4 gt 0 ){g2=1;call menu entry root;}else{jump title 2 chapter 1;}</post>")))
        << qPrintable(document);
    // The last title has no next title, so it clears g4 and returns to the root menu.
    EXPECT_TRUE(document.contains(QLatin1String("<post>g4=0;g2=1;call menu entry root;</post>")))
        << "the title past the sequence";

    disc.library->setAutoPlayVideos(2);
    disc.library->setLoopAutoPlayVideos(true);
    // In mode 2 with looping the branches swap: a set g4 restarts at title 1 chapter 1, and a
    // clear one goes to the menu.
    EXPECT_TRUE(
        DVDAuthorXML(*disc.library)
            .authorContent()
            .contains(QLatin1String("<post>if ( g4 gt 0 ){jump title 1 chapter 1;}else{g2=1;"
                                    "call menu entry root;}</post>")));
}

TEST(DVDAuthorXML, Commands)
{
    WorkedExample disc;
    DVDAuthorXML writer(*disc.library);
    auto strayPage = makeTemplatePage(1);
    auto strayTitle = TestTitleVideo::make(QStringLiteral("X"));
    auto resource = std::make_shared<TestTitleResource>();
    // Adding the resource makes it title 3. The writer was built earlier and still sees it, as the
    // rows below show.
    disc.library->setTitles({disc.first, disc.second, resource});

    struct Row
    {
        const char *name;
        ObjectRef object;
        const char *command;
    };
    // Anything that is not a page, chapter or title of this disc gives the empty command "g3=0;",
    // including elements and stray objects.
    const Row rows[] = {
        {"nothing", nullptr, "g3=0;"},
        {"a page", disc.page, "jump menu 1;"},
        {"a page not on the disc", strayPage, "g3=0;"},
        {"a chapter", disc.first->chapter(2), "jump title 1 chapter 3;"},
        {"a chapter of no title", strayTitle->chapter(0), "g3=0;"},
        {"a production title", disc.second, "jump title 2;"},
        {"a title resource", resource, "jump title 3;"},
        {"a title not on the disc", strayTitle, "g3=0;"},
        {"an element is no target", disc.page->items()[0], "g3=0;"},
        {"an unknown object", std::make_shared<TestEditingTitle>(), "g3=0;"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(writer.actionForDVDElement(row.object), QString::fromLatin1(row.command))
            << row.name;

    // With no target, the end of a title returns to the root menu.
    EXPECT_EQ(writer.actionForTitlePostJump(nullptr), QStringLiteral("g2=1;call menu entry root;"));
    EXPECT_EQ(writer.actionForTitlePostJump(strayTitle), QStringLiteral("g3=0;"));
    EXPECT_EQ(writer.actionForChapterVideo(disc.first->chapter(0)), QStringLiteral("g3=0;"));
    // Element 1 leads to title B, which is title 2, and the jump starts at its chapter 1.
    EXPECT_EQ(writer.actionForJumpButton(disc.page->items()[1]),
              QStringLiteral("jump title 2 chapter 1;"));
    EXPECT_EQ(writer.actionForMenuPostItem(disc.page), QStringLiteral("jump menu 1;"));
    disc.library->setNoMenu(true);
    // The writer was built before setNoMenu, yet its answer changes, so it reads the library's
    // settings when asked rather than at construction.
    EXPECT_EQ(writer.actionForTitlePostJump(nullptr), QStringLiteral("g1=1;g2=1;"));
}

TEST(DVDAuthorXML, ADiscWithoutPagesStartsTheFirstTitle)
{
    WorkedExample disc;
    disc.library->setMenus({});
    // With no pages, the root program chain resets its registers and starts title 1 directly.
    EXPECT_TRUE(DVDAuthorXML(*disc.library)
                    .authorContent()
                    .contains(QLatin1String("<pgc entry=\"root\"><pre> if (g2 == 0) g1=0; g2=0; if "
                                            "(g5 != 93) g3=0;jump title 1;</pre></pgc>\n")));
}
