#pragma once

// The picture of one menu element (DVDMenuItem::imageAtTime and its helpers): a text picture, a
// button picture, or a title picture cut to its decorative frame. Runs on the calling thread; the
// element is read, never changed.

#include <QImage>
#include <QSizeF>
#include <QtGlobal>
#include <functional>
#include <optional>

class DVDMenuItem;
class QObject;
class QPainter;

namespace Platterkit::render {

/**
 * The element's picture at timeUs, or a null image when it shows nothing then. An element that is
 * not valid shows only at kLayoutTimeUs, or at kThumbnailTimeUs when forceShowItem says so. A
 * title picture is the size of the element's frame (made integral) with the origin at the lower
 * left; a text or button picture has its own size.
 */
QImage elementImageAtTime(DVDMenuItem &item, qint64 timeUs);

/**
 * Paints the element's still picture (validStaticImage) into context, or else asks the jump target
 * to paint the element's moving picture at timeUs. context must be a y-up painter on a bitmap, as
 * MenuBitmap gives. Nothing happens without a picture or a target that answers.
 */
void fillElementImageAtTime(DVDMenuItem &item, qint64 timeUs, QPainter *context);

/**
 * Paints picture over the whole bitmap of context (a y-up painter), cropped to the largest centred
 * part with the bitmap's aspect ratio, source-over at full opacity.
 */
void drawImageIntoContext(const QImage &picture, QPainter *context);

/**
 * What an element's picture is made of, read from the element on the thread it belongs to, so that
 * the picture can be made on any other (makeElementPicture) while the element changes on. Values
 * only: the pictures are implicitly shared copies.
 */
struct ElementPictureParts
{
    // Not a title picture: this picture as it is (a button's, a text's; null for none).
    QImage picture;
    // A title picture, made from the rest.
    bool title = false;
    QSizeF frameSize;
    double roundValue = 0.0;
    bool behind = false;
    bool drawFrame = false;
    bool layout = false;
    QImage frameImage;
    QImage maskImage;
    // What fills the frame, drawn over the whole bitmap (see drawImageIntoContext); null for none.
    QImage fill;
};

/**
 * The picture a target answering itemFillImageAtTimeContext fills an element's bitmap of pixels
 * with (drawn as drawImageIntoContext draws it), or none when the target draws something else or
 * its picture cannot be told without drawing.
 */
using TargetFill
    = std::function<std::optional<QImage>(QObject *target, DVDMenuItem &item, const QSize &pixels)>;

/**
 * What elementImageAtTime(item, timeUs) is made of. None when part of it can only be drawn on the
 * element's thread: the fill of a page jump, or of a target fillOf does not answer for. Runs on
 * the element's thread.
 */
std::optional<ElementPictureParts>
elementPictureParts(DVDMenuItem &item, qint64 timeUs, const TargetFill &fillOf);

/**
 * The picture of parts: the pixels elementImageAtTime gave when the parts were read. Any thread.
 */
QImage makeElementPicture(const ElementPictureParts &parts);

} // namespace Platterkit::render
