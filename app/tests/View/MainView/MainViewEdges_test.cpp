// The main window's small views: the edge strip's drawing, read back pixel by pixel, and the area
// that takes the keyboard when pressed.

#include "app/View/MainView/MainYEdgeView.h"
#include "app/View/MainView/MouseDownFirstResponderView.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QApplication &application()
{
    static int argc = 1;
    static char name[] = "Discwright";
    static char *argv[] = {name, nullptr};
    static QApplication *app = new QApplication(argc, argv);
    return *app;
}

TEST(MainYEdgeView, AGradientUnderABlackAndAGreyLineAlongTheTop)
{
    application();
    MainYEdgeView edge;
    edge.resize(40, 30);
    const QImage picture = edge.grab().toImage();
    struct Row
    {
        int y;
        int grey;
    };
    // Column 20 is the middle of the 40 wide view. Row 0 expects black (0) and row 1 grey (43).
    // Below them, row 3 is brighter (38) than row 29 (26), so the gradient darkens downward. Each
    // value may be off by 2 grey levels.
    for (const Row &row : {Row{0, 0}, Row{1, 43}, Row{29, 26}, Row{3, 38}}) {
        SCOPED_TRACE(row.y);
        EXPECT_NEAR(qGray(picture.pixel(20, row.y)), row.grey, 2);
    }
}

TEST(MouseDownFirstResponderView, APressTakesTheKeyboardAndGoesNoFurther)
{
    application();
    QWidget window;
    window.resize(200, 100);
    QLineEdit field(&window);
    field.setGeometry(0, 0, 100, 30);
    MouseDownFirstResponderView area(&window);
    area.setGeometry(0, 40, 200, 60);
    window.show();
    // Focus only settles once the window is active. qWaitFor polls for up to 2000 ms.
    QApplication::setActiveWindow(&window);
    field.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.hasFocus(); }, 2000));
    // (10, 10) is local to the area, inside its 200 by 60 frame. The global position is mapped
    // from the same point.
    QMouseEvent press(QEvent::MouseButtonPress,
                      QPointF(10, 10),
                      area.mapToGlobal(QPointF(10, 10)),
                      Qt::LeftButton,
                      Qt::LeftButton,
                      {});
    QApplication::sendEvent(&area, &press);
    // An accepted press does not propagate to the parent window.
    EXPECT_TRUE(press.isAccepted());
    EXPECT_TRUE(area.hasFocus());
    // The field loses focus, so the area took it away from the field.
    EXPECT_FALSE(field.hasFocus());
}

} // namespace
