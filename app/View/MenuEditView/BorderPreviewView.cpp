/*
 * Paints the highlight preview in three steps. First the backdrop is cropped to fill the view.
 * Then, inside a y-up transform, come the two sample images and the left sample's outline ring and
 * optional fill. Last, the two labels are drawn with the painter back unflipped.
 * BorderPreviewLayout gives the sample rects and the label baseline for the current size. The look
 * is read from the delegate at each paint, so with no delegate only the backdrop, the samples and
 * the labels show.
 */
#include "app/View/MenuEditView/BorderPreviewView.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/View/MenuEditView/BorderPreviewDelegate.h"
#include "app/View/MenuEditView/BorderPreviewLayout.h"
#include "platform/StringTable.h"

#include <QPainter>
#include <QPainterPath>

using namespace Discwright;

BorderPreviewView::BorderPreviewView(QWidget *parent)
    : QWidget(parent)
    , m_backImage(ApplicationImage::imageNamed(QStringLiteral("TestBackImage")))
{}

void BorderPreviewView::setBackImage(const QImage &image)
{
    m_backImage = image;
    update();
}

void BorderPreviewView::drawBackImage(QPainter &painter)
{
    if (m_backImage.isNull())
        return;
    // Cropped to the view's proportions, never letterboxed.
    const QRectF source = BorderPreviewLayout::getFillSizeforRect(
        QRectF(QPointF(0, 0), QSizeF(m_backImage.size())), QSizeF(size()));
    painter.drawImage(QRectF(rect()), m_backImage, source);
}

void BorderPreviewView::drawTextPointY(QPainter &painter, int y, int width)
{
    // The view's width minus the two label columns is split into three equal gaps. For example, a
    // 400-wide view with width 100 gives gap int(200/3) = 66, so the columns start at 66 and
    // 2*66+100 = 232, and each label is centred in its column.
    const int gap = int((this->width() - 2 * width) / 3.0);
    QFont font(QStringLiteral("Times New Roman"));
    font.setPointSizeF(24.0);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    const QString chosen = platform::localizedString(QStringLiteral("Chosen"));
    const QString notChosen = platform::localizedString(QStringLiteral("Not Chosen"));
    // The origin is the text's baseline, y up; the painter here is not flipped.
    const double baseline = height() - y;
    const auto draw = [&](const QString &text, double x) {
        painter.setPen(QColor(0, 0, 0, 160));
        // A dark copy one pixel right and down sits under the light text as a drop shadow.
        painter.drawText(QPointF(x + 1.0, baseline + 1.0), text);
        painter.setPen(QColor::fromRgbF(0.88f, 0.88f, 0.88f));
        painter.drawText(QPointF(x, baseline), text);
    };
    draw(chosen, (width - metrics.horizontalAdvance(chosen)) / 2 + gap);
    draw(notChosen, (width - metrics.horizontalAdvance(notChosen)) / 2 + 2.0 * gap + width);
}

void BorderPreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    drawBackImage(painter);

    const BorderPreviewLayout::Layout layout = BorderPreviewLayout::layoutForSize(QSizeF(size()));
    painter.save();
    // The layout is y up; this is the one flip.
    painter.setTransform(QTransform(1, 0, 0, -1, 0, height()));
    const QImage sample = ApplicationImage::imageNamed(QStringLiteral("PreviewColorBack"));
    if (!sample.isNull()) {
        // Drawn upright: the image itself is y down.
        for (const QRectF &target : {layout.leftSample, layout.rightSample}) {
            painter.save();
            // Moving to the rect's bottom (its top on screen) and flipping again lets the y-down
            // image land upright inside the target.
            painter.translate(target.left(), target.bottom());
            painter.scale(1, -1);
            painter.drawImage(QRectF(0, 0, target.width(), target.height()), sample);
            painter.restore();
        }
    }
    if (m_delegate) {
        const double width = m_delegate->borderWidth();
        const QRectF inner = BorderPreviewLayout::fillRect(layout.leftSample, width);
        QPainterPath ring;
        // Odd-even filling of the inner rect inside the outer one paints only the band between
        // them, a ring as wide as the border. When the width leaves no valid inner rect, the whole
        // sample is filled instead.
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRect(layout.leftSample);
        if (inner.isValid())
            ring.addRect(inner);
        QColor outline = m_delegate->borderColor();
        outline.setAlphaF(float(m_delegate->borderColorAlpha()));
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillPath(ring, outline);
        if (m_delegate->useFillColor() && inner.isValid()) {
            QColor fill = m_delegate->fillColor();
            fill.setAlphaF(float(m_delegate->fillColorAlpha()));
            painter.fillRect(inner, fill);
        }
    }
    // Restores the unflipped painter before the labels, which drawTextPointY places with its own
    // y-up conversion.
    painter.restore();
    drawTextPointY(painter, layout.labelY, int(BorderPreviewLayout::kSampleWidth));
}
