/*
 * Paints the bitmaps for the page and disc dialogs with QPainter. Each function starts from a
 * fresh transparent image of a fixed size, draws gradients and paths on it, and returns it. The
 * trim bar layer and player button functions pick their variant from the name string. A name that
 * matches no earlier branch falls through to the last one, so those functions return an image for
 * any name. The functions share only the blank-image helper and can be called in any order.
 */
#include "DialogArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace resourcegen {

namespace {

// QImage does not clear the pixels it allocates, so the fill makes every pixel outside the drawn
// shapes fully transparent.
QImage blankImage(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace

QImage drawTrimBarLayer(const QString &name)
{
    QImage image = blankImage(QSize(8, 6));
    QPainter painter(&image);
    // The gradient runs from y 0 to y 6, across the strip's height only, so stretching the strip
    // sideways along the bar keeps the same shading.
    QLinearGradient gradient(0, 0, 0, 6);
    if (name == QStringLiteral("player_progress_bar_background")) {
        gradient.setColorAt(0, QColor(20, 20, 20));
        gradient.setColorAt(1, QColor(55, 55, 55));
    } else if (name == QStringLiteral("player_progress_bar")) {
        gradient.setColorAt(0, QColor(90, 150, 220));
        gradient.setColorAt(1, QColor(40, 95, 170));
    } else {
        gradient.setColorAt(0, QColor(120, 190, 110));
        gradient.setColorAt(1, QColor(60, 130, 60));
    }
    painter.fillRect(image.rect(), gradient);
    return image;
}

QImage drawTrimBarPoint()
{
    QImage image = blankImage(QSize(12, 12));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A centre at (5, 5) rather than (6, 6) puts the bright spot up and to the left of the middle,
    // and the radius of 6 reaches the rim.
    QRadialGradient gradient(QPointF(5, 5), 6);
    gradient.setColorAt(0, QColor(250, 250, 250));
    gradient.setColorAt(1, QColor(170, 170, 170));
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    painter.setBrush(gradient);
    // Starting at 0.5 and spanning 11 pixels puts the 1-pixel pen on pixel centres, so the outline
    // stays inside the 12 x 12 image.
    painter.drawEllipse(QRectF(0.5, 0.5, 11, 11));
    return image;
}

QImage drawTrimHandle(bool left)
{
    QImage image = blankImage(QSize(9, 14));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Each handle points at its end of the kept segment from below: a flag whose straight side
    // stands on the segment's edge.
    QPainterPath flag;
    // The left flag's straight side is x 9, its right edge, and its top slants from (9, 0) down to
    // (0, 5). The right flag mirrors this, with its straight side at x 0.
    if (left) {
        flag.moveTo(9, 0);
        flag.lineTo(9, 14);
        flag.lineTo(0, 14);
        flag.lineTo(0, 5);
    } else {
        flag.moveTo(0, 0);
        flag.lineTo(9, 5);
        flag.lineTo(9, 14);
        flag.lineTo(0, 14);
    }
    flag.closeSubpath();
    painter.fillPath(flag, QColor(240, 190, 40));
    painter.setPen(QPen(QColor(90, 70, 10), 1));
    painter.drawPath(flag);
    return image;
}

QImage drawPlayerButton(const QString &name)
{
    QImage image = blankImage(QSize(24, 24));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Names that start with "library_" get the lighter ink, 225 rather than 210.
    const bool light = name.startsWith(QStringLiteral("library_"));
    const QColor ink = light ? QColor(225, 225, 225) : QColor(210, 210, 210);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // This branch takes "library_player_pause" and "Pause". "Play" and "library_player_play" reach
    // the final branch.
    if (name.endsWith(QStringLiteral("pause")) || name == QStringLiteral("Pause")) {
        painter.drawRect(QRectF(6, 5, 4, 14));
        painter.drawRect(QRectF(14, 5, 4, 14));
    } else if (name == QStringLiteral("StopPreview")) {
        painter.drawRect(QRectF(6, 6, 12, 12));
    } else if (name == QStringLiteral("Preview")) {
        // A play mark inside a frame: play the kept part only.
        painter.setPen(QPen(ink, 1.5));
        // The frame is only stroked, so the brush is cleared here and set back to the ink before
        // the triangle is filled.
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(2.5, 4.5, 19, 15), 2, 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        QPainterPath play;
        play.moveTo(9, 8);
        play.lineTo(17, 12);
        play.lineTo(9, 16);
        play.closeSubpath();
        painter.drawPath(play);
    } else {
        QPainterPath play;
        play.moveTo(7, 4);
        play.lineTo(20, 12);
        play.lineTo(7, 20);
        play.closeSubpath();
        painter.drawPath(play);
    }
    return image;
}

QImage drawTestBackImage()
{
    QImage image = blankImage(QSize(640, 360));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor(28, 52, 96));
    // Stops at 0, 0.6 and 1 run from dark blue at the top, through a paler blue, to near grey at
    // the foot, which the hills cover.
    sky.setColorAt(0.6, QColor(92, 118, 160));
    sky.setColorAt(1, QColor(40, 44, 52));
    painter.fillRect(image.rect(), sky);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 36, 44));
    QPainterPath hills;
    // The ridge runs from (0, 300) through two cubic curves to (640, 250), and the path then
    // closes along the bottom edge to make a filled band.
    hills.moveTo(0, 300);
    hills.cubicTo(160, 230, 300, 320, 420, 260);
    hills.cubicTo(520, 215, 590, 270, 640, 250);
    hills.lineTo(640, 360);
    hills.lineTo(0, 360);
    hills.closeSubpath();
    painter.drawPath(hills);
    return image;
}

QImage drawPreviewColorBack()
{
    QImage image = blankImage(QSize(200, 150));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient face(0, 0, 0, 150);
    face.setColorAt(0, QColor(96, 96, 104));
    face.setColorAt(1, QColor(44, 44, 50));
    painter.setPen(QPen(QColor(20, 20, 24), 2));
    painter.setBrush(face);
    painter.drawRoundedRect(QRectF(1, 1, 198, 148), 10, 10);
    painter.setPen(QColor(220, 220, 220));
    QFont font = painter.font();
    font.setPixelSize(28);
    painter.setFont(font);
    // The whole 200 x 150 image is the text box, so "Title" at 28 pixels is centred on the button.
    painter.drawText(QRectF(0, 0, 200, 150), Qt::AlignCenter, QStringLiteral("Title"));
    return image;
}

} // namespace resourcegen
