#pragma once

// The editor's number fields speak this platform's coordinates: origin top-left, y down, like
// every other number of the program. The clip keeps its crop and watermark place measured from
// the bottom of the picture (y up), and its keys keep those values; only the fields convert, here.
// A field's maximum is worked out in field coordinates, and a typed value past it is refused, not
// clamped. Plain values: any thread.

#include <QRectF>
#include <QSizeF>

namespace FieldCoordinates {

// The four crop fields in order: X, Y, Width, Height.
enum CropField { CropX = 0, CropY = 1, CropWidth = 2, CropHeight = 3 };

// A y-up rectangle of a picture of height extent, seen with y down, and back (the same formula:
// y' = extent - (y + h)).
QRectF flipped(const QRectF &rect, double extent);

// What the four crop fields show for the clip's crop (y up) of a frame of the given size.
QRectF cropFields(const QRectF &crop, const QSizeF &frame);

// The largest value each crop field takes, in field coordinates, so the crop stays inside the
// frame: X and Y leave room for the size, Width and Height run from the corner to the frame's
// right and bottom edge (the top stays where it is). Never below 0.
double cropFieldMaximum(CropField field, const QRectF &crop, const QSizeF &frame);

// The clip's crop (y up) after field was typed as value: the other fields keep what they show,
// so a new height keeps the top edge and moves the bottom one.
QRectF cropWithField(CropField field, double value, const QRectF &crop, const QSizeF &frame);

// The watermark's Y field for its corner y (y up, the lower-left corner) and the height it is
// drawn at, in a frame of height extent; and the corner for a typed field.
double watermarkFieldY(double pointY, double drawnHeight, double extent);
double watermarkPointY(double fieldY, double drawnHeight, double extent);
// The Y field's maximum: the drawn watermark ends at the frame's bottom.
double watermarkFieldYMaximum(double drawnHeight, double extent);
// The height a watermark whose top is at fieldY takes down to the frame's bottom. The height field
// keeps the lower-left corner instead (the clip's place of the mark), and offers the clip's own
// maximum (maxWatermarkImageDisplayHeight).
double watermarkFieldHeightMaximum(double fieldY, double extent);

// Whether a typed value fits a field: from 0 to maximum (the maximum itself included).
// so a value shown rounded is taken back).
bool fieldAccepts(double value, double maximum);

} // namespace FieldCoordinates
