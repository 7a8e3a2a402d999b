// The tip balloon beside the gauge: where it goes for its button on the screen that shows the
// button (a plain rule, without a display), and in the real main window maximized, offscreen,
// where its button sits at the screen's foot.

#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/TipViewController.h"
#include "support/ShellTesting.h"

#include <QMainWindow>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// Each row gives a button, a balloon size and the screen that shows the button, and checks the one
// position the pure rule gives, without any widget or display.
TEST(TipBalloon, StaysOnTheScreenThatShowsItsButton)
{
    struct Row
    {
        const char *name;
        QRect button;
        QSize balloon;
        QRect screen;
        QPoint expected;
    };
    const QRect laptop(0, 0, 800, 600);
    // A second screen to the right of the first, its top lower down.
    const QRect secondScreen(800, 100, 1024, 768);
    // Traced for the first row: the right edges line up, so x = 700 + 24 - 300 = 424, and the
    // balloon goes just under the button, so y = 300 + 24 = 324; its bottom at 404 is within 600.
    const Row rows[] = {
        {"room below: under the button, right edges together",
         {700, 300, 24, 24},
         {300, 80},
         laptop,
         {424, 324}},
        {"window maximized: the button at the screen's foot, the balloon above it",
         {770, 572, 24, 24},
         {300, 80},
         laptop,
         {494, 492}},
        {"one row short below: above", {700, 497, 24, 24}, {300, 80}, laptop, {424, 417}},
        {"exactly room below", {700, 496, 24, 24}, {300, 80}, laptop, {424, 520}},
        {"button near the left edge: the balloon moves right to stay on",
         {10, 300, 24, 24},
         {300, 80},
         laptop,
         {0, 324}},
        {"button partly off the right edge: the balloon's right edge is the screen's",
         {790, 300, 24, 24},
         {300, 80},
         laptop,
         {500, 324}},
        {"on the second screen, at its foot",
         {1790, 840, 24, 24},
         {300, 80},
         secondScreen,
         {1514, 760}},
        {"on the second screen near its left edge: never onto the first",
         {805, 400, 24, 24},
         {300, 80},
         secondScreen,
         {800, 424}},
        {"neither below nor above fits: inside the screen, from its top, over the button",
         {700, 40, 24, 24},
         {300, 580},
         laptop,
         {424, 0}},
        {"taller than the screen: from its top", {700, 40, 24, 24}, {300, 700}, laptop, {424, 0}},
    };
    // SCOPED_TRACE puts the row's name on every failure inside this loop, so a failing case can be
    // told from the others.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QPoint at = TipViewController::balloonPosition(row.button, row.balloon, row.screen);
        EXPECT_EQ(at, row.expected) << at.x() << "," << at.y();
        const QRect balloon(at, row.balloon);
        // A balloon taller than its screen cannot fit inside it, so only the position is checked
        // for that row.
        if (row.balloon.height() <= row.screen.height()) {
            EXPECT_TRUE(row.screen.contains(balloon)) << "off its screen";
        }
    }
}

// The screen as a person sees it: the window with the balloon drawn where it shows.
QImage screenWithBalloon(QWidget &window, QWidget &balloon, const QRect &screen)
{
    // Any part of the screen that neither the window nor the balloon covers stays black in the
    // picture.
    QImage picture(screen.size(), QImage::Format_RGB32);
    picture.fill(Qt::black);
    QPainter painter(&picture);
    // Frame geometries are global, so subtracting the screen's top-left turns them into picture
    // coordinates; on a second screen at (800, 100) a window at (810, 120) is drawn at (10, 20).
    painter.drawPixmap(window.frameGeometry().topLeft() - screen.topLeft(), window.grab());
    painter.drawPixmap(balloon.frameGeometry().topLeft() - screen.topLeft(), balloon.grab());
    painter.setPen(Qt::red);
    // The outline is made one pixel smaller because a one-pixel pen on drawRect reaches one pixel
    // past the rectangle's right and bottom edges.
    painter.drawRect(balloon.frameGeometry().translated(-screen.topLeft()).adjusted(0, 0, -1, -1));
    return picture;
}

TEST(TipBalloon, InAMaximizedWindowItShowsWholeOnTheScreen)
{
    application();
    auto controller = std::make_shared<MainWindowController>();
    // The controller is registered globally for the test's run and is cleared at the end so later
    // tests do not see it.
    ControllerFunction::setMainWndController(controller);
    controller->newDocumentProject();
    QMainWindow *window = controller->window();
    window->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const QRect screen = window->screen()->availableGeometry();
    // Maximizing can finish after the window is exposed, so the wait goes on until the frame
    // reaches the screen's foot, with one pixel of slack.
    ASSERT_TRUE(runUntil([&] { return window->frameGeometry().bottom() >= screen.bottom() - 1; }))
        << "the window did not fill the screen";

    QTest::mouseClick(controller->tipButton(), Qt::LeftButton);
    QWidget *balloon = controller->tipPopover();
    ASSERT_TRUE(runUntil([&] { return balloon->isVisible(); }));
    const QRect button(controller->tipButton()->mapToGlobal(QPoint(0, 0)),
                       controller->tipButton()->size());
    const QRect shown = balloon->frameGeometry();
    EXPECT_TRUE(screen.contains(shown)) << "balloon " << shown.x() << "," << shown.y() << " "
                                        << shown.width() << "x" << shown.height();
    // Beside its button: above it, with their right edges together.
    EXPECT_EQ(shown.bottom() + 1, button.top());
    EXPECT_EQ(shown.right(), button.right());
    saveGrab(*balloon, QStringLiteral("tip-balloon-maximized"));
    const QString path = saveGrab(*window, QStringLiteral("tip-balloon-maximized-window"));
    screenWithBalloon(*window, *balloon, screen)
        .save(QString(path).replace(QStringLiteral("-window.png"), QStringLiteral("-screen.png")));
    balloon->hide();
    ControllerFunction::setMainWndController(nullptr);
}

} // namespace
