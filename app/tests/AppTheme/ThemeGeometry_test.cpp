// The image-drawn controls: where the slider's track and knob go, which picture each control shows
// in which state, the text colours; and the style drawing each control in each state, saved as
// screenshots for a person to look at.

#include "app/AppTheme/ThemeArt.h"
#include "app/AppTheme/ThemeGeometry.h"
#include "app/AppTheme/TransparentControlStyle.h"
#include "app/AppTheme/WindowThemeExtention.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QMenu>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSlider>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace AppTheme::ThemeGeometry;

namespace {

// One QApplication is made on the first call, never deleted, and shared by every test here. Fonts
// and widgets need it to exist before they are made, so each test that uses them calls this first.
QApplication &application()
{
    static int argc = 1;
    static char name[] = "app_theme_test";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

// Halves go away from zero on both signs (2.5 to 3, -2.5 to -3), not to the even neighbour. A
// value just under the half (2.49) goes down.
TEST(ThemeGeometry, NearestRoundsHalvesAwayFromZero)
{
    EXPECT_EQ(nearest(2.5f), 3.0f);
    EXPECT_EQ(nearest(-2.5f), -3.0f);
    EXPECT_EQ(nearest(2.49f), 2.0f);
    EXPECT_EQ(nearest(1.0f), 1.0f);
}

// In a 100×21 frame, a 5-high bar sits at y 8, two points in and 95 wide. With tick marks it is
// one higher and one wider. A 13×13 knob picture in a 15-wide knob at x 40 starts at (40, 3), and
// one point right and down with ticks.
TEST(ThemeGeometry, SliderTrackAndKnob)
{
    struct Row
    {
        const char *name;
        bool ticks;
        QRectF bar;
        QPointF knobImage;
    };
    const Row rows[] = {
        {"plain", false, QRectF(2, 8, 95, 5), QPointF(40, 3)},
        {"with tick marks", true, QRectF(2, 7, 96, 5), QPointF(41, 4)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sliderBarRect(QRectF(0, 0, 100, 21), 5, row.ticks), row.bar);
        EXPECT_EQ(sliderKnobImageOrigin(QRectF(40, 0, 15, 21), QSizeF(13, 13), row.ticks),
                  row.knobImage);
    }
    // The frame is only 4 high, yet the 5-high bar keeps y 0 and overhangs it, rather than being
    // placed lower.
    EXPECT_EQ(sliderBarRect(QRectF(0, 0, 100, 4), 5, false), QRectF(2, 0, 95, 5))
        << "a bar lower than the picture is not moved down";
    // With tick marks the knob's rectangle moves down 2 and grows 2 (21 to 23). Without, it is the
    // frame unchanged.
    EXPECT_EQ(sliderKnobRect(QRectF(40, 0, 15, 21), true), QRectF(40, 2, 15, 23));
    EXPECT_EQ(sliderKnobRect(QRectF(40, 0, 15, 21), false), QRectF(40, 0, 15, 21));
    // The enabled track is drawn at 0.75 opacity and the disabled one at 0.2. The lightness check
    // at the end of the drawing test rests on this gap.
    EXPECT_EQ(sliderTrackOpacity(true), 0.75);
    EXPECT_EQ(sliderTrackOpacity(false), 0.2);
}

// Slider knob names carry ".tiff"; the others come without an extension. The last letter is P or N
// by state: checkboxImageName's second flag picks it, and its first picks On or Off.
TEST(ThemeGeometry, PicturesByState)
{
    EXPECT_EQ(sliderKnobImageName(true, true), "TransparentSliderTriangleThumbP.tiff");
    EXPECT_EQ(sliderKnobImageName(false, false), "TransparentSliderThumbN.tiff");
    EXPECT_EQ(checkboxImageName(true, true), "TransparentCheckboxOnP");
    EXPECT_EQ(checkboxImageName(true, false), "TransparentCheckboxOnN");
    EXPECT_EQ(checkboxImageName(false, false), "TransparentCheckboxOffN");
    EXPECT_EQ(checkboxImageName(false, true), "TransparentCheckboxOffP");
    // Only the row with the second flag false carries "PullDown", and its letter is N. The two
    // rows with the second flag true drop "PullDown" and end in P.
    EXPECT_EQ(popUpImageName("Right", false, true), "TransparentPopUpPullDownRightN");
    EXPECT_EQ(popUpImageName("Right", true, false), "TransparentPopUpRightP");
    EXPECT_EQ(popUpImageName("Left", true, true), "TransparentPopUpLeftP");
    EXPECT_EQ(buttonImageName("Fill", false), "TransparentButtonFillN");
    // A 22-high bezel in a 30-high rect at y 10 goes to y 13, one point above the 14 that plain
    // centring ((30 - 22) / 2 + 10) would give.
    EXPECT_EQ(buttonBezelY(QRectF(0, 10, 80, 30), 22), 13.0);
    // Each of these names must resolve to a picture in the theme art. A renamed or removed picture
    // fails here by name, before any control draws blank.
    for (const QString name : {"TransparentButtonLeftN",
                               "TransparentButtonFillP",
                               "TransparentPopUpPullDownRightN",
                               "TransparentCheckboxOnP",
                               "TransparentSliderTrackFill.tiff",
                               "TransparentSliderThumbN.tiff",
                               "preview_action_play",
                               "player_progress_point"})
        EXPECT_FALSE(AppTheme::ThemeArt::imageNamed(name).isNull()) << name.toStdString();
}

// The checkbox's enabled interior is nearly opaque (alpha 0.95). Its disabled interior, and the
// disabled button's, is the same 0.6 grey. The pop-up's enabled interior is white, and disabled it
// keeps 0.6 alpha.
TEST(ThemeGeometry, InteriorColours)
{
    EXPECT_NEAR(interiorColor(Control::Checkbox, true).alphaF(), 0.95f, 0.005f);
    EXPECT_EQ(interiorColor(Control::Checkbox, false), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
    EXPECT_EQ(interiorColor(Control::PopUp, true), QColor(Qt::white));
    EXPECT_FLOAT_EQ(interiorColor(Control::PopUp, false).alphaF(), 0.6f);
    EXPECT_EQ(interiorColor(Control::Button, false), QColor::fromRgbF(0.6f, 0.6f, 0.6f));
}

// The picture rect keeps its 50×16 size and always rises one point (y 20 to 19). Its x shifts by
// position: +4 for only, overlaps, above and below; +3 for right; -1 for left and for no picture.
TEST(ThemeGeometry, PopUpPictureAndTitleOffsets)
{
    const QRectF r(10, 20, 50, 16);
    struct ImageRow
    {
        ImagePosition position;
        double dx;
    };
    const ImageRow images[] = {
        {ImagePosition::ImageOnly, 4},
        {ImagePosition::ImageOverlaps, 4},
        {ImagePosition::ImageAbove, 4},
        {ImagePosition::ImageBelow, 4},
        {ImagePosition::ImageRight, 3},
        {ImagePosition::ImageLeft, -1},
        {ImagePosition::NoImage, -1},
    };
    for (const ImageRow &row : images) {
        SCOPED_TRACE(int(row.position));
        EXPECT_EQ(popUpImageRect(r, row.position), QRectF(10 + row.dx, 19, 50, 16));
    }
    // The title rect is always at y 19 and 56 wide, six wider than the control. Only its x depends
    // on the picture and alignment: 8 by default, 10 with a picture left or with no position, and
    // 5 with a picture right and right-aligned text.
    struct TitleRow
    {
        const char *name;
        bool hasImage;
        ImagePosition position;
        bool rightAligned;
        double x;
    };
    const TitleRow titles[] = {
        {"no picture", false, ImagePosition::NoImage, false, 8},
        {"picture left", true, ImagePosition::ImageLeft, false, 10},
        {"picture with no position", true, ImagePosition::NoImage, false, 10},
        {"picture right, text right", true, ImagePosition::ImageRight, true, 5},
        {"picture right, text left", true, ImagePosition::ImageRight, false, 8},
        {"picture above", true, ImagePosition::ImageAbove, false, 8},
    };
    for (const TitleRow &row : titles) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(popUpTitleRect(r, row.hasImage, row.position, row.rightAligned),
                  QRectF(row.x, 19, 56, 16));
    }
    // The checkbox title is moved down two points with its size kept, which the drawing test below
    // sees as ink two rows lower.
    EXPECT_EQ(checkboxTitleRect(QRectF(0, 0, 80, 18)), QRectF(0, 2, 80, 18));
}

TEST(ThemeGeometry, TitleFonts)
{
    // QFont needs a running application, so it is made before the fonts are asked for.
    application();
    EXPECT_EQ(titleFont(Control::Checkbox).family(), "Times New Roman");
    EXPECT_EQ(titleFont(Control::Checkbox).pointSizeF(), 14.0);
    EXPECT_EQ(titleFont(Control::PopUp).pointSizeF(), 11.0);
    EXPECT_EQ(titleFont(Control::Button).pointSizeF(), 12.0);
}

// The style gives each control its title font and the small size; other widgets keep theirs.
TEST(TransparentControlStyle, ControlsTakeTheSmallSizeAndTheirTitleFonts)
{
    application();
    TransparentControlStyle style;
    QCheckBox box(QStringLiteral("Loop"));
    QComboBox popUp;
    QPushButton button(QStringLiteral("Menu"));
    QSlider slider(Qt::Horizontal);
    QWidget plain;
    // A widget takes its style's polish when it is first shown (or asked, as here).
    for (QWidget *widget :
         std::initializer_list<QWidget *>{&box, &popUp, &button, &slider, &plain}) {
        widget->setStyle(&style);
        // ensurePolished applies the style's polish now, so the fonts and attributes can be read
        // without showing any window.
        widget->ensurePolished();
    }
    EXPECT_EQ(box.font().pointSizeF(), 14.0);
    EXPECT_EQ(box.font().family(), "Times New Roman");
    EXPECT_EQ(popUp.font().pointSizeF(), 11.0);
    EXPECT_EQ(button.font().pointSizeF(), 12.0);
    // The small-size attribute goes on the four controls only; the plain widget shows that the
    // style leaves other widgets alone.
    for (QWidget *widget : std::initializer_list<QWidget *>{&box, &popUp, &button, &slider})
        EXPECT_TRUE(widget->testAttribute(Qt::WA_MacSmallSize))
            << widget->metaObject()->className();
    EXPECT_FALSE(plain.testAttribute(Qt::WA_MacSmallSize));
}

// The check box's title lies two points lower than the base style puts it.
TEST(TransparentControlStyle, TheCheckBoxTitleSitsTwoPointsLower)
{
    application();
    TransparentControlStyle style;
    QStyleOptionButton option;
    option.rect = QRect(0, 0, 80, 24);
    option.text = QStringLiteral("Loop");
    option.state = QStyle::State_Enabled;
    option.palette.setColor(QPalette::WindowText, Qt::white);
    // Scanning from the top, the first row with any pixel brighter than grey 200 is where the
    // white title's ink begins on the black ground, or -1 when there is none.
    const auto firstInkRow = [](const QImage &image) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) > 200)
                    return y;
        return -1;
    };
    // Both renders use the same option, font, size and black ground, so any difference in the
    // first ink row comes from the style alone.
    const auto render = [&](const QStyle &painterStyle) {
        QImage image(80, 24, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.setFont(titleFont(Control::Checkbox));
        painterStyle.drawControl(QStyle::CE_CheckBoxLabel, &option, &painter);
        painter.end();
        return image;
    };
    // Fusion, wrapped in a QProxyStyle that takes ownership of it, is the base the two-point
    // offset is measured against.
    QProxyStyle base(QStyleFactory::create(QStringLiteral("Fusion")));
    const int ours = firstInkRow(render(style));
    const int theirs = firstInkRow(render(base));
    // Without ink from the base style, the comparison below would say nothing, so the test stops
    // here.
    ASSERT_GE(theirs, 0);
    EXPECT_EQ(ours, theirs + 2);
}

