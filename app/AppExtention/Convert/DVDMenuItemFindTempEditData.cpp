/*
 * Finds a menu element's style record by pointer identity, and refits a text or button element's
 * frame to its picture's proportion through adjustRectFitSize, keeping the frame's x, width and
 * vertical centre.
 */
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"

#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/model/DVDMenuTextResource.h"
#include "app/AppExtention/Function/RectGeometry.h"

#include <algorithm>

namespace FindTempEditData {

TempEditDataRef getEditData(const DVDMenuItem &item, const TempEditDataList &records)
{
    // Walking from the back makes the last matching record win when several point at the same
    // element.
    for (auto it = records.crbegin(); it != records.crend(); ++it) {
        if (*it && (*it)->currentMedia().get() == &item)
            return *it;
    }
    return nullptr;
}

QRectF adjustRectFitSize(const QRectF &rect, QSizeF size)
{
    const QPointF center = Discwright::RectGeometry::centerForRect(rect);
    // For example, a frame 200 wide and a picture of 400 x 100 give a height of 50; the max keeps
    // a zero-width picture from dividing by zero.
    const double height = rect.width() * size.height() / std::max(size.width(), 1.0);
    return QRectF(rect.x(), center.y() - height / 2, rect.width(), height);
}

void updateItemFrameAutoFit(DVDMenuItem &item)
{
    QSizeF size;
    if (item.isTextItem()) {
        if (const DVDMenuTextResource *text = item.textResource())
            size = text->textSourceImage().size();
    } else if (item.isButtonItem()) {
        if (item.useStaticImage() && !item.menuStaticImage().isNull())
            size = item.menuStaticImage().size();
        else if (item.buttonResource())
            size = item.buttonResource()->image().size();
    } else {
        // Elements that are neither text nor button keep their frame untouched.
        return;
    }
    // A missing picture has no proportion to fit to; fitting to it would flatten the element to
    // nothing on the page.
    if (size.isEmpty())
        return;
    item.setFrame(adjustRectFitSize(item.frame(), size));
}

} // namespace FindTempEditData
