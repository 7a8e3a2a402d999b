// The menu canvas as a person uses it, in an 874 x 500 canvas where a 16:9 page shows at scale 1
// (menu point (x, y) at pixel (x + 10, 490 - y)): pressing, Ctrl-clicking and banding items,
// dragging a group, resizing by corners, snapping with guides, nudging with timed guides, the
// overlay's pixels and the page fits.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/EffectTextImage.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "support/CanvasPaint.h"
#include "support/ClipFixtures.h"
#include "support/ShellTesting.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace {

using namespace CanvasGeometry;

class Host : public MenuCanvasHost
{
public:
    DVDMenuRef canvasPage() const override { return page; }
    DVDMenuItemList sourceArray() const override { return texts + titles + buttons; }
    DVDMenuItemList sourceArrayForDraw() const override { return titles + texts + buttons; }
    DVDMenuItemList textItemArray() const override { return texts; }
    TempEditDataList canvasStyleRecords() const override { return records; }
    void shapeViewSelectionUpdate() override { ++selectionUpdates; }
    void setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame) override
    {
        item->setFrame(frame);
    }
    void canvasDidEdit() override { ++edits; }
    bool firstResponderInSource() const override { return sourceFocus; }
    void canvasPressed() override { ++presses; }

    DVDMenuRef page;
    DVDMenuItemList texts, titles, buttons;
    TempEditDataList records;
    bool sourceFocus = false;
    int selectionUpdates = 0, edits = 0, presses = 0;
};

DVDMenuItemRef titleItem(const QRectF &frame)
{
    auto item = std::make_shared<DVDMenuItem>();
    item->setFrame(frame);
    return item;
}

DVDMenuItemRef staticText(const QRectF &frame)
{
    auto item = titleItem(frame);
    auto text = std::make_shared<EffectTextImage>();
    item->setTextSource(text);
    item->useTextSource(true);
    text->setMenuItem(item);
    return item;
}

QPoint pixel(QPointF menu)
{
    return QPoint(qRound(menu.x() + 10), qRound(490 - menu.y()));
}

void send(QWidget *widget,
          QEvent::Type type,
          QPointF menu,
          Qt::MouseButtons buttons,
          Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local = pixel(menu);
    QMouseEvent event(type,
                      local,
                      widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons,
                      modifiers);
    QApplication::sendEvent(widget, &event);
}

void press(QWidget *w, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    send(w, QEvent::MouseButtonPress, p, Qt::LeftButton, m);
}
void move(QWidget *w, QPointF p)
{
    send(w, QEvent::MouseMove, p, Qt::LeftButton);
}
void release(QWidget *w, QPointF p)
{
    send(w, QEvent::MouseButtonRelease, p, Qt::NoButton);
}
void drag(QWidget *w, QPointF from, QPointF to)
{
    press(w, from);
    move(w, (from + to) / 2);
    move(w, to);
}

void expectRect(const QRectF &actual, const QRectF &expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-3);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-3);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-3);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-3);
}

QString shot(QWidget &widget, const QString &name)
{
    QDir().mkpath(QStringLiteral("/tmp/shots/canvas"));
    const QString path = QStringLiteral("/tmp/shots/canvas/%1.png").arg(name);
    widget.grab().save(path);
    return path;
}

class MenuCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell_testing::application();
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
        host.page = std::make_shared<DVDMenu>();
        host.page->setMenuSize(QSizeF(854, 480));
        canvas = std::make_unique<CanvasBgView>();
        canvas->resize(874, 500);
        canvas->setHost(&host);
        canvas->show();
        shape = canvas->shapeView();
    }
    void TearDown() override
    {
        canvas.reset();
        ApplicationImage::setResourcesFolder(QString());
    }

    QImage picture() { return canvas->grab().toImage().convertToFormat(QImage::Format_RGB32); }

    Host host;
    std::unique_ptr<CanvasBgView> canvas;
    ShapeView *shape = nullptr;
};

TEST_F(MenuCanvas, PressesOnASelectedItem)
{
    const auto item = titleItem(QRectF(100, 100, 200, 100));
    host.titles = {item};
    struct Row
    {
        const char *name;
        QPointF point;
        unsigned type;
    };
    const Row rows[] = {{"upper left handle", {92, 208}, DragUpperLeft},
                        {"upper right handle", {308, 208}, DragUpperRight},
                        {"lower left handle", {92, 92}, DragLowerLeft},
                        {"lower right handle", {308, 92}, DragLowerRight},
                        {"inside", {200, 150}, DragMove},
                        {"far", {600, 400}, DragNone}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        shape->setSelectedItemArray({item});
        EXPECT_EQ(shape->pointHitDragType(row.point), row.type);
    }
    // A static text's corner only moves it.
    const auto text = staticText(QRectF(400, 300, 100, 40));
    host.texts = {text};
    shape->setSelectedItemArray({text});
    EXPECT_EQ(shape->pointHitDragType(QPointF(392, 348)), DragMove);
}

TEST_F(MenuCanvas, APressInTheMarginSelectsWithoutADrag)
{
    const auto item = titleItem(QRectF(100, 100, 200, 100));
    host.titles = {item};
    press(shape, QPointF(200, 90));
    move(shape, QPointF(250, 50));
    release(shape, QPointF(250, 50));
    EXPECT_EQ(shape->selectedItemArray(), DVDMenuItemList{item});
    expectRect(item->frame(), QRectF(100, 100, 200, 100));
    EXPECT_EQ(host.edits, 0);
    EXPECT_EQ(host.presses, 1);
}

