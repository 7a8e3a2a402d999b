/*
 * Shows a picture scaled into its bounds less 4 pixels, and turns drops into signals. Picture data
 * or the first dropped URL is read; the decoded picture is reported, or the path when nothing
 * decodes. setImage only shows a picture and never reports.
 */
#include "app/View/MenuEditView/ImageWell.h"

#include "app/AppExtention/Function/CommonFunction.h"
#include "platform/ChosenPicture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPainter>

ImageWell::ImageWell(QWidget *parent)
    : QLabel(parent)
{
    setAcceptDrops(true);
    setMinimumSize(64, 48);
    setFrameShape(QFrame::StyledPanel);
}

void ImageWell::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ImageWell::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // Anything else is left unaccepted, so no drop follows.
    if (mime->hasImage() || mime->hasUrls())
        event->acceptProposedAction();
}

void ImageWell::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    QImage dropped;
    QString file;
    // Picture data wins when a drop carries both data and URLs, and only the first URL is read. A
    // URL that is not a local file gives an empty path.
    if (mime->hasImage()) {
        dropped = qvariant_cast<QImage>(mime->imageData());
    } else if (mime->hasUrls() && !mime->urls().isEmpty()) {
        file = mime->urls().first().toLocalFile();
        // A drop is read on the main thread: a FIFO or a huge file must not hold the window.
        dropped = platform::readChosenPicture(file, platform::PictureOrientation::AsShown);
    }
    event->acceptProposedAction();
    // The drop was accepted even if nothing decoded. For picture data that fails to convert, the
    // path reported is empty.
    if (dropped.isNull()) {
        emit unreadableFileDropped(file);
        return;
    }
    emit imageDropped(dropped);
}

void ImageWell::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = QRectF(rect()).adjusted(4, 4, -4, -4);
    painter.drawImage(CommonFunction::scaleRectIn(QRectF(QPointF(0, 0), m_image.size()), box),
                      m_image);
}
