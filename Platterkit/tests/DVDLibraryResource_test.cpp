// The menu template library: reading both folder layouts, finding resources, writing the newer
// layout back, and the library the application ships.

#include "Platterkit/model/DVDLibraryHooks.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "support/TemplateHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using testing_support::FolderHooks;

// Installs a FolderHooks for the lifetime of the object, so load() and picture lookups in the test
// read from the given folder. The destructor installs nullptr instead of restoring the earlier
// hooks, so when two scopes overlap, as in SavingAgainReplacesWhatAnEarlierSaveLeft, the later one
// replaces the earlier and both ends leave no hooks.
class HooksScope
{
public:
    HooksScope(const QString &folder, bool newLayout)
    {
        // The hooks are global through DVDLibraryHooks, so only one folder is in force at a time,
        // and any library created meanwhile reads the folder installed last.
        DVDLibraryHooks::install(std::make_shared<FolderHooks>(folder, newLayout));
    }
    ~HooksScope() { DVDLibraryHooks::install(nullptr); }
};

// Creates the file's parent folders first, so callers can name files deep in a tree that does not
// exist yet.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // An ASSERT in a void helper only returns from the helper, not from the calling test, so a
    // failed open records a failure and the test goes on without the file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

void writePicture(const QString &path, QSize size, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    // ARGB32 keeps the alpha channel, which the faint button pictures need so the copy check at
    // the end of the round-trip test can catch altered colours.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    // The format is given explicitly, so every picture is PNG whatever its extension.
    ASSERT_TRUE(image.save(path, "PNG")) << qPrintable(path);
}

QByteArray plist(const QByteArray &body)
{
    // Wraps the body in the XML header and plist element that the layout readers expect, with no
    // DOCTYPE; callers pass the root dict or array as body.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n" + body
           + "\n</plist>\n";
}

// Builds an older-layout page dictionary: the Frame array plus a point and a name for each of the
// three buttons. Points are fractions of the page size, so the default play point {0.5, 0.1} lands
// at (427, 48) on an 854 x 480 page and at (320, 48) on 640 x 480. The button names match the
// pictures under Button/S.
QByteArray layoutDict(const QByteArray &frames, const QByteArray &play = "{0.5, 0.1}")
{
    return "<dict><key>Frame</key><array>" + frames
           + "</array>"
             "<key>PreButtonPoint</key><string>{0.05, 0.04}</string>"
             "<key>PreButtonName</key><string>S-pre</string>"
             "<key>NextButtonPoint</key><string>{0.8, 0.04}</string>"
             "<key>NextButtonName</key><string>S-next</string>"
             "<key>PlayButtonPoint</key><string>"
           + play
           + "</string>"
             "<key>PlayButtonName</key><string>S-play</string></dict>";
}

QByteArray frameEntry(const QByteArray &rect, const QByteArray &name)
{
    // FrameRect holds fractions of the page as {{x, y}, {w, h}}; FrameName may be a frame folder's
    // name or the ending of its frame picture's path.
    return "<dict><key>FrameRect</key><string>" + rect + "</string><key>FrameName</key><string>"
           + name + "</string></dict>";
}

