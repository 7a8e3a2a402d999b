// The seam through which controllers reach the main window controller and the menu editor.

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "support/AppFakes.h"
#include "testsupport/FifoTrap.h"

#include <QColor>
#include <QHash>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace app_testing;

// The menu editor of the window below: it counts its redraws and refreshes.
class CountingMenuEditor : public MenuEditControllerInterface
{
public:
    // Every call is counted, and calls that arrive off the application's thread are also counted
    // apart; both are atomic because the calls may come from another thread.
    void displayCanvasView() override
    {
        ++redraws;
        if (QThread::currentThread() != application().thread())
            ++redrawsOffMainThread;
    }
    // A plain int: updateDvdMenu runs it on the test's own thread.
    void updateHasSubMenuItemImage() override { ++subMenuRefreshes; }

    std::atomic<int> redraws{0};
    std::atomic<int> redrawsOffMainThread{0};
    int subMenuRefreshes = 0;
};

// A main window controller with an empty disc, a saved package and a counting editor, without
// a project: the registry's own subject.
class CountingWindow : public MainWindowControllerInterface
{
public:
    // Each installed window gets a fresh disc and fresh settings, and it has no edit data.
    std::shared_ptr<DVDLibrary> dvd() const override { return m_dvd; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return {}; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_settings; }
    // Appended without a separator, so the relative path must begin with "/": "/resource/a/b"
    // gives "/projects/test.dwproj/resource/a/b".
    QString pathForResourcePath(const QString &relativePath) const override
    {
        return QStringLiteral("/projects/test.dwproj") + relativePath;
    }
    MenuEditControllerInterface *menuEditController() const override
    {
        // The interface method is const but hands out a mutable editor; the editor is a member, so
        // it lives exactly as long as the window.
        return const_cast<CountingMenuEditor *>(&editor);
    }
    void changeCapacityValue() override { ++capacityRefreshes; }

    CountingMenuEditor editor;
    int capacityRefreshes = 0;

private:
    std::shared_ptr<DVDLibrary> m_dvd = std::make_shared<DVDLibrary>();
    std::shared_ptr<TempDvdData> m_settings = std::make_shared<TempDvdData>();
};

// Installs a fresh counting window for the scope of a test.
class InstalledWindow
{
public:
    // The application is made before anything is drained, and the queue is drained before the
    // window is installed.
    InstalledWindow()
        : m_window(std::make_shared<CountingWindow>())
    {
        application();
        // A redraw queued by an earlier test must not reach this test's editor.
        drainEvents();
        ControllerFunction::setMainWndController(m_window);
    }
    ~InstalledWindow()
    {
        // Drained while the window is still installed, so redraws this test queued reach this
        // editor and not the next test's.
        drainEvents();
        ControllerFunction::setMainWndController(nullptr);
    }
    CountingWindow &operator*() { return *m_window; }
    CountingWindow *operator->() { return m_window.get(); }

private:
    std::shared_ptr<CountingWindow> m_window;
};

// Every lookup of the registry, by name.
struct Lookup
{
    const char *name;
    std::function<const void *()> answer;
};

const QList<Lookup> &lookups()
{
    // Made once. Each lambda turns its controller into const void*, so controllers of different
    // types compare against the one table of expected addresses.
    static const QList<Lookup> table = {
        {"appDelegate", [] { return (const void *)ControllerFunction::appDelegate(); }},
        {"mainWndController",
         [] { return (const void *)ControllerFunction::mainWndController().get(); }},
        {"sourceController", [] { return (const void *)ControllerFunction::sourceController(); }},
        {"menuEditController",
         [] { return (const void *)ControllerFunction::menuEditController(); }},
        {"com_videoEditController",
         [] { return (const void *)ControllerFunction::com_videoEditController(); }},
        {"chapterEditController",
         [] { return (const void *)ControllerFunction::chapterEditController(); }},
        {"buttonEditController",
         [] { return (const void *)ControllerFunction::buttonEditController(); }},
        {"musiEditController",
         [] { return (const void *)ControllerFunction::musiEditController(); }},
        {"pictureEditController",
         [] { return (const void *)ControllerFunction::pictureEditController(); }},
        {"titleTextEditController",
         [] { return (const void *)ControllerFunction::titleTextEditController(); }},
        {"settingController", [] { return (const void *)ControllerFunction::settingController(); }},
    };
    return table;
}

