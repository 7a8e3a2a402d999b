/*
 * Draws a title row's state dot: nothing while Hidden, otherwise a filled red disc for OnMenu or a
 * green one for NotOnMenu, ringed in grey. setState repaints only when the state really changes.
 */
#include "app/View/SourceView/TitleStateView.h"

#include <QPainter>

TitleStateView::TitleStateView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("TitleStateView"));
    // The dot only shows; presses go to the row under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TitleStateView::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    update();
}

void TitleStateView::paintEvent(QPaintEvent *)
{
    if (m_state == State::Hidden)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_state == State::OnMenu ? QColor(255, 59, 48) : QColor(52, 199, 89));
    // The fill is inset 1 pixel and the 3-pixel ring 2 pixels, so the ring covers the edge of the
    // fill.
    painter.drawEllipse(bounds.adjusted(1, 1, -1, -1));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(120, 120, 120), 3));
    painter.drawEllipse(bounds.adjusted(2, 2, -2, -2));
}
