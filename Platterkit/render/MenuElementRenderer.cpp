/*
 * Makes the picture of one DVDMenuItem in two ways that must give the same pixels.
 * elementImageAtTime draws at once on the element's thread. elementPictureParts copies values on
 * that thread, and makeElementPicture later turns them into a picture on any thread. Both paths
 * decide the same way, in the same order, among text, button and title. Title pictures go through
 * composeTitlePicture, which takes lazy callbacks for the frame and mask so that a frame's files
 * are read only when drawn. The fill comes from the still picture, a page jump through
 * DVDLibraryHooks, or the jump target's itemFillImageAtTimeContext. Only the last of these can be
 * captured as parts, and only with fillOf's help.
 */
#include "Platterkit/render/MenuElementRenderer.h"

#include "Platterkit/model/DVDLibraryHooks.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/model/DVDMenuTextResource.h"
#include "Platterkit/model/Messages.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuGeometry.h"
#include "Platterkit/render/MenuTimes.h"
#include "Platterkit/render/RenderLog.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace Platterkit::render {
namespace {

// The frame picture is inset by this much when the title picture is cut to it, so the frame's own
// edge always covers the border of the picture.
constexpr double kFrameInset = 5.0;

bool showsWhenNotValid(const DVDMenuItem &item, qint64 timeUs)
{
    // Layout always shows the element; a thumbnail shows it only when forceShowItem agrees.
    return timeUs == kLayoutTimeUs || (timeUs == kThumbnailTimeUs && item.forceShowItem());
}

// The title picture as titleImageAtTime makes it, from values: the one path both the element's own
// picture and its parts take, so that the two give the same pixels. frameImage and maskImage are
// asked for only when drawn (a frame's pictures are read from disk on first use).
QImage composeTitlePicture(const QSizeF &frameSize,
                           double roundValue,
                           bool behind,
                           bool drawFrame,
                           bool layout,
                           const std::function<QImage()> &frameImage,
                           const std::function<QImage()> &maskImage,
                           const std::function<void(QPainter *)> &fill)
{
    const QRectF canvas = integralRect(QRectF(QPointF(0, 0), frameSize));
    MenuBitmap bitmap(canvas.size());
    if (bitmap.isNull())
        return QImage();
    QPainter &painter = *bitmap.painter();
    painter.save();
    const QPainterPath rounded = roundedClipPath(frameSize, roundValue);
    // When roundedClipPath gives an empty path, the canvas is left unclipped.
    if (!rounded.isEmpty())
        painter.setClipPath(rounded);

    if (behind) {
        // Behind the background only the picture itself shows through, never a frame.
        fill(&painter);
    } else if (layout) {
        // Layout draws only the frame picture, with no fill and no mask.
        drawImageUpright(painter, canvas, frameImage());
    } else {
        const QImage frame = frameImage();
        painter.save();
        painter.setBrush(Qt::black);
        // The fill is clipped to the inset rectangle, which is first painted black so that pixels
        // the fill leaves uncovered inside the frame read as black.
        if (drawFrame) {
            const QRectF inner = insetRect(canvas, kFrameInset, kFrameInset);
            painter.fillRect(inner, Qt::black);
            painter.setClipRect(inner, Qt::IntersectClip);
        }
        fill(&painter);
        // Restoring here drops the inset clip, so the mask and frame below cover the whole canvas.
        painter.restore();
        if (drawFrame) {
            painter.setOpacity(1.0);
            // DestinationOut erases painted pixels wherever the mask is opaque. The frame is then
            // drawn source-over on top, so only the frame's opening shows the fill.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            drawImageUpright(painter, canvas, maskImage());
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawImageUpright(painter, canvas, frame);
        }
    }
    painter.restore();
    return bitmap.finish();
}

// An empty title slot shows its frame in thumbnails, so the page list shows where titles go.
bool drawsFrame(const DVDMenuItem &item, qint64 timeUs)
{
    // An empty title slot (no jump) in a thumbnail also shows its frame when forceShowItem agrees.
    return item.useVideoFrame()
           || (timeUs == kThumbnailTimeUs && item.forceShowItem() && !item.jump());
}

QImage titleImageAtTime(DVDMenuItem &item, qint64 timeUs)
{
    // Callers must make sure a frame resource is set; elementImageAtTime checks this before
    // calling.
    const auto resource = item.frameResource();
    return composeTitlePicture(
        item.frame().size(),
        item.roundValue(),
        item.itemBehind(),
        drawsFrame(item, timeUs),
        timeUs == kLayoutTimeUs,
        [&] { return resource->frameImage(); },
        [&] { return resource->maskImage(); },
        [&](QPainter *painter) { fillElementImageAtTime(item, timeUs, painter); });
}

} // namespace

QImage elementImageAtTime(DVDMenuItem &item, qint64 timeUs)
{
    // The checks run in a fixed order: validity, then text, then button, then title frame.
    // elementPictureParts repeats this order and must stay in step with it.
    if (!item.isValid() && !showsWhenNotValid(item, timeUs))
        return QImage();
    if (item.isTextItem()) {
        // A text object that does not declare the text protocol has no picture to offer.
        const DVDMenuTextResource *text = item.textResource();
        return text ? text->textSourceImage() : QImage();
    }
    if (const auto button = item.buttonResource()) {
        // The static image replaces the button's own picture only when it is both enabled and
        // non-null.
        if (item.useStaticImage() && !item.menuStaticImage().isNull())
            return item.menuStaticImage();
        return button->image();
    }
    if (!item.frameResource())
        return QImage();
    return titleImageAtTime(item, timeUs);
}

