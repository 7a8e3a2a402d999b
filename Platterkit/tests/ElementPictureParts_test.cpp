// What an element's picture is made of, read on the element's thread and made on another: the
// picture made from the parts is the element's own picture pixel for pixel, for each kind of
// element and time; where a part can only be drawn by its target, there are no parts.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "Platterkit/render/MenuTimes.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "support/RenderProbes.h"
#include "support/TestMenus.h"
#include "support/TestTitles.h"

#include <QPainter>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace testing_support;

namespace {

// A title that fills an element's bitmap with one picture, as the application's titles fill the
// canvas's elements.
class PictureTitle : public QObject
{
    Q_OBJECT
public:
    // Q_INVOKABLE, so Qt's meta-object system can call it by name; it ignores the element and the
    // time and draws its one picture into whatever painter it is handed.
    Q_INVOKABLE void itemFillImageAtTimeContext(QObject *, qint64, QPainter *context)
    {
        Platterkit::render::drawImageIntoContext(picture, context);
    }
    QImage picture;
};

// The largest qint64, used as the time for every row except the one at kLayoutTimeUs.
constexpr qint64 kCanvasTimeUs = std::numeric_limits<qint64>::max();

QImage stripes(int width, int height)
{
    // The second colour has alpha 160, so the pictures carry half-transparent pixels as well as
    // opaque ones, and the comparison checks blending too, not just copying.
    return stripedImage(width, height, {QColor(255, 0, 0), QColor(0, 0, 255, 160)});
}

// A 100 x 100 frame picture: transparent, with a green border 4 points wide; its mask opaque on
// the left half.
QImage borderFrame()
{
    // Starts fully transparent, so after the four 4-pixel bands only the outer ring is green and
    // the 92 x 92 middle stays clear.
    QImage image = solidImage(100, 100, QColor(0, 0, 0, 0));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, 100, 4), Qt::green);
    painter.fillRect(QRect(0, 96, 100, 4), Qt::green);
    painter.fillRect(QRect(0, 0, 4, 100), Qt::green);
    painter.fillRect(QRect(96, 0, 4, 100), Qt::green);
    return image;
}

} // namespace

TEST(ElementPictureParts, MakeTheElementsOwnPictureOnAnyThread)
{
    const auto still = std::make_shared<TestEditingTitle>();
    still->m_staticImage = stripes(64, 36);
    const auto filling = std::make_shared<PictureTitle>();
    filling->picture = stripes(90, 40);
    // Answers only for the filling target and gives nullopt for every other target, so the still
    // rows must get their pixels some other way.
    const auto fillOf = [&](QObject *target, DVDMenuItem &, const QSize &) {
        return target == filling.get() ? std::optional<QImage>(filling->picture) : std::nullopt;
    };
    // Every title slot gets the same border frame and a black and transparent striped mask, so the
    // frame and mask both pass through the parts.
    const auto framed = [](const QRectF &frame) {
        auto item = makeTitleSlot(frame);
        item->frameResource()->setFrameImageCache(borderFrame());
        item->frameResource()->setMaskImageCache(
            stripedImage(100, 100, {QColor(0, 0, 0), QColor(0, 0, 0, 0)}));
        return item;
    };
    struct Row
    {
        const char *name;
        std::function<DVDMenuItemRef()> item;
        qint64 timeUs;
    };
    const Row rows[] = {
        {"a framed title showing its target's still",
         [&] {
             auto item = framed(QRectF(10, 20, 160, 90));
             item->setJump(still);
             return item;
         },
         kCanvasTimeUs},
        {"a rounded title without its frame, filled by its target",
         [&] {
             // A fractional size, 121.5 x 70.25, checks that the parts round the bitmap the same
             // way the element does.
             auto item = framed(QRectF(0, 0, 121.5, 70.25));
             item->setUseFrame(false);
             item->setRoundValue(30);
             item->setJump(filling);
             return item;
         },
         kCanvasTimeUs},
        {"a framed title filled by its target",
         [&] {
             auto item = framed(QRectF(5, 5, 200, 150));
             item->setJump(filling);
             return item;
         },
         kCanvasTimeUs},
        {"a title behind the background",
         [&] {
             auto item = framed(QRectF(5, 5, 100, 80));
             item->setLevel(-100);
             item->setJump(still);
             return item;
         },
         kCanvasTimeUs},
        {"a title at the layout's time",
         [&] {
             auto item = framed(QRectF(5, 5, 100, 80));
             item->setJump(still);
             return item;
         },
         Platterkit::render::kLayoutTimeUs},
        {"an empty slot", [&] { return framed(QRectF(5, 5, 100, 80)); }, kCanvasTimeUs},
        {"a title of its own still",
         [&] {
             auto item = framed(QRectF(5, 5, 100, 80));
             item->setUseStaticImage(true);
             item->setMenuStaticImage(stripes(30, 30));
             return item;
         },
         kCanvasTimeUs},
        {"a disabled title",
         [&] {
             auto item = framed(QRectF(5, 5, 100, 80));
             item->setJump(still);
             item->setDisabled(true);
             return item;
         },
         kCanvasTimeUs},
        {"a button showing its still",
         [&] {
             auto item = makeButton(QStringLiteral("play"));
             item->setUseStaticImage(true);
             item->setMenuStaticImage(stripes(80, 50));
             return item;
         },
         kCanvasTimeUs},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh item for each row, so no row's setters reach another row.
        const DVDMenuItemRef item = row.item();
        // The parts are read here on the test's own thread. The row fails at once if none are
        // given, because every row here is one the parts must cover.
        const auto parts = Platterkit::render::elementPictureParts(*item, row.timeUs, fillOf);
        ASSERT_TRUE(parts.has_value());
        QImage made;
        // The picture is made on a separate thread, and the thread is joined before made is read,
        // so the result is only read after the other thread has finished.
        std::thread([&] { made = Platterkit::render::makeElementPicture(*parts); }).join();
        const QImage own = item->imageAtTime(row.timeUs);
        // Checked on its own so that a null image on just one side fails with a clear message, not
        // only as two unequal images.
        EXPECT_EQ(made.isNull(), own.isNull());
        EXPECT_EQ(made, own);
    }
}

TEST(ElementPictureParts, NoneWhereOnlyTheTargetCanDraw)
{
    const auto drawing = std::make_shared<TestEditingTitle>();
    const auto page = std::make_shared<DVDMenu>();
    // This callback never supplies a fill, so any parts would have to come from what the element
    // can draw by itself.
    const auto noAnswer
        = [](QObject *, DVDMenuItem &, const QSize &) { return std::optional<QImage>(); };
    struct Row
    {
        const char *name;
        ObjectRef target;
    };
    const Row rows[] = {
        {"a title that draws its elements itself", drawing},
        {"a page, which shows its own elements", page},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The same slot is used for each target, so only the target differs between the rows.
        auto item = makeTitleSlot(QRectF(5, 5, 100, 80));
        item->setJump(row.target);
        // An empty optional is expected for both targets, because each one draws its own elements.
        EXPECT_FALSE(Platterkit::render::elementPictureParts(*item, kCanvasTimeUs, noAnswer));
    }
}

#include "ElementPictureParts_test.moc"