TEST(ControllerFunction, BeforeTheMainWindowEveryLookupIsNull)
{
    application();
    // Clears any window an earlier test left behind. The two calls after the loop must work with
    // no window installed, and drainEvents runs any redraw they queued.
    ControllerFunction::setMainWndController(nullptr);
    for (const Lookup &lookup : lookups()) {
        SCOPED_TRACE(lookup.name);
        EXPECT_EQ(lookup.answer(), nullptr);
    }
    ControllerFunction::updateDvdMenu();
    ControllerFunction::displayCanvasViewLater();
    drainEvents();
}

TEST(ControllerFunction, WithAMainWindowOnlyTheControllersThatExistAnswer)
{
    InstalledWindow main;
    // QHash::value answers nullptr for names not listed, so every other lookup must be null.
    const QHash<QString, const void *> expected = {
        {"mainWndController", &*main},
        {"menuEditController", &main->editor},
    };
    for (const Lookup &lookup : lookups()) {
        SCOPED_TRACE(lookup.name);
        // The fake main window has no title list and its editor no dialogs; no delegate is made.
        EXPECT_EQ(lookup.answer(), expected.value(QString::fromUtf8(lookup.name)));
    }
}

TEST(ControllerFunction, LookupsFollowTheInstalledController)
{
    InstalledWindow main;
    EXPECT_EQ(ControllerFunction::mainWndController().get(), &*main);
    EXPECT_EQ(ControllerFunction::menuEditController(), &main->editor);
    EXPECT_EQ(ControllerFunction::mainWndController()->pathForResourcePath("/resource/a/b"),
              "/projects/test.dwproj/resource/a/b");
}

TEST(ControllerFunction, UpdateDvdMenuRefreshesInOrder)
{
    InstalledWindow main;
    // A single call refreshes the submenu images once and the capacity once.
    ControllerFunction::updateDvdMenu();
    EXPECT_EQ(main->editor.subMenuRefreshes, 1);
    EXPECT_EQ(main->capacityRefreshes, 1);
}

TEST(ControllerFunction, RedrawRequestsCollapseAndRunOnTheMainThread)
{
    InstalledWindow main;
    // Five requests from another thread and one from the main thread, all made before any event
    // runs.
    std::thread worker([] {
        for (int i = 0; i < 5; ++i)
            ControllerFunction::displayCanvasViewLater();
    });
    worker.join();
    ControllerFunction::displayCanvasViewLater();
    // Nothing is redrawn at request time; the redraw is deferred to the event loop.
    EXPECT_EQ(main->editor.redraws, 0);
    ASSERT_TRUE(runUntil([&] { return main->editor.redraws > 0; }));
    drainEvents();
    // The six pending requests collapse into a single redraw, and it runs on the main thread.
    EXPECT_EQ(main->editor.redraws, 1);
    EXPECT_EQ(main->editor.redrawsOffMainThread, 0);

    // A request made after the earlier redraw has run draws again, so only requests pending
    // together are collapsed.
    ControllerFunction::displayCanvasViewLater();
    ASSERT_TRUE(runUntil([&] { return main->editor.redraws == 2; }));
}

TEST(ControllerFunction, StringNoneNil)
{
    // A null string comes back empty but not null; any other string comes back unchanged.
    EXPECT_EQ(ControllerFunction::stringNoneNil(QString()), "");
    EXPECT_FALSE(ControllerFunction::stringNoneNil(QString()).isNull());
    EXPECT_EQ(ControllerFunction::stringNoneNil("x"), "x");
}

