/*
 * Base of the library chooser cells. It paints the picture fitted into the inset image area, plus
 * a rounded yellow mark when the subclass reports the cell selected, and hands any press to the
 * subclass's cellClicked.
 */
#include "app/View/MenuEditView/LibraryChooserCell.h"

#include "app/AppExtention/Function/CommonFunction.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kPictureInset = 10.0;
constexpr double kMarkInset = 3.0;
constexpr double kMarkRadius = 5.0;

} // namespace

QRectF LibraryChooserCell::imageRectIn(const QRectF &bounds)
{
    // Bounds of 100 x 80 at the origin give (10, 10) with a size of 80 x 60. Bounds narrower than
    // 20 give a negative width.
    return bounds.adjusted(kPictureInset, kPictureInset, -kPictureInset, -kPictureInset);
}

QRectF LibraryChooserCell::pictureTarget(QSizeF pictureSize, const QRectF &bounds)
{
    // A null or zero-sized picture gives an empty target, which paintEvent skips.
    if (pictureSize.width() <= 0 || pictureSize.height() <= 0)
        return {};
    return CommonFunction::scaleRectIn(QRectF(QPointF(0, 0), pictureSize), imageRectIn(bounds));
}

QRectF LibraryChooserCell::markRectIn(const QRectF &bounds)
{
    return bounds.adjusted(kMarkInset, kMarkInset, -kMarkInset, -kMarkInset);
}

LibraryChooserCell::LibraryChooserCell(QWidget *parent)
    : QWidget(parent)
{}

void LibraryChooserCell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void LibraryChooserCell::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF bounds(rect());
    if (!m_image.isNull()) {
        const QRectF target = pictureTarget(m_image.size(), bounds);
        if (!target.isEmpty())
            painter.drawImage(target, m_image);
    }
    if (isSelectedCell()) {
        QPainterPath mark;
        mark.addRoundedRect(markRectIn(bounds), kMarkRadius, kMarkRadius);
        QColor fill(Qt::yellow);
        // This is a 10% tint under a 2-pixel yellow outline. The 3-point inset keeps the pen's
        // outer half inside the widget.
        fill.setAlphaF(0.1f);
        painter.fillPath(mark, fill);
        painter.setPen(QPen(Qt::yellow, 2.0));
        painter.drawPath(mark);
    }
}

void LibraryChooserCell::mousePressEvent(QMouseEvent *event)
{
    // The press is accepted for every button, so it never reaches the parent.
    event->accept();
    cellClicked();
}
