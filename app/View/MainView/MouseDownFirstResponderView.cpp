/*
 * Takes keyboard focus on a click and accepts the press itself, so it does not propagate to the
 * parent.
 */
#include "app/View/MainView/MouseDownFirstResponderView.h"

#include <QMouseEvent>

MouseDownFirstResponderView::MouseDownFirstResponderView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("MouseDownFirstResponderView"));
    setFocusPolicy(Qt::ClickFocus);
}

void MouseDownFirstResponderView::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
