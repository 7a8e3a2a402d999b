/*
 * Converts crop rectangles and watermark y values between the clip's y-up measures and the number
 * fields' y-down ones. Each field edit goes through field space and back with the same flip.
 */
#include "app/videoeditor/View/FieldCoordinates.h"

#include <algorithm>

namespace FieldCoordinates {

QRectF flipped(const QRectF &rect, double extent)
{
    // Its own inverse. Example: extent 100, y 10, height 30 give y 100 - 40 = 60, and flipping 60
    // gives 10 again.
    return QRectF(rect.x(), extent - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRectF cropFields(const QRectF &crop, const QSizeF &frame)
{
    return flipped(crop, frame.height());
}

double cropFieldMaximum(CropField field, const QRectF &crop, const QSizeF &frame)
{
    const QRectF shown = cropFields(crop, frame);
    double maximum = 0.0;
    switch (field) {
    case CropX:
        maximum = frame.width() - shown.width();
        break;
    case CropY:
        maximum = frame.height() - shown.height();
        break;
    case CropWidth:
        maximum = frame.width() - shown.x();
        break;
    case CropHeight:
        maximum = frame.height() - shown.y();
        break;
    }
    // Clamped to 0 so a crop already past the frame never offers a negative maximum.
    return std::max(0.0, maximum);
}

QRectF cropWithField(CropField field, double value, const QRectF &crop, const QSizeF &frame)
{
    QRectF shown = cropFields(crop, frame);
    switch (field) {
    case CropX:
        shown.moveLeft(value);
        break;
    case CropY:
        shown.moveTop(value);
        break;
    case CropWidth:
        shown.setWidth(value);
        break;
    case CropHeight:
        // QRectF::setHeight keeps the top, which in field coordinates is what the person sees.
        shown.setHeight(value);
        break;
    }
    // Flipped back with the same formula, since the flip is its own inverse.
    return flipped(shown, frame.height());
}

double watermarkFieldY(double pointY, double drawnHeight, double extent)
{
    return extent - (pointY + drawnHeight);
}

double watermarkPointY(double fieldY, double drawnHeight, double extent)
{
    // Same formula as watermarkFieldY, so the two convert each way.
    return extent - (fieldY + drawnHeight);
}

double watermarkFieldYMaximum(double drawnHeight, double extent)
{
    return std::max(0.0, extent - drawnHeight);
}

bool fieldAccepts(double value, double maximum)
{
    // The 1e-3 slack lets a value that is the maximum up to float rounding still be accepted.
    return value >= 0.0 && value <= maximum + 1e-3;
}

} // namespace FieldCoordinates
