/*
 * Paints a flat grey ground and takes the focus on a press.
 */
#include "app/View/MenuEditView/WarningWndBackView.h"

#include <QMouseEvent>
#include <QPainter>

void WarningWndBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(50, 50, 50));
}

void WarningWndBackView::mousePressEvent(QMouseEvent *event)
{
    // Taking the focus pulls it away from any field being edited.
    setFocusPolicy(Qt::ClickFocus);
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
