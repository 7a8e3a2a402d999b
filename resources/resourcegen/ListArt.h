#pragma once

// The pictures of the title list's row buttons, drawn from code at twice the pixels of their
// 24 x 24 point size: the expand button of a title of several clips, collapsed ("expand_off") and
// expanded ("expand_on"), and the edit button ("Edit").

#include <QImage>

namespace resourcegen {

// A light disc with a chevron pointing right (collapsed) or down (expanded).
QImage drawExpandButton(bool expanded);
// A light disc with a pencil across it.
QImage drawEditButton();

} // namespace resourcegen