// A small older-layout folder: one button set, two frames, and a category of templates covering
// both layouts, one layout, and the ways a layout file goes wrong.
class OldLayoutFolder : public ::testing::Test
{
protected:
    // Builds eight templates in category Fun. Templates 2 and 10 are complete; 3 and 8 load with
    // gaps; 4, 5, 6 and 7 cannot be read at all. Every template gets a Background.png, which is
    // why all eight appear as backgrounds.
    void SetUp() override
    {
        // Without a valid temporary folder every path below would be wrong, so the fixture stops
        // here.
        ASSERT_TRUE(m_dir.isValid());
        const QString root = m_dir.path();
        // A faint, coloured picture: premultiplying it and back would change its colours.
        for (const char *file : {"preBtn.png", "nextBtn.png", "playBtn.png"})
            writePicture(root + "/Button/S/" + file, {80, 48}, QColor(200, 100, 50, 10));
        // Each frame folder holds a frame picture and a mask picture; the library pairs them into
        // one frame resource named after the folder.
        for (const char *frame : {"gold", "plain"}) {
            writePicture(root + "/Frame/" + frame + "/frame.png", {32, 20}, Qt::yellow);
            writePicture(root + "/Frame/" + frame + "/mask.png", {32, 20}, Qt::black);
        }
        // A file manager's leftovers are not templates or resources.
        QDir().mkpath(root + "/Button/.thumbnails");
        // The tests expect neither the hidden thumbnails folder nor this file to show up as a
        // button, background or template.
        writeFile(root + "/Menu/.DS_Store", "junk");

        // The wide layout names its first frame by folder ("gold") and its second by path ending
        // ("gold/frame.png"); both must resolve to the same frame resource. The standard layout
        // has a single "plain" frame.
        const QByteArray both
            = plist("<dict><key>FrameRate169</key>"
                    + layoutDict(frameEntry("{{0.1, 0.2}, {0.3, 0.25}}", "gold")
                                 + frameEntry("{{0.5, 0.2}, {0.3, 0.25}}", "gold/frame.png"))
                    + "<key>FrameRate43</key>"
                    + layoutDict(frameEntry("{{0.1, 0.2}, {0.3, 0.25}}", "plain")) + "</dict>");
        // Names 10 and 2 check that templates sort by number: a plain string sort would put "10"
        // before "2".
        for (const char *name : {"10", "2"}) {
            const QString folder = root + "/Menu/Fun/" + name;
            writePicture(folder + "/Background.png", {854, 480}, Qt::blue);
            writePicture(folder + "/Thumbnail.png", {160, 90}, Qt::blue);
            writeFile(folder + "/Template.plist", both);
        }
        // Templates 3 to 8 get only a background here; each plist below breaks in a different way,
        // and template 6 gets none.
        for (const char *name : {"3", "4", "5", "6", "7", "8"})
            writePicture(root + "/Menu/Fun/" + name + "/Background.png", {854, 480}, Qt::green);
        // Only a 4:3 layout, whose frame name matches no frame folder, so template 3 loads as one
        // page with an empty frame slot.
        writeFile(root + "/Menu/Fun/3/Template.plist",
                  plist("<dict><key>FrameRate43</key>"
                        + layoutDict(frameEntry("{{0.1, 0.2}, {0.3, 0.25}}", "nowhere"))
                        + "</dict>"));
        // The dict is opened and never closed, so the plist is truncated and template 4 cannot be
        // read.
        writeFile(root + "/Menu/Fun/4/Template.plist",
                  plist("<dict><key>FrameRate169</key><dict>"));
        // The explicit length 9 (two control bytes plus seven letters) keeps the leading NUL byte,
        // which constructing from the C string alone would stop at.
        writeFile(root + "/Menu/Fun/5/Template.plist", QByteArray("\x00\x01garbage", 9));
        // Template 6 has no Template.plist at all.
        writeFile(root + "/Menu/Fun/7/Template.plist", plist("<array><string>x</string></array>"));
        // Template 8's wide entry is a string rather than a dictionary, so no wide page is made;
        // its standard layout mixes a stray string with one full-page frame.
        writeFile(root + "/Menu/Fun/8/Template.plist",
                  plist("<dict><key>FrameRate169</key><string>not a layout</string>"
                        "<key>FrameRate43</key>"
                        + layoutDict("<string>not a frame</string>"
                                     + frameEntry("{{0, 0}, {1, 1}}", "plain"))
                        + "</dict>"));
    }

