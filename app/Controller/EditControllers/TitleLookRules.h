#pragma once

// The title dialog's frame arithmetic for its three looks (rounded picture, frame template,
// text): the frame a title gets back when its text look is left, and the frames the frame
// template gives it. Menu space, y up. Plain functions; any thread.

#include <QRectF>
#include <QtGlobal>

namespace TitleLookRules {

// The looks, as the style record keeps them (titleUseType), which are also the dialog's tabs.
constexpr qint64 kLookRounded = 0;
constexpr qint64 kLookFrameTemplate = 1;
constexpr qint64 kLookText = 2;

// Leaving the text look: centred where the text was, as wide as the frame saved when the text
// look began, and as tall as the creation proportion gives (square for a title made taller than
// wide).
QRectF textLookOffFrame(const QRectF &textFrame, const QRectF &savedFrame, double creationRatio);
// Turning the frame template on: first the 4:3 frame as wide as the title, about its centre
// (the caller keeps it on the page)...
QRectF frameTemplateFourThree(const QRectF &frame);
// ...then the creation proportion: a title made wider than tall keeps its height, any other one
// becomes a square as wide as it is.
QRectF frameTemplateProportion(const QRectF &frame, double creationRatio);

} // namespace TitleLookRules
