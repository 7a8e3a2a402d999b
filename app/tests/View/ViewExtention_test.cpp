// The views' shared extensions: the drag item that offers one property-list item under one type,
// the pointer and screen points in a widget's own coordinates, and the timeline's rounded band.

#include "app/View/MenuEditView/BackPicTableView.h"
#include "app/View/ViewDraggingItemImp.h"
#include "app/View/ViewExtention.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QWidget>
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

// The type under which the picture list's archived indexes travel in a drag.
const QString kIndexType = QStringLiteral("private.BackPicMediaIndexType");

TEST(ViewDraggingItem, OffersItsItemUnderItsOneTypeAndAnswersItForAnyType)
{
    application();
    // The bytes from archiving the indexes {2, 3}. These same bytes are read back into the list
    // further down.
    const QByteArray archive = BackPicTableView::archiveIndexes({2, 3});
    const ViewDraggingItemImp item(kIndexType, archive);
    EXPECT_EQ(item.writableTypes(), QStringList({kIndexType}));
    EXPECT_EQ(item.propertyListForType(kIndexType).toByteArray(), archive);
    // propertyListForType ignores the type it is asked for and returns the one item for any type.
    EXPECT_EQ(item.propertyListForType(QStringLiteral("public.file-url")).toByteArray(), archive)
        << "asked by another type, the item still answers";

    QWidget source;
    // The QDrag is parented to source and is freed with it, so the test does not delete it.
    QDrag *drag = ViewExtention::draggingItemWithType(&source, kIndexType, archive);
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->parent(), &source);
    ASSERT_NE(drag->mimeData(), nullptr);
    // The mime data carries exactly one format: the item's own type.
    EXPECT_EQ(drag->mimeData()->formats(), QStringList({kIndexType}));
    EXPECT_EQ(BackPicTableView::unarchiveIndexes(drag->mimeData()->data(kIndexType)),
              QList<int>({2, 3}))
        << "the picture list reads its own drag back";
}

TEST(ViewDraggingItem, AnItemThatIsNoDataTravelsAsAPropertyList)
{
    application();
    struct Case
    {
        const char *name;
        QVariant item;
        bool carried;
    };
    const QList<Case> cases = {
        {"a dictionary", QVariantMap{{"rows", QVariantList{1, 4}}, {"name", "Beach"}}, true},
        {"a string", QStringLiteral("Garden"), true},
        {"a colour, which no property list holds", QColor(Qt::red), false},
    };
    for (const Case &c : cases) {
        const ViewDraggingItemImp item(QStringLiteral("private.Test"), c.item);
        // makeMimeData returns a new object that the caller owns, which unique_ptr frees.
        std::unique_ptr<QMimeData> mime(item.makeMimeData());
        const QByteArray data = mime->data(QStringLiteral("private.Test"));
        // A QColor cannot be written as a property list, so the data under the type is empty.
        if (!c.carried) {
            EXPECT_TRUE(data.isEmpty()) << c.name;
            continue;
        }
        QString error;
        // For the map and the string, reading the bytes back as a property list must give an equal
        // QVariant.
        EXPECT_EQ(platform::PropertyList::fromData(data, &error), c.item)
            << c.name << ": " << error.toStdString();
    }
}

TEST(ViewExtention, ScreenPointsAndThePointerInAWidgetsOwnCoordinates)
{
    application();
    QWidget window;
    // The window sits at (120, 90) and the child at (40, 30) inside it.
    window.setGeometry(120, 90, 300, 200);
    auto *child = new QWidget(&window);
    child->setGeometry(40, 30, 100, 80);

    // Before show the window is not on screen, so any point converts to (0, 0). A null view gives
    // (0, 0) as well.
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(child, QPointF(500, 500)), QPointF())
        << "a view whose window is not on screen answers (0, 0)";
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(nullptr, QPointF(5, 5)), QPointF());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QPoint inWindow(7, 9);
    EXPECT_EQ(ViewExtention::convertScreenPointToBasePoint(child, window.mapToGlobal(inWindow)),
              QPointF(inWindow))
        << "base coordinates are the window's, wherever the view lies in it";

    QCursor::setPos(child->mapToGlobal(QPoint(20, 25)));
    // Some platforms ignore QCursor::setPos. There the test skips rather than fails.
    if (QCursor::pos() != child->mapToGlobal(QPoint(20, 25)))
        GTEST_SKIP() << "this platform does not move the pointer";
    EXPECT_EQ(ViewExtention::currentScreenPoint(child), QPointF(20, 25));
    // The pointer at (20, 25) in the child, plus the child's offset of (40, 30), gives (60, 55) in
    // the window.
    EXPECT_EQ(ViewExtention::currentScreenPoint(&window), QPointF(60, 55));
}

TEST(ViewExtention, TheTimelineBandIsRoundedGreyToBlueGreyAndKeepsItsClip)
{
    application();
    // The image starts fully transparent, so pixels outside the rounded band read alpha 0.
    QImage band(200, 60, QImage::Format_ARGB32);
    band.fill(Qt::transparent);
    {
        QPainter painter(&band);
        // The drawing leaves its rounded clip on the painter, so the red fill below is clipped to
        // the band.
        ViewExtention::drawTimelineMediaViewGradient(painter, QRectF(0, 0, 200, 60));
        // The caller's further drawing stays inside the rounded band.
        painter.fillRect(QRectF(0, 0, 6, 6), Qt::red);
    }
    // Each channel may be off by 6, and the pixel must be fully opaque.
    const auto near = [](QColor c, QColor want) {
        return std::abs(c.red() - want.red()) <= 6 && std::abs(c.green() - want.green()) <= 6
               && std::abs(c.blue() - want.blue()) <= 6 && c.alpha() == 255;
    };
    // The middle row is darker and bluer than the top and bottom edges.
    const QColor middle(105, 105, 115), edge(153, 164, 175);
    EXPECT_TRUE(near(band.pixelColor(100, 30), middle)) << "the middle row";
    EXPECT_TRUE(near(band.pixelColor(100, 0), edge)) << "the top edge";
    EXPECT_TRUE(near(band.pixelColor(100, 59), edge)) << "the bottom edge";
    // The fill covered (0, 0), yet the corner stays transparent because it lies outside the clip.
    EXPECT_EQ(band.pixelColor(0, 0).alpha(), 0) << "the corner is cut round, red included";
    EXPECT_EQ(band.pixelColor(199, 59).alpha(), 0);
    EXPECT_EQ(band.pixelColor(5, 5), QColor(Qt::red)) << "inside the curve the caller draws";
    // Saves the band under a fixed folder in /tmp for viewing. mkpath creates the folder if it is
    // absent, and neither result is checked.
    QDir().mkpath(QStringLiteral("/tmp/shots-list"));
    band.save(QStringLiteral("/tmp/shots-list/timeline-band.png"));
}

} // namespace