// Every control in every state, drawn by the style, for a person to look at; and a disabled
// slider's track is fainter than an enabled one's.
TEST(TransparentControlStyle, DrawsEachControlInEachState)
{
    application();
    TransparentControlStyle style;
    QWidget panel;
    panel.setStyle(&style);
    panel.setStyleSheet(QString());
    panel.setAutoFillBackground(true);
    QPalette palette = panel.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    panel.setPalette(palette);
    // The grid belongs to the panel, and each widget added to it becomes the panel's child, so all
    // of them go when the panel does.
    auto *grid = new QGridLayout(&panel);
    QList<QSlider *> sliders;
    // Row 0 holds every control enabled, and row 1 the same controls disabled, so the two states
    // sit one above the other in the screenshot.
    for (int row = 0; row < 2; ++row) {
        const bool enabled = row == 0;
        auto *slider = new QSlider(Qt::Horizontal);
        slider->setStyle(&style);
        slider->setValue(40);
        slider->setEnabled(enabled);
        slider->setFixedSize(100, 21);
        // Only the plain sliders are kept, for the track comparison after the screenshot.
        sliders.append(slider);
        auto *ticks = new QSlider(Qt::Horizontal);
        ticks->setStyle(&style);
        ticks->setTickPosition(QSlider::TicksBelow);
        ticks->setTickInterval(20);
        ticks->setValue(60);
        ticks->setEnabled(enabled);
        ticks->setFixedSize(120, 24);
        auto *on = new QCheckBox(QStringLiteral("On"));
        on->setStyle(&style);
        on->setChecked(true);
        on->setEnabled(enabled);
        auto *off = new QCheckBox(QStringLiteral("Off"));
        off->setStyle(&style);
        off->setEnabled(enabled);
        auto *popUp = new QComboBox;
        popUp->setStyle(&style);
        popUp->addItems({QStringLiteral("DVD5"), QStringLiteral("DVD9")});
        popUp->setEnabled(enabled);
        auto *button = new QPushButton(QStringLiteral("Burn"));
        button->setStyle(&style);
        button->setEnabled(enabled);
        auto *pressed = new QPushButton(QStringLiteral("Pressed"));
        pressed->setStyle(&style);
        // setDown draws the pressed state without any mouse input.
        pressed->setDown(true);
        pressed->setEnabled(enabled);
        auto *quality = new QPushButton(QStringLiteral("High Quality"));
        // A menu makes this push button take the pop-up's look, as the pop-up test below checks.
        quality->setMenu(new QMenu(quality));
        quality->setStyle(&style);
        quality->setEnabled(enabled);
        auto *tool = new QToolButton;
        tool->setText(QStringLiteral("Add Frame"));
        tool->setStyle(&style);
        tool->setEnabled(enabled);
        const QList<QWidget *> widgets{
            slider, ticks, on, off, popUp, button, pressed, quality, tool};
        for (int column = 0; column < widgets.size(); ++column)
            grid->addWidget(widgets[column], row, column);
    }
    // Showing the panel and letting events run lays the grid out and paints it before grab reads
    // the pixels.
    panel.resize(1000, 90);
    panel.show();
    QApplication::processEvents();
    const QImage shot = panel.grab().toImage();
    QDir().mkpath(QStringLiteral("/tmp/shots/preview"));
    shot.save(QStringLiteral("/tmp/shots/preview/controls.png"));

    const auto trackPixel = [&](QSlider *slider) {
        const QImage image = slider->grab().toImage();
        // The track's middle row, left of the knob.
        return image.pixelColor(10, 10);
    };
    const QColor enabled = trackPixel(sliders[0]);
    const QColor disabled = trackPixel(sliders[1]);
    // The enabled track must be more than 40 lightness above the disabled one, which follows from
    // the 0.75 against 0.2 opacity.
    EXPECT_GT(enabled.lightness(), disabled.lightness() + 40)
        << "enabled " << enabled.name().toStdString() << ", disabled "
        << disabled.name().toStdString();
}

