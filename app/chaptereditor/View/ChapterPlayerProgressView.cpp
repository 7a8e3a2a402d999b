/*
 * A timeline widget that draws a bar, the host's markers and a playhead knob, and turns mouse
 * presses and drags into seeks or marker moves. Layout is worked out in a coordinate system with y
 * pointing up: a ChapterTimelineGeometry built fresh from the current size, bar height and
 * m_duration. toWidget and fromWidget convert between that system and Qt's y-down coordinates. A
 * press records what it hit in m_pressKind, m_pressX and m_baseTime. Later moves read those values
 * to either seek along the bar or move the selected marker through the host. A release ends the
 * drag.
 */
#include "app/chaptereditor/View/ChapterPlayerProgressView.h"

#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/chaptereditor/ChapterEditorViewHost.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

// Pictures are scaled only when a valid size is given. A missing picture stays null, and painting
// then falls back to a plain fill.
QImage named(const char *name, QSize size = QSize())
{
    QImage image = ApplicationImage::imageNamed(QString::fromUtf8(name));
    if (!image.isNull() && size.isValid())
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QList<qint64> showTimes(const MarkerItemList &markers)
{
    QList<qint64> times;
    for (const auto &marker : markers)
        times.append(marker->markShowTime());
    return times;
}

} // namespace

ChapterPlayerProgressView::ChapterPlayerProgressView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerProgressView"));
    setFocusPolicy(Qt::ClickFocus);
    m_barImage = named("chapter_playProgressBack");
    m_knobImage = named("chapter_playProgressBtn");
    m_markerImage = named("chapter_not_select", QSize(26, 26));
    m_markerSelectImage = named("chapter_select", QSize(26, 26));
    setMinimumHeight(60);
}

ChapterTimelineGeometry ChapterPlayerProgressView::geometryNow() const
{
    ChapterTimelineGeometry geometry;
    geometry.bounds = QRectF(0, 0, width(), height());
    geometry.barHeight = m_barImage.isNull() ? 8.0 : double(m_barImage.height());
    geometry.markerSize = QSizeF(26, 26);
    geometry.duration = m_duration;
    return geometry;
}

// Flipping y is its own inverse, so both directions use one formula: at height 60, y 10 maps to 50
// and back to 10.
QPointF ChapterPlayerProgressView::toWidget(QPointF p) const
{
    return QPointF(p.x(), height() - p.y());
}

QPointF ChapterPlayerProgressView::fromWidget(QPointF p) const
{
    return QPointF(p.x(), height() - p.y());
}

// The rectangle's lower edge becomes its top in widget coordinates: y 10 and height 20 at widget
// height 60 give a top of 30.
QRectF ChapterPlayerProgressView::toWidget(const QRectF &r) const
{
    return QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height());
}

// Widget-coordinate centre of the marker button for show time t; barPoint below gives the bar's
// centre line at t.
QPoint ChapterPlayerProgressView::markerButtonCentre(qint64 t) const
{
    const ChapterTimelineGeometry g = geometryNow();
    return toWidget(g.markerButtonRect(g.timeToPoint(t))).center().toPoint();
}

QPoint ChapterPlayerProgressView::barPoint(qint64 t) const
{
    const ChapterTimelineGeometry g = geometryNow();
    return toWidget(QPointF(g.timeToPoint(t), g.centreY())).toPoint();
}

void ChapterPlayerProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const ChapterTimelineGeometry g = geometryNow();
    const QRectF c = g.contentRect();
    const double y0 = g.centreY();

    // The bar: the picture stretched to the content's width, clipped to a rounded rectangle.
    const QRectF bar = toWidget(QRectF(c.x(), y0 - g.barHeight / 2.0, c.width(), g.barHeight));
    // An empty bar, such as one in a widget with no size yet, is not drawn.
    if (!bar.isEmpty()) {
        painter.save();
        QPainterPath clip;
        clip.addRoundedRect(bar, 7, 5);
        painter.setClipPath(clip);
        if (m_barImage.isNull())
            painter.fillRect(bar, QColor(70, 70, 70));
        else
            painter.drawImage(bar, m_barImage);
        painter.restore();
    }

    ChapterEditorViewHost *editor = m_host;
    // Without a host, only the bar and the knob are drawn.
    if (editor) {
        const MarkerItemRef selected = editor->selectedMarker();
        for (const auto &marker : editor->markerArrayForDraw()) {
            const QRectF button
                = toWidget(g.markerButtonRect(g.timeToPoint(marker->markShowTime())));
            if (m_markerImage.isNull())
                painter.fillRect(button, QColor(200, 200, 200));
            else
                painter.drawImage(button, m_markerImage);
            // The selected marker is drawn twice: the plain picture first, then the selected
            // picture on top.
            if (marker == selected) {
                if (m_markerSelectImage.isNull())
                    painter.fillRect(button, QColor(40, 120, 220));
                else
                    painter.drawImage(button, m_markerSelectImage);
            }
        }
    }

    // The knob sits 10 units above the bar's centre in y-up coordinates, so after the flip it is
    // drawn higher on screen.
    const QPointF knobCentre = toWidget(QPointF(g.timeToPoint(m_currentTime), y0 + 10.0));
    if (m_knobImage.isNull()) {
        painter.setBrush(Qt::white);
        painter.drawEllipse(knobCentre, 6, 6);
    } else {
        const QSizeF size = m_knobImage.size();
        painter.drawImage(QRectF(knobCentre - QPointF(size.width() / 2, size.height() / 2), size),
                          m_knobImage);
    }
}

void ChapterPlayerProgressView::seekAtBar(double x)
{
    const qint64 t = geometryNow().barTimeAt(x);
    // The knob moves and repaints here, before the seek signal goes out, so it does not wait on
    // the player.
    m_currentTime = t;
    update();
    emit seek(t);
}

void ChapterPlayerProgressView::mousePressEvent(QMouseEvent *event)
{
    // Ends an edit in a tile's time field first.
    setFocus(Qt::MouseFocusReason);
    ChapterEditorViewHost *editor = m_host;
    const QPointF p = fromWidget(event->position());
    const ChapterTimelineGeometry g = geometryNow();
    const MarkerItemList markers = editor ? editor->markerArrayForDraw() : MarkerItemList();
    qsizetype index = -1;
    // hitTest sets index for a marker hit, and it searches the same list passed in, so
    // markers[index] is the marker that was hit.
    const auto hit = g.hitTest(p, showTimes(markers), &index);
    m_pressKind = int(hit);
    m_pressX = p.x();
    if (hit == ChapterTimelineGeometry::Hit::Nothing)
        return;
    if (hit == ChapterTimelineGeometry::Hit::Bar) {
        seekAtBar(p.x());
    } else {
        // A marker hit needs a non-empty markers list, and that list is filled only when editor is
        // set.
        editor->updateSelectedMarker(markers[index]);
        m_currentTime = markers[index]->markShowTime();
        update();
        emit seek(m_currentTime);
    }
    const MarkerItemRef selected = editor ? editor->selectedMarker() : nullptr;
    // A drag is measured from the selected marker's show time at the moment of the press, not from
    // where the pointer was.
    m_baseTime = selected ? selected->markShowTime() : 0;
    event->accept();
}

void ChapterPlayerProgressView::mouseMoveEvent(QMouseEvent *event)
{
    // Kind 2 means no drag is in progress (release writes it). Kind 0 drags the playhead along the
    // bar, and any other kind moves the selected marker.
    if (!(event->buttons() & Qt::LeftButton) || m_pressKind == 2)
        return;
    const QPointF q = fromWidget(event->position());
    if (m_pressKind == 0) {
        seekAtBar(q.x());
        return;
    }
    if (ChapterEditorViewHost *editor = m_host)
        editor->setSelectedMarkerTime(geometryNow().dragTime(m_baseTime, m_pressX, q.x()));
}

void ChapterPlayerProgressView::mouseReleaseEvent(QMouseEvent *)
{
    // Any later move without a new press does nothing.
    m_pressKind = 2;
}
