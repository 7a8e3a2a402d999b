// The menu canvas's lower layer, drawn off the main thread: that it is, that a layer superseded
// while it is drawn never shows, and that a canvas (or a builder) gone while its layer is drawn
// lets the drawing end without touching it. Run under ThreadSanitizer as well.

#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/CanvasLayerBuilder.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "support/CanvasPaint.h"
#include "support/ShellTesting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>
#include <limits>

namespace {

class Host : public MenuCanvasHost
{
public:
    DVDMenuRef canvasPage() const override { return page; }
    DVDMenuItemList sourceArray() const override { return items; }
    DVDMenuItemList sourceArrayForDraw() const override { return items; }
    DVDMenuItemList textItemArray() const override { return {}; }
    TempEditDataList canvasStyleRecords() const override { return {}; }
    void shapeViewSelectionUpdate() override {}
    void setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame) override
    {
        item->setFrame(frame);
    }
    void canvasDidEdit() override {}
    bool firstResponderInSource() const override { return false; }
    void canvasPressed() override {}

    DVDMenuRef page;
    DVDMenuItemList items;
};

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Buttons showing pictures of their own, each partly covering its neighbours, some with shadows:
// more than the canvas keeps pictures of, so that most of them lie in the lower layer.
DVDMenuItemList buttons(int count, const QSize &size, int columns)
{
    DVDMenuItemList items;
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        auto item = std::make_shared<DVDMenuItem>();
        item->setFrame(QRectF(10 + (854 - 20 - size.width()) * (i % columns) / columns,
                              10 + (480 - 20 - size.height()) * (i / columns) / rows,
                              size.width(),
                              size.height()));
        auto button = std::make_shared<DVDLibraryButtonResource>();
        button->setName(QStringLiteral("Blue-play"));
        item->setButtonResource(button);
        item->setUseStaticImage(true);
        item->setMenuStaticImage(filled(size, QColor::fromHsv((i * 37) % 360, 200, 200)));
        if (i % 9 == 0)
            item->setShadow(DLShadow{QPointF(6, -6), 3, QColor(0, 0, 0, 200)});
        items.append(item);
    }
    return items;
}

QImage render(CanvasBgView &canvas)
{
    QImage painted(canvas.size(), QImage::Format_RGB32);
    canvas.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return painted;
}

bool turnUntil(const std::function<bool()> &done, int limitMs = 60000)
{
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// Painted until a paint leaves nothing for later: the layers it asks for come and the pictures
// over them are all made.
QImage renderedWhole(CanvasBgView &canvas)
{
    QImage painted;
    for (int paints = 0; paints < 400; ++paints) {
        painted = render(canvas);
        if (canvas.lowerLayerIsCurrent())
            break;
        turnUntil([&] { return !canvas.lowerLayerIsDrawing(); });
    }
    return painted;
}

class MenuCanvasLayerThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell_testing::application();
        host.page = std::make_shared<DVDMenu>();
        host.page->setMenuSize(QSizeF(854, 480));
    }
    Host host;
};

// The layer of a page of a thousand elements is drawn on another thread than the main one, and
// the page then shows as a canvas painting it afresh shows it, after edits inside the layer too.
TEST_F(MenuCanvasLayerThreads, TheLayerIsDrawnOnAnotherThreadAndShowsAsAFreshPaint)
{
    host.items = buttons(1000, QSize(120, 90), 25);
    CanvasBgView canvas;
    canvas.resize(874, 500);
    canvas.setHost(&host);
    const QImage first = render(canvas);
    ASSERT_TRUE(canvas.lowerLayerIsDrawing()) << "the first paint asks for the layer";
    ASSERT_TRUE(turnUntil([&] { return !canvas.lowerLayerIsDrawing(); }));
    EXPECT_EQ(canvas.layerBuildsOffMainThread(), 1);
    EXPECT_GT(canvas.lowerLayerItemCount(), 0);
    EXPECT_EQ(canvas.layerItemsDrawn(), canvas.lowerLayerItemCount());
    EXPECT_NE(first, shell_testing::paintedAfresh(canvas, host))
        << "the ground shows until the layer comes";
    EXPECT_EQ(renderedWhole(canvas), shell_testing::paintedAfresh(canvas, host));
    EXPECT_TRUE(canvas.lowerLayerIsCurrent());
    QDir().mkpath(QStringLiteral(DW_BINARY_DIR "/shots/canvas"));
    canvas.grab().save(QStringLiteral(DW_BINARY_DIR "/shots/canvas/layer-thousand-elements.png"));

    // An item of the layer given another picture, and one moved.
    host.items[2]->setMenuStaticImage(filled(QSize(120, 90), Qt::white));
    host.items[4]->setFrame(host.items[4]->frame().translated(200, 100));
    canvas.redrawChangedItems();
    render(canvas);
    ASSERT_TRUE(turnUntil([&] { return !canvas.lowerLayerIsDrawing(); }));
    EXPECT_EQ(canvas.layerBuildsOffMainThread(), 2);
    EXPECT_EQ(renderedWhole(canvas), shell_testing::paintedAfresh(canvas, host));
    canvas.grab().save(QStringLiteral(DW_BINARY_DIR "/shots/canvas/layer-thousand-edited.png"));
}