TEST_F(MenuCanvas, OverlapsAndCtrlClick)
{
    const auto text1 = staticText(QRectF(100, 100, 100, 50));
    const auto text2 = staticText(QRectF(120, 110, 100, 50));
    const auto title1 = titleItem(QRectF(400, 100, 100, 100));
    const auto title2 = titleItem(QRectF(420, 120, 100, 100));
    host.texts = {text1, text2};
    host.titles = {title1, title2};
    struct Row
    {
        const char *name;
        QPointF point;
        Qt::KeyboardModifiers modifiers;
        DVDMenuItemList selection;
    };
    const Row rows[] = {
        {"the earlier static text wins", {150, 130}, Qt::NoModifier, {text1}},
        {"the later title wins", {450, 150}, Qt::NoModifier, {title2}},
        {"Ctrl-click takes the first in list order",
         {450, 150},
         Qt::ControlModifier,
         {title2, title1}},
        {"Ctrl-click again removes it", {450, 150}, Qt::ControlModifier, {title2}},
        {"Ctrl-click on nothing changes nothing", {700, 400}, Qt::ControlModifier, {title2}},
        {"a plain press on nothing empties", {700, 400}, Qt::NoModifier, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int updates = host.selectionUpdates;
        press(shape, row.point, row.modifiers);
        release(shape, row.point);
        EXPECT_EQ(shape->selectedItemArray(), row.selection);
        EXPECT_GT(host.selectionUpdates, updates);
    }
}

TEST_F(MenuCanvas, BandSelection)
{
    const auto a = titleItem(QRectF(100, 100, 50, 50));
    const auto b = titleItem(QRectF(300, 100, 50, 50));
    host.titles = {a, b};
    press(shape, QPointF(50, 50));
    move(shape, QPointF(100, 200));
    EXPECT_TRUE(shape->selectedItemArray().isEmpty()) << "touching is not enough";
    move(shape, QPointF(320, 200));
    EXPECT_EQ(shape->selectedItemArray(), (DVDMenuItemList{a, b}));
    shot(*canvas, "band");
    const QImage banded = picture();
    // The band's top edge: red, a line one point wide.
    const QRgb edge = banded.pixel(pixel(QPointF(200, 200)));
    EXPECT_GT(qRed(edge), 100);
    EXPECT_LT(qGreen(edge), 80);
    move(shape, QPointF(200, 200));
    EXPECT_EQ(shape->selectedItemArray(), DVDMenuItemList{a}) << "shrinking deselects";
    release(shape, QPointF(200, 200));
    EXPECT_TRUE(shape->selectionRect().isNull());
    EXPECT_EQ(host.edits, 0);
}

TEST_F(MenuCanvas, AGroupMovesAsOneAndStopsAtTheEdge)
{
    const auto a = titleItem(QRectF(100, 100, 50, 50));
    const auto b = titleItem(QRectF(300, 300, 50, 50));
    const auto other = titleItem(QRectF(205, 500 - 400, 40, 40));
    host.titles = {a, b, other};
    shape->setSelectedItemArray({a, b});
    drag(shape, QPointF(320, 320), QPointF(327, 327));
    // No snapping for a group, though a's edge came within reach of the other's.
    expectRect(a->frame(), QRectF(107, 107, 50, 50));
    expectRect(b->frame(), QRectF(307, 307, 50, 50));
    move(shape, QPointF(320, 600));
    release(shape, QPointF(320, 600));
    expectRect(b->frame(), QRectF(300, 430, 50, 50));
    expectRect(a->frame(), QRectF(100, 230, 50, 50));
    EXPECT_EQ(host.edits, 1);
}

TEST_F(MenuCanvas, CornerResizes)
{
    const auto kept = titleItem(QRectF(300, 200, 200, 100));
    host.titles = {kept};
    shape->setSelectedItemArray({kept});
    drag(shape, QPointF(508, 308), QPointF(528, 308));
    release(shape, QPointF(528, 308));
    expectRect(kept->frame(), QRectF(280, 190, 240, 120));

    // A title shown as a free frame: the mode follows the item whose corner was pressed, also
    // right after a band selection left no hit item.
    const auto free = titleItem(QRectF(100, 100, 200, 100));
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(free);
    record->setDvdTitleUseType(0);
    record->setDragKeepTitleFramePortion(false);
    host.titles = {kept, free};
    host.records = {record};
    press(shape, QPointF(700, 50));
    release(shape, QPointF(700, 50));
    shape->setSelectedItemArray({free});
    drag(shape, QPointF(308, 92), QPointF(358, 62));
    release(shape, QPointF(358, 62));
    expectRect(free->frame(), QRectF(100, 70, 250, 130));
    drag(shape, QPointF(92, 208), QPointF(-100, 208));
    release(shape, QPointF(-100, 208));
    EXPECT_NEAR(free->frame().x(), 0, 1e-3);
}

TEST_F(MenuCanvas, SnappingWhileDragging)
{
    const auto target = titleItem(QRectF(100, 300, 100, 50));
    const auto moved = titleItem(QRectF(200, 100, 20, 20));
    host.titles = {target, moved};
    press(shape, QPointF(210, 110));
    move(shape, QPointF(150, 110));
    move(shape, QPointF(101, 110));
    expectRect(moved->frame(), QRectF(100, 100, 20, 20));
    EXPECT_TRUE(shape->drawMediaLine());
    EXPECT_EQ(shape->mediaPoint1(), QPointF(100, 100));
    EXPECT_EQ(shape->mediaPoint2(), QPointF(100, 350));
    shot(*canvas, "guides");
    const QRgb guide = picture().pixel(pixel(QPointF(100, 200)));
    EXPECT_GT(qRed(guide), 150);
    EXPECT_GT(qGreen(guide), 150);
    EXPECT_LT(qBlue(guide), 100);
    release(shape, QPointF(101, 110));
    EXPECT_FALSE(shape->drawMediaLine());
    EXPECT_EQ(host.edits, 1);
}

TEST_F(MenuCanvas, Nudging)
{
    const auto top = titleItem(QRectF(100, 430, 50, 50));
    const auto second = titleItem(QRectF(200, 300, 50, 50));
    const auto third = staticText(QRectF(300, 200, 50, 50));
    host.texts = {third};
    host.titles = {top, second};
    shape->setFocus();
    shape->setSelectedItemArray({top});
    QTest::keyClick(shape, Qt::Key_Up);
    expectRect(top->frame(), QRectF(100, 430, 50, 50));
    EXPECT_EQ(host.edits, 1) << "still edited";

    shape->setSelectedItemArray({top, second, third});
    QTest::keyClick(shape, Qt::Key_Up);
    expectRect(second->frame(), QRectF(200, 300, 50, 50));
    QTest::keyClick(shape, Qt::Key_Right);
    expectRect(top->frame(), QRectF(101, 430, 50, 50));
    expectRect(second->frame(), QRectF(201, 300, 50, 50));
    expectRect(third->frame(), QRectF(301, 200, 50, 50));
    EXPECT_EQ(shape->keyMoveRects().size(), 2) << "static text keeps no key rectangle";

    // One item whose left edge ends 0.4 from another's: a guide; 0.6: none.
    double clock = 100.0;
    shape->setClock([&] { return clock; });
    const auto anchor = titleItem(QRectF(100, 300, 80, 50));
    const auto lone = titleItem(QRectF(99.4, 100, 30, 30));
    host.texts = {};
    host.titles = {anchor, lone};
    shape->setSelectedItemArray({lone});
    QTest::keyClick(shape, Qt::Key_Right);
    EXPECT_TRUE(shape->drawMediaLine());
    EXPECT_TRUE(shape->keyForDrawLine());
    EXPECT_DOUBLE_EQ(shape->jiangeTime(), 100.0);
    shot(*canvas, "nudge-guide");
    // The checks every 0.1 s: shown after the one at 0.9 s (seen at 0.95), after 1.0 s (seen at
    // 1.05), gone after 1.1 s (seen at 1.15).
    for (const auto &[elapsed, shown] : {std::pair{0.9, true}, {1.0, true}, {1.1, false}}) {
        clock = 100.0 + elapsed;
        shape->clearKeyForDrawLine();
        EXPECT_EQ(shape->drawMediaLine(), shown) << elapsed;
        if (shown) {
            EXPECT_TRUE(shape->isGuideCheckPending()) << elapsed;
        }
    }
    lone->setFrame(QRectF(100.4, 100, 30, 30));
    QTest::keyClick(shape, Qt::Key_Left);
    EXPECT_FALSE(shape->drawMediaLine());
}

TEST_F(MenuCanvas, OverlayPixels)
{
    const auto button = titleItem(QRectF(100, 100, 200, 100));
    const auto text = staticText(QRectF(400, 300, 200, 60));
    host.titles = {button};
    host.texts = {text};
    shape->setSelectedItemArray({button, text});
    QImage image = picture();
    shot(*canvas, "handles");
    // The outline runs 8 points outside the frame, 3 wide; orange.
    const QRgb outline = image.pixel(pixel(QPointF(200, 92)));
    EXPECT_GT(qRed(outline), 230);
    EXPECT_NEAR(qGreen(outline), 128, 30);
    EXPECT_LT(qBlue(outline), 40);
    EXPECT_NE(image.pixel(pixel(QPointF(200, 96))), outline) << "not inside the gap";
    // A handle in each corner of the button (its square's outer quarter, clear of the outline),
    // none at the text's.
    for (const QPointF corner :
         {QPointF(88, 212), QPointF(312, 212), QPointF(88, 88), QPointF(312, 88)})
        EXPECT_GT(qRed(image.pixel(pixel(corner))), 200) << corner.x() << "," << corner.y();
    EXPECT_LT(qRed(image.pixel(pixel(QPointF(388, 372)))), 60) << "the text's corner is empty";
    // Grey while the list has the keyboard.
    host.sourceFocus = true;
    shape->update();
    image = picture();
    const QRgb grey = image.pixel(pixel(QPointF(200, 92)));
    EXPECT_NEAR(qRed(grey), 128, 10);
    EXPECT_NEAR(qGreen(grey), 128, 10);
    shot(*canvas, "handles-list-focus");
}

TEST_F(MenuCanvas, FitsAndBackgrounds)
{
    // 16:9 in a square canvas: the width less the margins, centred, grey bands above and below.
    canvas->resize(500, 500);
    const QImage square = picture();
    shot(*canvas, "fit-square");
    const QRgb band = square.pixel(250, 20);
    EXPECT_NEAR(qRed(band), 41, 3);
    EXPECT_EQ(square.pixel(250, 250), qRgb(0, 0, 0)) << "the page without picture is black";
    EXPECT_NEAR(qRed(square.pixel(250, 480)), 41, 3);
    // 4:3 in the wide canvas.
    canvas->resize(874, 500);
    host.page->setMenuSize(QSizeF(640, 480));
    canvas->updateViewBoundsWhenMenuChange();
    const QImage wide = picture();
    shot(*canvas, "fit-4-3");
    EXPECT_NEAR(qRed(wide.pixel(110, 250)), 41, 3);
    EXPECT_EQ(wide.pixel(120, 250), qRgb(0, 0, 0));
    // The drawer flag without a drawer: the page's picture (here none), so black stays.
    host.page->setUse_menu_drawer(true);
    EXPECT_EQ(picture().pixel(400, 250), qRgb(0, 0, 0));
}

// Dragging repaints at display rate because a move places the same pictures elsewhere: while the
// mouse holds the items no item picture is made again, a resize remakes only the resized item's,
// and after the release every picture is made afresh (an edit may follow).
TEST_F(MenuCanvas, AMoveRepaintsWithTheItemsPicturesItAlreadyHas)
{
    // One paint of the canvas and its overlay, as a repaint of the window does.
    QImage painted(canvas->size(), QImage::Format_RGB32);
    const auto paintNow = [&] { canvas->render(&painted); };
    QImage still(72, 48, QImage::Format_RGB32);
    still.fill(Qt::blue);
    for (int i = 0; i < 3; ++i) {
        const auto item = titleItem(QRectF(100 + 200 * i, 200, 120, 80));
        item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
        item->setJump(std::make_shared<DVDMenu>());
        item->setUseStaticImage(true);
        item->setMenuStaticImage(still);
        host.titles.append(item);
    }
    paintNow();
    const int beforeDrag = canvas->itemPicturesMade();
    EXPECT_GE(beforeDrag, 3);
    press(shape, QPointF(160, 240));
    move(shape, QPointF(170, 250));
    paintNow();
    const int firstStep = canvas->itemPicturesMade();
    for (int step = 1; step <= 5; ++step) {
        move(shape, QPointF(170 + 10 * step, 250 - 5 * step));
        paintNow();
    }
    EXPECT_EQ(canvas->itemPicturesMade(), firstStep) << "a move makes no picture";
    expectRect(host.titles[0]->frame(), QRectF(160, 185, 120, 80));
    const QRgb moved = painted.pixel(pixel(QPointF(220, 225)));
    EXPECT_GT(qBlue(moved), 150) << "the picture goes where the item went";
    release(shape, QPointF(220, 225));
    paintNow();
    EXPECT_EQ(canvas->itemPicturesMade(), firstStep + 3) << "after the drag, made afresh";

    // A corner drag: only the resized item's picture is made again at each new size.
    const auto resized = host.titles[2];
    shape->setSelectedItemArray({resized});
    paintNow();
    const int beforeResize = canvas->itemPicturesMade();
    const QPointF corner(resized->frame().right() + 8, resized->frame().y() - 8);
    press(shape, corner);
    move(shape, corner + QPointF(20, -10));
    paintNow();
    move(shape, corner + QPointF(40, -20));
    paintNow();
    EXPECT_NE(resized->frame().size(), QSizeF(120, 80));
    EXPECT_LE(canvas->itemPicturesMade(), beforeResize + 3 + 1)
        << "the first step's three, then the resized item's alone";
    release(shape, corner + QPointF(40, -20));
}

// Blurring every item's shadow at every repaint made a drag over a page of shadowed items miss the
// display's frames: while the mouse moves one item, only that item's shadow may be blurred again
// (moved by whole pixels, its cast is the same), and the page looks as a canvas painting it afresh
// shows it.
TEST_F(MenuCanvas, ADragBlursOnlyTheMovedItemsShadowAgain)
{
    const auto pageOnly = [](CanvasBgView &view) {
        QImage painted(view.size(), QImage::Format_RGB32);
        view.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return painted;
    };
    for (int i = 0; i < 3; ++i) {
        QImage still(72, 48, QImage::Format_RGB32);
        still.fill(QColor::fromHsv(100 * i, 200, 220));
        const auto item = titleItem(QRectF(100 + 200 * i, 200, 120, 80));
        item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
        item->setJump(std::make_shared<DVDMenu>());
        item->setUseStaticImage(true);
        item->setMenuStaticImage(still);
        // A blur of its own each: items of one shape and shadow would share one cast.
        item->setShadow(DLShadow{QPointF(5, -5), 6.0 + i, QColor(0, 0, 0, 140)});
        host.titles.append(item);
    }
    pageOnly(*canvas);
    EXPECT_EQ(canvas->itemShadowsMade(), 3);
    press(shape, QPointF(160, 240));
    move(shape, QPointF(170, 250));
    pageOnly(*canvas);
    const int firstStep = canvas->itemShadowsMade();
    for (int step = 1; step <= 5; ++step) {
        move(shape, QPointF(170 + 10 * step, 250 - 5 * step));
        pageOnly(*canvas);
        EXPECT_LE(canvas->itemShadowsMade(), firstStep + step) << "the moved item's alone";
    }
    const int moved = canvas->itemShadowsMade();
    const QImage dragged = pageOnly(*canvas);
    EXPECT_EQ(canvas->itemShadowsMade(), moved) << "a repaint without a move blurs none";
    CanvasBgView fresh;
    fresh.resize(canvas->size());
    fresh.setHost(&host);
    EXPECT_EQ(dragged, pageOnly(fresh));
    release(shape, QPointF(220, 225));
    // A changed shadow shows at once.
    host.titles[1]->setShadow(DLShadow{QPointF(-9, 9), 2, QColor(255, 0, 0, 200)});
    const QImage restyled = pageOnly(*canvas);
    CanvasBgView freshAgain;
    freshAgain.resize(canvas->size());
    freshAgain.setHost(&host);
    EXPECT_EQ(restyled, pageOnly(freshAgain));
    EXPECT_NE(restyled, dragged);
}

// Inside its window the canvas paints through the window's offset: an item's shadow still falls
// just beside the item, never a second time as far off as the canvas lies from the window's corner.
TEST_F(MenuCanvas, AShadowFallsBesideItsItemInsideTheWindow)
{
    QImage still(72, 48, QImage::Format_RGB32);
    still.fill(Qt::white);
    const auto item = titleItem(QRectF(60, 300, 120, 80));
    item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
    item->setJump(std::make_shared<DVDMenu>());
    item->setUseStaticImage(true);
    item->setMenuStaticImage(still);
    DLShadow shadow;
    shadow.offset = QPointF(4, -4);
    shadow.blurRadius = 2;
    shadow.color = QColor(255, 0, 255);
    item->setShadow(shadow);
    host.titles = {item};
    const QImage alone = picture();
    QWidget window;
    window.resize(874 + 300, 500 + 120);
    canvas->setParent(&window);
    // The fixture owns the canvas: it leaves the window before the window goes.
    const auto giveBack = qScopeGuard([&] { canvas->setParent(nullptr); });
    canvas->move(300, 120);
    window.show();
    const QImage inWindow = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot(window, "shadow-in-window");
    const auto magenta = [](QRgb p) { return qRed(p) > 150 && qBlue(p) > 150 && qGreen(p) < 100; };
    int shadowAlone = 0, shadowInWindow = 0, elsewhere = 0;
    for (int y = 0; y < alone.height(); ++y) {
        for (int x = 0; x < alone.width(); ++x) {
            const bool a = magenta(alone.pixel(x, y));
            const bool w = magenta(inWindow.pixel(x + 300, y + 120));
            shadowAlone += a;
            shadowInWindow += w;
            elsewhere += w && !a;
        }
    }
    EXPECT_GT(shadowAlone, 50) << "the shadow shows beside the item";
    EXPECT_EQ(shadowInWindow, shadowAlone);
    EXPECT_EQ(elsewhere, 0) << "nowhere else on the page";
}

TEST_F(MenuCanvas, StyledTextOnTheCanvas)
{
    const auto text = staticText(QRectF(200, 200, 10, 10));
    auto *styled = dynamic_cast<EffectTextImage *>(text->textResource());
    styled->setTextFillType(EffectTextImage::FillGradient);
    styled->setTextGradient({{0.0, Qt::yellow}, {1.0, Qt::red}});
    EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*styled);
    host.texts = {text};
    canvas->update();
    shot(*canvas, "texts");
    const QImage image = picture();
    int coloured = 0;
    const QRect area(pixel(text->frame().bottomLeft()), text->frame().size().toSize());
    for (int y = area.top(); y < area.bottom(); ++y)
        for (int x = area.left(); x < area.right(); ++x)
            if (qRed(image.pixel(x, y)) > 200)
                ++coloured;
    EXPECT_GT(coloured, 100);
}

