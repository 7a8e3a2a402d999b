// bench canvas-drag: the menu canvas (874 x 500, offscreen) with a 16:9 page of 36 title items, each
// showing its title's still picture, while one item is dragged across the page: every step of the
// drag moves the item and repaints the canvas and its overlay at once. The figure is the steps
// painted per second against a display's 60.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDLibraryResourceExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));
    DVDLibraryExtention::install(kResourcesFolder);
    ApplicationImage::setResourcesFolder(kResourcesFolder);

    const DVDMenuRef shipped = DVDLibraryResourceExtention::defaultMenuForAspectType(1);
    const DVDMenuItemList titleSlots
        = shipped ? DVDMenuExtention::titleItems(*shipped) : DVDMenuItemList();
    if (titleSlots.isEmpty() || !titleSlots.first()) {
        std::fprintf(stderr,
                     "bench canvas-drag: no shipped 16:9 page with a title slot in %s\n",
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
    canvas.show();
    QApplication::processEvents();
    // Each step paints the canvas and its overlay into one picture the size of the window, as
    // the window's repaint would.
    QImage frame(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.render(&frame);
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
        canvas.render(&frame);
        farthest = std::max(farthest, QLineF(start, dragged->frame().center()).length());
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    sendMouse(shape, QEvent::MouseButtonRelease, toWidget.map(start), Qt::NoButton);
    if (farthest < 100) {
        std::fprintf(stderr, "bench canvas-drag: the item did not follow the mouse\n");
        return 1;
    }
    const double rate = kSteps / seconds;
    std::printf("bench canvas-drag: ours %.1f frames/s, reference %.1f frames/s, ratio %.2f\n",
                rate,
                kDisplayRate,
                rate / kDisplayRate);
    return 0;
}
