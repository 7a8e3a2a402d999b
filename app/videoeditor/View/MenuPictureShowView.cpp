#include "app/videoeditor/View/MenuPictureShowView.h"

#include "platform/ChosenPicture.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

// A drop well that shows the watermark picture fitted inside a rounded box and takes a dropped
// local file. It accepts drops only when its canUse callback allows it and no other window is
// modal, and passes the first readable path to the choosePath callback; the picture shown is set
// from outside with setShowImage.
MenuPictureShowView::MenuPictureShowView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("watermarkImageWell"));
    setAcceptDrops(true);
}

void MenuPictureShowView::setShowImage(const QImage &image)
{
    m_showImage = image;
    update();
}

bool MenuPictureShowView::canUse() const
{
    if (!m_canUse || !m_canUse())
        return false;
    // Nothing is taken while another window waits for an answer.
    const QWidget *modal = QApplication::activeModalWidget();
    // A modal window that is this widget's own window does not block.
    return !modal || modal == window();
}

bool MenuPictureShowView::takeFirstImage(const QStringList &paths)
{
    // Stops at the first readable path; it returns true even when no choosePath callback is set.
    for (const QString &path : paths) {
        // Checked on the main thread, so never through a path that could be a FIFO.
        if (!platform::canReadChosenPicture(path))
            continue;
        if (m_choosePath)
            m_choosePath(path);
        return true;
    }
    return false;
}

QRectF MenuPictureShowView::sizeMaxInSourceRect(const QSizeF &picture, const QRectF &target)
{
    // Any empty size gives an empty rectangle, so nothing is drawn.
    if (picture.width() <= 0 || picture.height() <= 0 || target.width() <= 0
        || target.height() <= 0)
        return {};
    // Fits the whole picture, keeping its aspect ratio and centring it. Example: a 200x100 picture
    // in a 100x100 target is wider, so the height is 50 and it starts 25 down.
    if (picture.width() / picture.height() > target.width() / target.height()) {
        const double height = target.width() / picture.width() * picture.height();
        return {target.x(), target.y() + (target.height() - height) / 2, target.width(), height};
    }
    const double width = target.height() / picture.height() * picture.width();
    return {target.x() + (target.width() - width) / 2, target.y(), width, target.height()};
}

void MenuPictureShowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 4.0, 4.0);
    painter.fillPath(box, QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    painter.setPen(QColor::fromRgbF(0.03f, 0.03f, 0.03f));
    // Inset by half a point so the one-point border falls on whole pixels.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4.0, 4.0);
    if (m_showImage.isNull())
        return;
    const QRectF inside = QRectF(rect()).adjusted(10.0, 5.0, -10.0, -5.0);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(sizeMaxInSourceRect(m_showImage.size(), inside), m_showImage);
}

void MenuPictureShowView::dragEnterEvent(QDragEnterEvent *event)
{
    // Enter and move apply the same test, so the cursor shows a refusal for the whole drag when
    // the well cannot take a picture.
    if (canUse() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuPictureShowView::dragMoveEvent(QDragMoveEvent *event)
{
    if (canUse() && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MenuPictureShowView::dropEvent(QDropEvent *event)
{
    if (!canUse())
        return;
    QStringList paths;
    // Only local files are kept; other URLs are dropped.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    takeFirstImage(paths);
    // The drop is accepted even when no path could be read.
    event->acceptProposedAction();
}
