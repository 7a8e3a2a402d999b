// bench canvas-drag: the menu canvas (874 x 500, offscreen) with a 16:9 page of 36 title items, each
// showing its title's still picture, while one item is dragged across the page: every step of the
// drag moves the item and repaints the canvas and its overlay at once. The figure is the steps
// painted per second against a display's 60.
//
// bench canvas-drag-past-bound: the same drag over the same page with the kept pictures' bound
// lowered to four of its pictures, so that the dragged item lies in the canvas's lower layer, as
// on a page whose pictures take more than the bound. A step counts once the canvas shows the item
// where the mouse is: a step that asked for a layer waits for it and paints again. The figure is
// such steps per second against a display's 60.
//
// bench canvas-drag-styled: the same drag in the main window (offscreen), over a 16:9 page whose 36
// title items the window itself made: four clips imported as Add Video imports them, then slots
// placed with Add Frame, laid out in a 6 x 6 grid through the canvas's own frame edits and filled by
// dropping titles on them, so that each item has the style record, and the shadow, the window gives
// it. The figure is the main thread's mean time for a repaint of the real canvas widget at each
// step, against a display's frame time (16.7 ms at 60 frames/s).

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/MainWindowView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "bench/BenchClip.h"
#include "bench/WindowProcess.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QLineF>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

using bench::processEventsUntil;

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");
constexpr double kDisplayRate = 60.0;
constexpr int kColumns = 6;
constexpr int kRows = 6;
constexpr int kSteps = 600;

// The editor's answers for one page whose items are all titles.
class BenchHost : public MenuCanvasHost
{
public:
    DVDMenuRef canvasPage() const override { return page; }
    DVDMenuItemList sourceArray() const override { return titles; }
    DVDMenuItemList sourceArrayForDraw() const override { return titles; }
    DVDMenuItemList textItemArray() const override { return {}; }
    TempEditDataList canvasStyleRecords() const override { return {}; }
    void shapeViewSelectionUpdate() override {}
    void setCanvasItemFrame(const DVDMenuItemRef &item, const QRectF &frame) override
    {
        item->setFrame(frame);
        if (canvas)
            canvas->redraw();
    }
    void canvasDidEdit() override {}
    bool firstResponderInSource() const override { return false; }
    void canvasPressed() override {}

    DVDMenuRef page;
    DVDMenuItemList titles;
    CanvasBgView *canvas = nullptr;
};

// A title's still: a 720 x 576 picture, different for each title.
QImage titleStill(int index)
{
    QImage image(720, 576, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 720, 576);
    gradient.setColorAt(0, QColor::fromHsv((index * 37) % 360, 200, 230));
    gradient.setColorAt(1, QColor::fromHsv((index * 37 + 120) % 360, 200, 90));
    painter.fillRect(image.rect(), gradient);
    painter.setPen(Qt::white);
    painter.drawEllipse(QRectF(200, 150, 320, 276));
    return image;
}

// Before the application starts: the window keeps its settings and temporary files in the
// bench's folder, away from the user's.
void keepHomeInBenchFolder()
{
    const QString home = bench::benchDir() + QStringLiteral("/canvas-drag-home");
    QDir(home).removeRecursively();
    bench::keepHomeIn(home);
}

