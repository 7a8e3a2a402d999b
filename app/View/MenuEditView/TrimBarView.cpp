/*
 * Draws a trim bar from TrimBarCore's y-up geometry and turns left-button presses, moves and
 * releases into seeks and handle moves. barState gathers the subclass's numbers and the handle
 * sizes each time it is called, so every paint and every mouse step works from current values.
 * Layers go background, then kept segment or played part, then position mark, then handles. A
 * press fixes the drag type once, later moves reuse it with the x distance since the previous
 * point, and the release clears it and tells the subclass.
 */
#include "app/View/MenuEditView/TrimBarView.h"

#include "app/AppExtention/Function/ApplicationImage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

using namespace Discwright;
using TrimBarCore::DragType;

namespace {

QImage image(const char *name)
{
    return ApplicationImage::imageNamed(QString::fromUtf8(name));
}

// The handles keep a size to be grabbed by even while their pictures are missing.
QSizeF handleSize(const char *name)
{
    const QImage picture = image(name);
    return picture.isNull() ? QSizeF(9, 14) : QSizeF(picture.size());
}

} // namespace

TrimBarView::TrimBarView(QWidget *parent)
    : QWidget(parent)
{
    setMinimumHeight(30);
}

TrimBarCore::BarState TrimBarView::barState() const
{
    TrimBarCore::BarState bar;
    // The bounds are the whole widget, and each call looks up both handle pictures again.
    bar.bounds = QRectF(0, 0, width(), height());
    bar.duration = barDuration();
    bar.trimStart = barTrimStart();
    bar.trimStop = barTrimStop();
    bar.currentTime = barCurrentTime();
    bar.leftHandleSize = handleSize("player_trim_left");
    bar.rightHandleSize = handleSize("player_trim_right");
    return bar;
}

QRectF TrimBarView::toDown(const QRectF &up) const
{
    // The rect is mirrored about the widget height. For example, a y-up rect at y 2, height 6 in a
    // 30-high widget lands at y 30 - 2 - 6 = 22.
    return QRectF(up.x(), height() - up.y() - up.height(), up.width(), up.height());
}

QPointF TrimBarView::toUp(QPointF down) const
{
    // A point flips alone: y 10 in a 30-high widget becomes 20.
    return QPointF(down.x(), height() - down.y());
}

QPoint TrimBarView::barPoint(qint64 t) const
{
    const TrimBarCore::BarState bar = barState();
    const double y = TrimBarCore::contentRect(bar.bounds).center().y();
    // A zero-size rect is flipped so that its top-left is the flipped point on the centre line.
    return toDown(QRectF(TrimBarCore::timeToPoint(bar, t), y, 0, 0)).topLeft().toPoint();
}

QPoint TrimBarView::handleCentre(DragType handle) const
{
    const TrimBarCore::BarState bar = barState();
    // Any value other than LeftTrim gives the right handle.
    const QRectF up = handle == DragType::LeftTrim ? TrimBarCore::leftTrimIconRect(bar)
                                                   : TrimBarCore::rightTrimIconRect(bar);
    return toDown(up).center().toPoint();
}

DragType TrimBarView::dragTypeAt(QPoint widgetPoint) const
{
    // This uses the same handlesHit switch as a press but skips acceptsPress, so it reports what a
    // taken press would grab.
    return TrimBarCore::drayTypeAtPoint(barState(), toUp(QPointF(widgetPoint)), handlesHit());
}

bool TrimBarView::acceptsPress(QPointF) const
{
    // By default every press is taken, and subclasses may refuse some.
    return true;
}

void TrimBarView::drawLayer(QPainter &painter, const QString &imageName, const QRectF &up)
{
    const QImage picture = ApplicationImage::imageNamed(imageName);
    // Each layer is as high as its picture (6 when the picture is missing), centred on the given
    // rect's centre line and as wide as that rect.
    const double h = picture.isNull() ? 6.0 : picture.height();
    const QRectF area(up.x(), up.center().y() - h / 2, up.width(), h);
    // An area with no width draws nothing.
    if (area.isEmpty() || area.width() <= 0)
        return;
    // save and restore keep the rounded clip from reaching the next layer.
    painter.save();
    QPainterPath clip;
    clip.addRoundedRect(toDown(area), 3.0, 5.0);
    painter.setClipPath(clip);
    // A missing picture leaves a flat grey band, so the bar stays visible.
    if (picture.isNull())
        painter.fillRect(toDown(area), QColor(60, 60, 60));
    else
        painter.drawImage(toDown(area), picture);
    painter.restore();
}