void fillElementImageAtTime(DVDMenuItem &item, qint64 timeUs, QPainter *context)
{
    if (!context)
        return;
    // A still picture takes precedence over anything the jump target would draw.
    const QImage still = item.validStaticImage();
    if (!still.isNull()) {
        drawImageIntoContext(still, context);
        return;
    }
    const ObjectRef target = item.jump();
    if (!target)
        return;
    if (const auto *page = dynamic_cast<const DVDMenu *>(target.get())) {
        // Page jumps are drawn by the installed hooks, never by a message to the page.
        DVDLibraryHooks::current()->fillPageJumpImage(*page, item, timeUs, context);
        return;
    }
    // A target that does not answer leaves the context unpainted; the result is not checked.
    Platterkit::sendItemFillImageAtTimeContext(target.get(), &item, timeUs, context);
}

void drawImageIntoContext(const QImage &picture, QPainter *context)
{
    if (!context || picture.isNull() || !context->device())
        return;
    const QRectF whole(0, 0, context->device()->width(), context->device()->height());
    // The bitmap's shape is fitted inside the picture, centred. For example, a 200×100 bitmap
    // against a 400×400 picture gives the part (0, 100, 400, 200), which is then stretched over
    // the whole bitmap.
    const QRectF part = scaleRectIn(whole, QRectF(0, 0, picture.width(), picture.height()));
    context->save();
    context->setOpacity(1.0);
    context->setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawImageUpright(*context, whole, picture, part);
    context->restore();
}

std::optional<ElementPictureParts>
elementPictureParts(DVDMenuItem &item, qint64 timeUs, const TargetFill &fillOf)
{
    // Default parts (not a title, null picture) give a null picture, which means the element shows
    // nothing.
    ElementPictureParts parts;
    // The same questions, in the same order, as elementImageAtTime asks them.
    if (!item.isValid() && !showsWhenNotValid(item, timeUs))
        return parts;
    if (item.isTextItem()) {
        const DVDMenuTextResource *text = item.textResource();
        parts.picture = text ? text->textSourceImage() : QImage();
        return parts;
    }
    if (const auto button = item.buttonResource()) {
        parts.picture = item.useStaticImage() && !item.menuStaticImage().isNull()
                            ? item.menuStaticImage()
                            : button->image();
        return parts;
    }
    const auto resource = item.frameResource();
    if (!resource)
        return parts;
    parts.title = true;
    parts.frameSize = item.frame().size();
    parts.roundValue = item.roundValue();
    parts.behind = item.itemBehind();
    parts.drawFrame = drawsFrame(item, timeUs);
    parts.layout = timeUs == kLayoutTimeUs;
    // A behind element never draws a frame, so its frame pictures are not read.
    if (!parts.behind) {
        parts.frameImage = resource->frameImage();
        // The mask is read only where composeTitlePicture would draw it: with a frame, outside
        // layout.
        if (!parts.layout && parts.drawFrame)
            parts.maskImage = resource->maskImage();
    }
    // Layout draws only the frame, so a fill is not needed unless the element is behind. The
    // behind branch fills even during layout.
    if (parts.layout && !parts.behind)
        return parts;
    // As fillElementImageAtTime fills the bitmap.
    const QImage still = item.validStaticImage();
    if (!still.isNull()) {
        parts.fill = still;
        return parts;
    }
    const ObjectRef target = item.jump();
    if (!target)
        return parts;
    // A page jump's fill can only be drawn by the hooks on this thread, so the whole parts are
    // given up.
    if (dynamic_cast<const DVDMenu *>(target.get()))
        return std::nullopt;
    // The target does not answer, so it paints nothing; the parts keep a null fill, just as the
    // direct path would leave the bitmap untouched.
    if (!answersItemFillImageAtTimeContext(target.get()))
        return parts;
    // The pixel size of the same integral canvas that composeTitlePicture will allocate.
    const QSize pixels
        = bitmapPixelSize(integralRect(QRectF(QPointF(0, 0), parts.frameSize)).size());
    std::optional<QImage> fill = fillOf ? fillOf(target.get(), item, pixels) : std::nullopt;
    // An empty fillOf, or one that cannot predict the target's drawing, means the parts cannot
    // stand in for drawing.
    if (!fill)
        return std::nullopt;
    parts.fill = *fill;
    return parts;
}

QImage makeElementPicture(const ElementPictureParts &parts)
{
    if (!parts.title)
        return parts.picture;
    // The stored fill is drawn as fillElementImageAtTime would draw a still picture, so both paths
    // crop and place it the same way.
    return composeTitlePicture(
        parts.frameSize,
        parts.roundValue,
        parts.behind,
        parts.drawFrame,
        parts.layout,
        [&] { return parts.frameImage; },
        [&] { return parts.maskImage; },
        [&](QPainter *painter) { drawImageIntoContext(parts.fill, painter); });
}

} // namespace Platterkit::render