    // QTemporaryDir removes the folder and everything in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(OldLayoutFolder, ButtonsFramesAndBackgroundsFollowTheFolders)
{
    DVDLibraryResource library;
    // loadOldTemplate takes the folder directly, with no hooks installed.
    ASSERT_TRUE(library.loadOldTemplate(m_dir.path()));

    const auto buttons = library.buttons();
    // Buttons come back in pre, next, play order, which is not the alphabetical order of their
    // file names.
    ASSERT_EQ(buttons.size(), 3);
    EXPECT_EQ(buttons[0]->name(), "S-pre");
    EXPECT_EQ(buttons[0]->path(), "Button/S/preBtn.png");
    EXPECT_EQ(buttons[1]->name(), "S-next");
    EXPECT_EQ(buttons[1]->path(), "Button/S/nextBtn.png");
    EXPECT_EQ(buttons[2]->name(), "S-play");
    EXPECT_EQ(buttons[2]->path(), "Button/S/playBtn.png");

    const auto frames = library.frames();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(frames[0]->name(), "gold");
    EXPECT_EQ(frames[0]->frame(), "Frame/gold/frame.png");
    EXPECT_EQ(frames[0]->mask(), "Frame/gold/mask.png");
    // A frame can be found by folder name or by path ending, matching the two ways the layouts
    // name it.
    EXPECT_EQ(library.frameResourceForPath("gold"), frames[0]);
    EXPECT_EQ(library.frameResourceForPath("gold/frame.png"), frames[0]);
    EXPECT_EQ(library.frameResourceForPath("plain"), frames[1]);
    // An empty name finds nothing, even though every path ends with an empty string.
    EXPECT_EQ(library.frameResourceForPath(""), nullptr);
    EXPECT_EQ(library.frameResourceForPath("silver"), nullptr);
    EXPECT_EQ(library.buttonResourceForPath("S-play"), buttons[2]);

    // Every template folder lists its background, whether or not its layouts could be read.
    QStringList backgroundNames;
    for (const auto &background : library.backgrounds()) {
        EXPECT_TRUE(background->isResource());
        backgroundNames.append(background->name());
    }
    // Background names are Category-Number, in numeric order, and include the four templates whose
    // layouts fail to load.
    EXPECT_EQ(
        backgroundNames,
        QStringList({"Fun-2", "Fun-3", "Fun-4", "Fun-5", "Fun-6", "Fun-7", "Fun-8", "Fun-10"}));
    // Resource paths stay relative to the template root; they are resolved against a folder only
    // when a picture is read.
    EXPECT_EQ(library.backgroundResourceForPath("Fun-10")->path(), "Menu/Fun/10/Background.png");
}

TEST_F(OldLayoutFolder, TemplatesBecomeWideThenStandardPages)
{
    DVDLibraryResource library;
    ASSERT_TRUE(library.loadOldTemplate(m_dir.path()));
    QStringList identifiers;
    for (const auto &page : library.menus())
        identifiers.append(page->identifier());
    // Numbers in names sort by value; templates lacking a layout give only the other page.
    EXPECT_EQ(identifiers,
              QStringList({"Fun-2-1", "Fun-2-0", "Fun-3-0", "Fun-8-0", "Fun-10-1", "Fun-10-0"}));

    const auto wide = library.dvdMenuForIdentifier("Fun-10-1");
    ASSERT_TRUE(wide);
    // The wide page is 854 x 480 and the standard page 640 x 480, the sizes the fractional
    // rectangles are scaled by.
    EXPECT_EQ(wide->menuSize(), QSizeF(854, 480));
    EXPECT_EQ(wide->category(), "Fun");
    EXPECT_EQ(wide->name(), "10");
    EXPECT_DOUBLE_EQ(wide->duration(), 15.0);
    EXPECT_EQ(wide->thumbnailPath(),
              QDir(m_dir.path()).absoluteFilePath("Menu/Fun/10/Thumbnail.png"));
    ASSERT_TRUE(wide->backgroundResource());
    EXPECT_EQ(wide->backgroundResource()->path(), "Menu/Fun/10/Background.png");

    const auto items = wide->items();
    ASSERT_EQ(items.size(), 5);
    // FrameRect {{0.1, 0.2}, {0.3, 0.25}} on 854 x 480 gives x = 85.4, y = 96, width = 256.2,
    // height = 120.
    EXPECT_EQ(items[0]->frame(), QRectF(85.4, 96, 256.2, 120));
    EXPECT_EQ(items[0]->frameResource(), library.frameResourceForPath("gold"));
    EXPECT_EQ(items[1]->frame(), QRectF(427, 96, 256.2, 120));
    EXPECT_EQ(items[1]->frameResource(), library.frameResourceForPath("gold"));
    const char *buttonNames[] = {"S-pre", "S-next", "S-play"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(buttonNames[i]);
        // Frame items come first, then one item each for the pre, next and play buttons.
        ASSERT_TRUE(items[2 + i]->buttonResource());
        EXPECT_EQ(items[2 + i]->buttonResource()->name(), buttonNames[i]);
        // Each button item is 80 x 50 although its picture is 80 x 48, so the item size is not
        // taken from the picture.
        EXPECT_EQ(items[2 + i]->frame().size(), QSizeF(80, 50));
        EXPECT_TRUE(items[2 + i]->isButtonItem());
    }
    EXPECT_EQ(items[2]->frame().topLeft(), QPointF(0.05 * 854, 0.04 * 480));
    // PlayButtonPoint {0.5, 0.1} gives 0.5 * 854 = 427 and 0.1 * 480 = 48.
    EXPECT_EQ(items[4]->frame(), QRectF(427, 48, 80, 50));

    const auto standard = library.dvdMenuForIdentifier("Fun-10-0");
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard->menuSize(), QSizeF(640, 480));
    ASSERT_EQ(standard->items().size(), 4);
    // The same fractions on 640 x 480: 0.1 * 640 = 64, 0.2 * 480 = 96, 0.3 * 640 = 192, 0.25 * 480
    // = 120.
    EXPECT_EQ(standard->items()[0]->frame(), QRectF(64, 96, 192, 120));
    EXPECT_EQ(standard->items()[0]->frameResource(), library.frameResourceForPath("plain"));
    EXPECT_EQ(standard->items()[3]->frame(), QRectF(320, 48, 80, 50));
    // Both pages of a template share its background.
    EXPECT_EQ(standard->backgroundResource(), wide->backgroundResource());
    // The standard page's pre button (index 1, after its one frame) and the wide page's pre button
    // (index 2) are distinct item objects, so editing one page's items leaves the other page
    // alone.
    EXPECT_NE(standard->items()[1], wide->items()[2]);

    // A frame name that matches nothing leaves the slot without a frame; entries that are not
    // frame dictionaries are passed over.
    const auto orphan = library.dvdMenuForIdentifier("Fun-3-0");
    ASSERT_TRUE(orphan);
    EXPECT_EQ(orphan->items()[0]->frameResource(), nullptr);
    const auto mixed = library.dvdMenuForIdentifier("Fun-8-0");
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->items().size(), 4);
    // The stray string is skipped, leaving one frame and three buttons; FrameRect {{0, 0}, {1, 1}}
    // fills the whole 640 x 480 page.
    EXPECT_EQ(mixed->items()[0]->frame(), QRectF(0, 0, 640, 480));
    // Only aspects 0 and 1 exist, so aspect 2 finds no page.
    EXPECT_EQ(library.dvdMenuForIdentifier("Fun-10-2"), nullptr);
}

