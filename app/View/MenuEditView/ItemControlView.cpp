/*
 * Places a floating two-button bar. Its geometry is the menu-space frame mapped through the
 * canvas's menu transform, and its buttons are laid out in menu points times that transform's
 * horizontal scale. setMenuFrame and canvas resizes go through place, which maps the frame again
 * and then lays out the buttons; setTitles lays out only the buttons. Button clicks are forwarded
 * as signals.
 */
#include "app/View/MenuEditView/ItemControlView.h"

#include "app/AppExtention/Function/CanvasGeometry.h"
#include "app/AppExtention/ItemControlRules.h"
#include "app/View/MenuEditView/CanvasBgView.h"

#include <QEvent>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace {

// The buttons' size inside the bar, in menu points.
constexpr double kButtonWidth = 108;
constexpr double kButtonHeight = 30;
constexpr double kButtonY = 5;
// Below this a label is no longer read.
constexpr double kSmallestPointSize = 5;

} // namespace

ItemControlView::ItemControlView(CanvasBgView *canvas)
    : QWidget(canvas)
    , m_canvas(canvas)
{
    setObjectName(QStringLiteral("itemControlView"));
    m_editButton = new QPushButton(this);
    m_editButton->setObjectName(QStringLiteral("controlEditBtn"));
    m_menuButton = new QPushButton(this);
    m_menuButton->setObjectName(QStringLiteral("controlMenuBtn"));
    // The buttons never take focus, so clicking them leaves keyboard focus where it was.
    for (QPushButton *button : {m_editButton, m_menuButton})
        button->setFocusPolicy(Qt::NoFocus);
    // This is read before any rescaling, so it holds the unscaled label size that every later
    // scale starts from.
    m_basePointSize = m_editButton->font().pointSizeF();
    connect(m_editButton, &QPushButton::clicked, this, &ItemControlView::editClicked);
    connect(m_menuButton, &QPushButton::clicked, this, &ItemControlView::subMenuClicked);
    // The canvas refits on resize; the bar follows the same fit.
    canvas->installEventFilter(this);
    hide();
}

void ItemControlView::setMenuFrame(const QRectF &frame)
{
    m_menuFrame = frame;
    place();
}

void ItemControlView::setTitles(const QString &editTitle,
                                const QString &subMenuTitle,
                                bool subMenuEnabled)
{
    m_editButton->setText(editTitle);
    m_menuButton->setText(subMenuTitle);
    m_subMenuEnabled = subMenuEnabled;
    flushButtonFrameInView();
}

void ItemControlView::flushButtonFrameInView()
{
    using namespace ItemControlRules;
    // Widget pixels per menu point, the canvas's fit.
    const QTransform fit
        = CanvasGeometry::menuTransform(m_canvas->menuBgRect().size(), QSizeF(m_canvas->size()));
    // The horizontal scale serves both axes. A non-positive one falls back to 1, so the buttons
    // keep their point sizes.
    const double scale = fit.m11() > 0 ? fit.m11() : 1.0;
    // lround rounds halves away from zero: at scale 0.5 the y of 5 becomes 3, and the height of 30
    // becomes 15.
    const auto pixels = [scale](double x) { return int(std::lround(x * scale)); };
    const double editX = m_subMenuEnabled ? kEditButtonX : kEditButtonXEditOnly;
    m_editButton->setGeometry(
        pixels(editX), pixels(kButtonY), pixels(kButtonWidth + 2), pixels(kButtonHeight));
    m_menuButton->setGeometry(pixels(kSubMenuButtonX),
                              pixels(kButtonY),
                              pixels(kBarWidth - kSubMenuButtonX - 3),
                              pixels(kButtonHeight));
    // The buttons shrink with a page shown smaller than its size; their labels shrink with them,
    // or a narrow window cuts them.
    if (m_basePointSize > 0) {
        QFont font = m_editButton->font();
        // Labels shrink but never grow. With a base of 13 points, scale 0.5 gives 6.5, scale 0.3
        // gives the floor of 5, and scale 2 stays at 13.
        font.setPointSizeF(std::max(kSmallestPointSize, m_basePointSize * std::min(scale, 1.0)));
        m_editButton->setFont(font);
        m_menuButton->setFont(font);
    }
    m_menuButton->setVisible(m_subMenuEnabled);
    update();
}

void ItemControlView::place()
{
    const QTransform fit
        = CanvasGeometry::menuTransform(m_canvas->menuBgRect().size(), QSizeF(m_canvas->size()));
    setGeometry(fit.mapRect(m_menuFrame).toAlignedRect());
    flushButtonFrameInView();
}

bool ItemControlView::eventFilter(QObject *watched, QEvent *event)
{
    // Until a frame is set there is nothing to place. The event still passes on unchanged.
    if (watched == m_canvas && event->type() == QEvent::Resize && !m_menuFrame.isNull())
        place();
    return QWidget::eventFilter(watched, event);
}
