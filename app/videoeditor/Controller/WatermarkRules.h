#pragma once

// The watermark tab's limits in output-frame pixels. A point past
// the frame would leave the size no room at all, so the point is held inside the frame and a size
// keeps at least one pixel. Plain values: any thread.

namespace WatermarkRules {

// One coordinate of the watermark's corner held inside a frame extent: from 0 to extent - 1
// (0 for an extent under one pixel).
double heldPoint(double value, double extent);

// The most one side of a picture watermark takes: what the frame leaves past the point (the
// point held inside the frame), at least 1 pixel.
double sizeRoom(double extent, double point);

// One side of a picture watermark: from 1 pixel to sizeRoom.
double clampedSize(double value, double extent, double point);

} // namespace WatermarkRules
