#pragma once

// The widget part of the two trim bars (music and warning video): it paints the bar's layers,
// the position mark and the handles from TrimBarCore's geometry, and turns a press, the moves
// while the button is held and the release into seeks and handle moves. The bar's numbers and
// what a seek or a handle move does come from the subclass. The geometry is y up; the one flip
// is toDown. Owned by its dialog's window. Main thread only.

#include "app/View/MenuEditView/TrimBarCore.h"

#include <QWidget>

class TrimBarView : public QWidget
{
    Q_OBJECT
public:
    explicit TrimBarView(QWidget *parent = nullptr);

    // The bar as it stands now, in the view's y-up coordinates.
    Discwright::TrimBarCore::BarState barState() const;
    // The point of the widget (y down) on the bar at time t, on its centre line.
    QPoint barPoint(qint64 t) const;
    // The centre of a handle (LeftTrim or RightTrim), widget coordinates.
    QPoint handleCentre(Discwright::TrimBarCore::DragType handle) const;
    // What a press at the widget point would drag.
    Discwright::TrimBarCore::DragType dragTypeAt(QPoint widgetPoint) const;

protected:
    // Length, trim and position, engine time.
    virtual qint64 barDuration() const = 0;
    virtual qint64 barTrimStart() const = 0;
    virtual qint64 barTrimStop() const = 0;
    virtual qint64 barCurrentTime() const = 0;
    virtual bool handlesShown() const = 0;
    virtual bool handlesHit() const = 0;
    // The second layer shows the kept segment (else the played part).
    virtual bool showsSegment() const { return true; }
    // Whether a press at the (y-up) point is taken at all.
    virtual bool acceptsPress(QPointF point) const;
    // A seek to t (already clamped to the length) and a handle asked to move to t (not clamped).
    virtual void barSeek(qint64 t) = 0;
    virtual void barMoveHandle(Discwright::TrimBarCore::DragType handle, qint64 t) = 0;
    // The press began (type) and the button came up.
    virtual void dragBegan(Discwright::TrimBarCore::DragType type) { (void)type; }
    virtual void dragEnded() {}

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // A y-up rectangle of the bar in widget coordinates.
    QRectF toDown(const QRectF &up) const;
    QPointF toUp(QPointF down) const;
    void drawLayer(QPainter &painter, const QString &imageName, const QRectF &up);
    void actionForType(Discwright::TrimBarCore::DragType type, QPointF point, double xOffset);

    bool m_dragging = false;
    Discwright::TrimBarCore::DragType m_dragType = Discwright::TrimBarCore::DragType::Nothing;
    QPointF m_lastPoint;
};