// An object that leads to a title and offers its thumbnail, as an editing title does.
class ThumbnailedTitle : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QImage validStaticImage() const { return thumbnail; }
    QImage thumbnail;
};

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// A page of a thousand titles took a second of the main thread at every repaint after an edit
// that left the pictures as they were (opening the preview sets the play button's jump): the
// canvas keeps each item's picture across repaints and makes again only those whose source
// changed. Each kind of change shows at the next repaint, as a canvas painting afresh shows it,
// and a repaint that changes nothing makes no picture.
TEST_F(MenuCanvas, AnEditShowsAtTheNextRepaintAndAnUnchangedRepaintMakesNoPicture)
{
    struct Scene
    {
        QList<std::shared_ptr<ThumbnailedTitle>> titles;
        DVDMenuItemList items;
        DVDMenuItemRef text;
    };
    struct Case
    {
        const char *name;
        bool withText;
        std::function<void(Scene &)> change;
        // Pictures the repaint after the change makes, besides the text's.
        int remade;
    };
    const Case cases[] = {
        {"a title's thumbnail",
         false,
         [](Scene &s) { s.titles[1]->thumbnail = filled(QSize(64, 36), Qt::yellow); },
         1},
        {"a text edit",
         true,
         [](Scene &s) {
             auto *face = dynamic_cast<EffectTextImage *>(s.text->textResource());
             face->setTextString(QStringLiteral("Changed and longer"));
             face->setTextColor(Qt::red);
         },
         0},
        {"a frame resource",
         false,
         [](Scene &s) {
             auto other = std::make_shared<DVDLibraryFrameResource>();
             other->setFrameImageCache(filled(QSize(40, 30), Qt::magenta));
             other->setMaskImageCache(filled(QSize(40, 30), Qt::transparent));
             s.items[0]->setFrameResource(other);
         },
         1},
        {"a frame picture made anew",
         false,
         [](Scene &s) {
             s.items[2]->frameResource()->setFrameImageCache(filled(QSize(40, 30), Qt::cyan));
         },
         1},
        {"a resize", false, [](Scene &s) { s.items[1]->setFrame(QRectF(300, 200, 200, 110)); }, 1},
        {"a style record's shadow",
         false,
         [](Scene &s) {
             s.items[2]->setShadow(DLShadow{QPointF(8, -8), 3, QColor(255, 0, 0)});
         },
         0},
        {"a title's jump",
         false,
         [](Scene &s) {
             auto other = std::make_shared<ThumbnailedTitle>();
             other->thumbnail = filled(QSize(64, 36), Qt::green);
             s.titles.append(other);
             s.items[0]->setJump(other);
         },
         1},
        {"a corner rounded", false, [](Scene &s) { s.items[1]->setRoundValue(20); }, 1},
    };
    const auto pageOnly = [](CanvasBgView &view) {
        QImage painted(view.size(), QImage::Format_RGB32);
        view.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return painted;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.titles.clear();
        host.texts.clear();
        canvas->updateViewBoundsWhenMenuChange();
        Scene scene;
        const QColor colours[] = {Qt::blue, Qt::darkGreen, Qt::gray};
        for (int i = 0; i < 3; ++i) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail = filled(QSize(64, 36), colours[i]);
            auto frame = std::make_shared<DVDLibraryFrameResource>();
            frame->setFrameImageCache(filled(QSize(40, 30), QColor(255, 255, 255, 60)));
            frame->setMaskImageCache(filled(QSize(40, 30), Qt::transparent));
            const auto item = titleItem(QRectF(60 + 250 * i, 260, 160, 90));
            item->setFrameResource(frame);
            item->setUseFrame(true);
            item->setJump(title);
            scene.titles.append(title);
            scene.items.append(item);
        }
        host.titles = scene.items;
        if (c.withText) {
            scene.text = staticText(QRectF(60, 80, 10, 10));
            auto *face = dynamic_cast<EffectTextImage *>(scene.text->textResource());
            face->setTextString(QStringLiteral("Menu"));
            EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(*face);
            host.texts = {scene.text};
        }
        // A text's picture is made at each repaint; every other picture is kept.
        const int alwaysMade = c.withText ? 1 : 0;
        const QImage first = pageOnly(*canvas);
        int made = canvas->itemPicturesMade();
        const QImage again = pageOnly(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - made, alwaysMade) << "an unchanged repaint";
        EXPECT_EQ(again, first);

        c.change(scene);
        canvas->redrawChangedItems();
        made = canvas->itemPicturesMade();
        const QImage changed = pageOnly(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - made, c.remade + alwaysMade);
        EXPECT_NE(changed, first) << "the change shows";
        CanvasBgView fresh;
        fresh.resize(canvas->size());
        fresh.setHost(&host);
        EXPECT_EQ(changed, pageOnly(fresh)) << "as a canvas painting afresh shows it";
        made = canvas->itemPicturesMade();
        pageOnly(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - made, alwaysMade) << "unchanged after it";
        shot(*canvas, QStringLiteral("kept-pictures-%1").arg(&c - cases));
    }
}

