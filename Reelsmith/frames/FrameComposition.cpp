/*
 * Places and renders the pictures of a frame. A decoded frame passes through composePicture: media
 * subtitle, crop, scale, flip and turn, zoom into the output, colour and effect filters, black
 * bars, watermark, text subtitle, and a final crop to the output rectangle. zoomTarget picks the
 * rectangle for each zoom type, and the geometry helpers frameScaleOnOutput and
 * pictureRectOnOutput reuse it to predict, without drawing, the scale and the placement
 * composePicture will produce. Text subtitles are laid out with QTextLayout into a transparent
 * bitmap by renderSubtitle, then positioned by placeSubtitle.
 */
#include "Reelsmith/frames/FrameComposition.h"

#include "Reelsmith/effects/EffectManager.h"
#include "Reelsmith/effects/FilterKeys.h"
#include "Reelsmith/effects/FilterRegistry.h"
#include "Reelsmith/frames/LMBitmapImage.h"
#include "platform/FitRect.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTransform>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <numbers>

namespace keys = Reelsmith::effects::keys;
using Reelsmith::imaging::Image;

namespace Reelsmith::detail {

namespace {

// Centres size on b's centre without scaling; size 100x50 in (0,0,200,100) gives (50,25,100,50).
QRectF centredIn(const QSizeF &size, const QRectF &b)
{
    return QRectF(b.x() + (b.width() - size.width()) / 2,
                  b.y() + (b.height() - size.height()) / 2,
                  size.width(),
                  size.height());
}

// Differences of a thousandth or less count as unchanged, so slider drift does not add filters.
bool changed(float value, float neutral)
{
    return std::fabs(value - neutral) > 0.001f;
}

// May return null; each caller tests the result before setting values.
std::shared_ptr<imaging::Filter> makeFilter(const char *name)
{
    return Reelsmith::effects::filterWithName(QLatin1String(name));
}

} // namespace

QRectF scaleRectIn(const QRectF &r, const QRectF &b)
{
    // A bare aspect (16 by 9) is fitted into a whole frame, hence the thousandfold limit.
    return platform::scaleRectIn(r, b, 0.001f);
}

// Fits r to b's full width, keeping its aspect, so the height may spill past b; r 720x576 in
// 1920x1080 gives k 0.375, size 1920x1536, top at -228. The 0.001 floor keeps a zero-width r from
// dividing by zero.
QRectF scaleRectPanscan(const QRectF &r, const QRectF &b)
{
    const float k = std::max(float(r.width() / b.width()), 0.001f);
    return centredIn(QSizeF(r.width() / k, r.height() / k), b);
}

// Known zoom types return their rectangle inside r; cases 3 and 4 fit a 16:9 and a 4:3 box
// whatever e is. Any other value returns an empty rectangle and, when asked, clears known.
QRectF zoomTarget(const QRectF &e, int32_t z, const QRectF &r, bool *known)
{
    if (known)
        *known = true;
    switch (z) {
    case 1:
        return r;
    case 2:
    case 5:
        return scaleRectIn(e, r);
    case 3:
        return scaleRectIn(QRectF(0, 0, 16, 9), r);
    case 4:
        return scaleRectIn(QRectF(0, 0, 4, 3), r);
    case 6:
        return scaleRectPanscan(e, r);
    default:
        if (known)
            *known = false;
        return QRectF();
    }
}

// An unknown zoom type leaves rect as it was, instead of the empty rectangle zoomTarget gives.
QRectF imageRectZoomTypeInRect(const QRectF &rect, int32_t z, const QRectF &r)
{
    bool known = false;
    const QRectF target = zoomTarget(rect, z, r, &known);
    return known ? target : rect;
}

// A null image stays null, and one with an empty or infinite extent is returned unchanged, since
// it has no size to fit.
Image imageZoomTypeInRect(const Image &image, int32_t z, const QRectF &r)
{
    if (image.isNull())
        return {};
    const imaging::Extent extent = image.extent();
    if (extent.isEmpty() || extent.isInfinite())
        return image;
    const QRectF e0 = extent.rect();
    // Moving the extent's centre to the origin lets the scale below grow the picture about its
    // centre.
    const Image centred = image.translated(-(e0.x() + e0.width() / 2), -(e0.y() + e0.height() / 2));
    const QRectF e = centred.extent().rect();
    const QRectF target = zoomTarget(e, z, r);
    // The floor of one keeps a sub-pixel extent from dividing by zero or blowing up the scale.
    const float sx = float(target.width()) / std::max(1.0f, float(e.width()));
    const float sy = float(target.height()) / std::max(1.0f, float(e.height()));
    // In Qt's order the scale applies first, then the move to the target's centre.
    const QTransform place = QTransform::fromScale(sx, sy)
                             * QTransform::fromTranslate(target.x() + target.width() / 2,
                                                         target.y() + target.height() / 2);
    return centred.transformed(place);
}

// Predicts the per-axis scale composePicture ends up giving the frame. It returns an empty size
// when the rotation is not a whole number of quarter turns, the crop misses the frame, or the zoom
// type is unknown.
QSizeF frameScaleOnOutput(const QSizeF &frameSize,
                          const QRectF &cropRect,
                          const QSizeF &scaleBeforeTurn,
                          const QRectF &outputRect,
                          const LMPictureSettings &settings)
{
    const double turns = settings.rotate / 90.0;
    if (std::fabs(turns - std::round(turns)) > 1e-6)
        return {};
    // An odd quarter turn swaps the axes, so the zoom fits the transposed size.
    const bool turned = std::lround(turns) % 2 != 0;
    // The same sizes imageZoomTypeInRect meets: the crop within the frame, the display size,
    // then the turn.
    const QRectF shown = cropRect.intersected(QRectF(QPointF(0, 0), frameSize));
    if (shown.isEmpty())
        return {};
    QSizeF e(shown.width() * scaleBeforeTurn.width(), shown.height() * scaleBeforeTurn.height());
    if (turned)
        e.transpose();
    bool known = false;
    const QRectF target = zoomTarget(QRectF(-e.width() / 2, -e.height() / 2, e.width(), e.height()),
                                     settings.zoomType,
                                     outputRect,
                                     &known);
    if (!known)
        return {};
    const float sx = float(target.width()) / std::max(1.0f, float(e.width()));
    const float sy = float(target.height()) / std::max(1.0f, float(e.height()));
    // After a quarter turn the frame's width lies along the output's height, so each pre-turn axis
    // takes the other axis's fit.
    return turned ? QSizeF(scaleBeforeTurn.width() * sy, scaleBeforeTurn.height() * sx)
                  : QSizeF(scaleBeforeTurn.width() * sx, scaleBeforeTurn.height() * sy);
}

// The output area the picture covers after rotation and zoom, clipped to outputRect; outputRect
// itself when the crop is empty or the zoom type unknown.
QRectF pictureRectOnOutput(const QSizeF &frameSize,
                           const QRectF &cropRect,
                           const QSizeF &scaleBeforeTurn,
                           const QRectF &outputRect,
                           const LMPictureSettings &settings)
{
    const QRectF shown = cropRect.intersected(QRectF(QPointF(0, 0), frameSize));
    if (shown.isEmpty())
        return outputRect;
    const QSizeF e(shown.width() * scaleBeforeTurn.width(),
                   shown.height() * scaleBeforeTurn.height());
    // Centred on the origin as composePicture turns it, so the turned box stays centred too.
    QTransform turn;
    turn.rotate(settings.rotate);
    // For angles that are not quarter turns, mapRect gives the bounding box of the turned
    // rectangle.
    const QRectF turned
        = turn.mapRect(QRectF(-e.width() / 2, -e.height() / 2, e.width(), e.height()));
    bool known = false;
    const QRectF target = zoomTarget(turned, settings.zoomType, outputRect, &known);
    if (!known)
        return outputRect;
    return target.intersected(outputRect);
}

// The neutral settings are 0.5, except contrast at 0.25, and each maps to the filter's identity:
// saturation 1, brightness 0, contrast 1, hue angle 0. always forces the colour and hue filters
// even at neutral. Sharpness is added only when changed, whatever always says.
FilterList colorFilters(const LMPictureSettings &s, bool always)
{
    FilterList list;
    if (always || changed(s.saturation, 0.5f) || changed(s.brightness, 0.5f)
        || changed(s.contrast, 0.25f)) {
        if (auto filter = makeFilter("ColorControls")) {
            filter->setValue(keys::saturation, s.saturation * 2);
            filter->setValue(keys::brightness, (s.brightness - 0.5f) * 2);
            filter->setValue(keys::contrast, s.contrast * 4);
            list.append(filter);
        }
    }
    if (always || changed(s.hue, 0.5f)) {
        if (auto filter = makeFilter("HueAdjust")) {
            filter->setValue(keys::angle, (s.hue - 0.5f) * 6.28f);
            list.append(filter);
        }
    }
    if (changed(s.sharpness, 0.5f)) {
        if (auto filter = makeFilter("SharpenLuminance")) {
            // With always the scale is fixed at 2, so sharpness 0.75 gives 0.5; otherwise the
            // settings' own factor is used.
            filter->setValue(keys::sharpness,
                             always ? (s.sharpness - 0.5f) * 2
                                    : s.sharpness_scale_factor * (s.sharpness - 0.5f));
            list.append(filter);
        }
    }
    return list;
}

FilterList effectFilters(const LMPictureSettings &settings, bool alwaysColor)
{
    // The named effect is appended after the colour filters, so it runs on their result.
    FilterList list = colorFilters(settings, alwaysColor);
    if (!settings.effectName.isEmpty())
        if (auto effect = EffectManager::sharedFilterWithName(settings.effectName))
            list.append(effect);
    return list;
}

// Null filters are skipped, and once a filter yields a null image the rest are passed over.
Image applyFilters(const Image &image, const FilterList &filters)
{
    Image running = image;
    for (const auto &filter : filters)
        if (filter && !running.isNull())
            running = filter->applyTo(running);
    return running;
}

QString subtitleText(const QString &text)
{
    return text.trimmed();
}

QImage renderSubtitle(const QString &text,
                      const LMPictureSettings &style,
                      const QSizeF &outputSize,
                      bool withBackground)
{
    // \r\n is replaced first; otherwise its two characters would each become a separator and leave
    // an empty line between.
    QString trimmed = subtitleText(text);
    // Line ends break lines here as they do in a subtitle file.
    trimmed.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    trimmed.replace(QLatin1Char('\n'), QChar::LineSeparator);
    trimmed.replace(QLatin1Char('\r'), QChar::LineSeparator);
    // The negated comparisons also turn away NaN sizes.
    if (trimmed.isEmpty() || !(outputSize.width() > 0.99) || !(outputSize.height() > 0.99))
        return {};
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        // The exchange lets only the first caller, on any thread, print the warning.
        static std::atomic<bool> warned{false};
        if (!warned.exchange(true))
            qWarning("subtitle text needs a QGuiApplication; no text is drawn");
        return {};
    }
    // A look never set reads on any picture: white, sized to the frame, with the clip's shadow.
    // Packages saved before carry no look, so the default lives here, where the text is drawn.
    const QFont font
        = style.subtitleFont ? *style.subtitleFont : LMDefaultSubtitleFont(outputSize.height());
    const QColor colour
        = style.subtitleColor.isValid() ? style.subtitleColor : LMDefaultSubtitleColor();

