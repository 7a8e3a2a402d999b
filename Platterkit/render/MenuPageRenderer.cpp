#include "Platterkit/render/MenuPageRenderer.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuGeometry.h"
#include "Platterkit/render/RenderLog.h"
#include "Platterkit/render/ShadowBlur.h"
#include "Platterkit/render/ShadowCache.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace Platterkit::render {
namespace {

// Blur beyond this many points looks the same as no shadow at all and only costs time.
constexpr double kMaxShadowBlur = 256.0;
// The grid of a cast's transform, in parts of a pixel.
constexpr double kCastGrid = double(1 << 20);

// Where the shadow of picture drawn into dest through toDevice onto a device of deviceSize is
// cast: the device pixels it covers before the shadow's offset, and the transform from the
// picture's pixels into them. Empty when nothing of it can reach the device.
struct CastPlace
{
    QRect area;
    QTransform toCast;
    double blur = 0;
};

CastPlace castPlace(const QTransform &toDevice,
                    const QSize &deviceSize,
                    const QRectF &dest,
                    const QImage &picture,
                    const DLShadow &shadow)
{
    if (!std::isfinite(shadow.offset.x()) || !std::isfinite(shadow.offset.y()))
        return {};
    const double blur = std::isfinite(shadow.blurRadius)
                            ? std::clamp(shadow.blurRadius, 0.0, kMaxShadowBlur)
                            : 0.0;
    const int margin = static_cast<int>(std::ceil(blur * 1.5)) + 2;
    // A shadow cast from beyond the page by more than a bitmap side can never reach it.
    const double reach = std::min<double>(
        margin + std::max(std::fabs(shadow.offset.x()), std::fabs(shadow.offset.y())),
        kMaxBitmapSide);
    const QRectF device(QPointF(0, 0), QSizeF(deviceSize));
    // Only the part that can land on the page is worth blurring.
    const QRectF reachable = toDevice.mapRect(dest)
                                 .adjusted(-margin, -margin, margin, margin)
                                 .intersected(device.adjusted(-reach, -reach, reach, reach));
    // A turn by a non-finite angle leaves nothing to cast a shadow from.
    if (!std::isfinite(reachable.x()) || !std::isfinite(reachable.y())
        || !std::isfinite(reachable.width()) || !std::isfinite(reachable.height()))
        return {};
    const QRect area = reachable.toAlignedRect();
    if (area.isEmpty() || area.width() > kMaxBitmapSide || area.height() > kMaxBitmapSide)
        return {};
    // The picture upright in dest (its first row at dest's top, y up), as drawImageUpright places
    // it, then through the device transform into the cast's own pixels.
    const QTransform intoDest(dest.width() / picture.width(),
                              0,
                              0,
                              -dest.height() / picture.height(),
                              dest.x(),
                              dest.y() + dest.height());
    const QTransform toCast = intoDest * toDevice * QTransform::fromTranslate(-area.x(), -area.y());
    // Elements a whole number of pixels apart reach the same transform by other sums, which differ
    // in their last bits; held to a grid far finer than any pixel shows, they share one cast.
    const auto held = [](double v) { return std::round(v * kCastGrid) / kCastGrid; };
    return {area,
            QTransform(held(toCast.m11()),
                       held(toCast.m12()),
                       held(toCast.m21()),
                       held(toCast.m22()),
                       held(toCast.dx()),
                       held(toCast.dy())),
            blur};
}

// The blurred shadow of picture cast at place, in colour: only the picture's alpha counts.
QImage castShadow(const CastPlace &place, const QImage &picture, const QColor &colour)
{
    QImage coverage(place.area.size(), QImage::Format_ARGB32_Premultiplied);
    if (coverage.isNull())
        return {};
    coverage.fill(Qt::transparent);
    {
        QPainter layer(&coverage);
        layer.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        layer.setWorldTransform(place.toCast);
        layer.drawImage(QPointF(0, 0), picture);
    }
    return shadowImage(coverage, colour, place.blur);
}

// The shadow of picture drawn into dest under the painter's current transform, composited at the
// shadow's offset (y up, in device pixels, unaffected by the element's rotation). With a cache, a
// cast made before from the same inputs (by this element or another of the same shape) is drawn
// again without blurring it anew.
void drawShadow(QPainter &painter,
                const QRectF &dest,
                const QImage &picture,
                const DLShadow &shadow,
                ShadowCache *cache)
{
    const QSize deviceSize(painter.device()->width(), painter.device()->height());
    const CastPlace place = castPlace(painter.deviceTransform(), deviceSize, dest, picture, shadow);
    if (place.area.isEmpty())
        return;
    ShadowCache::Key key;
    const ShadowCache::Cast *kept = nullptr;
    if (cache) {
        key = {place.toCast,
               place.area.size(),
               picture.size(),
               cache->shapeOf(picture),
               shadow.color.rgba64(),
               place.blur};
        kept = cache->find(key);
    }
    ShadowCache::Cast made;
    if (!kept) {
        made.image = castShadow(place, picture, shadow.color);
        if (cache) {
            cache->noteCastMade();
            cache->insert(key, made);
        }
    }
    const QImage &cast = kept ? kept->image : made.image;
    if (cast.isNull())
        return;
    painter.save();
    // The cast is placed in device pixels. A widget painted inside its window (on screen or in a
    // grab of the window) paints through an offset that stays under any transform set here, so
    // that offset is undone rather than applied a second time.
    painter.resetTransform();
    painter.setWorldTransform(painter.deviceTransform().inverted());
    painter.drawImage(
        QPointF(place.area.x() + shadow.offset.x(), place.area.y() - shadow.offset.y()), cast);
    painter.restore();
}

} // namespace