// The element-size copy of a title's thumbnail comes after the page was painted without it, and
// neither the clip's preview state nor anything on the element changes then: the canvas that kept
// the picture made while the copy was on its way showed the title black until another edit.
TEST_F(MenuCanvas, ATitlesThumbnailMadeAfterThePageWasPaintedShows)
{
    const QString path = app_testing::ClipFixtures::shared().colour(QStringLiteral("red"), 1);
    ASSERT_FALSE(path.isEmpty());
    auto clip = std::make_shared<MediaData>();
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    ASSERT_TRUE(clip->movie());
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({clip});
    const auto item = titleItem(QRectF(200, 200, 160, 120));
    item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
    item->setJump(title);
    host.titles = {item};
    const auto pageOnly = [](CanvasBgView &view) {
        QImage painted(view.size(), QImage::Format_RGB32);
        view.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return painted;
    };
    const QPoint middle = pixel(item->frame().center());
    EXPECT_EQ(pageOnly(*canvas).pixel(middle), qRgb(0, 0, 0)) << "the page does not wait";
    // Hidden while the copy is made, so that only the paints below draw the page.
    canvas->hide();
    QDeadlineTimer deadline(20000);
    while (title->canvasCopiesKept() == 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GT(title->canvasCopiesKept(), 0u);
    canvas->redrawChangedItems();
    const QImage shown = pageOnly(*canvas);
    EXPECT_GT(qRed(shown.pixel(middle)), 200);
    EXPECT_LT(qGreen(shown.pixel(middle)), 60);
    shot(*canvas, "thumbnail-came-later");
}

// Turns the event loop until the lower layer asked for has come (its builder hands it over
// there).
void waitForLowerLayer(CanvasBgView &view)
{
    QDeadlineTimer deadline(60000);
    while (view.lowerLayerIsDrawing() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_FALSE(view.lowerLayerIsDrawing()) << "the lower layer came";
}

// The page as the canvas shows it once its lower layer is what the page holds: painted, and
// painted again as each layer the paint asked for comes, until a paint asks for none.
QImage paintedPage(CanvasBgView &view)
{
    QImage painted(view.size(), QImage::Format_RGB32);
    for (int paints = 0; paints < 400; ++paints) {
        view.render(&painted, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        if (view.lowerLayerIsCurrent())
            break;
        waitForLowerLayer(view);
    }
    return painted;
}

// A page of a thousand title elements kept 175 MB of pictures for as long as it was shown. The
// kept pictures stay within their bound; under the topmost items' pictures one picture of the rest
// of the page is kept, drawn again only where one of its items changed; the shadows of elements of
// one frame and size are one blur; and the page looks as a canvas painting it afresh shows it.
// Where the layer cannot be told unchanged (an item at the bottom leads to a page, whose picture
// draws from that page's items), the pictures past the bound are made at each repaint, the same
// ones each time.
TEST_F(MenuCanvas, APageOfManyElementsKeepsPicturesWithinTheBound)
{
    // Elements of 240 x 180 in a grid where each is partly covered by the next, every one in a
    // colour of its own: 150 of them take more than the bound.
    constexpr int kElements = 150;
    const QSize size(240, 180);
    const qint64 pictureBytes = qint64(size.width()) * size.height() * 4;
    const int fitting = int(CanvasBgView::kKeptPictureBytes / pictureBytes);
    ASSERT_LT(fitting, kElements);
    // Over a layer no more than a canvas's worth of pictures is kept.
    const int fittingOverLayer = int(canvas->keptPictureBoundOverLayer() / pictureBytes);
    ASSERT_LT(fittingOverLayer, fitting);
    struct Case
    {
        const char *name;
        bool bottomLeadsToPage;
        // Pictures kept, items a lower layer holds, and pictures an unchanged repaint makes.
        int kept;
        int lower;
        int remadeEachRepaint;
        // Pictures the repaint after an edit of the last item makes.
        int remadeAfterTopEdit;
        // Shadows blurred for the shape: one over the layer and, drawn off the main thread with
        // casts of its own, one in it.
        int blurs;
    };
    const Case cases[] = {
        {"a lower layer under the kept pictures",
         false,
         fittingOverLayer,
         kElements - fittingOverLayer,
         0,
         1,
         2},
        // Without a layer the pictures kept are the first drawn, within the whole bound: the
        // last ones are made at each repaint, edited or not.
        {"an item leading to a page at the bottom",
         true,
         fitting,
         0,
         kElements - fitting,
         kElements - fitting,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.titles.clear();
        canvas->updateViewBoundsWhenMenuChange();
        QList<std::shared_ptr<ThumbnailedTitle>> titles;
        for (int i = 0; i < kElements; ++i) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail
                = filled(QSize(64, 48), QColor::fromHsv((i * 37) % 360, 200, 120 + i % 100));
            const auto item = titleItem(
                QRectF(20 + 40 * (i % 15), 20 + 25 * (i / 15), size.width(), size.height()));
            item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
            item->setJump(title);
            // Shadowed items under the kept pictures and among them (the topmost), all of one
            // frame and size.
            if (i % 15 == 0 || i == kElements - 1)
                item->setShadow(DLShadow{QPointF(6, -6), 3, QColor(0, 0, 0, 200)});
            titles.append(title);
            host.titles.append(item);
        }
        const auto otherPage = std::make_shared<DVDMenu>();
        if (c.bottomLeadsToPage)
            host.titles.first()->setJump(otherPage);

        const int made = canvas->itemPicturesMade();
        const int blurred = canvas->itemShadowsMade();
        const QImage first = paintedPage(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - made, kElements);
        EXPECT_EQ(canvas->itemShadowsMade() - blurred, c.blurs) << "one shape, one blur";
        EXPECT_LE(canvas->keptShadowBytes(), 1 << 20) << "and one cast kept";
        EXPECT_EQ(first, shell_testing::paintedAfresh(*canvas, host));
        EXPECT_LE(canvas->keptPictureBytes(), CanvasBgView::kKeptPictureBytes);
        EXPECT_EQ(canvas->keptPictureBytes(), canvas->keptPictureCount() * pictureBytes);
        EXPECT_EQ(canvas->lowerLayerItemCount(), c.lower);
        const qsizetype kept = canvas->keptPictureCount();
        EXPECT_EQ(kept, c.kept);

        for (int repaint = 0; repaint < 2; ++repaint) {
            const int before = canvas->itemPicturesMade();
            EXPECT_EQ(paintedPage(*canvas), first);
            EXPECT_EQ(canvas->itemPicturesMade() - before, c.remadeEachRepaint);
            EXPECT_EQ(canvas->keptPictureCount(), kept);
        }

        // Over the layer the last item's picture is kept: it alone is made again.
        titles.last()->thumbnail = filled(QSize(64, 48), Qt::cyan);
        canvas->redrawChangedItems();
        int before = canvas->itemPicturesMade();
        const QImage topEdited = paintedPage(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - before, c.remadeAfterTopEdit);
        EXPECT_NE(topEdited, first);
        EXPECT_EQ(topEdited, shell_testing::paintedAfresh(*canvas, host));

        // The first items lie in the layer: it is drawn again where they are, with what reaches
        // there, and nowhere else.
        titles.first()->thumbnail = filled(QSize(64, 48), Qt::yellow);
        titles[1]->thumbnail = filled(QSize(64, 48), Qt::yellow);
        canvas->redrawChangedItems();
        before = canvas->itemPicturesMade();
        const QImage bottomEdited = paintedPage(*canvas);
        const int remade = canvas->itemPicturesMade() - before;
        if (c.lower > 0) {
            EXPECT_GE(remade, 2);
            EXPECT_LT(remade, c.lower) << "not the whole layer";
        } else {
            EXPECT_EQ(remade, c.remadeEachRepaint + 1) << "the second item's, kept, besides";
        }
        EXPECT_EQ(bottomEdited, shell_testing::paintedAfresh(*canvas, host))
            << "as a canvas painting afresh shows it";
        EXPECT_EQ(bottomEdited.pixel(pixel(QPointF(70, 30))), qRgb(255, 255, 0));
        EXPECT_EQ(canvas->keptPictureCount(), kept);
        EXPECT_LE(canvas->keptPictureBytes(), CanvasBgView::kKeptPictureBytes);
        shot(*canvas, QStringLiteral("many-elements-%1").arg(&c - cases));

        // Moved as a drag moves it: where it was and where it goes are drawn again.
        canvas->setReusesItemPictures(true);
        host.titles[3]->setFrame(host.titles[3]->frame().translated(300, 200));
        EXPECT_EQ(paintedPage(*canvas), shell_testing::paintedAfresh(*canvas, host));
        canvas->setReusesItemPictures(false);

        canvas->updateViewBoundsWhenMenuChange();
        EXPECT_EQ(canvas->keptPictureBytes(), 0);
        EXPECT_EQ(canvas->lowerLayerItemCount(), 0);
    }
}

// Elements apart from each other on a page whose pictures take more than the bound: a title whose
// thumbnail changes is the one picture made again, whether it lies in the lower layer or is kept
// on top of it.
TEST_F(MenuCanvas, AThumbnailOfOneTitleRedrawsThatTitleAlone)
{
    host.page->setMenuSize(QSizeF(3840, 2160));
    canvas->updateViewBoundsWhenMenuChange();
    const QSize size(280, 210);
    QList<std::shared_ptr<ThumbnailedTitle>> titles;
    for (int row = 0; row < 9; ++row) {
        for (int column = 0; column < 12; ++column) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail
                = filled(QSize(64, 48), QColor::fromHsv((titles.size() * 29) % 360, 180, 200));
            const auto item = titleItem(QRectF(QPointF(20 + 320 * column, 20 + 240 * row), size));
            item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
            item->setJump(title);
            titles.append(title);
            host.titles.append(item);
        }
    }
    paintedPage(*canvas);
    ASSERT_GT(canvas->lowerLayerItemCount(), 0);
    ASSERT_GT(canvas->keptPictureCount(), 0);
    const qsizetype lower = canvas->lowerLayerItemCount();
    EXPECT_LE(canvas->keptPictureBytes(), CanvasBgView::kKeptPictureBytes);
    for (const qsizetype changed : {qsizetype(5), lower - 1, lower, titles.size() - 1}) {
        SCOPED_TRACE(changed);
        titles[changed]->thumbnail = filled(QSize(64, 48), Qt::white);
        canvas->redrawChangedItems();
        const int before = canvas->itemPicturesMade();
        const int layerDrawn = canvas->layerItemsDrawn();
        const QImage shown = paintedPage(*canvas);
        EXPECT_EQ(canvas->itemPicturesMade() - before, 1);
        EXPECT_EQ(canvas->itemsDrawnLastPaint(), canvas->keptPictureCount())
            << "the kept ones on top";
        EXPECT_EQ(canvas->layerItemsDrawn() - layerDrawn, changed < lower ? 1 : 0)
            << "and in the layer the changed one alone";
        EXPECT_EQ(shown, shell_testing::paintedAfresh(*canvas, host));
        EXPECT_LE(canvas->keptPictureBytes(), CanvasBgView::kKeptPictureBytes);
    }
}

// The page a canvas shows is saved under the build tree to look at; where it differs from a fresh
// paint, that paint and the pixels that differ (in red) too. Returns where they differ.
QRect saveMismatch(const QImage &shown, const QImage &expected, const QString &name)
{
    QRect where;
    const QString folder = QStringLiteral(DW_BINARY_DIR "/shots/canvas");
    QDir().mkpath(folder);
    shown.save(QStringLiteral("%1/%2-shown.png").arg(folder, name));
    if (shown == expected)
        return where;
    expected.save(QStringLiteral("%1/%2-afresh.png").arg(folder, name));
    QImage differs = expected.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < differs.height() && y < shown.height(); ++y) {
        for (int x = 0; x < differs.width() && x < shown.width(); ++x) {
            if (shown.pixel(x, y) != expected.pixel(x, y)) {
                differs.setPixel(x, y, qRgb(255, 0, 0));
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    differs.save(QStringLiteral("%1/%2-differs.png").arg(folder, name));
    return where;
}

// A page of elements that each overlap their neighbours, with thumbnails of titles far apart
// coming in one turn: the layer is drawn again where the changed titles are, with the items of the
// layer that reach there alone, the kept pictures drawn over it, and the page looks as a fresh
// paint shows it.
void thumbnailsOfTitlesFarApart(CanvasBgView &canvas, Host &host, const QString &name)
{
    host.page->setMenuSize(QSizeF(3840, 2160));
    canvas.updateViewBoundsWhenMenuChange();
    // Elements of 300 x 225, 250 apart across and 190 down: each covers part of its neighbours.
    const QSize size(300, 225);
    QList<std::shared_ptr<ThumbnailedTitle>> titles;
    for (int row = 0; row < 11; ++row) {
        for (int column = 0; column < 15; ++column) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail
                = filled(QSize(64, 48), QColor::fromHsv((titles.size() * 23) % 360, 180, 200));
            const auto item = titleItem(QRectF(QPointF(20 + 250 * column, 20 + 190 * row), size));
            item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
            item->setJump(title);
            if (titles.size() % 7 == 0)
                item->setShadow(DLShadow{QPointF(8, -8), 4, QColor(0, 0, 0, 180)});
            titles.append(title);
            host.titles.append(item);
        }
    }
    const QImage first = paintedPage(canvas);
    EXPECT_EQ(first, shell_testing::paintedAfresh(canvas, host)) << "the first paint";
    const qsizetype lower = canvas.lowerLayerItemCount();
    ASSERT_GT(lower, 60) << "most of the page lies in the layer";
    ASSERT_GT(canvas.keptPictureCount(), 0);
    EXPECT_LE(canvas.keptPictureBytes(), canvas.keptPictureBound());
    const auto bounds = [&](qsizetype i) {
        return Platterkit::render::elementDeviceBounds(*host.titles[i], canvas.menuTransform());
    };
    struct Case
    {
        const char *name;
        QList<qsizetype> changed;
    };
    const Case cases[] = {
        {"one title", {16}},
        {"two at opposite corners of the layer", {0, lower - 1}},
        {"a few across the layer", {2, 40, lower - 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QRegion where;
        for (const qsizetype i : c.changed) {
            titles[i]->thumbnail = filled(QSize(64, 48), QColor::fromHsv((i * 71) % 360, 255, 255));
            where += bounds(i);
        }
        int reaching = 0;
        for (qsizetype i = 0; i < lower; ++i)
            reaching += where.intersects(bounds(i)) ? 1 : 0;
        ASSERT_LT(reaching, lower / 2) << "the fixture's titles lie apart";
        canvas.redrawChangedItems();
        const int before = canvas.itemPicturesMade();
        const int layerDrawn = canvas.layerItemsDrawn();
        const QImage shown = paintedPage(canvas);
        EXPECT_EQ(canvas.lowerLayerItemCount(), lower) << "the same items in the layer";
        EXPECT_EQ(canvas.itemsDrawnLastPaint(), canvas.keptPictureCount()) << "the kept ones";
        EXPECT_EQ(canvas.layerItemsDrawn() - layerDrawn, reaching)
            << "and in the layer what reaches the changed titles";
        // Those drawn into the layer a moment before keep their pictures.
        EXPECT_LE(canvas.itemPicturesMade() - before, reaching);
        EXPECT_GE(canvas.itemPicturesMade() - before, c.changed.size());
        EXPECT_LE(canvas.keptPictureBytes(), canvas.keptPictureBound());
        const QImage expected = shell_testing::paintedAfresh(canvas, host);
        const QRect differs
            = saveMismatch(shown, expected, QStringLiteral("%1-%2").arg(name).arg(&c - cases));
        EXPECT_EQ(shown, expected)
            << "as a canvas painting afresh shows it; differs in " << differs.x() << ","
            << differs.y() << " " << differs.width() << "x" << differs.height();
    }
    shot(canvas, name);
}

// On a page whose elements each overlap their neighbours, thumbnails of titles far apart came
// in one turn, and the lower layer was drawn again inside one rectangle around them: the
// rectangle spanned the page, and every item of the layer was made and drawn again, half a second
// of the main thread on a page of a thousand titles. The layer is drawn again where the changed
// titles are, with the items that reach there alone.
TEST_F(MenuCanvas, ThumbnailsOfTitlesFarApartRedrawOnlyWhatOverlapsThem)
{
    thumbnailsOfTitlesFarApart(*canvas, host, QStringLiteral("thumbnails-far-apart"));
}

// With the kept pictures' bound lowered so that a few of the page's pictures fill it, the page
// redrawn after thumbnails came no longer looked as a fresh paint shows it. Whatever the bound,
// the canvas shows what a fresh paint shows, and redraws what the changed titles reach alone.
TEST_F(MenuCanvas, ABoundReachedByAFewPicturesStillShowsTheFreshPaint)
{
    struct Bound
    {
        const char *name;
        qint64 bytes;
    };
    const Bound bounds[] = {
        {"12 MB", 12 * 1024 * 1024},
        {"8 MB", 8 * 1024 * 1024},
        {"3 MB", 3 * 1024 * 1024},
        {"one picture and a little", 300 * 225 * 4 + 1000},
    };
    for (const Bound &b : bounds) {
        SCOPED_TRACE(b.name);
        host.titles.clear();
        canvas->setKeptPictureBound(b.bytes);
        thumbnailsOfTitlesFarApart(
            *canvas, host, QStringLiteral("bound-reached-%1").arg(&b - bounds));
    }
}

// On a page past the kept pictures' bound, dragging an item that lies in the lower layer drew the
// layer again off the main thread at each step, and the item trailed behind the pointer. The moving
// items leave the layer once, as the drag starts, and are drawn over it at each step; no step asks
// for a layer; where items of the layer lie over them they are drawn over them there; and every step
// shows what a fresh paint shows, as does the page once they are put back.
TEST_F(MenuCanvas, ADragOfItemsInTheLowerLayerDrawsTheLayerOnceNotAtEachStep)
{
    // Elements of 160 x 120 in a grid where each is partly covered by the next across and the
    // one above, every one in a colour of its own; the bound keeps six pictures, so the first 64
    // lie in the layer.
    constexpr int kElements = 70;
    constexpr int kAcross = 12;
    const QSize size(160, 120);
    constexpr int kFitting = 6;
    const auto at
        = [&](int i) { return QPointF(10 + 60 * (i % kAcross), 10 + 40 * (i / kAcross)); };
    // A place each element shows: its lower left corner, where no later element is hit.
    const auto visible = [&](int i) { return at(i) + QPointF(5, 5); };
    struct Case
    {
        const char *name;
        QList<int> moving;
        // Moving items the layer held, and layers drawn for the drag's start.
        int lifted;
        int layersAtStart;
        QPointF step;
    };
    const Case cases[] = {
        {"an item in the layer, passing under others of it", {20}, 1, 1, {23, 17}},
        {"the layer's topmost item", {63}, 1, 1, {-19, 11}},
        {"an item kept over the layer", {66}, 0, 0, {-21, -9}},
        {"two items of the layer together", {20, 45}, 2, 1, {17, 13}},
        {"one item of the layer and one kept together", {30, 66}, 1, 1, {-13, 11}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.titles.clear();
        QList<std::shared_ptr<ThumbnailedTitle>> titles;
        for (int i = 0; i < kElements; ++i) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail
                = filled(QSize(64, 48), QColor::fromHsv((i * 37) % 360, 200, 120 + i % 100));
            const auto item = titleItem(QRectF(at(i), size));
            item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
            item->setJump(title);
            if (i % 7 == 0)
                item->setShadow(DLShadow{QPointF(6, -6), 3, QColor(0, 0, 0, 200)});
            titles.append(title);
            host.titles.append(item);
        }
        canvas->setKeptPictureBound(kFitting * qint64(size.width()) * size.height() * 4 + 1000);
        const QImage first = paintedPage(*canvas);
        ASSERT_EQ(canvas->lowerLayerItemCount(), kElements - kFitting);
        EXPECT_EQ(first, shell_testing::paintedAfresh(*canvas, host));

        DVDMenuItemList moving;
        QList<QRectF> from;
        for (const int i : c.moving) {
            moving.append(host.titles[i]);
            from.append(host.titles[i]->frame());
        }
        shape->setSelectedItemArray(moving);
        const QPointF pressed = visible(c.moving.first());
        press(shape, pressed);
        ASSERT_EQ(shape->selectedItemArray(), moving);

        // The first step: the moving items leave the layer, which is drawn once without them.
        const int layers = canvas->layerBuildsOffMainThread();
        move(shape, pressed + c.step);
        const QImage started = paintedPage(*canvas);
        EXPECT_EQ(canvas->layerBuildsOffMainThread() - layers, c.layersAtStart);
        EXPECT_EQ(canvas->liftedItemCount(), c.lifted);
        EXPECT_EQ(started, shell_testing::paintedAfresh(*canvas, host)) << "the first step";

        // The steps after it draw no layer and show the page as a fresh paint shows it.
        QImage shown(canvas->size(), QImage::Format_RGB32);
        for (int step = 2; step <= 8; ++step) {
            SCOPED_TRACE(step);
            move(shape, pressed + c.step * step);
            canvas->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
            EXPECT_FALSE(canvas->lowerLayerIsDrawing()) << "no layer asked for";
            const QImage expected = shell_testing::paintedAfresh(*canvas, host);
            if (shown == expected)
                continue;
            const QRect differs = saveMismatch(
                shown, expected, QStringLiteral("drag-lifted-%1-%2").arg(&c - cases).arg(step));
            EXPECT_EQ(shown, expected) << "differs in " << differs.x() << "," << differs.y() << " "
                                       << differs.width() << "x" << differs.height();
        }
        EXPECT_EQ(canvas->layerBuildsOffMainThread() - layers, c.layersAtStart);
        // Where the mouse took them (a single item snaps to its neighbours' edges on the way).
        for (qsizetype n = 0; n < moving.size(); ++n) {
            const QPointF went = moving[n]->frame().topLeft() - from[n].topLeft();
            EXPECT_LT(QLineF(went, c.step * 8).length(), 12) << "item " << c.moving[n];
        }
        shot(*canvas, QStringLiteral("drag-lifted-%1").arg(&c - cases));

        // Released, they go back into the layer.
        release(shape, pressed + c.step * 8);
        const QImage putBack = paintedPage(*canvas);
        EXPECT_EQ(canvas->liftedItemCount(), 0);
        EXPECT_EQ(canvas->lowerLayerItemCount(), kElements - kFitting);
        EXPECT_EQ(putBack, shell_testing::paintedAfresh(*canvas, host)) << "put back";
        EXPECT_LE(canvas->keptPictureBytes(), canvas->keptPictureBound());
    }
}

// The thumbnails of a page of a thousand titles came all at once, and the paint after them drew
// every item of the lower layer again, a third of a second of the main thread. The layer is drawn
// off the main thread, a bounded number of its items at a time: the canvas shows the others as
// they were until the next layers, asked for as each comes, draw them, and then shows the page as
// a fresh paint does. The main thread draws none of the layer's items.
TEST_F(MenuCanvas, ManyThumbnailsAtOnceAreDrawnIntoTheLayerOffTheMainThreadInParts)
{
    host.page->setMenuSize(QSizeF(3840, 2160));
    canvas->updateViewBoundsWhenMenuChange();
    // Elements of 200 x 150, 160 apart across and 120 down, each covering part of the next.
    const QSize size(200, 150);
    QList<std::shared_ptr<ThumbnailedTitle>> titles;
    for (int row = 0; row < 17; ++row) {
        for (int column = 0; column < 23; ++column) {
            auto title = std::make_shared<ThumbnailedTitle>();
            title->thumbnail = filled(QSize(64, 48), QColor::fromHsv(200, 120, 90));
            const auto item = titleItem(QRectF(QPointF(20 + 160 * column, 20 + 120 * row), size));
            item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
            item->setJump(title);
            if (titles.size() % 5 == 0)
                item->setShadow(DLShadow{QPointF(6, -6), 3, QColor(0, 0, 0, 160)});
            titles.append(title);
            host.titles.append(item);
        }
    }
    const int buildsBefore = canvas->layerBuildsOffMainThread();
    const QImage before = paintedPage(*canvas);
    const qsizetype lower = canvas->lowerLayerItemCount();
    ASSERT_GT(lower, CanvasBgView::kLayerItemsPerBuild) << "more than one layer's worth";
    EXPECT_EQ(canvas->layerItemsDrawnLastBuild(), lower) << "the layer made whole at first";
    EXPECT_EQ(canvas->layerBuildsOffMainThread(), buildsBefore + 1) << "on another thread";

    // Hidden, the canvas is painted here alone, one paint at a time.
    canvas->hide();
    for (qsizetype i = 0; i < titles.size(); ++i)
        titles[i]->thumbnail = filled(QSize(64, 48), QColor::fromHsv((i * 13) % 360, 220, 230));
    canvas->redrawChangedItems();
    const QImage expected = shell_testing::paintedAfresh(*canvas, host);
    const int builds = canvas->layerBuildsOffMainThread();
    int layers = 0;
    int drawn = 0;
    QImage shown(canvas->size(), QImage::Format_RGB32);
    for (int paints = 0; paints < 200; ++paints) {
        canvas->render(&shown, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        EXPECT_EQ(canvas->itemsDrawnLastPaint(), canvas->keptPictureCount())
            << "the kept pictures alone on the main thread";
        if (paints == 1) {
            EXPECT_NE(shown, expected) << "a part shows once the first layer came";
            EXPECT_NE(shown, before) << "and the first layer shows a part";
        }
        if (canvas->lowerLayerIsCurrent())
            break;
        const int came = canvas->layerBuildsOffMainThread();
        waitForLowerLayer(*canvas);
        if (canvas->layerBuildsOffMainThread() == came)
            continue;
        ++layers;
        EXPECT_LE(canvas->layerItemsDrawnLastBuild(), CanvasBgView::kLayerItemsPerBuild);
        drawn += canvas->layerItemsDrawnLastBuild();
    }
    EXPECT_GE(layers, 2) << "in parts";
    EXPECT_EQ(canvas->layerBuildsOffMainThread(), builds + layers);
    EXPECT_GE(drawn, lower) << "every changed item drawn at last";
    EXPECT_EQ(shown, expected) << "as a canvas painting afresh shows it";

    // Shown, the canvas paints itself as each layer comes and asks for the next.
    canvas->show();
    for (qsizetype i = 0; i < titles.size(); ++i)
        titles[i]->thumbnail = filled(QSize(64, 48), QColor::fromHsv((i * 29) % 360, 200, 200));
    canvas->redrawChangedItems();
    const int drawnBefore = canvas->layerItemsDrawn();
    QDeadlineTimer deadline(60000);
    while (canvas->layerItemsDrawn() - drawnBefore < lower && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    deadline = QDeadlineTimer(60000);
    while (!canvas->lowerLayerIsCurrent() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const int drawnShown = canvas->layerItemsDrawn();
    shown = paintedPage(*canvas);
    EXPECT_EQ(canvas->layerItemsDrawn(), drawnShown) << "drawn whole by the paints it asked for";
    EXPECT_EQ(shown, shell_testing::paintedAfresh(*canvas, host));
    shot(*canvas, QStringLiteral("many-thumbnails-at-once"));
}

// A page of a thousand titles read from a project is painted before their thumbnails are made, and
// then shows each frame over black: the titles in the lower layer share that one picture, made
// once, and each still asks for its thumbnail, which shows once it comes.
TEST_F(MenuCanvas, TitlesWaitingForTheirThumbnailsShareOnePicture)
{
    const QString path = app_testing::ClipFixtures::shared().colour(QStringLiteral("red"), 1);
    ASSERT_FALSE(path.isEmpty());
    // Elements of 800 x 450: a few take more than the bound.
    constexpr int kTitles = 20;
    QList<DVDTitleDataRef> titles;
    for (int i = 0; i < kTitles; ++i) {
        auto clip = std::make_shared<MediaData>();
        clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
        ASSERT_TRUE(clip->movie());
        auto title = std::make_shared<DVDTitleData>();
        title->setMediaArray({clip});
        const auto item = titleItem(QRectF(2 * i, i, 800, 450));
        item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
        item->setJump(title);
        titles.append(title);
        host.titles.append(item);
    }
    // Hidden, the canvas paints here alone: the thumbnails that come while the layer is drawn
    // are not shown until the next paint.
    canvas->hide();
    const int made = canvas->itemPicturesMade();
    QImage waiting(canvas->size(), QImage::Format_RGB32);
    canvas->render(&waiting, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    waitForLowerLayer(*canvas);
    ASSERT_GT(canvas->lowerLayerItemCount(), 1);
    EXPECT_EQ(canvas->itemPicturesMade() - made, canvas->keptPictureCount() + 1)
        << "the kept ones, and one for the layer";
    // The first title, in the layer, shows its frame over black.
    EXPECT_EQ(qRed(canvas->lowerLayer().pixel(pixel(QPointF(8, 100)))), 0);
    waiting = paintedPage(*canvas);
    EXPECT_EQ(waiting, shell_testing::paintedAfresh(*canvas, host));

    QDeadlineTimer deadline(60000);
    const auto allCame = [&] {
        return std::all_of(titles.cbegin(), titles.cend(), [](const DVDTitleDataRef &title) {
            return title->canvasCopiesKept() > 0;
        });
    };
    while (!allCame() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(allCame()) << "every title asked for its thumbnail";
    canvas->redrawChangedItems();
    const QImage shown = paintedPage(*canvas);
    EXPECT_EQ(shown, shell_testing::paintedAfresh(*canvas, host));
    // The first title shows where nothing covers it: its thumbnail, no longer black.
    EXPECT_GT(qRed(shown.pixel(pixel(QPointF(8, 100)))), 200);
    // Each title shows its own thumbnail now: the builder keeps at most the one look they shared
    // while they waited, not the last pictures it made of single titles.
    EXPECT_LE(canvas->layerPictureBytes(), qint64(800) * 450 * 4);
    canvas->show();
    shot(*canvas, QStringLiteral("titles-waiting-for-thumbnails"));
}

// Opening the preview made copies of every title's thumbnail at the preview's own size, and a
// save made the thumbnails on its thread: each changed what the canvas kept every title
// element's picture by, and a page of a thousand titles was drawn whole again for each, though
// none of the pictures had changed. Only what the picture shows remakes it.
TEST_F(MenuCanvas, ThumbnailsMadeForOthersRemakeNoPicture)
{
    const QString path = app_testing::ClipFixtures::shared().colour(QStringLiteral("blue"), 1);
    ASSERT_FALSE(path.isEmpty());
    auto clip = std::make_shared<MediaData>();
    clip->loadWithPath(path, QImage(), MediaData::PreviewTiming::WhenAsked);
    ASSERT_TRUE(clip->movie());
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({clip});
    const auto item = titleItem(QRectF(200, 200, 160, 120));
    item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
    item->setJump(title);
    host.titles = {item};
    const QPoint middle = pixel(item->frame().center());
    const auto copiesAfter = [&](quint64 copies) {
        QDeadlineTimer deadline(20000);
        while (title->canvasCopiesKept() <= copies && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return title->canvasCopiesKept() > copies;
    };
    paintedPage(*canvas);
    ASSERT_TRUE(copiesAfter(0));
    canvas->redrawChangedItems();
    EXPECT_GT(qBlue(paintedPage(*canvas).pixel(middle)), 200);
    const int made = canvas->itemPicturesMade();

    // The preview's copy, at its size: made at once from the clip's compact thumbnail.
    const quint64 copies = title->canvasCopiesKept();
    EXPECT_EQ(title->canvasPreviewImage(QSize(90, 60)).size(), QSize(90, 60));
    ASSERT_TRUE(copiesAfter(copies));
    canvas->redrawChangedItems();
    paintedPage(*canvas);
    EXPECT_EQ(canvas->itemPicturesMade(), made) << "a copy at another size";

    // A save's thumbnail, made on its thread.
    ASSERT_TRUE(clip->isPreviewPending());
    std::thread([&] { clip->previewImage(); }).join();
    ASSERT_FALSE(clip->isPreviewPending());
    canvas->redrawChangedItems();
    paintedPage(*canvas);
    EXPECT_EQ(canvas->itemPicturesMade(), made) << "the thumbnail made on another thread";

    // A thumbnail of its own is another picture.
    clip->setPreviewImage(filled(QSize(64, 36), Qt::red));
    canvas->redrawChangedItems();
    const QImage shown = paintedPage(*canvas);
    EXPECT_EQ(canvas->itemPicturesMade(), made + 1);
    EXPECT_GT(qRed(shown.pixel(middle)), 200);
}

// Opening the preview gives the page's play button its jump, and nothing else of the page
// changes; on a page of hundreds of titles the canvas drew every one of them again for it, a
// tenth of a second and more of the main thread. The repaint draws what lies where the button is,
// and the page then looks as a canvas painting it afresh shows it.
TEST_F(MenuCanvas, APlayButtonGivenItsJumpRedrawsItsPlaceAlone)
{
    const int columns = 24;
    const int rows = 15;
    QList<std::shared_ptr<ThumbnailedTitle>> titles;
    for (int i = 0; i < columns * rows; ++i) {
        auto title = std::make_shared<ThumbnailedTitle>();
        title->thumbnail
            = filled(QSize(32, 18), QColor::fromHsv((i * 37) % 360, 200, 120 + (i % 5) * 25));
        const auto item
            = titleItem(QRectF(12 + (i % columns) * 34, 60 + (i / columns) * 27, 30, 24));
        item->setFrameResource(std::make_shared<DVDLibraryFrameResource>());
        item->setJump(title);
        // Some cast shadows over their neighbours.
        if (i % 7 == 0)
            item->setShadow(DLShadow{QPointF(6, -6), 4, QColor(255, 255, 255)});
        titles.append(title);
        host.titles.append(item);
    }
    // Over the first rows' corner, where a neighbour casts its shadow: what lies under and around
    // the button is drawn again with it, in the page's order.
    const auto play = titleItem(QRectF(690, 50, 60, 40));
    auto button = std::make_shared<DVDLibraryButtonResource>();
    button->setName(QStringLiteral("Blue-play"));
    play->setButtonResource(button);
    play->setUseStaticImage(true);
    play->setMenuStaticImage(filled(QSize(60, 40), QColor(250, 210, 20)));
    play->setShadow(DLShadow{QPointF(5, -5), 3, QColor(0, 255, 0)});
    host.buttons = {play};
    const auto painted = [](CanvasBgView &view, const QRegion &region, QImage onto) {
        // A region is drawn at its own place, as the window paints it.
        view.render(&onto, region.boundingRect().topLeft(), region, QWidget::DrawWindowBackground);
        return onto;
    };
    const QImage blank(canvas->size(), QImage::Format_RGB32);
    const QImage before = painted(*canvas, QRegion(), blank);
    ASSERT_EQ(canvas->itemsDrawnLastPaint(), columns * rows + 1);

    // The region the canvas asks to paint, as the window would paint it.
    QRegion asked;
    struct PaintLog : QObject
    {
        QRegion *into = nullptr;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Paint)
                *into += static_cast<QPaintEvent *>(event)->region();
            return false;
        }
    } log;
    log.into = &asked;
    QCoreApplication::processEvents();
    canvas->installEventFilter(&log);
    asked = QRegion();
    play->setJump(titles.first());
    const int madeBefore = canvas->itemPicturesMade();
    canvas->redrawItems({play});
    QCoreApplication::processEvents();
    EXPECT_EQ(canvas->itemPicturesMade() - madeBefore, 1) << "the button's picture, made again";
    canvas->removeEventFilter(&log);
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_FALSE(QRegion(canvas->rect()).subtracted(asked).isEmpty()) << "not the whole page";
    EXPECT_GE(canvas->itemsDrawnLastPaint(), 1);
    EXPECT_LE(canvas->itemsDrawnLastPaint(), 12) << "only what lies where the button is";

    const QImage after = painted(*canvas, asked, before);
    EXPECT_LE(canvas->itemsDrawnLastPaint(), 12);
    CanvasBgView fresh;
    fresh.resize(canvas->size());
    fresh.setHost(&host);
    const QImage afresh = painted(fresh, QRegion(), blank);
    afresh.save(QStringLiteral("/tmp/shots/canvas/play-button-afresh.png"));
    EXPECT_EQ(after, afresh) << "as a canvas painting afresh shows it";
    after.save(QStringLiteral("/tmp/shots/canvas/play-button-redrawn-alone.png"));
    before.save(QStringLiteral("/tmp/shots/canvas/play-button-before.png"));

    // The pictures of the items left out were kept: the next whole repaint makes none.
    const int made = canvas->itemPicturesMade();
    painted(*canvas, QRegion(), blank);
    EXPECT_EQ(canvas->itemPicturesMade(), made);
    EXPECT_EQ(canvas->itemsDrawnLastPaint(), columns * rows + 1);
}

} // namespace

#include "MenuCanvas_test.moc"
