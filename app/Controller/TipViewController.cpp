/*
 * Builds the tip popover's view, a padded label of localized text that wraps at a fixed width, and
 * places a balloon under or over its button inside the screen's free area.
 */
#include "app/Controller/TipViewController.h"

#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

TipViewController::TipViewController(QWidget *parent)
{
    DW_ASSERT_MAIN_THREAD();
    m_view = new QWidget(parent);
    m_view->setObjectName(nibName());
    auto *tip = new QLabel(m_view);
    tip->setObjectName(QStringLiteral("tipText"));
    tip->setWordWrap(true);
    tip->setFixedWidth(280);
    tip->setText(platform::localizedString(
        QStringLiteral("Add videos with Add Video, pick the disc type and quality until the gauge "
                       "fits, then press Burn.")));
    auto *layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(tip);
}

QPoint
TipViewController::balloonPosition(const QRect &button, QSize balloonSize, const QRect &screenArea)
{
    // QRect's right() and bottom() are inclusive, hence the +1. Example: a button at x 100..199, y
    // 10..39 and a balloon of 150×80 give x = 200 − 150 = 50 (the balloon's right edge on the
    // button's) and y = 40, just below the button.
    int x = button.right() + 1 - balloonSize.width();
    int y = button.bottom() + 1;
    // No room below: the balloon's bottom edge ends one pixel above the button's top.
    if (y + balloonSize.height() > screenArea.bottom() + 1)
        y = button.top() - balloonSize.height();
    // Right and bottom edges first, so that a balloon larger than the area shows its beginning.
    x = std::max(std::min(x, screenArea.right() + 1 - balloonSize.width()), screenArea.left());
    y = std::max(std::min(y, screenArea.bottom() + 1 - balloonSize.height()), screenArea.top());
    return {x, y};
}