void TrimBarView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // One snapshot serves every layer, so all of them agree on the numbers.
    const TrimBarCore::BarState bar = barState();
    drawLayer(painter,
              QStringLiteral("player_progress_bar_background"),
              TrimBarCore::contentRect(bar.bounds));
    // This is drawn over the background: either the kept segment or the played part, never both.
    if (showsSegment())
        drawLayer(painter,
                  QStringLiteral("player_progress_bar_segment"),
                  TrimBarCore::keptSegmentRect(bar));
    else
        drawLayer(painter, QStringLiteral("player_progress_bar"), TrimBarCore::playedPartRect(bar));
    const QImage point = image("player_progress_point");
    // The mark is centred on the current time's x. Without its picture it is skipped.
    const QSizeF pointSize = point.isNull() ? QSizeF(12, 12) : QSizeF(point.size());
    const double x = TrimBarCore::timeToPoint(bar, bar.currentTime);
    const double midY = TrimBarCore::contentRect(bar.bounds).center().y();
    const QRectF mark(x - pointSize.width() / 2,
                      midY - pointSize.height() / 2,
                      pointSize.width(),
                      pointSize.height());
    if (!point.isNull())
        painter.drawImage(toDown(mark), point);
    // Handles come last so they sit over the mark. handlesShown governs only drawing, while
    // handlesHit governs hit-testing.
    if (handlesShown()) {
        const QImage left = image("player_trim_left");
        const QImage right = image("player_trim_right");
        if (!left.isNull())
            painter.drawImage(toDown(TrimBarCore::leftTrimIconRect(bar)), left);
        if (!right.isNull())
            painter.drawImage(toDown(TrimBarCore::rightTrimIconRect(bar)), right);
    }
}

void TrimBarView::actionForType(DragType type, QPointF point, double xOffset)
{
    const TrimBarCore::BarState bar = barState();
    switch (type) {
    case DragType::Seek:
        // A seek uses the absolute x. Handle moves use only the x distance, so a handle moves by
        // as much as the pointer travelled.
        barSeek(TrimBarCore::seekTimeAtPoint(bar, point.x()));
        break;
    case DragType::LeftTrim:
    case DragType::RightTrim:
        barMoveHandle(type, TrimBarCore::handleTimeForOffset(bar, type, xOffset));
        break;
    case DragType::Nothing:
        break;
    }
    // The bar repaints after every action, Nothing included.
    update();
}

void TrimBarView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The press is accepted even when it grabs nothing, so the moves and the release that follow
    // still reach this widget.
    event->accept();
    const QPointF point = toUp(event->position());
    m_dragging = true;
    m_lastPoint = point;
    // A refused press still starts a drag of type Nothing, so dragBegan and dragEnded stay paired.
    m_dragType = acceptsPress(point) ? TrimBarCore::drayTypeAtPoint(barState(), point, handlesHit())
                                     : DragType::Nothing;
    dragBegan(m_dragType);
    // With offset 0 the press seeks to the pointer but leaves a grabbed handle where it is.
    actionForType(m_dragType, point, 0.0);
}

void TrimBarView::mouseMoveEvent(QMouseEvent *event)
{
    // Moves without the left button held are ignored.
    if (!m_dragging || !(event->buttons() & Qt::LeftButton))
        return;
    event->accept();
    const QPointF point = toUp(event->position());
    // The offset is per step, not from the press: two moves of 3 px each send 3 and then 3.
    actionForType(m_dragType, point, point.x() - m_lastPoint.x());
    m_lastPoint = point;
}

void TrimBarView::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    event->accept();
    // The state is cleared before dragEnded, so the subclass sees an idle bar.
    m_dragging = false;
    m_dragType = DragType::Nothing;
    dragEnded();
    update();
}
