#include "app/View/MenuEditView/BackPicLineView.h"

#include <QPainter>

BackPicLineView::BackPicLineView(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BackPicLineView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(QPen(Qt::green, 3.0));
    const double y = height() / 2.0;
    painter.drawLine(QPointF(0, y), QPointF(width(), y));
}
