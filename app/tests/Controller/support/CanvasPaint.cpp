/*
 * Paints the menu page straight from its items in a fresh image the size of the canvas, without
 * any kept pictures, so tests can compare a canvas's own drawing against it.
 */
#include "CanvasPaint.h"

#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"

#include <QColor>
#include <QPainter>
#include <limits>

namespace shell_testing {

QImage paintedAfresh(const CanvasBgView &canvas, const MenuCanvasHost &host)
{
    QImage painted(canvas.size(), QImage::Format_RGB32);
    QPainter painter(&painted);
    painter.fillRect(painted.rect(), QColor::fromRgbF(0.16, 0.16, 0.16));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The transform is set before the clip and the black fill, so all three use page coordinates;
    // the clip keeps items inside the page's rectangle.
    painter.setTransform(canvas.menuTransform());
    painter.setClipRect(canvas.menuBgRect());
    painter.fillRect(canvas.menuBgRect(), Qt::black);
    for (const DVDMenuItemRef &item : host.sourceArrayForDraw())
        Platterkit::render::drawElementImage(
            painter, *item, item->imageAtTime(std::numeric_limits<qint64>::max()), nullptr);
    return painted;
}

} // namespace shell_testing