void sendMouse(QWidget *widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons)
{
    QMouseEvent event(type,
                      local,
                      widget->mapToGlobal(local),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The items drawn straight onto a canvas of their own, into a picture; 0 when it ran. With
// keptPictures, the canvas keeps that many of the items' pictures.
int dragOverPlainItems(int keptPictures = 0)
{
    const char *name = keptPictures > 0 ? "canvas-drag-past-bound" : "canvas-drag";
    const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(1);
    const DVDMenuItemList titleSlots
        = shipped ? DVDMenuExtention::titleItems(*shipped) : DVDMenuItemList();
    if (titleSlots.isEmpty() || !titleSlots.first()) {
        std::fprintf(stderr,
                     "bench %s: no shipped 16:9 page with a title slot in %s\n",
                     name,
                     qPrintable(kResourcesFolder));
        return 1;
    }
    BenchHost host;
    host.page = shipped->copyMenu();
    // Each item jumps to a page of its own, so that it counts as placed and shows its still.
    const QSizeF size = host.page->menuSize();
    const double cellW = size.width() / kColumns;
    const double cellH = size.height() / kRows;
    for (int i = 0; i < kColumns * kRows; ++i) {
        const DVDMenuItemRef item = titleSlots.first()->copyItem();
        item->setFrame(
            QRectF((i % kColumns) * cellW + 8, (i / kColumns) * cellH + 6, cellW - 16, cellH - 12));
        item->setJump(std::make_shared<DVDMenu>());
        item->setUseStaticImage(true);
        item->setMenuStaticImage(titleStill(i));
        host.titles.append(item);
    }

    CanvasBgView canvas;
    host.canvas = &canvas;
    canvas.resize(874, 500);
    canvas.setHost(&host);
    if (keptPictures > 0) {
        const QSize pixels = host.titles.first()->frame().size().toSize();
        canvas.setKeptPictureBound(qint64(keptPictures) * (pixels.width() + 1)
                                   * (pixels.height() + 1) * 4);
    }
    canvas.show();
    QApplication::processEvents();
    // Each step paints the canvas and its overlay into one picture the size of the window, as
    // the window's repaint would.
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
    // A step shows the page once no layer it asked for is still to come.
    const auto showStep = [&] {
        canvas.render(&frame);
        while (!canvas.lowerLayerIsCurrent()) {
            processEventsUntil([&] { return !canvas.lowerLayerIsDrawing(); }, 60000);
            canvas.render(&frame);
        }
    };
    showStep();
    if (keptPictures > 0 && canvas.lowerLayerItemCount() <= kColumns * 2 + 2) {
        std::fprintf(stderr, "bench %s: the dragged item is not in the lower layer\n", name);
        return 1;
    }
    ShapeView *shape = canvas.shapeView();
    const QTransform toWidget = canvas.menuTransform();

    // The middle item travels a loop over the page, one step per painted frame.
    const DVDMenuItemRef dragged = host.titles.at(kColumns * 2 + 2);
    const QPointF start = dragged->frame().center();
    sendMouse(shape, QEvent::MouseButtonPress, toWidget.map(start), Qt::LeftButton);
    QElapsedTimer clock;
    clock.start();
    double farthest = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const double a = 2 * M_PI * step / kSteps;
        const QPointF at = start + QPointF(250 * std::sin(a), 120 * std::sin(2 * a));
        sendMouse(shape, QEvent::MouseMove, toWidget.map(at), Qt::LeftButton);
        showStep();
        farthest = std::max(farthest, QLineF(start, dragged->frame().center()).length());
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sendMouse(shape, QEvent::MouseButtonRelease, toWidget.map(start), Qt::NoButton);
    if (farthest < 100) {
        std::fprintf(stderr, "bench %s: the item did not follow the mouse\n", name);
        return 1;
    }
    const double rate = kSteps / seconds;
    std::printf("bench %s: ours %.1f frames/s, reference %.1f frames/s, ratio %.2f\n",
                name,
                rate,
                kDisplayRate,
                rate / kDisplayRate);
    return 0;
}

// The drag over a page made in the main window, timed per repaint of its canvas; 0 when it ran.
int dragOverWindowItems()
{
    QStringList clips;
    for (int variant = 0; variant < 4; ++variant) {
        QString why;
        clips << bench::benchClip(6, variant, &why);
        if (clips.last().isEmpty()) {
            std::fprintf(stderr, "bench canvas-drag-styled: %s\n", qPrintable(why));
            return 1;
        }
    }
    auto controller = std::make_shared<MainWindowController>();
    ControllerFunction::setMainWndController(controller);
    // Ends the window before the application, on every way out.
    const std::shared_ptr<void> endWindow(nullptr, [&](void *) {
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    });
    controller->newDocumentProject();
    controller->window()->resize(1280, 800);
    controller->window()->show();
    QApplication::processEvents();
    bool imported = false;
    controller->sourceController()->importFiles(clips, [&] { imported = true; });
    if (!processEventsUntil(
            [&] { return imported && !controller->sourceController()->isImporting(); }, 120000)
        || controller->project()->titles().size() != clips.size()) {
        std::fprintf(stderr,
                     "bench canvas-drag-styled: the clips were not imported (%lld titles)\n",
                     qint64(controller->project()->titles().size()));
        return 1;
    }
    MenuEditViewController *editor = controller->menuEditController();
    CanvasBgView *canvas = editor->canvasView();
    ShapeView *shape = editor->shapeView();
    const DVDMenuRef page = controller->dvd()->menus().value(0);
    if (!page || page->menuSize().width() < page->menuSize().height() * 1.5) {
        std::fprintf(stderr, "bench canvas-drag-styled: the new disc has no 16:9 page\n");
        return 1;
    }
    const QSizeF size = page->menuSize();
    const auto widgetPoint
        = [&](QPointF menu) { return canvas->menuTransform().map(menu).toPoint(); };

    // Slots placed with Add Frame in the middle of the page until it holds 36 title items.
    for (int guard = 0; DVDMenuExtention::titleItems(*page).size() < kColumns * kRows; ++guard) {
        if (guard > kColumns * kRows) {
            std::fprintf(stderr, "bench canvas-drag-styled: Add Frame placed no slot\n");
            return 1;
        }
        controller->view()->addFrameButton()->click();
        const QPoint at
            = canvas->mapToGlobal(widgetPoint(QPointF(size.width() / 2, size.height() / 2)));
        editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::MouseMoved, at);
        editor->doMonitorInCreartFrameTitle(MenuEditViewController::MonitorEvent::LeftMouseDown,
                                            at);
        QApplication::processEvents();
    }
    // Laid out in a grid, then each slot without a title gets one dropped on it.
    const double cellW = size.width() / kColumns;
    const double cellH = size.height() / kRows;
    const DVDMenuItemList items = DVDMenuExtention::titleItems(*page);
    const QList<DVDTitleDataRef> titles = controller->project()->titles();
    for (int i = 0; i < items.size(); ++i) {
        const QRectF cell((i % kColumns) * cellW, (i / kColumns) * cellH, cellW, cellH);
        editor->setCanvasItemFrame(items[i], cell.adjusted(8, 6, -8, -6));
    }
    for (int i = 0; i < items.size(); ++i) {
        if (items[i]->jump())
            continue;
        controller->sourceController()->selectedSingleTitle(titles[i % titles.size()]);
        const QPoint at = widgetPoint(items[i]->frame().center());
        QMimeData titleDrag;
        titleDrag.setData("MediaDataIndexType", "x");
        QDragEnterEvent enter(at, Qt::CopyAction, &titleDrag, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &enter);
        QDragMoveEvent over(at, Qt::CopyAction, &titleDrag, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &over);
        QDropEvent drop(at, Qt::CopyAction, &titleDrag, Qt::LeftButton, {});
        QApplication::sendEvent(shape, &drop);
    }
    QApplication::processEvents();
    int shadowed = 0;
    for (const DVDMenuItemRef &item : items) {
        if (!item->jump()) {
            std::fprintf(stderr, "bench canvas-drag-styled: a slot took no title\n");
            return 1;
        }
        shadowed += item->shadow().isVisible() ? 1 : 0;
    }
    if (shadowed != items.size()) {
        std::fprintf(stderr,
                     "bench canvas-drag-styled: %d of %lld items have a shadow\n",
                     shadowed,
                     qint64(items.size()));
        return 1;
    }
    canvas->repaint();

    const DVDMenuItemRef dragged = items.at(kColumns * 2 + 2);
    const QPointF start = dragged->frame().center();
    sendMouse(shape, QEvent::MouseButtonPress, widgetPoint(start), Qt::LeftButton);
    QElapsedTimer clock;
    qint64 paintingNs = 0;
    qint64 slowestNs = 0;
    double farthest = 0;
    for (int step = 1; step <= kSteps; ++step) {
        const double a = 2 * M_PI * step / kSteps;
        const QPointF at = start + QPointF(250 * std::sin(a), 120 * std::sin(2 * a));
        sendMouse(shape, QEvent::MouseMove, widgetPoint(at), Qt::LeftButton);
        clock.start();
        canvas->repaint();
        const qint64 ns = clock.nsecsElapsed();
        paintingNs += ns;
        slowestNs = std::max(slowestNs, ns);
        farthest = std::max(farthest, QLineF(start, dragged->frame().center()).length());
    }
    sendMouse(shape, QEvent::MouseButtonRelease, widgetPoint(start), Qt::NoButton);
    canvas->grab().save(bench::benchDir() + QStringLiteral("/canvas-drag-styled.png"));
    if (farthest < 100) {
        std::fprintf(stderr, "bench canvas-drag-styled: the item did not follow the mouse\n");
        return 1;
    }
    const double meanMs = double(paintingNs) / kSteps / 1e6;
    const double budgetMs = 1000.0 / kDisplayRate;
    std::printf("bench canvas-drag-styled: ours %.2f ms, reference %.1f ms (the frame time at %.0f "
                "frames/s), ratio %.2f; slowest repaint %.2f ms, canvas %dx%d\n",
                meanMs,
                budgetMs,
                kDisplayRate,
                meanMs / budgetMs,
                double(slowestNs) / 1e6,
                canvas->width(),
                canvas->height());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    keepHomeInBenchFolder();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Discwright"));
    LMFFMovie::initialize();
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));
    DVDLibraryExtention::install(kResourcesFolder);
    ApplicationImage::setResourcesFolder(kResourcesFolder);
    if (const int failed = dragOverPlainItems())
        return failed;
    if (const int failed = dragOverPlainItems(4))
        return failed;
    return dragOverWindowItems();
}
