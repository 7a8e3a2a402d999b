/*
 * Paints the slideshow preview on black, fitted into a page-shaped area, flipping y once. Without
 * data or a page size it shows black alone.
 */
#include "app/View/MenuEditView/MultiBackPicturePreviewView.h"

#include "app/AppExtention/Function/CommonFunction.h"

#include <QPainter>

MultiBackPicturePreviewView::MultiBackPicturePreviewView(QWidget *parent)
    : QWidget(parent)
{}

void MultiBackPicturePreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!m_data || m_pageSize.isEmpty())
        return;
    const QRectF page
        = CommonFunction::scaleRectIn(QRectF(QPointF(0, 0), m_pageSize), QRectF(rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The slideshow draws into a y-up page; this is the one flip.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height()));
    // The rect is mirrored to match. In a 200-high view, a page at y 20 that is 150 high becomes y
    // 30, and the flip maps it back onto 20 to 170.
    const QRectF up(page.x(), height() - page.bottom(), page.width(), page.height());
    m_data->drawImageAtTime(&painter, m_playTime, up);
}