void drawElementImage(QPainter &painter,
                      const DVDMenuElement &element,
                      const QImage &picture,
                      ShadowCache *shadows)
{
    if (picture.isNull())
        return;
    drawElementImage(
        painter, element.frame(), element.rotation(), element.shadow(), picture, shadows);
}

void drawElementImage(QPainter &painter,
                      const QRectF &frame,
                      double rotation,
                      const DLShadow &shadow,
                      const QImage &picture,
                      ShadowCache *shadows)
{
    if (picture.isNull())
        return;
    const QRectF box = insetRect(frame, kElementInset, kElementInset);
    const QRectF dest = scaleRectIn(QRectF(0, 0, picture.width(), picture.height()), box);
    if (!(dest.width() > 1.0) || !(dest.height() > 1.0))
        return;
    painter.save();
    painter.setWorldTransform(rotationAboutCentre(frame, rotation), true);
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (shadow.isVisible())
        drawShadow(painter, dest, picture, shadow, shadows);
    drawImageUpright(painter, dest, picture);
    painter.restore();
}

QRect elementDeviceBounds(const DVDMenuElement &element, const QTransform &toDevice)
{
    const QRectF frame = element.frame();
    QRectF bounds = (rotationAboutCentre(frame, element.rotation()) * toDevice).mapRect(frame);
    const DLShadow shadow = element.shadow();
    if (shadow.isVisible()) {
        // As castShadow spreads it: the blur's margin, then the offset in device pixels, y up.
        const double blur = std::isfinite(shadow.blurRadius)
                                ? std::clamp(shadow.blurRadius, 0.0, kMaxShadowBlur)
                                : 0.0;
        const double margin = std::ceil(blur * 1.5) + 2;
        bounds |= bounds.adjusted(-margin, -margin, margin, margin)
                      .translated(shadow.offset.x(), -shadow.offset.y());
    }
    if (!std::isfinite(bounds.x()) || !std::isfinite(bounds.y()) || !std::isfinite(bounds.width())
        || !std::isfinite(bounds.height()))
        return {};
    return bounds.toAlignedRect().adjusted(-2, -2, 2, 2);
}

void drawBackgroundImage(
    QPainter &painter, const QImage &picture, const QRectF &rect, qint64 mode, const QRectF &part)
{
    if (picture.isNull())
        return;
    const QRectF whole(0, 0, picture.width(), picture.height());
    QRectF dest = rect;
    if (mode == 1)
        dest = scaleRectFull(whole, rect);
    else if (mode == 0)
        dest = scaleRectIn(whole, rect);
    painter.save();
    painter.setOpacity(1.0);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawImageUpright(painter, dest, picture, part);
    painter.restore();
}

QImage pageImageAtTime(DVDMenu &menu, qint64 timeUs)
{
    MenuBitmap bitmap(menu.menuSize());
    if (bitmap.isNull())
        return QImage();
    QPainter &painter = *bitmap.painter();
    painter.fillRect(bitmap.bounds(), Qt::black);

    const QList<std::shared_ptr<DVDMenuItem>> items = menu.items();
    const auto drawLayer = [&](bool behind) {
        for (const auto &item : items) {
            if (item && item->itemBehind() == behind)
                drawElementImage(painter, *item, item->imageAtTime(timeUs));
        }
    };

    drawLayer(true);
    const QRectF pageRect(QPointF(0, 0), menu.menuSize());
    DLCustomDrawer *drawer = menu.use_menu_drawer() ? menu.customDrawer() : nullptr;
    if (drawer) {
        painter.save();
        drawer->drawInRectAtTime(&painter, pageRect, timeUs);
        painter.restore();
    } else {
        if (menu.use_menu_drawer() && menu.menu_drawer())
            qCDebug(lcRender) << "page" << menu.identifier()
                              << "has a background drawer that cannot draw; using its picture";
        drawBackgroundImage(painter,
                            menu.backgroundImage(),
                            pageRect,
                            menu.backgroundImageDrawMode(),
                            menu.backgroundImageRect());
    }
    drawLayer(false);
    return bitmap.finish();
}

} // namespace Platterkit::render
