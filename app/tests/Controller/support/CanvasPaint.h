#pragma once

// The page as a canvas of few items paints it, for the canvas tests that compare what a canvas
// keeping pictures and layers shows with it.

#include <QImage>

class CanvasBgView;
class MenuCanvasHost;

namespace shell_testing {

// Every item of host's page drawn in turn, each picture made and each shadow blurred for the
// paint, over the canvas's ground and the page's black, in the canvas's transform. Main thread.
QImage paintedAfresh(const CanvasBgView &canvas, const MenuCanvasHost &host);

} // namespace shell_testing
