/*
 * Clamps a watermark's corner into the frame and its size into what the frame leaves: with extent
 * 100, point 150 holds at 99, leaving room 1.
 */
#include "app/videoeditor/Controller/WatermarkRules.h"

#include <algorithm>

namespace WatermarkRules {

double heldPoint(double value, double extent)
{
    return std::clamp(value, 0.0, std::max(0.0, extent - 1.0));
}

double sizeRoom(double extent, double point)
{
    return std::max(1.0, extent - heldPoint(point, extent));
}

double clampedSize(double value, double extent, double point)
{
    return std::clamp(value, 1.0, sizeRoom(extent, point));
}

} // namespace WatermarkRules
