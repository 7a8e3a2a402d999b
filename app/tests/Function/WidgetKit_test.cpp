// The common kit's helpers that reach widgets: the pointer in a view's own coordinates, a view laid
// over the whole of another, a window brought up, and a button showing a drawn title.

#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/View/ViewExtention.h"

#include <QApplication>
#include <QCursor>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QApplication &application()
{
    // The count and argument array are static because QApplication keeps references to them for as
    // long as it lives.
    static int argc = 1;
    static char name[] = "app_Function_WidgetKit_test";
    static char *argv[] = {name, nullptr};
    // A function-local static, so the first call builds the one application and every test in the
    // process shares it; each test calls this before making any widget.
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

TEST(WidgetKit, ThePointerInAViewsOwnCoordinatesAndTheListsForwardToIt)
{
    application();
    EXPECT_EQ(CommonFunction::eventMousePointInView(nullptr), QPointF());
    QWidget window;
    window.setGeometry(150, 110, 320, 240);
    auto *middle = new QWidget(&window);
    middle->setGeometry(30, 20, 200, 150);
    auto *view = new QWidget(middle);
    // The view sits at (10, 15) in the middle widget, which sits at (30, 20) in the window, so
    // offsets add up level by level.
    view->setGeometry(10, 15, 100, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const QPoint inView(21, 34);
    QCursor::setPos(view->mapToGlobal(inView));
    // Where the pointer cannot be moved, the read-back differs, and the test skips rather than
    // fails on a position it never set.
    if (QCursor::pos() != view->mapToGlobal(inView))
        GTEST_SKIP() << "this platform does not move the pointer";
    struct Row
    {
        const char *name;
        const QWidget *widget;
        QPointF expected;
    };
    // Each row shifts the same pointer by the offsets above, e.g. for the window (21 + 10 + 30, 34
    // + 15 + 20) = (61, 69).
    const QList<Row> rows = {
        {"the view two levels down", view, QPointF(inView)},
        {"its parent", middle, QPointF(inView + QPoint(10, 15))},
        {"the window", &window, QPointF(inView + QPoint(40, 35))},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(CommonFunction::eventMousePointInView(row.widget), row.expected);
        EXPECT_EQ(ViewExtention::currentScreenPoint(row.widget), row.expected)
            << "the views' own helper answers the kit's point";
    }
}

TEST(WidgetKit, AFullSubviewCoversItsSuperviewAndShowsWithIt)
{
    application();
    QWidget window;
    window.resize(300, 200);
    auto *superview = new QWidget(&window);
    superview->setGeometry(20, 30, 160, 90);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Row
    {
        const char *name;
        // Made with or without a parent, shown or hidden by the caller first.
        bool hiddenOnPurpose;
        bool topLevelFirst;
        bool expectedVisible;
    };
    const QList<Row> rows = {
        {"a new view", false, false, true},
        {"a window that was shown on its own", false, true, true},
        {"a view hidden on purpose stays hidden", true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QWidget elsewhere;
        // With topLevelFirst the view starts parentless and is shown as its own window; otherwise
        // it starts under another widget, so the call must move it across.
        auto *view = new QWidget(row.topLevelFirst ? nullptr : &elsewhere);
        view->setGeometry(5, 5, 10, 10);
        if (row.topLevelFirst)
            view->show();
        if (row.hiddenOnPurpose)
            view->hide();
        CommonFunction::setFullSubview(view, superview);
        EXPECT_EQ(view->parentWidget(), superview);
        // The superview sits at (20, 30) in the window, yet the child fills it from its own origin
        // at its full 160 by 90.
        EXPECT_EQ(view->geometry(), QRect(0, 0, 160, 90)) << "the superview's bounds, not frame";
        EXPECT_EQ(view->isVisible(), row.expectedVisible);
        // Deleting the child takes it out of the superview, so each row starts from a fresh view.
        delete view;
    }
    // Nothing to do without one of the two.
    QWidget alone;
    CommonFunction::setFullSubview(&alone, nullptr);
    CommonFunction::setFullSubview(nullptr, superview);
    // Both calls with a null side must leave the widget where it was.
    EXPECT_EQ(alone.parentWidget(), nullptr);
}

TEST(WidgetKit, ShowWindowNibShowsAWindowAndRaisesAVisibleOne)
{
    application();
    QWidget first;
    first.resize(200, 120);
    QWidget second;
    second.resize(200, 120);
    EXPECT_FALSE(first.isVisible());
    CommonFunction::showWindowNib(&first);
    EXPECT_TRUE(first.isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    CommonFunction::showWindowNib(&second);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    // The second window now being active is what lets the next call show that the first one is
    // raised.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&second));
    // Already visible: it stays shown, as the one window, and comes up as the active one.
    CommonFunction::showWindowNib(&first);
    EXPECT_TRUE(first.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&first));
    // A null window must be ignored.
    CommonFunction::showWindowNib(nullptr);
}

TEST(WidgetKit, AButtonShowsItsDrawnTitleAtItsOwnSize)
{
    application();
    QPushButton button;
    button.resize(150, 36);
    for (const bool selected : {true, false}) {
        SCOPED_TRACE(selected ? "selected" : "not selected");
        ControllerFunction::setImageOnButton(button, "Chapter 2", selected);
        EXPECT_EQ(button.iconSize(), QSize(150, 36));
        // The icon is read back at the button's own size and compared with the kit's drawing at
        // the button's device pixel ratio; both go to ARGB32 so a format difference alone cannot
        // fail the check.
        const QImage shown = button.icon().pixmap(QSize(150, 36)).toImage();
        const QImage expected = ControllerFunction::buttonTitleImage(
            QSize(150, 36), "Chapter 2", selected, button.devicePixelRatioF());
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32),
                  expected.convertToFormat(QImage::Format_ARGB32));
        // The corner pixel tells the two states apart: black when selected, mid grey (128)
        // otherwise.
        EXPECT_EQ(shown.pixelColor(0, 0), selected ? QColor(Qt::black) : QColor(128, 128, 128));
    }
}

} // namespace
