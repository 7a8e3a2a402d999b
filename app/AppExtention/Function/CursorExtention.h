#pragma once

// The pointers the application draws itself: any picture as a pointer held at its centre, the two
// diagonal resize pointers and the rotate pointer of the menu canvas's handles. The diagonals are
// the application's left-right resize arrow ("resize-left-right-cursor") turned, as the desktop
// themes offer no picture of their own pointers to turn. Main thread (pointers hold pixmaps).

#include <QCursor>
#include <QImage>

namespace CursorExtention {

// A pointer showing image with its hot spot at the picture's centre: half its width and half its
// height, in points (a 16 x 16 picture is held at (8, 8)). A null picture gives the arrow.
QCursor cursorWithImage(const QImage &image);
// The left-right resize arrow turned by -45 degrees into the same square: the diagonal from the
// top left to the bottom right. The theme's own diagonal pointer when the picture is missing.
QCursor resizeLeftTopToRightBottom();
// The same turned by +45 degrees: the diagonal from the bottom left to the top right.
QCursor resizeLeftBottomToRightTop();
// The application picture "resize-rotate-cursor" held at its centre.
QCursor resizeRotate();

} // namespace CursorExtention
