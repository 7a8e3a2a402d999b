#pragma once

// The content of the main window's tip popover: a short hint on how a disc is made. It has no
// behaviour of its own; the main window controller creates it at start, owns it for its own life
// and shows its view in the popover. Main thread.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

class TipViewController
{
public:
    // The view is made at once, as a child of parent (which owns it from then on).
    explicit TipViewController(QWidget *parent);

    // The name of the view's layout; also the view's object name.
    static QString nibName() { return QStringLiteral("TipViewController"); }
    QWidget *view() const { return m_view; }

    // Where a balloon of balloonSize goes for its button at button (both in screen coordinates),
    // kept inside screenArea (the free part of the screen that shows the button): below the
    // button with its right edge at the button's, above the button when there is no room below,
    // and moved sideways or up only as far as the screen's edges ask. A balloon taller or wider
    // than the area starts at its top or left edge.
    static QPoint balloonPosition(const QRect &button, QSize balloonSize, const QRect &screenArea);

private:
    QWidget *m_view = nullptr;
};
