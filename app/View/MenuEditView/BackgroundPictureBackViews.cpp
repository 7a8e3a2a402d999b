/*
 * Paints the background sheet's two backdrops: grey 0.15 with a dark outer line and a lighter
 * inner line at the top view's bottom edge or the bottom view's top edge.
 */
#include "app/View/MenuEditView/BackgroundPictureBackViews.h"

#include <QPainter>

namespace {

QColor grey(double value)
{
    return QColor::fromRgbF(float(value), float(value), float(value));
}

// A line across the view at y, counted up from its bottom edge.
void lineAt(QPainter &painter, const QWidget &view, double yUp, double value)
{
    painter.setPen(QPen(grey(value), 1.0));
    // Half-pixel offsets centre the 1-wide pen on a pixel row: yUp 0.5 on a 40-tall view gives y
    // 39.5, the last row.
    const double y = view.height() - yUp;
    painter.drawLine(QPointF(0, y), QPointF(view.width(), y));
}

} // namespace

void BackgroundPictureTopBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), grey(0.15));
    lineAt(painter, *this, 0.5, 0.03);
    lineAt(painter, *this, 1.5, 0.17);
}

void BackgroundPictureBottomBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), grey(0.15));
    const int h = height();
    lineAt(painter, *this, h - 0.5, 0.03);
    lineAt(painter, *this, h - 1.5, 0.17);
}
