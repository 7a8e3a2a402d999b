#include "app/AppExtention/Function/ImageExtention.h"

#include <QPainter>

namespace ImageExtention {

QImage bwTintedImageWithColor(const QImage &image, const QColor &colour)
{
    if (image.isNull())
        return QImage();
    // Source-atop keeps each pixel's own alpha: a premultiplied copy makes it exact.
    QImage tinted = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(image.devicePixelRatio());
    QPainter painter(&tinted);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(QRectF(QPointF(0, 0), tinted.deviceIndependentSize()), colour);
    return tinted;
}

} // namespace ImageExtention