TEST_F(OldLayoutFolder, DamagedLayoutFilesAreReportedAndSkipped)
{
    DVDLibraryResource library;
    // Loading still succeeds with unreadable templates; they are reported in lastError rather than
    // failing the whole load.
    EXPECT_TRUE(library.loadOldTemplate(m_dir.path()));
    const QString error = library.lastError();
    // Templates are named in errors by their path below Menu, such as "Fun/4".
    for (const char *broken : {"Fun/4", "Fun/5", "Fun/6", "Fun/7"}) {
        SCOPED_TRACE(broken);
        EXPECT_TRUE(error.contains(broken)) << qPrintable(error);
    }
    // Templates that load, even only in part like 3 and 8, are not reported; the check on 10 and 2
    // covers the complete ones.
    EXPECT_FALSE(error.contains("Fun/10"));
    EXPECT_FALSE(error.contains("Fun/2"));
    // Every template is listed in load order, read or not; the unreadable ones say why.
    EXPECT_EQ(
        library.templateNames(),
        QStringList({"Fun/2", "Fun/3", "Fun/4", "Fun/5", "Fun/6", "Fun/7", "Fun/8", "Fun/10"}));
    // QMap keeps its keys sorted as strings, which for Fun/4 to Fun/7 matches load order.
    const QMap<QString, QString> unreadable = library.unreadableTemplates();
    EXPECT_EQ(unreadable.keys(), QStringList({"Fun/4", "Fun/5", "Fun/6", "Fun/7"}));
    // Each reason names the template it belongs to.
    for (auto it = unreadable.cbegin(); it != unreadable.cend(); ++it)
        EXPECT_TRUE(it.value().contains(it.key())) << qPrintable(it.value());
    // A later load forgets them.
    ASSERT_TRUE(QFile::remove(m_dir.filePath("Menu/Fun/5/Template.plist")));
    // Giving template 5 a readable layout shows that a second load on the same library rebuilds
    // the unreadable list rather than adding to the old one.
    ASSERT_TRUE(QFile::copy(m_dir.filePath("Menu/Fun/2/Template.plist"),
                            m_dir.filePath("Menu/Fun/5/Template.plist")));
    EXPECT_TRUE(library.loadOldTemplate(m_dir.path()));
    EXPECT_FALSE(library.unreadableTemplates().contains("Fun/5"));
}

TEST_F(OldLayoutFolder, PicturesLoadThroughTheConfiguredFolder)
{
    // false selects the older layout, so load() goes through the hooks to the fixture's folder
    // rather than to a folder passed in.
    HooksScope hooks(m_dir.path(), false);
    DVDLibraryResource library;
    ASSERT_TRUE(library.load());
    // Six pages: two each from templates 2 and 10, one each from 3 and 8.
    ASSERT_EQ(library.menus().size(), 6);
    // imageWithName takes a path relative to the configured folder; a missing file or an empty
    // name gives a null image instead of failing.
    EXPECT_EQ(library.imageWithName("Button/S/playBtn.png").size(), QSize(80, 48));
    EXPECT_TRUE(library.imageWithName("Button/S/missing.png").isNull());
    EXPECT_TRUE(library.imageWithName("").isNull());

    const auto page = library.dvdMenuForIdentifier("Fun-10-1");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->backgroundImage().size(), QSize(854, 480));
    EXPECT_EQ(page->items()[0]->frameResource()->frameImage().size(), QSize(32, 20));
    EXPECT_EQ(page->items()[0]->frameResource()->maskImage().size(), QSize(32, 20));
    // Item 4 is the play button, whose picture is the 80 x 48 file written in SetUp.
    EXPECT_EQ(page->items()[4]->buttonResource()->image().size(), QSize(80, 48));
}

TEST(DVDLibraryResourceFolders, MissingFolderGivesEmptyListsAndAReason)
{
    // A path under the system temporary folder that the test never creates.
    const QString missing = QDir::temp().filePath("no-such-template-folder-for-tests");
    for (const bool newLayout : {false, true}) {
        SCOPED_TRACE(newLayout ? "newer layout" : "older layout");
        // The older layout is given an empty folder and the newer one the missing path; in both
        // cases load() must fail cleanly.
        HooksScope hooks(newLayout ? missing : QString(), newLayout);
        DVDLibraryResource library;
        EXPECT_FALSE(library.load());
        EXPECT_TRUE(library.menus().isEmpty());
        EXPECT_TRUE(library.buttons().isEmpty());
        EXPECT_TRUE(library.frames().isEmpty());
        EXPECT_TRUE(library.backgrounds().isEmpty());
        EXPECT_FALSE(library.lastError().isEmpty());
        EXPECT_EQ(library.defaultMenu(), nullptr);
        // With no pages there is no default page either in general or for aspect 1.
        EXPECT_EQ(library.defaultMenuForAspectType(1), nullptr);
    }
}

