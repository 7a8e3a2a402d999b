/*
 * Fills the whole widget with one opaque colour on each paint.
 */
#include "app/View/MenuEditView/TitleTextWndBgView.h"

#include <QPainter>

TitleTextWndBgView::TitleTextWndBgView(QWidget *parent)
    : QWidget(parent)
{}

void TitleTextWndBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), backdropColor());
}
