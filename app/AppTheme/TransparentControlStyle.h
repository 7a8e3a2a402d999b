#pragma once

#include <QProxyStyle>

class QStyleOptionComboBox;

// The dark, image-drawn look of sliders, check boxes, pop-up buttons and push buttons: the
// three-part bezels and knobs of ThemeArt placed by ThemeGeometry, light titles in the
// interiorColor of each control, and the small control size. Set on the windows that want it
// (the preview); other widgets keep the base style.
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
    int pixelMetric(PixelMetric metric,
                    const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    // The pop-up's picture and title on the bezel art, in its title colour and font.
    void drawPopUpLabel(const QStyleOptionComboBox &combo,
                        QPainter *painter,
                        const QWidget *widget) const;
};
