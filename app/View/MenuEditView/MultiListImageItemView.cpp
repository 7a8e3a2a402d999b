/*
 * One row of the background picture list. It paints its entry's preview for the controller's
 * aspect, highlighted while that entry is selected. A left press inside the content selects the
 * entry, stores a grab of the row as the drag image, and lets the press through to the list.
 */
#include "app/View/MenuEditView/MultiListImageItemView.h"

#include "app/AppExtention/Function/CommonFunction.h"
#include "app/View/MenuEditView/BackPicTableView.h"
#include "app/View/MenuEditView/BackgroundPictureViewHost.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

MultiListImageItemView::MultiListImageItemView(BackPicTableView &list, QWidget *parent)
    : QWidget(parent)
    , m_list(list)
{}

QRectF MultiListImageItemView::contentRect() const
{
    return QRectF(rect()).adjusted(4, 3, -4, -3);
}

QRectF MultiListImageItemView::contentFrame() const
{
    // The same inset as contentRect, in the parent's coordinates.
    return QRectF(geometry()).adjusted(4, 3, -4, -3);
}

// In widget y, an 80-high row gives 80 - 6 - 70 = 4, so the area spans 4 to 74 from the top.
QRectF MultiListImageItemView::imageRect() const
{
    // x 20, y 6, 90 x 70 with y up in an 80-point row.
    return QRectF(20, height() - 6 - 70, 90, 70);
}

void MultiListImageItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double h = height();
    painter.setPen(QPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f), 1.0));
    // Two 1-pixel separator lines sit at the bottom, the dark one lowest. The selection gradient
    // drawn next covers them.
    painter.drawLine(QPointF(0, h - 0.5), QPointF(width(), h - 0.5));
    painter.setPen(QPen(QColor::fromRgbF(0.17f, 0.17f, 0.17f), 1.0));
    painter.drawLine(QPointF(0, h - 1.5), QPointF(width(), h - 1.5));
    if (m_data && m_data == m_list.controller().selectedImageItem()) {
        QLinearGradient gradient(0, 0, 0, h);
        gradient.setColorAt(0, QColor(18, 91, 159));
        gradient.setColorAt(1, QColor(14, 71, 123));
        painter.fillRect(rect(), gradient);
    }
    const QImage preview
        = m_data ? m_data->previewImage(m_list.controller().aspectType()) : QImage();
    if (preview.isNull())
        return;
    const QRectF target
        = CommonFunction::scaleRectIn(QRectF(QPointF(0, 0), preview.size()), imageRect());
    // A soft black shadow under the picture.
    for (int i = 5; i >= 1; --i)
        painter.fillRect(target.adjusted(-i, -i, i, i), QColor(0, 0, 0, 18));
    // The fills stack: the band 5 pixels out gets one layer and the band beside the picture gets
    // five, so the shadow darkens toward it.
    painter.drawImage(target, preview);
}

void MultiListImageItemView::setDraggedImage()
{
    if (m_data)
        m_data->setDraggedImage(grab().toImage());
}

void MultiListImageItemView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Other buttons and presses in the margin are taken here and go no further.
    if (event->button() != Qt::LeftButton || !contentRect().contains(event->position())) {
        event->accept();
        return;
    }
    BackgroundPictureViewHost &controller = m_list.controller();
    if (controller.selectedImageItem() != m_data)
        controller.b_selectBackImageItem(m_data);
    setDraggedImage();
    // The list starts the drag, in its own coordinates.
    event->ignore();
}

void MultiListImageItemView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves and releases are ignored, so the list that runs the drag sees them.
    event->ignore();
}

void MultiListImageItemView::mouseReleaseEvent(QMouseEvent *event)
{
    event->ignore();
}
