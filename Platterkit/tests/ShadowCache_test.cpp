// Element shadows kept between repaints: an unchanged shadow is drawn from the cache without being
// blurred again, any change of what its pixels are made from blurs it anew (where it goes and the
// picture's colours are not), and either way the element looks exactly as it does when drawn
// without a cache.

#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "Platterkit/render/ShadowCache.h"
#include "support/RenderProbes.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>

using Platterkit::render::drawElementImage;
using Platterkit::render::MenuBitmap;
using Platterkit::render::ShadowCache;
using testing_support::solidImage;

namespace {

// One element's drawing: everything a shadow depends on.
struct Scene
{
    QRectF frame{60, 50, 120, 90};
    double rotation = 0;
    DLShadow shadow{QPointF(6, -6), 5, QColor(0, 0, 0, 200)};
    QImage picture;
    QSizeF page{320, 240};
    double deviceScale = 1.0;
};

QImage picturePattern(const QColor &inner)
{
    QImage image = solidImage(160, 120, QColor(230, 40, 40));
    QPainter painter(&image);
    painter.fillRect(QRect(40, 30, 80, 60), inner);
    return image;
}

// The element drawn over white, through cache when given one.
QImage draw(const Scene &scene, ShadowCache *cache)
{
    MenuBitmap bitmap(scene.page * scene.deviceScale);
    EXPECT_FALSE(bitmap.isNull());
    QPainter &painter = *bitmap.painter();
    painter.fillRect(bitmap.bounds(), Qt::white);
    painter.scale(scene.deviceScale, scene.deviceScale);
    DVDMenuItem item;
    item.setFrame(scene.frame);
    item.setRotation(scene.rotation);
    item.setShadow(scene.shadow);
    drawElementImage(painter, item, scene.picture, cache);
    return bitmap.finish();
}

struct Change
{
    const char *name;
    std::function<void(Scene &)> apply;
    // Whether the cast's pixels change, or only where it goes or what lies over it.
    bool castChanges = true;
};

} // namespace

TEST(ShadowCache, UnchangedShadowIsDrawnFromTheCacheAndLooksTheSame)
{
    Scene scene;
    scene.picture = picturePattern(Qt::blue);
    const QImage uncached = draw(scene, nullptr);
    ShadowCache cache;
    EXPECT_EQ(draw(scene, &cache), uncached);
    EXPECT_EQ(cache.castsMade(), 1);
    // A copy of the same picture is the same picture.
    const QImage copy = scene.picture;
    scene.picture = copy;
    EXPECT_EQ(draw(scene, &cache), uncached);
    EXPECT_EQ(cache.castsMade(), 1) << "nothing changed, so nothing is blurred again";
}

TEST(ShadowCache, ShadowIsBlurredAgainWhenAnyOfItsInputsChanges)
{
    const std::vector<Change> changes = {
        {"frame moved", [](Scene &s) { s.frame.translate(23.5, -11); }},
        {"frame resized", [](Scene &s) { s.frame.setSize(QSizeF(90, 110)); }},
        {"rotation", [](Scene &s) { s.rotation = 17; }},
        {"shadow colour", [](Scene &s) { s.shadow.color = QColor(0, 0, 160, 200); }},
        {"shadow alpha", [](Scene &s) { s.shadow.color = QColor(0, 0, 0, 90); }},
        {"shadow blur", [](Scene &s) { s.shadow.blurRadius = 12; }},
        {"shadow offset x", [](Scene &s) { s.shadow.offset = QPointF(-8, -6); }, false},
        {"shadow offset y", [](Scene &s) { s.shadow.offset = QPointF(6, 9); }, false},
        {"other picture of the same alpha",
         [](Scene &s) { s.picture = picturePattern(Qt::green); },
         false},
        {"other picture",
         [](Scene &s) {
             s.picture = picturePattern(Qt::blue);
             QPainter painter(&s.picture);
             painter.setCompositionMode(QPainter::CompositionMode_Source);
             painter.fillRect(QRect(40, 30, 80, 60), Qt::transparent);
         }},
        {"picture edited in place",
         [](Scene &s) {
             QPainter painter(&s.picture);
             painter.setCompositionMode(QPainter::CompositionMode_Clear);
             painter.fillRect(QRect(0, 0, 60, 120), Qt::transparent);
         }},
        {"device scale", [](Scene &s) { s.deviceScale = 1.5; }},
        // The shadow is clipped to what can reach the device, so its size is an input too.
        {"device size", [](Scene &s) { s.page = QSizeF(150, 120); }},
    };
    for (const Change &change : changes) {
        SCOPED_TRACE(change.name);
        Scene scene;
        scene.picture = picturePattern(Qt::blue);
        ShadowCache cache;
        const QImage before = draw(scene, &cache);
        ASSERT_EQ(cache.castsMade(), 1);

        change.apply(scene);
        const QImage uncached = draw(scene, nullptr);
        EXPECT_NE(uncached, before) << "the change shows";
        const int casts = change.castChanges ? 2 : 1;
        EXPECT_EQ(draw(scene, &cache), uncached);
        EXPECT_EQ(cache.castsMade(), casts);
        // Once made, the changed shadow is kept in its turn.
        EXPECT_EQ(draw(scene, &cache), uncached);
        EXPECT_EQ(cache.castsMade(), casts);
    }
}

