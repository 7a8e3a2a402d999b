/*
 * Wraps Fusion and redraws check boxes, pop-ups (combo boxes and push buttons with a menu), push
 * and tool buttons, and horizontal sliders with ThemeArt pictures placed by ThemeGeometry. Every
 * other element, vertical sliders among them, is drawn by Fusion. polish gives the controls their
 * title fonts. sizeFromContents widens pop-ups by the room drawPopUpLabel needs past the art's
 * left cap. Bezels and labels are drawn in separate element calls, so each label's colour is set
 * on a copy of the option's palette and the widget's own palette stays as it was.
 */
#include "app/AppTheme/TransparentControlStyle.h"

#include "app/AppTheme/ThemeArt.h"
#include "app/AppTheme/ThemeGeometry.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <optional>

using namespace AppTheme;
using ThemeGeometry::Control;

namespace {

// A three-part picture (left cap, fill, right cap) across rect at the fill's height.
void drawThreePart(QPainter *painter,
                   const QImage &left,
                   const QImage &fill,
                   const QImage &right,
                   const QRectF &rect,
                   double opacity)
{
    // If any of the three pictures cannot be found, nothing at all is drawn, rather than a bezel
    // with a gap.
    if (left.isNull() || fill.isNull() || right.isNull())
        return;
    painter->save();
    // The opacity is multiplied with the painter's current one; save and restore put it back for
    // the caller.
    painter->setOpacity(painter->opacity() * opacity);
    // All three parts are drawn at the fill's height, whatever rect's height is.
    const double h = fill.height();
    painter->drawImage(QRectF(rect.x(), rect.y(), left.width(), h), left);
    const double fillWidth = rect.width() - left.width() - right.width();
    // When rect is narrower than both caps together there is no fill, and the caps overlap.
    if (fillWidth > 0)
        painter->drawImage(QRectF(rect.x() + left.width(), rect.y(), fillWidth, h), fill);
    painter->drawImage(QRectF(rect.right() - right.width(), rect.y(), right.width(), h), right);
    painter->restore();
}

bool isEnabled(const QStyleOption *option)
{
    return option->state & QStyle::State_Enabled;
}

bool isHighlighted(const QStyleOption *option)
{
    // Highlighted here means pressed, not hovered or focused.
    return option->state & QStyle::State_Sunken;
}

void setTextColour(QPalette &palette, const QColor &colour)
{
    // Every role and group is set, so the colour holds whichever one the base style reads and
    // whether the window is active or not.
    for (auto role : {QPalette::ButtonText, QPalette::WindowText, QPalette::Text})
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, role, colour);
}

} // namespace

// QProxyStyle takes ownership of the Fusion instance it is given.
TransparentControlStyle::TransparentControlStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
{}

void TransparentControlStyle::polish(QWidget *widget)
{
    // The base polish runs first, so the font set below replaces whatever it chose.
    QProxyStyle::polish(widget);
    if (!widget)
        return;
    std::optional<Control> control;
    // A push button with a menu counts as a pop-up, matching the test in sizeFromContents and
    // drawControl.
    if (qobject_cast<QCheckBox *>(widget))
        control = Control::Checkbox;
    else if (qobject_cast<QComboBox *>(widget))
        control = Control::PopUp;
    else if (auto *button = qobject_cast<QPushButton *>(widget))
        control = button->menu() ? Control::PopUp : Control::Button;
    else if (qobject_cast<QToolButton *>(widget))
        control = Control::Button;
    if (control)
        widget->setFont(ThemeGeometry::titleFont(*control));
    // Sliders get the small size but keep their font.
    if (control || qobject_cast<QSlider *>(widget))
        widget->setAttribute(Qt::WA_MacSmallSize);
}

double TransparentControlStyle::popUpLeftInset()
{
    // The left cap of the plain, unpressed pop-up art plus the title inset. Used as the least left
    // edge of a pop-up's title.
    return ThemeArt::imageNamed(ThemeGeometry::popUpImageName("Left", false, false)).width()
           + kPopUpTitleInset;
}

QSize TransparentControlStyle::sizeFromContents(ContentsType type,
                                                const QStyleOption *option,
                                                const QSize &contentsSize,
                                                const QWidget *widget) const
{
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option);
    // This is the same pop-up test drawControl uses. The extra width is kPopUpTitleInset plus two.
    const bool popUp
        = type == CT_ComboBox
          || (type == CT_PushButton && button && (button->features & QStyleOptionButton::HasMenu));
    // The title's room past the left cap comes on top of what the base style gives.
    if (popUp)
        size.rwidth() += int(kPopUpTitleInset) + 2;
    return size;
}