// findResourceIn matches a resource whose name equals the key or whose path ends with it; when
// several match, the last one in the list is returned.
TEST(DVDLibraryResourceFind, LaterMatchWinsByNameOrPathEnding)
{
    auto first = std::make_shared<DVDLibraryButtonResource>();
    first->setName("Blue-play");
    first->setPath("Button/Blue/playBtn.png");
    auto second = std::make_shared<DVDLibraryButtonResource>();
    second->setName("Blue-play");
    second->setPath("Button/Other/playBtn.png");
    const QList<std::shared_ptr<DVDLibraryButtonResource>> list = {first, second};

    // Both resources share the name, so the later one wins.
    EXPECT_EQ(DVDLibraryResource::findResourceIn("Blue-play", list), second);
    // "playBtn.png" ends both paths, so again the later one wins.
    EXPECT_EQ(DVDLibraryResource::findResourceIn("playBtn.png", list), second);
    // Only the first path ends with "Blue/playBtn.png", so it is found even though it is earlier
    // in the list.
    EXPECT_EQ(DVDLibraryResource::findResourceIn("Blue/playBtn.png", list), first);
    // "Blue" equals neither name ("Blue-play") and ends neither path, so nothing is found.
    EXPECT_EQ(DVDLibraryResource::findResourceIn("Blue", list), nullptr);
    EXPECT_EQ(DVDLibraryResource::findResourceIn(QString(), list), nullptr);
}

// The newer layout: names come from file names; a page file's last two characters number it.
TEST(DVDLibraryResourceNewLayout, NamesComeFromFileNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // In the newer layout each folder holds one kind of resource, and a picture's name is its file
    // name without the extension.
    writePicture(root + "/buttons/Blue-play.png", {80, 48}, Qt::blue);
    writePicture(root + "/frames/gold-frame.png", {32, 20}, Qt::yellow);
    writePicture(root + "/frames/gold-mask.png", {32, 20}, Qt::black);
    writePicture(root + "/frames/gold-light-frame.png", {32, 20}, Qt::yellow);
    writePicture(root + "/backgrounds/Sea.png", {854, 480}, Qt::blue);
    const QByteArray page
        = plist("<dict><key>menuSize</key><string>{854, 480}</string>"
                "<key>backgroundImageRect</key><string>{{0, 0}, {854, 480}}</string>"
                "<key>bgName</key><string>Sea</string>"
                "<key>items</key><array>"
                "<dict><key>frame</key><string>{{10, 20}, {300, 200}}</string>"
                "<key>rotation</key><real>12.5</real><key>level</key><integer>3</integer>"
                "<key>frameName</key><string>gold</string></dict>"
                "<dict><key>frame</key><string>{{400, 20}, {80, 50}}</string>"
                "<key>level</key><integer>5</integer><key>itemBehind</key><true/>"
                "<key>buttonName</key><string>Blue-play</string>"
                "<key>textInfo</key><dict/></dict>"
                "</array></dict>");
    // The page file name "Blue-3" loses its last two characters, "-3", to give the template name
    // "Blue".
    writeFile(root + "/menus/Blue-3.plist", page);
    writeFile(root + "/menus/ab.plist", page);
    // The plist stops after its first key; it is reported by file name while the other pages still
    // load.
    writeFile(root + "/menus/broken.plist", "<plist><dict><key>menuSize</key>");

    HooksScope hooks(root, true);
    DVDLibraryResource library;
    // load() succeeds despite the broken page.
    ASSERT_TRUE(library.load());
    ASSERT_EQ(library.buttons().size(), 1);
    EXPECT_EQ(library.buttons()[0]->name(), "Blue-play");
    EXPECT_EQ(library.buttons()[0]->path(), "buttons/Blue-play.png");
    ASSERT_EQ(library.frames().size(), 2);
    for (const auto &frame : library.frames()) {
        EXPECT_EQ(frame->name(), "gold");
        EXPECT_EQ(frame->frame(), "frames/gold-frame.png");
        EXPECT_EQ(frame->mask(), "frames/gold-mask.png");
    }
    ASSERT_EQ(library.backgrounds().size(), 1);
    EXPECT_EQ(library.backgrounds()[0]->path(), "backgrounds/Sea.png");

    QStringList names;
    for (const auto &menu : library.menus())
        names.append(menu->name());
    EXPECT_EQ(names, QStringList({"ab", "Blue"}));
    EXPECT_TRUE(library.lastError().contains("broken.plist")) << qPrintable(library.lastError());

    const auto blue = library.menus()[1];
    EXPECT_EQ(blue->menuSize(), QSizeF(854, 480));
    EXPECT_EQ(blue->backgroundImageRect(), QRectF(0, 0, 854, 480));
    EXPECT_EQ(blue->storedBackgroundImageDrawMode(), 1);
    EXPECT_EQ(blue->backgroundResource(), library.backgrounds()[0]);
    EXPECT_TRUE(blue->category().isEmpty());
    ASSERT_EQ(blue->items().size(), 2);
    EXPECT_EQ(blue->items()[0]->frame(), QRectF(10, 20, 300, 200));
    EXPECT_DOUBLE_EQ(blue->items()[0]->rotation(), 12.5);
    EXPECT_EQ(blue->items()[0]->level(), 3);
    // Both frame resources are named "gold", and findResourceIn returns the later match, so the
    // item refers to frames()[1].
    EXPECT_EQ(blue->items()[0]->frameResource(), library.frames()[1]);
    // itemBehind overrides the stored level: the file gives 5, and the item comes back with -100.
    EXPECT_EQ(blue->items()[1]->level(), -100);
    EXPECT_EQ(blue->items()[1]->buttonResource(), library.buttons()[0]);
}

