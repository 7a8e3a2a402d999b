/*
 * Turns rectangles, picture sizes and states into positions, picture names, colours and fonts for
 * the image-drawn controls, with no painter or widget involved. Each placement is the base style's
 * rectangle moved by fixed point offsets. Halves go through nearest so that pictures land on whole
 * points.
 */
#include "app/AppTheme/ThemeGeometry.h"

#include <QFontDatabase>
#include <cmath>

namespace AppTheme::ThemeGeometry {

float nearest(float v)
{
    // Halves go away from zero: 7.5 gives 8 and -0.5 gives -1. A double passed in is narrowed to
    // float first.
    return std::round(v);
}

QRectF sliderBarRect(const QRectF &bar, double fillHeight, bool tickMarks)
{
    QRectF r = bar;
    // Only a bar taller than the fill is centred on it. A bar 21 high with a fill 6 high moves
    // down nearest(7.5) = 8; a shorter bar keeps its top.
    if (r.height() > fillHeight)
        r.moveTop(r.y() + nearest(float((r.height() - fillHeight) * 0.5)));
    // Two points in from the left and three short of the right (width minus five), whatever the
    // bar's height was. A bar at x 0, 100 wide gives x 2, 95 wide.
    r = QRectF(r.x() + 2.0, r.y(), r.width() - 5.0, fillHeight);
    // With tick marks the track sits one point higher and ends two points short of the right
    // instead of three.
    if (tickMarks) {
        r.moveTop(r.y() - 1.0);
        r.setWidth(r.width() + 1.0);
    }
    return r;
}

QRectF sliderKnobRect(const QRectF &knob, bool tickMarks)
{
    if (!tickMarks)
        return knob;
    // Top moves 2 and height grows 2, so the bottom edge moves 4 points down.
    return QRectF(knob.x(), knob.y() + 2.0, knob.width(), knob.height() + 2.0);
}

QPointF sliderKnobImageOrigin(const QRectF &knob, const QSizeF &image, bool tickMarks)
{
    // Knob 15 wide with a picture 17 wide: nearest(-1) - 1 = -2, so the picture starts two left of
    // the knob. For y, a knob 21 high with a picture 22 high gives nearest(-0.5) - 1 = -2.
    // knob.y() is not used.
    double x = knob.x() + nearest(float((knob.width() - image.width()) / 2)) - 1.0;
    double y = nearest(float((knob.height() - image.height()) / 2)) - 1.0;
    // With tick marks the one-point shifts above cancel out.
    if (tickMarks) {
        x += 1.0;
        y += 1.0;
    }
    return QPointF(x, y);
}

QString sliderKnobImageName(bool tickMarks, bool pressed)
{
    // Pressed with tick marks gives "TransparentSliderTriangleThumbP.tiff". Without them the first
    // slot is empty: "TransparentSliderThumbN.tiff".
    return QStringLiteral("TransparentSlider%1Thumb%2.tiff")
        .arg(tickMarks ? QStringLiteral("Triangle") : QString(),
             pressed ? QStringLiteral("P") : QStringLiteral("N"));
}

double sliderTrackOpacity(bool enabled)
{
    return enabled ? 0.75 : 0.2;
}

QString checkboxImageName(bool on, bool highlighted)
{
    return QStringLiteral("TransparentCheckbox%1%2")
        .arg(on ? QStringLiteral("On") : QStringLiteral("Off"),
             highlighted ? QStringLiteral("P") : QStringLiteral("N"));
}

QPointF checkboxImageOrigin(const QRectF &frame, const QSizeF &image)
{
    // The platform measures from the bottom; in y-down coordinates this is the same centring.
    const double fromBottom
        = nearest(float(frame.y() + frame.height() - (frame.height() - image.height()) / 2 - 15.0));
    // A frame at y 0, 20 high, with a picture 14 high: 20 - 3 - 15 = 2. The picture is always one
    // point in from the left.
    return QPointF(frame.x() + 1.0, fromBottom);
}

QString popUpImageName(const QString &part, bool highlighted, bool pullDown)
{
    const QString state = highlighted ? QStringLiteral("P") : QStringLiteral("N");
    // Only the right cap has a pull-down form; the left cap and fill are the pop-up's own in
    // either mode.
    if (part == QLatin1String("Right") && pullDown)
        return QStringLiteral("TransparentPopUpPullDownRight") + state;
    return QStringLiteral("TransparentPopUp") + part + state;
}

QRectF popUpImageRect(const QRectF &platformRect, ImagePosition position)
{
    // The starting value -1 only stands when position falls outside the cases listed.
    double dx = -1.0;
    switch (position) {
    case ImagePosition::ImageOnly:
    case ImagePosition::ImageOverlaps:
    case ImagePosition::ImageAbove:
    case ImagePosition::ImageBelow:
        dx = 4.0;
        break;
    case ImagePosition::ImageRight:
        dx = 3.0;
        break;
    case ImagePosition::ImageLeft:
    case ImagePosition::NoImage:
        dx = -1.0;
        break;
    }
    return platformRect.translated(dx, -1.0);
}

QRectF
popUpTitleRect(const QRectF &platformRect, bool hasImage, ImagePosition position, bool rightAligned)
{
    // A frame at x 30, 80 wide comes out at x 28, 86 wide. With a left picture it is then back at
    // x 30.
    QRectF r(platformRect.x() - 2.0,
             platformRect.y() - 1.0,
             platformRect.width() + 6.0,
             platformRect.height());
    if (hasImage) {
        if (position == ImagePosition::ImageRight && rightAligned)
            r.translate(-3.0, 0);
        else if (position == ImagePosition::ImageLeft || position == ImagePosition::NoImage)
            r.translate(2.0, 0);
    }
    return r;
}

QRectF checkboxTitleRect(const QRectF &frame)
{
    return frame.translated(0, 2.0);
}

QString buttonImageName(const QString &part, bool highlighted)
{
    return QStringLiteral("TransparentButton") + part
           + (highlighted ? QStringLiteral("P") : QStringLiteral("N"));
}

double buttonBezelY(const QRectF &frame, double fillHeight)
{
    // Not rounded. A frame 23 high with a fill 20 high puts the top at 0.5 below the frame's top.
    return frame.y() + (frame.height() - fillHeight) * 0.5 - 1.0;
}

QColor interiorColor(Control control, bool enabled)
{
    // Enabled titles are white, a check box's at 95% alpha. A disabled pop-up is white at 60%;
    // other disabled controls are opaque grey.
    if (enabled) {
        QColor white(255, 255, 255);
        if (control == Control::Checkbox)
            white.setAlphaF(0.95f);
        return white;
    }
    if (control == Control::PopUp) {
        QColor white(255, 255, 255);
        white.setAlphaF(0.6f);
        return white;
    }
    return QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
}

QFont titleFont(Control control)
{
    if (control == Control::Checkbox) {
        QFont font(QStringLiteral("Times New Roman"));
        font.setPointSizeF(14.0);
        // The serif hint steers Qt's fallback when neither the family nor a registered substitute
        // is installed.
        font.setStyleHint(QFont::Serif);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(control == Control::PopUp ? 11.0 : 12.0);
    return font;
}

} // namespace AppTheme::ThemeGeometry
