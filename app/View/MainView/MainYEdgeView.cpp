/*
 * Paints the bottom band: a vertical gradient from 0.1 grey at the bottom to 0.15 at the top, with
 * a black 1-pixel line and then a 0.17 grey line along the top edge.
 */
#include "app/View/MainView/MainYEdgeView.h"

#include <QPainter>

MainYEdgeView::MainYEdgeView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MainYEdgeView"));
}

void MainYEdgeView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRectF bounds(rect());
    // Grey 0.1 at the bottom to 0.15 at the top.
    QLinearGradient gradient(bounds.bottomLeft(), bounds.topLeft());
    gradient.setColorAt(0, QColor::fromRgbF(0.1f, 0.1f, 0.1f));
    gradient.setColorAt(1, QColor::fromRgbF(0.15f, 0.15f, 0.15f));
    painter.fillRect(bounds, gradient);
    painter.setPen(QPen(Qt::black, 1));
    // y = 0.5 and y = 1.5 centre each 1-wide pen on the first and second pixel rows.
    painter.drawLine(QPointF(0, 0.5), QPointF(bounds.width(), 0.5));
    painter.setPen(QPen(QColor::fromRgbF(0.17f, 0.17f, 0.17f), 1));
    painter.drawLine(QPointF(0, 1.5), QPointF(bounds.width(), 1.5));
}