// Writes the loaded library in the newer layout and reads it back: every page comes back with the
// same size, items, resources and pictures.
TEST_F(OldLayoutFolder, SavedNewerLayoutLoadsBackEqual)
{
    // The output goes to a separate temporary folder, so reading it back cannot pick up the
    // fixture's own files.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    DVDLibraryResource original;
    {
        // The inner scope ends before the output folder is installed, so saving reads the original
        // pictures from the fixture folder.
        HooksScope hooks(m_dir.path(), false);
        ASSERT_TRUE(original.load());
        // Pictures resolve against the folder configured when they are first asked for; keep the
        // originals' now, before the folder changes.
        for (const auto &page : original.menus()) {
            page->backgroundImage();
            for (const auto &item : page->items()) {
                if (item->frameResource())
                    item->frameResource()->maskImage();
            }
        }
        // On success the save returns the folder it wrote; otherwise the test prints lastError.
        const QString written
            = original.saveMenuResourceTemplate(out.path() + "/menu_template.plugin");
        EXPECT_EQ(written, out.path() + "/menu_template.plugin")
            << qPrintable(original.lastError());
    }
    // The newer layout puts resources under buttons, frames, backgrounds and menus, naming frame
    // pictures Name-frame and Name-mask, backgrounds Category-Name and page files by identifier.
    const QString root = out.path() + "/menu_template.plugin";
    EXPECT_TRUE(QFile::exists(root + "/buttons/S-play.png"));
    EXPECT_TRUE(QFile::exists(root + "/frames/gold-frame.png"));
    EXPECT_TRUE(QFile::exists(root + "/frames/gold-mask.png"));
    EXPECT_TRUE(QFile::exists(root + "/backgrounds/Fun-10.png"));
    EXPECT_TRUE(QFile::exists(root + "/menus/Fun-10-1.plist"));
    // The button picture is faint and coloured, so a copy that passed through premultiplied alpha
    // would differ here.
    const QImage copied(root + "/buttons/S-pre.png");
    ASSERT_FALSE(copied.isNull());
    // Both sides are converted to ARGB32 first, so the pictures are compared pixel by pixel
    // regardless of the format each file loads in.
    EXPECT_EQ(copied.convertToFormat(QImage::Format_ARGB32),
              QImage(m_dir.path() + "/Button/S/preBtn.png").convertToFormat(QImage::Format_ARGB32));

    // This scope is installed after the first one ended, so the reloaded library reads only the
    // written folder.
    HooksScope hooks(root, true);
    DVDLibraryResource reloaded;
    // Loading the written folder must succeed and give as many pages as the original.
    ASSERT_TRUE(reloaded.load());
    ASSERT_EQ(reloaded.menus().size(), original.menus().size());
    for (const auto &page : original.menus()) {
        SCOPED_TRACE(qPrintable(page->identifier()));
        // The page file is named by the identifier, and the name read back from it ("Fun-10" of
        // "Fun-10-1.plist") gives the same identifier without a category.
        const auto back = reloaded.dvdMenuForIdentifier(page->identifier());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->menuSize(), page->menuSize());
        EXPECT_EQ(back->backgroundResource()->name(), page->backgroundResource()->name());
        EXPECT_FALSE(back->backgroundImage().isNull());
        EXPECT_EQ(back->backgroundImage(), page->backgroundImage());
        ASSERT_EQ(back->items().size(), page->items().size());
        // Items are compared by position, so the save must keep their order.
        for (qsizetype i = 0; i < page->items().size(); ++i) {
            const auto a = page->items()[i];
            const auto b = back->items()[i];
            EXPECT_EQ(b->frame(), a->frame());
            EXPECT_EQ(b->level(), a->level());
            // Each item must keep exactly the kinds of resource it had: a frame, a button or
            // neither.
            EXPECT_EQ(bool(b->frameResource()), bool(a->frameResource()));
            EXPECT_EQ(bool(b->buttonResource()), bool(a->buttonResource()));
            if (a->frameResource()) {
                EXPECT_EQ(b->frameResource()->name(), a->frameResource()->name());
                EXPECT_FALSE(b->frameResource()->maskImage().isNull());
                // The mask comes from the written frames folder on one side and from the fixture
                // on the other, so equal pictures show the mask was copied intact.
                EXPECT_EQ(b->frameResource()->maskImage(), a->frameResource()->maskImage());
            }
            if (a->buttonResource()) {
                EXPECT_EQ(b->buttonResource()->name(), a->buttonResource()->name());
            }
        }
    }
}

