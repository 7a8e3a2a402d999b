#include "app/AppExtention/Function/CursorExtention.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "platform/MainThread.h"

#include <QPixmap>

namespace CursorExtention {
namespace {

// The left-right arrow turned by degrees (counter-clockwise for positive ones) within its own
// square, or the theme's pointer for that diagonal without the picture.
QCursor turnedResizeArrow(float degrees, Qt::CursorShape themeShape)
{
    const QImage arrow = ApplicationImage::imageNamed(QStringLiteral("resize-left-right-cursor"));
    if (arrow.isNull())
        return QCursor(themeShape);
    return cursorWithImage(CommonFunction::rotateImage(arrow, arrow.size(), degrees));
}

} // namespace

QCursor cursorWithImage(const QImage &image)
{
    DW_ASSERT_MAIN_THREAD(return QCursor());
    if (image.isNull())
        return QCursor();
    const QPixmap pixmap = QPixmap::fromImage(image);
    const QSizeF points = pixmap.deviceIndependentSize();
    return QCursor(pixmap, int(points.width() / 2), int(points.height() / 2));
}

QCursor resizeLeftTopToRightBottom()
{
    return turnedResizeArrow(-45.0f, Qt::SizeFDiagCursor);
}

QCursor resizeLeftBottomToRightTop()
{
    return turnedResizeArrow(45.0f, Qt::SizeBDiagCursor);
}

QCursor resizeRotate()
{
    return cursorWithImage(ApplicationImage::imageNamed(QStringLiteral("resize-rotate-cursor")));
}

} // namespace CursorExtention
