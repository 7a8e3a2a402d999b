/*
 * Paints the application shell's bitmaps with QPainter onto fresh transparent images with
 * antialiasing on. In the two button functions, the enabled flag changes only colours, so both
 * states have the same shapes. The two pointer pictures draw a white outline under a black shape
 * so they show on any background. The functions share only the blank-image helper and can be
 * called in any order.
 */
#include "ShellArt.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace resourcegen {

namespace {

QImage blank(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage drawPreviewButton(bool enabled)
{
    QImage image = blank(QSize(64, 64));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 64);
    // Each colour takes a bright blue when enabled and a grey when disabled, while the geometry
    // stays the same for both states.
    fill.setColorAt(0, enabled ? QColor(90, 170, 255) : QColor(150, 150, 150));
    fill.setColorAt(1, enabled ? QColor(20, 80, 190) : QColor(90, 90, 90));
    painter.setPen(QPen(enabled ? QColor(230, 240, 255) : QColor(190, 190, 190), 2));
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(4, 4, 56, 56));
    // The centre hole of a disc, then the play mark over it.
    painter.setBrush(QColor(0, 0, 0, 90));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(27, 27, 10, 10));
    QPainterPath play;
    play.moveTo(25, 18);
    play.lineTo(47, 32);
    play.lineTo(25, 46);
    play.closeSubpath();
    painter.setBrush(enabled ? QColor(255, 255, 255, 235) : QColor(220, 220, 220, 160));
    painter.drawPath(play);
    return image;
}

QImage drawPreviousButton(bool enabled)
{
    QImage image = blank(QSize(48, 48));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(enabled ? QColor(230, 240, 255) : QColor(150, 150, 150), 2));
    painter.setBrush(enabled ? QColor(40, 110, 200) : QColor(90, 90, 90));
    painter.drawRoundedRect(QRectF(3, 3, 42, 42), 8, 8);
    QPainterPath arrow;
    arrow.moveTo(30, 12);
    arrow.lineTo(16, 24);
    arrow.lineTo(30, 36);
    // The arrow is an open path. Clearing the brush keeps its three points from being filled as a
    // triangle, so only the stroked chevron shows.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(enabled ? QColor(255, 255, 255) : QColor(170, 170, 170),
                        5,
                        Qt::SolidLine,
                        Qt::RoundCap,
                        Qt::RoundJoin));
    painter.drawPath(arrow);
    return image;
}

QImage drawCropDragHandle()
{
    QImage image = blank(QSize(32, 32));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 4-pixel pen is centred on the square's edge, which runs from 3 to 29, so the border
    // covers 1 to 31 and stays inside the 32 x 32 image.
    painter.setPen(QPen(QColor(255, 128, 0), 4));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawRect(QRectF(3, 3, 26, 26));
    return image;
}

QImage drawDefaultImage()
{
    QImage image = blank(QSize(320, 240));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), QColor(48, 48, 52));
    const QRectF strip(40, 50, 240, 140);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(25, 25, 28));
    painter.drawRoundedRect(strip, 8, 8);
    painter.setBrush(QColor(200, 200, 205));
    for (int i = 0; i < 8; ++i) {
        // The holes sit 28 apart starting at x 52, so the eighth spans 248 to 262, inside the
        // strip's 40 to 280. The top row is at y 58 and the bottom row at y 172.
        painter.drawRect(QRectF(52 + i * 28, 58, 14, 10));
        painter.drawRect(QRectF(52 + i * 28, 172, 14, 10));
    }
    painter.setBrush(QColor(110, 130, 160));
    // The picture area, 60 to 260 across and 78 to 162 down, lies between the two rows of holes.
    painter.drawRect(QRectF(60, 78, 200, 84));
    return image;
}

QImage drawFormatBadge(const QString &extension, bool isVideo)
{
    QImage image = blank(QSize(96, 96));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(60, 60, 60), 2));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRoundedRect(QRectF(16, 6, 64, 84), 6, 6);
    // Video formats get a blue band, and every other format an orange one.
    const QColor band = isVideo ? QColor(40, 110, 200) : QColor(200, 110, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRect(QRectF(17, 52, 62, 24));
    QFont font;
    font.setPixelSize(16);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // The extension is upper-cased and centred in the band, drawn in 16-pixel bold white.
    painter.drawText(QRectF(17, 52, 62, 24), Qt::AlignCenter, extension.toUpper());
    return image;
}

QImage drawResizeLeftRightCursor()
{
    QImage image = blank(QSize(24, 24));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Tips at x 1.5 and 22.5 on the middle row: turned by 45 degrees about the centre they stay
    // inside the square.
    QPainterPath arrow;
    arrow.moveTo(1.5, 12);
    arrow.lineTo(7.5, 6.5);
    arrow.lineTo(7.5, 10.5);
    arrow.lineTo(16.5, 10.5);
    arrow.lineTo(16.5, 6.5);
    arrow.lineTo(22.5, 12);
    arrow.lineTo(16.5, 17.5);
    arrow.lineTo(16.5, 13.5);
    arrow.lineTo(7.5, 13.5);
    arrow.lineTo(7.5, 17.5);
    arrow.closeSubpath();
    // The 1.5-pixel white pen reaches 0.75 past each tip, so the outline covers x 0.75 to 23.25
    // and stays inside the 24-pixel width.
    painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::black);
    painter.drawPath(arrow);
    return image;
}

QImage drawResizeRotateCursor()
{
    QImage image = blank(QSize(24, 24));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Three quarters of a circle, clockwise from the bottom round the left and the top to the
    // right, where the head points on downwards: the quarter at the bottom right stays open.
    const QRectF circle(4.5, 4.5, 15, 15);
    QPainterPath arc;
    // In Qt, 0 degrees is the right of the circle and positive angles turn counter-clockwise.
    // Starting at -90 (the bottom) and sweeping -270 therefore goes clockwise through the left and
    // the top, ending at (19.5, 12) on the right.
    arc.arcMoveTo(circle, -90);
    arc.arcTo(circle, -90, -270);
    QPainterPath head;
    // The head's base spans x 15.5 to 23 at y 12 and is centred on the arc's end at x 19.25. Its
    // point is at y 18.5, below the end of the arc.
    head.moveTo(15.5, 12.0);
    head.lineTo(23.0, 12.0);
    head.lineTo(19.25, 18.5);
    head.closeSubpath();
    // The white outline first, the black shape over it.
    painter.setPen(QPen(Qt::white, 5.0, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);
    // The head gets a 2.5-pixel white stroke around it, so its outline matches the arc's.
    painter.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::white);
    painter.drawPath(head);
    painter.setPen(QPen(Qt::black, 2.5, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arc);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawPath(head);
    return image;
}

} // namespace resourcegen