TEST_F(OldLayoutFolder, SaveWithAMissingPictureSaysWhich)
{
    // Without the plain mask, the save of the plain frame cannot complete.
    QFile::remove(m_dir.path() + "/Frame/plain/mask.png");
    QTemporaryDir out;
    HooksScope hooks(m_dir.path(), false);
    DVDLibraryResource library;
    ASSERT_TRUE(library.load());
    // A save that fails to write any one picture returns an empty string.
    EXPECT_TRUE(library.saveMenuResourceTemplate(out.path() + "/t").isEmpty());
    // The reason names the missing picture by its path relative to the template root.
    EXPECT_TRUE(library.lastError().contains("Frame/plain/mask.png"))
        << qPrintable(library.lastError());
    // Everything else is still written.
    EXPECT_TRUE(QFile::exists(out.path() + "/t/frames/plain-frame.png"));
    // The plain frame picture and the standard pages are still written after the mask fails.
    EXPECT_TRUE(QFile::exists(out.path() + "/t/menus/Fun-10-0.plist"));
}

// A second save over the first must not leave pictures of the first behind: they would come back
// as resources of their own on the next load.
TEST_F(OldLayoutFolder, SavingAgainReplacesWhatAnEarlierSaveLeft)
{
    QTemporaryDir out;
    HooksScope hooks(m_dir.path(), false);
    DVDLibraryResource library;
    ASSERT_TRUE(library.load());
    // Two folder levels that do not exist yet, so the save must create the whole path.
    const QString root = out.path() + "/deep/t";
    ASSERT_EQ(library.saveMenuResourceTemplate(root), root) << qPrintable(library.lastError());

    // An extra picture the second save does not produce; if it stayed, the next load would list a
    // "Stale" button.
    writeFile(root + "/buttons/Stale-play.png", "left by an earlier save");
    ASSERT_TRUE(QDir(root + "/frames").removeRecursively());
    // A plain file where the frames folder belongs; the second save must replace it with a folder.
    writeFile(root + "/frames", "a file where the folder goes");
    ASSERT_EQ(library.saveMenuResourceTemplate(root), root) << qPrintable(library.lastError());

    EXPECT_FALSE(QFile::exists(root + "/buttons/Stale-play.png"));
    // The frames path is a folder again and holds the frame pictures.
    EXPECT_TRUE(QFileInfo(root + "/frames").isDir());
    EXPECT_TRUE(QFile::exists(root + "/frames/gold-frame.png"));

    // Installs the written folder in the newer layout while the first scope is still alive; the
    // later install is the one in force.
    HooksScope reread(root, true);
    DVDLibraryResource reloaded;
    ASSERT_TRUE(reloaded.load());
    // Equal counts show that no stale picture came back as an extra resource.
    EXPECT_EQ(reloaded.buttons().size(), library.buttons().size());
    EXPECT_EQ(reloaded.frames().size(), library.frames().size());
}

TEST(DVDLibraryResourceDict, TemplatePageDictionaryLeavesOutWhatIsNotThere)
{
    DVDLibraryResource library;
    DVDMenu page;
    page.setMenuSize(QSizeF(640, 480));
    auto background = std::make_shared<DVDMenuBackgroundResource>();
    background->setName("Sea");
    page.setBackgroundResource(background);
    auto framed = std::make_shared<DVDMenuItem>();
    framed->setFrame(QRectF(1.5, 2, 30, 40));
    framed->setRotation(-7.25);
    framed->setLevel(2);
    auto frame = std::make_shared<DVDLibraryFrameResource>();
    frame->setName("gold");
    framed->setFrameResource(frame);
    auto bare = std::make_shared<DVDMenuItem>();
    page.setItems({framed, bare});

    // templateMenuToDict builds the page dictionary of the newer layout, the same keys
    // NamesComeFromFileNames reads.
    const QVariantMap dict = library.templateMenuToDict(page);
    // Sizes and rectangles are written as strings in {w, h} and {{x, y}, {w, h}} form, with
    // numbers printed without trailing zeros, as in "1.5".
    EXPECT_EQ(dict.value("menuSize").toString(), "{640, 480}");
    // The background rectangle is written even when never set, as a zero rectangle.
    EXPECT_EQ(dict.value("backgroundImageRect").toString(), "{{0, 0}, {0, 0}}");
    EXPECT_EQ(dict.value("bgName").toString(), "Sea");
    const QVariantList items = dict.value("items").toList();
    ASSERT_EQ(items.size(), 2);
    const QVariantMap first = items[0].toMap();
    EXPECT_EQ(first.value("frame").toString(), "{{1.5, 2}, {30, 40}}");
    // Rotation is kept as a number rather than a string, so -7.25 compares exactly.
    EXPECT_EQ(first.value("rotation").toDouble(), -7.25);
    EXPECT_EQ(first.value("level").toInt(), 2);
    EXPECT_EQ(first.value("frameName").toString(), "gold");
    // Keys for resources an item lacks are left out rather than written empty.
    EXPECT_FALSE(first.contains("buttonName"));
    EXPECT_FALSE(first.contains("textInfo"));
    // An item with no frame resource has no frameName key.
    EXPECT_FALSE(items[1].toMap().contains("frameName"));

    DVDMenu empty;
    // A page without a background resource gets no bgName key.
    EXPECT_FALSE(library.templateMenuToDict(empty).contains("bgName"));
}