// A page of a thousand titles in one frame blurred a thousand shadows of one shape: elements whose
// pictures have the same alpha, drawn through the same transform up to whole device pixels, share
// one cast whatever their pictures show, and each looks as it does drawn without a cache.
TEST(ShadowCache, ElementsOfOneShapeShareOneCast)
{
    struct Case
    {
        const char *name;
        std::function<void(Scene &, int)> place;
        int casts;
    };
    const std::vector<Case> cases = {
        {"other thumbnails, other places",
         [](Scene &s, int i) {
             s.frame.translate(7 * i, -3 * i);
             s.picture = picturePattern(QColor::fromHsv(50 * i, 200, 200));
         },
         1},
        {"rotated alike",
         [](Scene &s, int i) {
             s.rotation = 12;
             s.frame.translate(9 * i, 2 * i);
             s.picture = picturePattern(QColor::fromHsv(50 * i, 120, 250));
         },
         1},
        {"scaled device, places a whole number of device pixels apart",
         [](Scene &s, int i) {
             s.deviceScale = 1.5;
             s.frame.translate(2 * i, 4 * i);
             s.picture = picturePattern(QColor::fromHsv(50 * i, 200, 200));
         },
         1},
        {"places apart by parts of a pixel",
         [](Scene &s, int i) {
             s.frame.translate(0.25 * i, 0);
             s.picture = picturePattern(Qt::blue);
         },
         4},
        {"another alpha in each",
         [](Scene &s, int i) {
             s.picture = picturePattern(Qt::blue);
             QPainter painter(&s.picture);
             painter.setCompositionMode(QPainter::CompositionMode_Clear);
             painter.fillRect(QRect(0, 0, 10 + 10 * i, 20), Qt::transparent);
         },
         4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShadowCache cache;
        for (int i = 0; i < 4; ++i) {
            Scene scene;
            c.place(scene, i);
            EXPECT_EQ(draw(scene, &cache), draw(scene, nullptr)) << i;
        }
        EXPECT_EQ(cache.castsMade(), c.casts);
        EXPECT_EQ(cache.count(), c.casts);
    }
}

TEST(ShadowCache, KeepsNoMoreThanItsBudget)
{
    Scene scene;
    scene.picture = picturePattern(Qt::blue);
    // Room for about one cast of this element (its shadow area is some 140 x 110 pixels).
    ShadowCache cache(80 * 1024);
    draw(scene, &cache);
    // Moved by part of a pixel: the cast's pixels are not the same.
    scene.frame.translate(40.5, 0);
    draw(scene, &cache);
    EXPECT_EQ(cache.count(), 1) << "the older cast made room for the newer";
    scene.frame.translate(-40.5, 0);
    EXPECT_EQ(draw(scene, nullptr), draw(scene, &cache));
    EXPECT_EQ(cache.castsMade(), 3);
}

TEST(ShadowCache, ARepaintKeepsOnlyTheCastsItDrew)
{
    Scene scene;
    scene.picture = picturePattern(Qt::blue);
    ShadowCache cache;
    draw(scene, &cache);
    cache.dropUnused();
    // Pictures made afresh for each repaint (same pixels, new pictures) leave no casts behind.
    for (int repaint = 0; repaint < 4; ++repaint) {
        scene.picture = picturePattern(Qt::blue);
        draw(scene, &cache);
        cache.dropUnused();
        EXPECT_EQ(cache.count(), 1);
    }
    // A cast drawn again in a repaint stays.
    draw(scene, &cache);
    cache.dropUnused();
    EXPECT_EQ(cache.count(), 1);
    const int made = cache.castsMade();
    draw(scene, &cache);
    EXPECT_EQ(cache.castsMade(), made);
}
