#include "app/videoeditor/View/COMVEPlayerDisplayView.h"

#include "Reelsmith/frames/LMMovieImage.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/videoeditor/View/COMVEPreviewComposer.h"

#include <QPainter>
#include <algorithm>

COMVEPlayerDisplayView::COMVEPlayerDisplayView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName("originPlayerView");
    setMinimumSize(320, 240);
    m_composer = std::make_unique<COMVEPreviewComposer>(this, [this] { update(); });
}

COMVEPlayerDisplayView::~COMVEPlayerDisplayView() = default;

QRectF COMVEPlayerDisplayView::fittedRect(QSizeF size, const QRectF &bounds)
{
    if (size.width() <= 0.0 || size.height() <= 0.0)
        return bounds;
    const double scale = std::min(bounds.width() / size.width(), bounds.height() / size.height());
    const QSizeF fitted(size.width() * scale, size.height() * scale);
    return QRectF(bounds.center().x() - fitted.width() / 2.0,
                  bounds.center().y() - fitted.height() / 2.0,
                  fitted.width(),
                  fitted.height());
}

QImage COMVEPlayerDisplayView::frameForSize(QSize shown, QSizeF *frameSize) const
{
    const std::shared_ptr<LMMovieImage> frame = m_player ? m_player->currentMovieImage() : nullptr;
    *frameSize = QSizeF(4, 3);
    if (!frame)
        return {};
    QSizeF size = frame->outputSize();
    if (m_showOrigin || size.isEmpty()) {
        size = frame->displaySize();
        if (size.width() < 1.0)
            size = frame->originSize();
        *frameSize = size;
        const QImage source = frame->currentCIImage();
        return source.isNull()
                   ? QImage()
                   : source.scaled(shown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    *frameSize = size;
    // Composed at the size shown, not at the output size.
    return COMVEPreviewComposer::compose(m_player->currentFrameImage(), size, shown);
}

void COMVEPlayerDisplayView::frameDidChange()
{
    ++m_serial;
    const std::shared_ptr<LMMovieImage> frame = m_player ? m_player->currentMovieImage() : nullptr;
    const QSizeF size = frame ? frame->outputSize() : QSizeF();
    const QSize shown = fittedRect(size, QRectF(rect())).size().toSize();
    if (m_showOrigin || size.isEmpty() || shown.isEmpty()) {
        update();
        return;
    }
    if (m_player->clipDecoder()) {
        m_composer->request(
            [edited = m_player->currentFrameImage()] { return edited; }, size, shown, m_serial);
    } else {
        // The edits are laid over the frame on the composer's thread (see request).
        m_composer->request([frame] { return frame->currentEffectImage(); }, size, shown, m_serial);
    }
}

void COMVEPlayerDisplayView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QSizeF frameSize;
    // The size first, so that the picture is made once at the size it is shown.
    (void)frameForSize(QSize(), &frameSize);
    const QRectF fitted = fittedRect(frameSize, QRectF(rect()));
    const QSize shown = fitted.size().toSize();
    // The composer's picture when it shows the player's last frame at this size; otherwise
    // (a resize, showOrigin, a grab before it is ready) made here.
    const COMVEPreviewComposer::Picture made = m_composer->latest();
    const QImage picture = !m_showOrigin && made.serial == m_serial && made.image.size() == shown
                               ? made.image
                               : frameForSize(shown, &frameSize);
    if (picture.isNull())
        painter.fillRect(fitted, Qt::black);
    else
        painter.drawImage(fitted, picture);
}