// Menu pages are at most 854 x 576 in any layout; a template page far beyond that is refused
// (each picture drawn for it would take gigabytes), named in lastError, and the rest still loads.
TEST(DVDLibraryResourceNewLayout, PageSizesFarBeyondAMenuPageAreRefused)
{
    // Each row is a page file, its menuSize and whether the page should load.
    struct Row
    {
        const char *file;
        const char *size;
        bool loads;
    };
    // The first two rows are within or moderately beyond 854 x 576 and load; the last three are
    // each several times larger in at least one direction. At four bytes a pixel, a 16384 x 16384
    // picture alone is 1,073,741,824 bytes.
    const Row rows[] = {
        {"PAL-01.plist", "{854, 576}", true},
        {"Roomy-01.plist", "{1200, 900}", true},
        {"Huge-01.plist", "{16384, 16384}", false},
        {"Tall-01.plist", "{854, 5000}", false},
        {"Wide-01.plist", "{9000, 480}", false},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row &row : rows)
        writeFile(
            dir.path() + "/menus/" + row.file,
            plist("<dict><key>menuSize</key><string>" + QByteArray(row.size) + "</string></dict>"));
    DVDLibraryResource library;
    // loadMenuResourceTemplate reads a newer-layout folder passed in directly, with no hooks
    // installed.
    ASSERT_TRUE(library.loadMenuResourceTemplate(dir.path()));
    QStringList loaded;
    for (const auto &menu : library.menus())
        loaded.append(menu->name());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        // "PAL-01.plist" is page 01 of template "PAL-".
        const QString name = QString::fromLatin1(row.file).chopped(8);
        // The template name is the file name without its page number and extension; only pages
        // within the limit appear among the menus.
        EXPECT_EQ(loaded.contains(name), row.loads);
        // Each refused page is named by its file in lastError, and no page that loads is named.
        EXPECT_EQ(library.lastError().contains(QLatin1String(row.file)), !row.loads)
            << qPrintable(library.lastError());
    }
    // The reason states the limit so whoever reads it knows what size to aim for.
    EXPECT_TRUE(library.lastError().contains("854 x 576")) << qPrintable(library.lastError());
}

// The disk fills up while a picture is written: the process's file-size limit makes the write
// fail part way, as a full disk does. The reason names the cause instead of "Unknown error", and
// the old picture survives whole.
TEST(DVDLibraryResourceSave, FailedPictureWriteNamesTheCauseAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("background.png");
    DVDLibraryResource library;
    QImage small(4, 4, QImage::Format_ARGB32);
    small.fill(Qt::red);
    // A first save of a small picture gives an existing file for the failed save to replace.
    ASSERT_TRUE(library.saveImageTo(small, path)) << qPrintable(library.lastError());
    // Kept to show later that the failed save left the old picture unchanged.
    const QImage before(path);

    // Noise does not compress: the PNG is far larger than the limit.
    QImage noise(512, 512, QImage::Format_ARGB32);
    // A linear congruential generator fills every pixel, alpha included, with varying values: 512
    // x 512 x 4 bytes is 1 MiB raw, and PNG cannot shrink noise below the 64 KiB limit.
    quint32 state = 12345;
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            noise.setPixel(x, y, state);
        }
    // The limits are read first so the test can restore them after the write.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // Writing past the file-size limit raises SIGXFSZ, which by default ends the process; ignoring
    // it makes the write fail with EFBIG instead.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = original;
    // Only the soft limit is lowered, to 65,536 bytes, which a process may do without raising
    // privileges.
    limited.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = library.saveImageTo(noise, path);
    // Limit and signal handler are restored at once, before any expectation, so later file writes
    // and test output are not cut short.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    const QString error = library.lastError();
    EXPECT_TRUE(error.contains(path)) << qPrintable(error);
    EXPECT_FALSE(error.contains("Unknown error")) << qPrintable(error);
    // The reason carries the system's text for EFBIG, the error a write beyond the size limit
    // gives.
    EXPECT_TRUE(error.contains(qt_error_string(EFBIG))) << qPrintable(error);
    // The old picture still reads back the same, so the failed write did not leave a partly
    // written file at the path.
    EXPECT_EQ(QImage(path), before);
    // No other file is left beside the picture by the failed save.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"background.png"}));
}

} // namespace