    QTextLayout layout(trimmed, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const qreal lineWidth = outputSize.width();
    qreal height = 0, widest = 0;
    layout.beginLayout();
    // Lines wrap at the output's width and stack top down; widest keeps the longest line so the
    // bitmap is no wider than the text.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, height));
        height += line.height();
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();

    const double w = std::ceil(widest);
    // The bitmap may not reach below the frame: at 1080 high and position 0.9 it holds at most 108
    // pixels, and lower lines are cut.
    const float h = std::min(float(std::ceil(height)),
                             float(outputSize.height() * (1 - style.subtitlePosition)));
    auto bitmap = LMBitmapImage::imageWithSize(QSizeF(w, h));
    if (!bitmap)
        return {};
    bitmap->setHasAlpha(true);
    const bool box = withBackground && style.subtitleBackgroundColor.isValid();
    bitmap->drawInImage([&](QPainter &painter) {
        painter.resetTransform(); // text is laid out top down
        const QRectF whole(QPointF(0, 0), bitmap->size());
        if (box) {
            // The corner radius is kept between zero and half the height, the most a rounded box
            // of that height allows.
            const double radius
                = std::max(0.0, std::min(double(h) / 2, style.subtitleBackgroundRadius));
            painter.setPen(Qt::NoPen);
            painter.setBrush(style.subtitleBackgroundColor);
            painter.drawRoundedRect(whole, radius, radius);
        }
        painter.setClipRect(whole);
        // Each line is centred on the output's width; the bitmap holds the widest one.
        const QPointF origin(-(lineWidth - w) / 2, 0);
        // The shadow goes down first so the text covers it; its y offset is negated for this
        // top-down drawing.
        if (style.subtitleShadow) {
            painter.setPen(style.subtitleShadow->color);
            layout.draw(
                &painter,
                origin
                    + QPointF(style.subtitleShadow->offset.x(), -style.subtitleShadow->offset.y()));
        }
        painter.setPen(colour);
        layout.draw(&painter, origin);
    });
    return bitmap->getCIImage();
}

// The bitmap's left edge is placed so its centre meets the output's: 1920 across and 601 wide
// gives dx 660. Its y is the output height times position.
Image placeSubtitle(const QImage &rendered, const QSizeF &outputSize, float position)
{
    if (rendered.isNull())
        return {};
    // Whole pixels across, so the text is not smeared by a half-pixel resampling.
    const double dx = std::round(outputSize.width() / 2 - rendered.width() / 2.0);
    return Image::fromQImage(rendered).translated(dx, outputSize.height() * position);
}

Image composePicture(const CompositionSteps &steps,
                     const LMPictureSettings &settings,
                     const FilterList &filters)
{
    Image picture = steps.frame;
    if (picture.isNull())
        return {};
    // The media subtitle joins the frame before the crop, so it is cropped, turned and zoomed with
    // the picture.
    if (!steps.mediaSubtitle.isNull())
        picture = steps.mediaSubtitle.sourceOver(picture);
    const QRectF &c = steps.cropRect;
    // Centring the crop on the origin makes the scale and turn below act about the picture's
    // centre, as pictureRectOnOutput assumes.
    picture = picture.cropped(c).translated(-(c.x() + c.width() / 2), -(c.y() + c.height() / 2));
    if (steps.scaleBeforeTurn != QSizeF(1, 1))
        picture = picture.scaled(steps.scaleBeforeTurn.width(), steps.scaleBeforeTurn.height());
    QTransform turn;
    turn.rotate(settings.rotate); // degrees: quarter turns stay exact, so they resample as scales
    // The flip is applied before the turn, in the picture's own axes.
    turn = QTransform::fromScale(settings.hflip ? -1 : 1, settings.vflip ? -1 : 1) * turn;
    picture = picture.transformed(turn);
    picture = imageZoomTypeInRect(picture, settings.zoomType, steps.outputRect);
    // Until the black goes under it, the picture's surroundings stay transparent, so no filter
    // colours the bars.
    picture = applyFilters(picture, filters);
    picture = picture.sourceOver(Image::constantColor(Qt::black));
    // The watermark and the text subtitle go on after the zoom and the filters, so they sit in
    // output coordinates and keep their own colours.
    if (!settings.watermark.isNull())
        picture = settings.watermark.sourceOver(picture);
    if (!steps.textSubtitle.isNull())
        picture = steps.textSubtitle.sourceOver(picture);
    // The black is infinite; this crop bounds the result to the output.
    return picture.cropped(steps.outputRect);
}

} // namespace Reelsmith::detail

// Sizes the font so one line is about a fourteenth of the output height, at least one pixel.
QFont LMDefaultSubtitleFont(double outputHeight)
{
    QFont font;
    // The line height is not a fixed share of the pixel size: measured on a large size, scaled.
    constexpr int kProbePixels = 200;
    font.setPixelSize(kProbePixels);
    const double probeLine = QFontMetricsF(font).height();
    const double wanted = std::max(1.0, outputHeight / 14.0);
    const double ratio = probeLine > 0 ? probeLine / kProbePixels : 1.0;
    // With 1080 lines the target is about 77.1; a probe line of 240 gives ratio 1.2 and a pixel
    // size of 64.
    font.setPixelSize(std::max(1, int(std::lround(wanted / ratio))));
    return font;
}
