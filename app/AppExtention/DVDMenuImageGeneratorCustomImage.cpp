/*
 * Draws the subpicture layers of a DVD menu page. drawDVDMenuImageSizeName finds the border
 * settings for the generator's disc, or default ones when there are none, and passes them to
 * drawLayer. drawLayer picks the layer's colour with colorForLayerName and builds the union of all
 * buttons with layerPathsForMenu. It then paints either a border ring, whose inside is cleared and
 * can be refilled, or a plain translucent area. Antialiasing is off for every layer, and the
 * painter's state is saved and restored around it.
 */
#include "app/AppExtention/DVDMenuImageGeneratorCustomImage.h"

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/subpicture/DVDMenuImageGenerator.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "platform/MainThread.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace DVDMenuImageGeneratorCustomImage {

namespace {

// Layer names are compared exactly; any other name gives an invalid colour, and drawLayer then
// draws nothing.
const QLatin1String kImage("menu_image");
const QLatin1String kHighlight("menu_highlight");
const QLatin1String kSelect("menu_select");

// The corner radius a text element asks for: its text object's "backgroundRadius", a fraction of
// the shorter side.
double textCornerRadius(const DVDMenuItem &item, const QRectF &area)
{
    // A missing text object or a backgroundRadius that is not a number gives square corners.
    // Example: a 200x100 area with fraction 0.4 gives 100 * 0.4 * 0.5 = 20.
    const ObjectRef source = item.textSource();
    if (!source)
        return 0.0;
    bool ok = false;
    const float fraction = source->property("backgroundRadius").toFloat(&ok);
    if (!ok)
        return 0.0;
    const float side = std::min(float(area.width()), float(area.height()));
    return double(side * fraction * 0.5f);
}

} // namespace

BorderStyle BorderStyle::fromTempDvdData(const TempDvdData &data)
{
    BorderStyle style;
    style.borderColor = data.dvdBorderColor();
    style.borderWidth = data.dvdBorderWidth();
    style.useFill = data.dvdBorderUseFill();
    style.fillColor = data.dvdBorderFillColor();
    return style;
}

TempDvdDataRef getMenuItemImageDrawData(const DVDLibrary *disc)
{
    if (disc) {
        // Settings the disc carries are used on any thread; the project is asked only on the main
        // thread.
        if (TempDvdDataRef carried = TempDvdData::carriedBy(*disc))
            return carried;
    }
    // The editing disc carries its project's context instead, which answers on the main thread.
    if (!disc || !platform::isMainThread())
        return nullptr;
    const RecordContextRef project = RecordContext::of(*disc);
    return project ? project->discSettings() : nullptr;
}

QColor colorForLayerName(const QString &name, const BorderStyle &style)
{
    if (name == kHighlight)
        return style.borderColor.isValid() ? style.borderColor.toRgb()
                                           : QColor::fromRgbF(0.2f, 0.2f, 0.7f, 0.7f);
    if (name == kSelect)
        return QColor::fromRgbF(0.0f, 0.0f, 0.0f, 0.35f);
    if (name == kImage)
        return QColor::fromRgbF(1.0f, 1.0f, 1.0f, 0.07f);
    return {};
}

LayerPaths layerPathsForMenu(const DVDMenu &page, QSizeF dvdSize, double borderWidth)
{
    LayerPaths paths;
    // Neighbouring buttons may touch once grown: winding keeps their union whole.
    paths.outer.setFillRule(Qt::WindingFill);
    paths.inner.setFillRule(Qt::WindingFill);
    for (const DVDMenuItemRef &item : page.items()) {
        if (!item || !item->isValid() || item->isStaticItem())
            continue;
        const QRectF r
            = DVDMenuMake::scaleRectMenuSizeFitSize(item->frame(), page.menuSize(), dvdSize)
                  .adjusted(-1.0, -1.0, 1.0, 1.0);
        // A negative or non-finite width from a damaged record draws no border at all.
        const double requested = std::isfinite(borderWidth) ? std::max(borderWidth, 0.0) : 0.0;
        // The width is capped before the cast so that qint64 cannot overflow, then cut to whole
        // pixels.
        qint64 b = qint64(std::min(requested, 1.0e6));
        // The cap is 30 % of each side. Example: width 8 on a 20x40 area gives b = min(8, 6, 12) =
        // 6, leaving an 8x28 inside.
        b = qint64(std::min(double(b), r.width() * 0.3));
        b = qint64(std::min(double(b), r.height() * 0.3));
        const QRectF inside = r.adjusted(b, b, -b, -b);

        double q = item->isTextItem() ? textCornerRadius(*item, r) : item->roundValue();
        QPainterPath outerPath;
        QPainterPath innerPath;
        // A radius of 0.9 or less, or one that is not finite, gives plain rectangles.
        if (std::isfinite(q) && q > 0.9) {
            q = std::min(q, r.width() * 0.5);
            q = std::min(q, r.height() * 0.5);
            // The inner radius shrinks by the border so the ring keeps one width round the corner;
            // q = 20 with b = 6 gives 14, never below 0.
            const double innerRadius = std::max(q - double(b), 0.0);
            outerPath.addRoundedRect(r, q, q);
            innerPath.addRoundedRect(inside, innerRadius, innerRadius);
        } else {
            outerPath.addRect(r);
            innerPath.addRect(inside);
        }
        paths.outer.addPath(outerPath);
        paths.inner.addPath(innerPath);
    }
    return paths;
}

void drawLayer(const DVDMenuImageGenerator &generator,
               const QString &name,
               const BorderStyle &style,
               QPainter &context)
{
    const QColor colour = colorForLayerName(name, style);
    if (!colour.isValid())
        return;
    if (name == kImage) {
        // The rest-state layer shows nothing; one almost clear pixel keeps the picture non-empty.
        context.save();
        context.setRenderHint(QPainter::Antialiasing, false);
        context.fillRect(QRectF(200, 200, 1, 1), colour);
        context.restore();
        return;
    }
    const DVDMenuRef page = generator.menu();
    if (!page)
        return;
    const LayerPaths paths
        = layerPathsForMenu(*page, QSizeF(generator.getDVDVideoFormatSize()), style.borderWidth);

    context.save();
    context.setRenderHint(QPainter::Antialiasing, false);
    context.setPen(Qt::NoPen);
    context.fillPath(paths.outer, colour);
    if (name == kHighlight) {
        // Clear punches the inner area to full transparency, so only the ring is left of the outer
        // fill.
        context.setCompositionMode(QPainter::CompositionMode_Clear);
        context.fillPath(paths.inner, Qt::transparent);
        if (style.useFill && style.fillColor.isValid()) {
            // Source writes the fill colour in place of the pixels instead of blending, so its own
            // alpha is kept exactly.
            context.setCompositionMode(QPainter::CompositionMode_Source);
            context.fillPath(paths.inner, style.fillColor.toRgb());
        }
    }
    // Restoring also resets the composition mode and render hint for the caller.
    context.restore();
}

void drawDVDMenuImageSizeName(const DVDMenuImageGenerator &generator,
                              QSizeF,
                              const QString &name,
                              QPainter &context)
{
    // Without a project the record's own defaults apply.
    TempDvdDataRef data = getMenuItemImageDrawData(generator.dvd().get());
    // A fresh TempDvdData supplies the record's default border colour, width and fill.
    if (!data)
        data = std::make_shared<TempDvdData>();
    const BorderStyle style = BorderStyle::fromTempDvdData(*data);
    drawLayer(generator, name, style, context);
}

} // namespace DVDMenuImageGeneratorCustomImage
