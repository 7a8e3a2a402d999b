/*
 * Draws the title list's 48 x 48 row button bitmaps. Both functions call beginDisc, which clears
 * the image, begins the painter on it and draws the shaded disc. The painter is left active, so
 * the caller draws its symbol over the disc and must call end() before returning the image.
 */
#include "ListArt.h"

#include <QPainter>
#include <QPainterPath>

namespace resourcegen {

namespace {

// The side of every image here. The disc inside it keeps a 3-pixel margin on each side.
constexpr int kSide = 48;

// The painter must not be active yet. When the function returns, the painter is painting on image
// with antialiasing on, and its pen and brush are still those of the disc.
void beginDisc(QPainter &painter, QImage &image)
{
    image.fill(Qt::transparent);
    painter.begin(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The centre (20, 16) lies up and to the left of the disc's centre at 24, which shows a light
    // falling from the upper left.
    QRadialGradient shade(QPointF(20, 16), 30);
    shade.setColorAt(0, QColor(236, 240, 246));
    shade.setColorAt(1, QColor(168, 178, 192));
    painter.setPen(QPen(QColor(40, 46, 56), 2));
    painter.setBrush(shade);
    painter.drawEllipse(QRectF(3, 3, kSide - 6, kSide - 6));
}

} // namespace

QImage drawExpandButton(bool expanded)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter painter;
    beginDisc(painter, image);
    QPainterPath chevron;
    // Expanded, the apex (24, 29) lies below the ends at y 19, so the chevron points down.
    // Collapsed, the apex (30, 24) lies to the right of the ends at x 20.
    if (expanded) {
        chevron.moveTo(15, 19);
        chevron.lineTo(24, 29);
        chevron.lineTo(33, 19);
    } else {
        chevron.moveTo(20, 14);
        chevron.lineTo(30, 24);
        chevron.lineTo(20, 34);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(30, 52, 96), 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    painter.end();
    return image;
}

QImage drawEditButton()
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    QPainter painter;
    beginDisc(painter, image);
    // A pencil from the lower left to the upper right: its tip, its body, its end.
    painter.translate(24, 24);
    // After moving the origin to the centre (24, 24) and turning by -45 degrees, the x axis runs
    // toward the upper right. The body spans x -9 to 9, the end x 9 to 13, and the tip reaches
    // -15.
    painter.rotate(-45);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(30, 52, 96));
    painter.drawRect(QRectF(-9, -4, 18, 8));
    painter.setBrush(QColor(220, 110, 90));
    painter.drawRect(QRectF(9, -4, 4, 8));
    QPainterPath tip;
    tip.moveTo(-9, -4);
    tip.lineTo(-15, 0);
    tip.lineTo(-9, 4);
    tip.closeSubpath();
    painter.setBrush(QColor(40, 40, 40));
    painter.drawPath(tip);
    painter.end();
    return image;
}

} // namespace resourcegen
