// The video editor sheet's backdrops: each paints its grey fill and puts its separator lines on
// exactly the rows or columns it names, and only the right panel and the bottom bar take the
// focus from a text field on a press.

#include "app/videoeditor/View/COMVEBackdropViews.h"
#include "support/ShellTesting.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

namespace {

using Kind = COMVEBackdropView::Kind;

// A grey as painted: 0.13 reads 33.
int level(double g)
{
    return int(std::lround(g * 255));
}

struct Backdrop
{
    Kind kind;
    std::optional<double> fillMiddle; // nullopt: nothing painted there
    // Grey of the top rows 0 and 1, bottom rows h-1 and h-2, left columns 0 and 1
    // (nullopt: the fill, or nothing).
    std::optional<double> top0, top1, bottom0, bottom1, left0, left1;
    bool takesFocus;
};

const Backdrop kBackdrops[] = {
    {Kind::RightControlBack, 0.13, {}, {}, {}, {}, 0.03, 0.15, true},
    {Kind::PlayerBack, 0.1, {}, {}, {}, {}, {}, {}, false},
    {Kind::TabViewBack, {}, 0.03, 0.17, 0.03, 0.16, {}, {}, false},
    {Kind::LineGap, {}, {}, {}, {}, {}, 0.03, 0.17, false},
    {Kind::ControlBack, 0.15, 0.03, 0.17, {}, {}, {}, {}, false},
    {Kind::BottomBack, 0.14, 0.05, {}, {}, {}, {}, {}, true},
    {Kind::CtrLine, {}, 0.03, 0.15, {}, {}, {}, {}, false},
};

TEST(COMVEBackdropViews, EachPaintsItsFillAndItsLinesOnTheirOwnRows)
{
    shell_testing::application();
    for (const Backdrop &b : kBackdrops) {
        SCOPED_TRACE(int(b.kind));
        COMVEBackdropView view(b.kind);
        view.resize(40, 21);
        // A magenta ground shows what the view leaves unpainted.
        QImage image(view.size(), QImage::Format_RGB32);
        image.fill(Qt::magenta);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto expectGrey = [&](QPoint at, std::optional<double> grey, int tolerance) {
            const QColor c = image.pixelColor(at);
            if (!grey) {
                EXPECT_EQ(c, QColor(Qt::magenta)) << at.x() << "," << at.y();
                return;
            }
            EXPECT_NEAR(c.red(), level(*grey), tolerance) << at.x() << "," << at.y();
            EXPECT_EQ(c.red(), c.green());
            EXPECT_EQ(c.green(), c.blue());
        };
        const int h = view.height();
        expectGrey({20, 10}, b.fillMiddle, 1);
        if (b.top0)
            expectGrey({20, 0}, b.top0, 0);
        if (b.top1)
            expectGrey({20, 1}, b.top1, 0);
        if (b.bottom0)
            expectGrey({20, h - 1}, b.bottom0, 0);
        if (b.bottom1)
            expectGrey({20, h - 2}, b.bottom1, 0);
        if (b.left0)
            expectGrey({0, 10}, b.left0, 0);
        if (b.left1)
            expectGrey({1, 10}, b.left1, 0);
        if (b.kind == Kind::BottomBack) {
            // Lighter at the top than at the bottom.
            EXPECT_GT(image.pixelColor(20, 2).red(), image.pixelColor(20, h - 1).red());
        }
    }
}

TEST(COMVEBackdropViews, OnlyTheRightPanelAndTheBottomBarEndAFieldsEditingOnAPress)
{
    shell_testing::application();
    for (const Backdrop &b : kBackdrops) {
        SCOPED_TRACE(int(b.kind));
        QWidget window;
        auto *column = new QVBoxLayout(&window);
        auto *field = new QLineEdit(&window);
        auto *view = new COMVEBackdropView(b.kind, &window);
        view->setMinimumSize(60, 30);
        column->addWidget(field);
        column->addWidget(view);
        window.show();
        window.activateWindow();
        field->setFocus();
        ASSERT_TRUE(shell_testing::runUntil([&] { return field->hasFocus(); }));
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(30, 15));
        EXPECT_EQ(view->hasFocus(), b.takesFocus);
        EXPECT_EQ(field->hasFocus(), !b.takesFocus);
    }
}

} // namespace
