/*
 * Paints one of seven fixed backdrops chosen by Kind at construction: grey fills, a vertical
 * gradient and one-pixel separator lines drawn on half-pixel offsets. The kind also decides
 * whether a press takes the keyboard focus, which the constructor sets up and mousePressEvent acts
 * on.
 */
#include "app/videoeditor/View/COMVEBackdropViews.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// Opaque grey with equal channels, from 0 for black to 1 for white.
QColor grey(double g)
{
    return QColor::fromRgbF(float(g), float(g), float(g), 1.0f);
}

} // namespace

COMVEBackdropView::COMVEBackdropView(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    // Only the two kinds that take the focus on a press accept click focus.
    if (takesFocusOnPress())
        setFocusPolicy(Qt::ClickFocus);
}

bool COMVEBackdropView::takesFocusOnPress() const
{
    return m_kind == Kind::RightControlBack || m_kind == Kind::BottomBack;
}

void COMVEBackdropView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const double w = width();
    // The height is truncated so TabViewBack's bottom lines land at h - 0.5 and h - 1.5, inside
    // the last two rows.
    const double h = std::trunc(double(height()));
    // Lines sit on the half pixel so each fills exactly one row or column.
    const auto line = [&](double g, QPointF from, QPointF to) {
        painter.setPen(grey(g));
        painter.drawLine(from, to);
    };
    const auto topLines = [&](double outer, double inner) {
        line(outer, {0, 0.5}, {w, 0.5});
        // A negative inner grey skips the second line, as BottomBack uses it.
        if (inner >= 0)
            line(inner, {0, 1.5}, {w, 1.5});
    };
    const auto leftLines = [&](double outer, double inner) {
        line(outer, {0.5, 0}, {0.5, h});
        line(inner, {1.5, 0}, {1.5, h});
    };
    switch (m_kind) {
    case Kind::RightControlBack:
        painter.fillRect(rect(), grey(0.13));
        leftLines(0.03, 0.15);
        break;
    case Kind::PlayerBack:
        painter.fillRect(rect(), grey(0.1));
        break;
    case Kind::TabViewBack:
        line(0.03, {0, h - 0.5}, {w, h - 0.5});
        line(0.16, {0, h - 1.5}, {w, h - 1.5});
        topLines(0.03, 0.17);
        break;
    case Kind::LineGap:
        leftLines(0.03, 0.17);
        break;
    case Kind::ControlBack:
        painter.fillRect(rect(), grey(0.15));
        topLines(0.03, 0.17);
        break;
    case Kind::BottomBack: {
        QLinearGradient fill(0, 0, 0, h);
        fill.setColorAt(0, grey(0.15));
        fill.setColorAt(1, grey(0.13));
        painter.fillRect(rect(), fill);
        topLines(0.05, -1);
        break;
    }
    case Kind::CtrLine:
        topLines(0.03, 0.15);
        break;
    }
}

void COMVEBackdropView::mousePressEvent(QMouseEvent *event)
{
    if (!takesFocusOnPress()) {
        // Other kinds leave the press to the base handling, so a parent can still receive it.
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Accepted so the press stops here rather than travelling on to the parent.
    event->accept();
}
