/*
 * Paints the video editor's light-on-dark bitmaps with QPainter onto fresh transparent images.
 * drawVideoEditButton picks play, pause or one of the preview states from the name. The progress
 * back and the trim body are thin strips shaded top to bottom. The trim handles are mirrored tabs.
 * kSymbol is the colour of every symbol, and kActive marks only the preview stop state.
 */
#include "VideoEditArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace resourcegen {

namespace {

QImage blankImage(QSize size)
{
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The editor is dark, so its symbols are light.
const QColor kSymbol(225, 225, 225);
// Amber is used for the stop state's segments and square, so the running state differs from the
// idle one.
const QColor kActive(250, 190, 60);

} // namespace

QImage drawVideoEditButton(const QString &name)
{
    QImage image = blankImage(QSize(28, 28));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // Names are compared exactly. Any name other than play or pause reaches the preview branch,
    // and only "video_edit_preview_stop" there draws the stop state.
    if (name == QLatin1String("video_edit_play")) {
        QPainterPath play;
        play.moveTo(9, 6);
        play.lineTo(22, 14);
        play.lineTo(9, 22);
        play.closeSubpath();
        // fillPath fills with the given colour and leaves the painter's brush unchanged.
        painter.fillPath(play, kSymbol);
    } else if (name == QLatin1String("video_edit_pause")) {
        painter.setBrush(kSymbol);
        painter.drawRoundedRect(QRectF(8, 6, 4.5, 16), 1, 1);
        painter.drawRoundedRect(QRectF(15.5, 6, 4.5, 16), 1, 1);
    } else {
        // Preview plays the trims only: two kept segments on a strip, with a play mark over
        // them; while it runs the mark becomes a stop square in the active colour.
        const bool stop = name == QLatin1String("video_edit_preview_stop");
        painter.setBrush(QColor(120, 120, 120));
        // The grey strip spans x 3 to 25 at y 19 to 23. The kept segments at 5 to 11 and 15 to 22
        // are painted over it with the symbol's colour.
        painter.drawRoundedRect(QRectF(3, 19, 22, 4), 1.5, 1.5);
        painter.setBrush(stop ? kActive : kSymbol);
        painter.drawRect(QRectF(5, 19, 6, 4));
        painter.drawRect(QRectF(15, 19, 7, 4));
        if (stop) {
            painter.drawRoundedRect(QRectF(9, 4, 10, 10), 1.5, 1.5);
        } else {
            QPainterPath play;
            play.moveTo(10, 3);
            play.lineTo(19, 8.5);
            play.lineTo(10, 14);
            play.closeSubpath();
            painter.fillPath(play, kSymbol);
        }
    }
    return image;
}

QImage drawVideoEditProgressBack()
{
    QImage image = blankImage(QSize(64, 8));
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, 8);
    fill.setColorAt(0, QColor(25, 25, 28));
    fill.setColorAt(1, QColor(75, 75, 80));
    painter.fillRect(image.rect(), fill);
    painter.setPen(QColor(8, 8, 10));
    // A near-black line along row 0, across all 64 pixels, gives the bar a hard top edge above the
    // gradient.
    painter.drawLine(0, 0, 63, 0);
    return image;
}

QImage drawVideoEditProgressButton()
{
    QImage image = blankImage(QSize(14, 14));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 0, 14);
    fill.setColorAt(0, QColor(250, 250, 250));
    fill.setColorAt(1, QColor(165, 165, 170));
    painter.setPen(QPen(QColor(30, 30, 30), 1));
    painter.setBrush(fill);
    // The 12-pixel disc starts at 1, so its 1-pixel outline stays inside the 14 x 14 image.
    painter.drawEllipse(QRectF(1, 1, 12, 12));
    return image;
}

QImage drawVideoEditTrimHandle(bool left)
{
    QImage image = blankImage(QSize(9, 16));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A tab under the strip whose straight side meets the trim's edge: the left handle's right
    // side, the right handle's left side; the grip lines tell which way it drags.
    QPainterPath tab;
    // The left tab's straight side is x 9, its top slants from (9, 0) to (0, 5), and the quadratic
    // curve with control point (0, 16) rounds its lower outer corner. The right tab mirrors this.
    if (left) {
        tab.moveTo(9, 0);
        tab.lineTo(9, 16);
        tab.lineTo(3, 16);
        tab.quadTo(0, 16, 0, 13);
        tab.lineTo(0, 5);
        tab.closeSubpath();
    } else {
        tab.moveTo(0, 0);
        tab.lineTo(9, 5);
        tab.lineTo(9, 13);
        tab.quadTo(9, 16, 6, 16);
        tab.lineTo(0, 16);
        tab.closeSubpath();
    }
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0, QColor(255, 205, 80));
    fill.setColorAt(1, QColor(200, 140, 20));
    painter.setPen(QPen(QColor(60, 40, 5), 0.8));
    painter.setBrush(fill);
    painter.drawPath(tab);
    painter.setPen(QPen(QColor(90, 60, 10), 1));
    // x 3.5 and 5.5 are pixel centres, so each 1-pixel grip line covers one column from y 8 to 13
    // without spreading into the next.
    painter.drawLine(QPointF(3.5, 8), QPointF(3.5, 13));
    painter.drawLine(QPointF(5.5, 8), QPointF(5.5, 13));
    return image;
}

QImage drawVideoEditTrimBody(bool selected)
{
    QImage image = blankImage(QSize(16, 8));
    QPainter painter(&image);
    QLinearGradient fill(0, 0, 0, 8);
    // A selected trim is amber and any other one blue. The lines on rows 0 and 7 give either kind
    // a darker edge at top and bottom.
    if (selected) {
        fill.setColorAt(0, QColor(255, 215, 100));
        fill.setColorAt(1, QColor(215, 155, 30));
    } else {
        fill.setColorAt(0, QColor(140, 175, 225));
        fill.setColorAt(1, QColor(70, 110, 175));
    }
    painter.fillRect(image.rect(), fill);
    painter.setPen(selected ? QColor(120, 80, 10) : QColor(30, 50, 90));
    painter.drawLine(0, 0, 15, 0);
    painter.drawLine(0, 7, 15, 7);
    return image;
}

} // namespace resourcegen