// The columns where the image has a pixel that is not the background.
std::pair<int, int> inkColumns(const QImage &image)
{
    // Both stay -1 when every pixel is black.
    int first = -1;
    int last = -1;
    // Scans column by column and stops at a column's first ink, so first is the leftmost inked
    // column and last the rightmost: ink in columns 10 to 20 gives {10, 20}.
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != QColor(Qt::black)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST(ControllerFunction, DrawTitleAtRectKeepsTheNaturalSizeCentredInTheRect)
{
    application();
    struct Row
    {
        const char *name;
        QString text;
        QRectF rect;
    };
    // One text narrower than its rect and one wider. Both are drawn at their natural size around
    // the rect's centre, so the wide one spills out equally on each side.
    const QList<Row> rows = {
        {"narrower than the rect", "Menu", QRectF(100, 20, 200, 60)},
        {"wider than the rect", "A title far wider than its little box", QRectF(180, 20, 40, 60)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(400, 100, QImage::Format_ARGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        ControllerFunction::drawTitleAtRect(painter, row.rect, row.text, 15, Qt::white);
        painter.end();
        const auto [first, last] = inkColumns(image);
        ASSERT_GE(first, 0);
        // Equal room on both sides (within the glyphs' side bearings), and the whole text drawn.
        const double left = first - row.rect.left();
        const double right = row.rect.right() - (last + 1);
        EXPECT_NEAR(left, right, 3.0);
        // At least 3 pixels per character shows the text was not shrunk to fit: the wide row's 37
        // characters need more than 111 pixels, against a rect only 40 wide.
        EXPECT_GT(last - first, row.text.size() * 3);
    }
}

TEST(ControllerFunction, AButtonPictureIsBlackWhenSelectedGreyWhenNotWithAWhiteTitle)
{
    application();
    struct Row
    {
        const char *name;
        bool selected;
        qreal ratio;
        QColor ground;
    };
    // With ratio 2 the image is 320x80 pixels but keeps a device-independent size of 160x40.
    const QList<Row> rows = {
        {"selected", true, 1.0, QColor(Qt::black)},
        {"not selected", false, 1.0, QColor(128, 128, 128)},
        {"selected on a screen of two pixels to the point", true, 2.0, QColor(Qt::black)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QImage image = ControllerFunction::buttonTitleImage(
            QSize(160, 40), "Menu 1", row.selected, row.ratio);
        ASSERT_EQ(image.size(), QSize(160, 40) * row.ratio);
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(160, 40));
        EXPECT_EQ(image.pixelColor(0, 0), row.ground);
        EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), row.ground);
        // The title: white ink in the middle, none near the sides.
        int white = 0;
        int outside = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.red() > 240 && c.green() > 240 && c.blue() > 240) {
                    ++white;
                    // Pixels are turned into points, so the 30 to 130 band holds at any ratio.
                    const double pointX = x / row.ratio;
                    outside += (pointX < 30 || pointX > 130) ? 1 : 0;
                }
            }
        // The threshold grows with the square of the ratio, because the title's area does.
        EXPECT_GT(white, 10 * row.ratio * row.ratio);
        EXPECT_EQ(outside, 0) << "a short title sits in the middle";
    }
    // An empty size gives a null image.
    EXPECT_TRUE(ControllerFunction::buttonTitleImage(QSize(), "Menu", true).isNull());
}

TEST(ControllerFunction, PicturesFromFilesPassThroughPng)
{
    application();
    QTemporaryDir folder;
    QImage made(32, 16, QImage::Format_RGB32);
    made.fill(QColor(10, 200, 30));
    const QString jpeg = folder.filePath("picture.jpg");
    ASSERT_TRUE(made.save(jpeg, "JPEG"));
    const QImage read = ControllerFunction::getNSImageFromPath(jpeg);
    ASSERT_FALSE(read.isNull());
    EXPECT_EQ(read.size(), made.size());
    // JPEG is lossy, so the green is allowed to be off by 8.
    EXPECT_NEAR(read.pixelColor(5, 5).green(), 200, 8);

    // A FIFO among them: read as a path, it would wait for a writer for ever.
    fixtures::FifoTrap fifo(folder.filePath("fifo.png"));
    ASSERT_TRUE(fifo.isValid());
    // A null path, a missing file, a folder and the FIFO each give a null image.
    for (const QString &unreadable :
         {QString(), folder.filePath("missing.png"), folder.path(), fifo.path()}) {
        SCOPED_TRACE(unreadable.toStdString());
        EXPECT_TRUE(ControllerFunction::getNSImageFromPath(unreadable).isNull());
    }
    EXPECT_FALSE(fifo.sprung()) << "a reader waited on the FIFO";
    // A valid image is passed through unchanged, and a null one stays null.
    EXPECT_EQ(ControllerFunction::getNSImageFromErrNSImage(made).pixelColor(3, 3),
              made.pixelColor(3, 3));
    EXPECT_TRUE(ControllerFunction::getNSImageFromErrNSImage(QImage()).isNull());
}

TEST(ControllerFunction, EveryPathHasTheDefaultThumbnail)
{
    application();
    // Set for this test and cleared at the end, so later tests do not inherit the folder.
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    const QImage expected = ApplicationImage::imageNamed("DefaultImage");
    ASSERT_FALSE(expected.isNull());
    // A missing clip, an empty path and the default image's own path all give exactly the
    // DefaultImage.
    for (const char *path : {"/no/such/clip.mov", "", DW_BINARY_DIR "/resources/DefaultImage.png"})
        EXPECT_EQ(ControllerFunction::getThumbnailFromPath(QString::fromUtf8(path)), expected)
            << path;
    ApplicationImage::setResourcesFolder(QString());
}

} // namespace
