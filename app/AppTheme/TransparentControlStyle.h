#pragma once

#include <QProxyStyle>

class QStyleOptionButton;
class QStyleOptionComboBox;

// The dark, image-drawn look of sliders, check boxes, pop-up buttons and push buttons: the
// three-part bezels and knobs of ThemeArt placed by ThemeGeometry, light titles in the
// interiorColor of each control, and the small control size. A push button with a menu is drawn
// as a pop-up, a tool button as a push button. Set on the controls that want it (the preview
// window's, the main window's on its dark bars); other widgets keep the base style.
//
// Main thread only, like every style.
class TransparentControlStyle : public QProxyStyle
{
public:
    TransparentControlStyle();

    // The controls take the small size (Qt::WA_MacSmallSize, which no later call changes here)
    // and their title fonts; the rest as the base style.
    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element,
                       const QStyleOption *option,
                       QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element,
                     const QStyleOption *option,
                     QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control,
                            const QStyleOptionComplex *option,
                            QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control,
                         const QStyleOptionComplex *option,
                         SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    // Pop-ups (and push buttons with a menu) a little wider than the base style makes them: room
    // for the title past the art's left cap.
    QSize sizeFromContents(ContentsType type,
                           const QStyleOption *option,
                           const QSize &contentsSize,
                           const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric,
                    const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

    // A push button with a menu as the pop-up it stands for: its frame, state, title and
    // picture as a pop-up's (not editable).
    static QStyleOptionComboBox popUpOption(const QStyleOptionButton &button);
    // Where a pop-up's title may start at the earliest, from its frame's left edge: past the
    // art's left cap by kPopUpTitleInset.
    static double popUpLeftInset();
    static constexpr double kPopUpTitleInset = 4.0;

private:
    // The push button's three-part bezel across frame, vertically centred on it.
    void drawButtonBezel(const QRectF &frame, bool down, QPainter *painter) const;
    // The pop-up's three-part bezel from the top of option's frame; pressed while sunken.
    void drawPopUpBezel(const QStyleOption &option, QPainter *painter, bool pullDown) const;
    // The pop-up's picture and title on the bezel art, in its title colour and font.
    void drawPopUpLabel(const QStyleOptionComboBox &combo,
                        QPainter *painter,
                        const QWidget *widget) const;
};
