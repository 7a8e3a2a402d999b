#include "app/View/MenuEditView/SettingBackdropViews.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor grey(double value)
{
    return QColor::fromRgbF(float(value), float(value), float(value));
}

// A line across the whole width at y (y up, as the lines are given).
void lineAt(QPainter &painter, const QWidget &view, double y, double value)
{
    painter.setPen(QPen(grey(value), 1.0));
    const double down = view.height() - y;
    painter.drawLine(QPointF(0, down), QPointF(view.width(), down));
}

// A click on the panel ends the editing of the field that has the keyboard.
void takeKeyboard(QWidget &view, QMouseEvent *event)
{
    view.setFocusPolicy(Qt::ClickFocus);
    view.setFocus(Qt::MouseFocusReason);
    event->accept();
}

} // namespace

void SettingBackgroundView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, grey(0.15));
    gradient.setColorAt(1, grey(0.13));
    painter.fillRect(rect(), gradient);
}

void SettingBackgroundView::mousePressEvent(QMouseEvent *event)
{
    takeKeyboard(*this, event);
}

void SettingControlBackView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int h = height();
    lineAt(painter, *this, 0.5, 0.03);
    lineAt(painter, *this, 1.5, 0.16);
    lineAt(painter, *this, h - 0.5, 0.03);
    lineAt(painter, *this, h - 1.5, 0.17);
}

void PlayModeBgView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(50, 50, 50));
}

void PlayModeBgView::mousePressEvent(QMouseEvent *event)
{
    takeKeyboard(*this, event);
}

void ChooseBorderBgView::mousePressEvent(QMouseEvent *event)
{
    takeKeyboard(*this, event);
}