// A control drawn alone by the style, on the dark ground of the bars.
QImage drawnAlone(QWidget &widget, QSize size)
{
    // The window and button colours are both set to the bars' dark grey, so whatever the style
    // leaves unpainted reads as that ground.
    widget.setFixedSize(size);
    widget.setAutoFillBackground(true);
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, QColor(30, 30, 30));
    palette.setColor(QPalette::Button, QColor(30, 30, 30));
    widget.setPalette(palette);
    // Converting to RGB32 lets two drawn controls be compared pixel for pixel, whatever format
    // grab returned.
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The first column from the left with light ink (a title's), or -1.
int firstLightColumn(const QImage &image, int fromX, int toX)
{
    // Columns are scanned left to right, each from top to bottom, so the result is the leftmost
    // column with any pixel brighter than grey 200.
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) > 200)
                return x;
    return -1;
}

// The quality control is a push button with a menu: it must read as the pop-up it is, with the
// pop-up's art and title, not as a push button with the base style's menu arrow.
TEST(TransparentControlStyle, APushButtonWithAMenuIsDrawnAsAPopUp)
{
    application();
    TransparentControlStyle style;
    QPushButton withMenu(QStringLiteral("High Quality"));
    withMenu.setMenu(new QMenu(&withMenu));
    QComboBox popUp;
    popUp.addItem(QStringLiteral("High Quality"));
    QPushButton plain(QStringLiteral("High Quality"));
    for (QWidget *widget : std::initializer_list<QWidget *>{&withMenu, &popUp, &plain}) {
        widget->setStyle(&style);
        widget->ensurePolished();
    }
    // The button with a menu takes the pop-up's 11-point font, while the plain button keeps the
    // push button's 12.
    EXPECT_EQ(withMenu.font().pointSizeF(), 11.0) << "the pop-up's title font";
    EXPECT_EQ(plain.font().pointSizeF(), 12.0);

    const QSize size(150, 20);
    const QImage asButton = drawnAlone(withMenu, size);
    const QImage asPopUp = drawnAlone(popUp, size);
    const QImage asPlain = drawnAlone(plain, size);
    // The right cap with its arrows, as the pop-up draws it; the plain button has none.
    const QRect cap(size.width() - 18, 0, 18, size.height());
    EXPECT_EQ(asButton.copy(cap), asPopUp.copy(cap));
    EXPECT_NE(asPlain.copy(cap), asPopUp.copy(cap));
    // The title starts at the left, past the art's left cap, where the pop-up's does.
    const int buttonTitle = firstLightColumn(asButton, 0, size.width() - 18);
    const int popUpTitle = firstLightColumn(asPopUp, 0, size.width() - 18);
    ASSERT_GE(buttonTitle, 0);
    EXPECT_EQ(buttonTitle, popUpTitle);
    // The title must start at or past the width of the left-cap picture, yet within the first 20
    // columns.
    EXPECT_GE(buttonTitle, AppTheme::ThemeArt::imageNamed("TransparentPopUpLeftN").width())
        << "the title clears the left cap";
    EXPECT_LT(buttonTitle, 20);
    // The plain button's centred title starts more than 10 columns right of the pop-up's
    // left-aligned one.
    EXPECT_GT(firstLightColumn(asPlain, 0, size.width()), popUpTitle + 10)
        << "a push button's title is centred";
    // The style makes room for that start: a pop-up is wider than the base style makes it.
    QProxyStyle base(QStyleFactory::create(QStringLiteral("Fusion")));
    QComboBox basePopUp;
    basePopUp.addItem(QStringLiteral("High Quality"));
    basePopUp.setStyle(&base);
    // Giving the Fusion pop-up the same font leaves the style as the only cause of any width
    // difference.
    basePopUp.setFont(popUp.font());
    EXPECT_GT(popUp.sizeHint().width(), basePopUp.sizeHint().width());
}

