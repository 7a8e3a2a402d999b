/*
 * Paints the player's current frame, fitted to the widget, on a near-black fill. With showOrigin
 * on, or when the frame reports no output size, it draws the plain source picture at its display
 * size. Otherwise it renders the edited image at the output size.
 */
#include "app/View/MenuEditView/WarningDisplayView.h"

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"
#include "app/AppExtention/Convert/MoviePlayer.h"
#include "app/AppExtention/Function/CommonFunction.h"

#include <QPaintEvent>
#include <QPainter>

WarningDisplayView::WarningDisplayView(QWidget *parent)
    : QWidget(parent)
{}

void WarningDisplayView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), QColor(15, 15, 15));
    const auto frame = m_player ? m_player->currentMovieImage() : nullptr;
    QSizeF size;
    QImage picture;
    if (frame) {
        size = frame->outputSize();
        if (m_showOrigin || size.isEmpty()) {
            picture = frame->currentCIImage();
            // A display width under 1 means no display size is known, so the origin size is used.
            size = frame->displaySize().width() < 1.0 ? frame->originSize() : frame->displaySize();
        } else {
            picture = Reelsmith::imaging::renderToImage(frame->currentEffectImage(),
                                                        QRect(QPoint(0, 0), size.toSize()));
        }
    }
    // With no player, no frame or an empty size, only the fill is painted.
    if (size.isEmpty())
        return;
    const QRectF target = CommonFunction::scaleRectIn(QRectF(QPointF(), size), QRectF(rect()));
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A frame that has a size but no picture shows a black box of that shape.
    if (picture.isNull())
        painter.fillRect(target, Qt::black);
    else
        painter.drawImage(target, picture);
}
