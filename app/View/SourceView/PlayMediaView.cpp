#include "app/View/SourceView/PlayMediaView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

PlayMediaView::PlayMediaView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayMediaView"));
    setAttribute(Qt::WA_Hover);
}

void PlayMediaView::setMouseEntered(bool entered)
{
    if (m_mouseEntered == entered)
        return;
    m_mouseEntered = entered;
    update();
}

void PlayMediaView::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setMouseEntered(true);
}

void PlayMediaView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setMouseEntered(false);
}

void PlayMediaView::hideEvent(QHideEvent *event)
{
    // A hidden overlay hears no leave; shown again it waits for the pointer to come back.
    QWidget::hideEvent(event);
    setMouseEntered(false);
}

void PlayMediaView::mousePressEvent(QMouseEvent *event)
{
    // Taken here, so that the release comes back here and the list sees no press to drag from.
    event->accept();
    emit pressed();
}

void PlayMediaView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !playButtonRect().contains(event->position()))
        return;
    if (const MediaDataRef clip = media())
        emit openRequested(clip);
}

void PlayMediaView::paintEvent(QPaintEvent *)
{
    if (!m_mouseEntered)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF button = playButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(1, 1, 1, 0.9f));
    painter.drawEllipse(button);
    // The triangle's box: inset by 3, moved 2.5 right, inset by 2 more.
    const QRectF box = button.adjusted(3, 3, -3, -3).translated(2.5, 0).adjusted(2, 2, -2, -2);
    QPainterPath triangle;
    triangle.moveTo(box.left(), box.top());
    triangle.lineTo(box.left(), box.bottom());
    triangle.lineTo(box.right() - 2, box.center().y());
    triangle.closeSubpath();
    painter.setBrush(Qt::black);
    painter.drawPath(triangle);
}