// Add Frame is a tool button on the editor's bar: it takes the push button's bezel and title colour.
TEST(TransparentControlStyle, AToolButtonIsDrawnAsAPushButton)
{
    application();
    TransparentControlStyle style;
    QToolButton tool;
    tool.setText(QStringLiteral("Add Frame"));
    QPushButton button(QStringLiteral("Add Frame"));
    for (QWidget *widget : std::initializer_list<QWidget *>{&tool, &button}) {
        widget->setStyle(&style);
        widget->ensurePolished();
    }
    EXPECT_EQ(tool.font().pointSizeF(), 12.0) << "the push button's title font";
    EXPECT_TRUE(tool.testAttribute(Qt::WA_MacSmallSize));
    const QSize size(110, 26);
    const QImage asTool = drawnAlone(tool, size);
    const QImage asButton = drawnAlone(button, size);
    // The bezel's two caps are the push button's.
    for (const QRect &cap : {QRect(0, 0, 8, size.height()), QRect(size.width() - 8, 0, 8, 26)})
        EXPECT_EQ(asTool.copy(cap), asButton.copy(cap));
    // A white title on the dark bezel, where the base style draws a light panel.
    EXPECT_GE(firstLightColumn(asTool, 8, size.width() - 8), 0);
    // Ten columns in at mid-height, the tool button is darker than grey 120: the dark bezel, where
    // a light panel would fail.
    EXPECT_LT(qGray(asTool.pixel(10, size.height() / 2)), 120);
    // Disabled, the title is grey.
    tool.setEnabled(false);
    // Disabled, no pixel between the caps is brighter than grey 200, so the greyed title leaves no
    // light ink.
    EXPECT_EQ(firstLightColumn(drawnAlone(tool, size), 8, size.width() - 8), -1);
}

TEST(WindowThemeExtention, WithoutAnX11ConnectionNothingIsSet)
{
    application();
    QWidget window;
    // The offscreen platform has no X11 connection, so the title bar theme cannot be set and the
    // call reports false.
    EXPECT_FALSE(WindowThemeExtention::changeTitleBarTheme(&window))
        << "the offscreen platform has no X11 connection";
}

} // namespace