int TransparentControlStyle::pixelMetric(PixelMetric metric,
                                         const QStyleOption *option,
                                         const QWidget *widget) const
{
    // These sizes are the boxes the pictures are centred in: a 14-point check box, a slider 21
    // high and a knob 15 long.
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 14;
    case PM_SliderThickness:
        return 21;
    case PM_SliderLength:
        return 15;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void TransparentControlStyle::drawPrimitive(PrimitiveElement element,
                                            const QStyleOption *option,
                                            QPainter *painter,
                                            const QWidget *widget) const
{
    if (element == PE_IndicatorCheckBox) {
        const QImage image = ThemeArt::imageNamed(
            ThemeGeometry::checkboxImageName(option->state & State_On, isHighlighted(option)));
        painter->save();
        painter->setOpacity(isEnabled(option) ? 1.0 : 0.6);
        const QRectF frame(option->rect);
        // The picture is one point in from the frame's left and centred vertically, with halves
        // rounded away from zero.
        painter->drawImage(
            QPointF(frame.x() + 1.0,
                    frame.y()
                        + ThemeGeometry::nearest(float((frame.height() - image.height()) / 2))),
            image);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void TransparentControlStyle::drawControl(ControlElement element,
                                          const QStyleOption *option,
                                          QPainter *painter,
                                          const QWidget *widget) const
{
    const bool enabled = isEnabled(option);
    const auto *pushButton = qstyleoption_cast<const QStyleOptionButton *>(option);
    const bool popUpButton = pushButton && (pushButton->features & QStyleOptionButton::HasMenu);
    // Returning here keeps both the bevel and the whole push-button element away from Fusion. Only
    // CE_PushButton also draws the title.
    if ((element == CE_PushButton || element == CE_PushButtonBevel) && popUpButton) {
        // A push button that opens a menu of choices shows the chosen one as a pop-up does: the
        // pop-up's art, and its title placed in the whole frame (the base style would hand the
        // label a frame inset for a push button's bezel).
        drawPopUpBezel(*option, painter, false);
        if (element == CE_PushButton)
            drawPopUpLabel(popUpOption(*pushButton), painter, widget);
        return;
    }
    if (element == CE_PushButtonBevel) {
        // A checkable button that is toggled on shows the pressed art too.
        const bool down = option->state & (State_Sunken | State_On);
        // A flat (icon) button shows its bezel only while pressed.
        if (pushButton && (pushButton->features & QStyleOptionButton::Flat) && !down)
            return;
        drawButtonBezel(QRectF(option->rect), down, painter);
        return;
    }
    if (element == CE_CheckBoxLabel) {
        if (auto button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            // The title two points down, over a shadow one point below it in the platform's
            // shadow colour (black at a third).
            QStyleOptionButton copy(*button);
            copy.rect = ThemeGeometry::checkboxTitleRect(QRectF(button->rect)).toRect();
            const QColor colour = ThemeGeometry::interiorColor(Control::Checkbox, enabled);
            QStyleOptionButton shadow(copy);
            // The icon is left out of the shadow pass so it is drawn only once.
            shadow.rect.translate(0, int(ThemeGeometry::kCheckboxTitleShadowOffset));
            shadow.icon = QIcon();
            // 85 of 255 alpha is the third.
            setTextColour(shadow.palette, QColor(0, 0, 0, 85));
            // The shadow is drawn first, so the title covers it.
            QProxyStyle::drawControl(element, &shadow, painter, widget);
            setTextColour(copy.palette, colour);
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
    }
    if (element == CE_ComboBoxLabel) {
        if (auto combo = qstyleoption_cast<const QStyleOptionComboBox *>(option)) {
            drawPopUpLabel(*combo, painter, widget);
            return;
        }
    }
    if (element == CE_PushButtonLabel) {
        if (auto button = qstyleoption_cast<const QStyleOptionButton *>(option)) {
            QStyleOptionButton copy(*button);
            // Only the colour changes; Fusion places the label.
            setTextColour(copy.palette, ThemeGeometry::interiorColor(Control::Button, enabled));
            QProxyStyle::drawControl(element, &copy, painter, widget);
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TransparentControlStyle::drawButtonBezel(const QRectF &frame,
                                              bool down,
                                              QPainter *painter) const
{
    // The fill is fetched on its own because its height decides both the bezel's top and its
    // height.
    const QImage fill = ThemeArt::imageNamed(ThemeGeometry::buttonImageName("Fill", down));
    drawThreePart(painter,
                  ThemeArt::imageNamed(ThemeGeometry::buttonImageName("Left", down)),
                  fill,
                  ThemeArt::imageNamed(ThemeGeometry::buttonImageName("Right", down)),
                  QRectF(frame.x(),
                         ThemeGeometry::buttonBezelY(frame, fill.height()),
                         frame.width(),
                         fill.height()),
                  1.0);
}

void TransparentControlStyle::drawPopUpBezel(const QStyleOption &option,
                                             QPainter *painter,
                                             bool pullDown) const
{
    const bool down = option.state & State_Sunken;
    const QImage fill = ThemeArt::imageNamed(ThemeGeometry::popUpImageName("Fill", down, pullDown));
    // Unlike a push button's bezel, this one is not centred: it hangs from the rect's top at the
    // fill's height. Only Sunken picks the pressed art.
    drawThreePart(painter,
                  ThemeArt::imageNamed(ThemeGeometry::popUpImageName("Left", down, pullDown)),
                  fill,
                  ThemeArt::imageNamed(ThemeGeometry::popUpImageName("Right", down, pullDown)),
                  QRectF(option.rect.x(), option.rect.y(), option.rect.width(), fill.height()),
                  1.0);
}

QStyleOptionComboBox TransparentControlStyle::popUpOption(const QStyleOptionButton &button)
{
    // A non-editable, framed combo-box option made from the button's, so subControlRect and
    // drawPopUpLabel treat a menu push button as a pop-up. Its text and icon become the current
    // ones.
    QStyleOptionComboBox combo;
    combo.state = button.state;
    combo.direction = button.direction;
    combo.rect = button.rect;
    combo.fontMetrics = button.fontMetrics;
    combo.palette = button.palette;
    combo.styleObject = button.styleObject;
    combo.editable = false;
    combo.frame = true;
    combo.currentText = button.text;
    combo.currentIcon = button.icon;
    combo.iconSize = button.iconSize;
    return combo;
}

void TransparentControlStyle::drawPopUpLabel(const QStyleOptionComboBox &combo,
                                             QPainter *painter,
                                             const QWidget *widget) const
{
    using ThemeGeometry::ImagePosition;
    // This calls this class's own subControlRect, which leaves combo-box rectangles as Fusion
    // gives them.
    QRectF edit(subControlRect(CC_ComboBox, &combo, SC_ComboBoxEditField, widget));
    // The base style's field reaches over the art's left cap; the title starts past it.
    edit.setLeft(std::max(edit.left(), double(combo.rect.left()) + popUpLeftInset()));
    QRectF textFrame = edit;
    const bool hasImage = !combo.currentIcon.isNull();
    if (hasImage) {
        // The picture at the left of the field, the title after it.
        const QSizeF size(combo.iconSize);
        // The icon is centred vertically in the field at its icon size.
        const QRectF platformImage(
            edit.x(), edit.y() + (edit.height() - size.height()) / 2, size.width(), size.height());
        // For ImageLeft this moves the icon one point left and one point up.
        const QRectF image = ThemeGeometry::popUpImageRect(platformImage, ImagePosition::ImageLeft);
        const QIcon::Mode mode = combo.state & State_Enabled ? QIcon::Normal : QIcon::Disabled;
        painter->drawPixmap(image.topLeft(), combo.currentIcon.pixmap(combo.iconSize, mode));
        // The title starts 4 points past the icon's unshifted right edge.
        textFrame.setLeft(platformImage.right() + 4);
    }
    // An editable combo box draws no title here; it shows its own line edit. A pop-up with no text
    // draws only its icon.
    if (combo.currentText.isEmpty() || combo.editable)
        return;
    // Without an icon, popUpTitleRect ignores the position and applies only its base shift.
    const QRectF title = ThemeGeometry::popUpTitleRect(
        textFrame, hasImage, hasImage ? ImagePosition::ImageLeft : ImagePosition::NoImage, false);
    painter->save();
    painter->setFont(ThemeGeometry::titleFont(Control::PopUp));
    painter->setPen(ThemeGeometry::interiorColor(Control::PopUp, combo.state & State_Enabled));
    // fontMetrics comes from the font set just above, so the elision matches the drawn text.
    const QString text
        = painter->fontMetrics().elidedText(combo.currentText, Qt::ElideRight, int(title.width()));
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    painter->restore();
}

QRect TransparentControlStyle::subControlRect(ComplexControl control,
                                              const QStyleOptionComplex *option,
                                              SubControl subControl,
                                              const QWidget *widget) const
{
    QRect r = QProxyStyle::subControlRect(control, option, subControl, widget);
    // Only the handle is changed. Because drawComplexControl asks this same function, where the
    // knob is drawn and where it is hit agree.
    if (control == CC_Slider && subControl == SC_SliderHandle) {
        if (auto slider = qstyleoption_cast<const QStyleOptionSlider *>(option)) {
            const bool ticks = slider->tickPosition != QSlider::NoTicks;
            return ThemeGeometry::sliderKnobRect(QRectF(r), ticks).toRect();
        }
    }
    return r;
}

void TransparentControlStyle::drawComplexControl(ComplexControl control,
                                                 const QStyleOptionComplex *option,
                                                 QPainter *painter,
                                                 const QWidget *widget) const
{
    const bool enabled = isEnabled(option);
    if (control == CC_Slider) {
        const auto *slider = qstyleoption_cast<const QStyleOptionSlider *>(option);
        // A vertical slider, or an option that is not a slider's, is drawn entirely by Fusion.
        if (!slider || slider->orientation != Qt::Horizontal) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool ticks = slider->tickPosition != QSlider::NoTicks;
        const QImage fill = ThemeArt::imageNamed("TransparentSliderTrackFill.tiff");
        const QRectF bar = ThemeGeometry::sliderBarRect(QRectF(slider->rect), fill.height(), ticks);
        drawThreePart(painter,
                      ThemeArt::imageNamed("TransparentSliderTrackLeft.tiff"),
                      fill,
                      ThemeArt::imageNamed("TransparentSliderTrackRight.tiff"),
                      bar,
                      ThemeGeometry::sliderTrackOpacity(enabled));
        if (ticks) {
            // tickInterval when it is positive, otherwise pageStep, and at least 1, so the loop
            // always advances.
            const int interval
                = slider->tickInterval > 0 ? slider->tickInterval : std::max(1, slider->pageStep);
            // With minimum equal to maximum the span is 0 and no marks are drawn, so there is no
            // division by zero.
            const int span = slider->maximum - slider->minimum;
            for (int v = slider->minimum; span > 0 && v <= slider->maximum; v += interval) {
                // Range 0 to 10, interval 5, bar at x 2 and 95 wide: marks at 2, 49 and 96. Each
                // is 1 wide and 4 high, two points below the bar.
                const double x = bar.x() + double(v - slider->minimum) / span * (bar.width() - 1);
                painter->fillRect(QRectF(x, bar.bottom() + 2, 1, 4), Qt::white);
            }
        }
        const QRectF knob(subControlRect(CC_Slider, slider, SC_SliderHandle, widget));
        const QImage image = ThemeArt::imageNamed(
            ThemeGeometry::sliderKnobImageName(ticks, slider->state & State_Sunken));
        // sliderKnobImageOrigin measures y from the cell's top, so the slider's own y is added
        // here.
        painter->drawImage(ThemeGeometry::sliderKnobImageOrigin(knob, QSizeF(image.size()), ticks)
                               + QPointF(0, slider->rect.y()),
                           image);
        return;
    }
    if (control == CC_ComboBox) {
        const auto *combo = qstyleoption_cast<const QStyleOptionComboBox *>(option);
        // A non-editable combo box with no text shows the pull-down art. Fusion's frame and arrow
        // are not drawn; the title comes with CE_ComboBoxLabel.
        drawPopUpBezel(*option, painter, combo && !combo->editable && combo->currentText.isEmpty());
        return;
    }
    if (control == CC_ToolButton) {
        // A tool button on the dark bars is a push button there: the same bezel (shown only
        // while pressed or under the pointer when it raises itself) and title colour.
        if (const auto *tool = qstyleoption_cast<const QStyleOptionToolButton *>(option)) {
            const bool down = tool->state & (State_Sunken | State_On);
            // The bezel is hidden only for an auto-raise button that is neither under the pointer
            // nor pressed.
            const bool raised
                = !(tool->state & State_AutoRaise) || (tool->state & State_MouseOver) || down;
            if (raised)
                drawButtonBezel(QRectF(tool->rect), down, painter);
            QStyleOptionToolButton label(*tool);
            label.rect = subControlRect(control, tool, SC_ToolButton, widget);
            setTextColour(label.palette, ThemeGeometry::interiorColor(Control::Button, enabled));
            // proxy() lets a style that wraps this one draw the label.
            proxy()->drawControl(CE_ToolButtonLabel, &label, painter, widget);
            return;
        }
    }
    // Other complex controls, and tool-button options that fail the cast, go to Fusion.
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}