// Snapshots handed over while one is drawn: only the last one's layer comes, once.
TEST_F(MenuCanvasLayerThreads, ASupersededSnapshotsLayerIsDropped)
{
    QList<QImage> delivered;
    CanvasLayerBuilder builder(
        [&](const CanvasLayerBuilder::Result &result) { delivered.append(result.layer); });
    // Slow enough to be drawn still when the next comes: many large pictures with shadows.
    const auto snapshot = [](QColor ground) {
        CanvasLayerBuilder::Snapshot snapshot;
        snapshot.pixels = QSize(874, 500);
        snapshot.ground.canvasRect = QRect(0, 0, 874, 500);
        snapshot.ground.transform = QTransform(1, 0, 0, -1, 10, 490);
        snapshot.ground.pageRect = QRectF(0, 0, 854, 480);
        snapshot.ground.background = filled(QSize(16, 9), ground);
        for (int i = 0; i < 150; ++i) {
            CanvasLayerBuilder::Item item;
            item.parts.picture = filled(QSize(300, 200), QColor::fromHsv(i % 360, 255, 255, 128));
            item.frame = QRectF(i * 2, (i * 7) % 200, 420, 320);
            item.shadow = DLShadow{QPointF(4, -4), double(1 + i % 13), QColor(0, 0, 0, 180)};
            snapshot.items.append(item);
        }
        return snapshot;
    };
    builder.build(snapshot(Qt::red));
    builder.build(snapshot(Qt::green));
    builder.build(snapshot(Qt::blue));
    EXPECT_TRUE(builder.isBuilding());
    ASSERT_TRUE(turnUntil([&] { return !builder.isBuilding(); }, 120000));
    // What is left to deliver has been posted by now.
    QCoreApplication::processEvents();
    ASSERT_EQ(delivered.size(), 1);
    // The page's ground, where no item reaches: the last snapshot's.
    EXPECT_EQ(delivered.first().pixel(860, 495), QColor::fromRgbF(0.16, 0.16, 0.16).rgb());
    EXPECT_EQ(delivered.first().pixel(860, 20), QColor(Qt::blue).rgb());
    EXPECT_EQ(builder.buildsOffMainThread(), 1);

    // Cancelled, nothing comes.
    builder.build(snapshot(Qt::yellow));
    builder.cancel();
    ASSERT_TRUE(turnUntil([&] { return !builder.isBuilding(); }, 120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered.size(), 1);
}

// A canvas closed while its layer is drawn: the drawing ends on its own, and what it made goes
// nowhere.
TEST_F(MenuCanvasLayerThreads, ACanvasDestroyedWhileItsLayerIsDrawnIsLeftAlone)
{
    host.items = buttons(300, QSize(320, 240), 15);
    const int jobsBefore = Discwright::JobRunner::shared().activeCount();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto canvas = std::make_unique<CanvasBgView>();
        canvas->resize(874, 500);
        canvas->setHost(&host);
        render(*canvas);
        ASSERT_TRUE(canvas->lowerLayerIsDrawing());
        // Another paint's snapshot waits behind the first, and goes with the canvas.
        host.items[round]->setMenuStaticImage(filled(QSize(320, 240), Qt::white));
        canvas->redrawChangedItems();
        render(*canvas);
        canvas.reset();
        ASSERT_TRUE(
            turnUntil([&] { return Discwright::JobRunner::shared().activeCount() <= jobsBefore; }));
        QCoreApplication::processEvents();
    }
}

} // namespace
