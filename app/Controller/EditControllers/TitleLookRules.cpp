/*
 * Each function keeps the given frame's centre and works out a new size from its width or height
 * and the creation ratio, placing the result with CommonFunction::rectForCenter.
 */
#include "app/Controller/EditControllers/TitleLookRules.h"

#include "app/AppExtention/Function/CommonFunction.h"

#include <algorithm>

namespace TitleLookRules {

QRectF textLookOffFrame(const QRectF &textFrame, const QRectF &savedFrame, double creationRatio)
{
    const double width = savedFrame.width();
    // A ratio below 1 counts as 1. For example, saved width 300 with ratio 1.5 gives 300×200, and
    // with ratio 0.8 gives a 300×300 square.
    const double height = width / std::max(double(float(creationRatio)), 1.0);
    return CommonFunction::rectForCenter(textFrame.center(), QSizeF(width, height));
}

QRectF frameTemplateFourThree(const QRectF &frame)
{
    return CommonFunction::rectForCenter(frame.center(),
                                         QSizeF(frame.width(), frame.width() * 0.75));
}

QRectF frameTemplateProportion(const QRectF &frame, double creationRatio)
{
    QSizeF size;
    // With height 150 and ratio 1.6 the result is 240×150. Below 1 the divisor becomes 1, so the
    // result is a square.
    if (creationRatio >= 1.0)
        size = QSizeF(frame.height() * creationRatio, frame.height());
    else
        size = QSizeF(frame.width(), frame.width() / std::max(double(float(creationRatio)), 1.0));
    return CommonFunction::rectForCenter(frame.center(), size);
}

} // namespace TitleLookRules
