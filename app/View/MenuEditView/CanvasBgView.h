#pragma once

// The menu canvas: one page fitted into the widget (at least 10 pixels of margin, centred), the
// margin in grey 0.16, the page's background (its slideshow drawer's first picture or its
// background picture, else black) and its items in painting order. It hosts the interaction layer
// ShapeView as a child of the same geometry. One QTransform from menu points (y up) to widget
// pixels serves painting, hit tests and event points; it is refitted when the page changes and
// when the widget is resized (item frames never change through a fit). Main thread only.

#include "Platterkit/model/DLShadow.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/render/ShadowCache.h"
#include "app/View/MenuEditView/CanvasLayerBuilder.h"

#include <QHash>
#include <QImage>
#include <QRegion>
#include <QTransform>
#include <QWidget>
#include <optional>

class MenuCanvasHost;
class ShapeView;

class CanvasBgView : public QWidget
{
    Q_OBJECT
public:
    explicit CanvasBgView(QWidget *parent = nullptr);

    void setHost(MenuCanvasHost *host);
    MenuCanvasHost *host() const { return m_host; }
    ShapeView *shapeView() const { return m_shapeView; }

    // The page rectangle: origin (0, 0), the page's menu size; the 16:9 size without a page.
    QRectF menuBgRect() const;
    // Menu points to widget pixels.
    QTransform menuTransform() const { return m_transform; }
    // Refits the canvas to the current page and redraws.
    void updateViewBoundsWhenMenuChange();
    // Removes every child other than the interaction layer and the item control bar.
    void removeOtherSubViews();
    void shapeViewDisplay();
    // The page painted last; null when none was.
    DVDMenuRef shownPage() const { return m_shownPage; }
    // Asks for a repaint of the page and its overlay after an edit that may change any item's
    // picture: every kept picture is made again.
    void redraw();
    // Asks for a repaint after edits whose effect on a picture shows in what the pictures are kept
    // by (see PictureInputs): the pictures of unchanged items are drawn again as they are.
    void redrawChangedItems();
    // Asks for a repaint of where items are drawn, after an edit that changed nothing of the page
    // but these items' pictures (a play button given its jump): the repaint draws only what lies
    // there, so a page of a thousand elements is not drawn whole for one of them.
    void redrawItems(const DVDMenuItemList &items);

    QSize sizeHint() const override { return {874, 500}; }

    // Between edits each item's picture is kept as long as what it is made from stays the same
    // (PictureInputs), so a repaint that changes nothing (a selection, an overlay, a window
    // uncovered) makes no picture. While on (a mouse drag of items), the pictures are kept as long
    // as the frames keep their sizes: a move changes where the pictures go, not the pictures, and
    // nothing else edits the page while the mouse holds the items. Turning it off drops the
    // pictures.
    void setReusesItemPictures(bool on);
    bool reusesItemPictures() const { return m_reusePictures; }
    // The items a drag moves, while pictures are reused. Those the lower layer holds leave it:
    // the layer is drawn once without them (off the main thread, as every layer), and while they
    // move they are drawn over it from pictures kept for the drag, so that no step draws the
    // layer again. Where an item of the layer above one of them in painting order reaches where
    // they are now, that place is drawn again at each step from the layer under the lowest of
    // them, with them and the items of the layer that reach there in order. Turning reuse off
    // puts them back; until that layer comes they are drawn over the one shown.
    void liftItems(const DVDMenuItemList &items);
    // Items of the layer shown that are drawn over it instead, for the checks that a drag lifted
    // them.
    qsizetype liftedItemCount() const;
    // The kept pictures never hold more than this; a whole repaint lets go of those it did not
    // draw. A page of ordinary size keeps every picture: its items side by side cover the page
    // once (720 x 480 pixels, 1.4 MB), and the bound is about twice that. On a page whose pictures
    // would take more (a thousand title elements take 175 MB), the topmost items whose pictures fit
    // are kept, and what lies under them (the page, its background and the other items) is kept as
    // one picture of the canvas, the lower layer: a repaint draws that and the kept pictures. When
    // items in the layer change, the layer is drawn again only where they were and are, with the
    // items that reach there, from pictures made for it and let go after. The layer is drawn off
    // the main thread (CanvasLayerBuilder): a paint takes a snapshot of what it should show and
    // shows the layer it has (or, before the first, the page's ground) until the new one comes,
    // and then paints again. Without a key for what the layer shows (a slideshow background, an
    // item whose picture draws from state its inputs do not hold), the items past the bound are
    // drawn at each repaint instead.
    static constexpr qint64 kKeptPictureBytes = 3 * 1024 * 1024;
    // The bound in force, kKeptPictureBytes unless set; setting it drops the kept pictures and the
    // layer, as a page change does.
    qint64 keptPictureBound() const { return m_keptBound; }
    void setKeptPictureBound(qint64 bytes);
    // Once the page's pictures take more than the bound, those kept over the lower layer take no
    // more than the layer itself: they spare a wait for the layer when a topmost item changes, and
    // past a canvas's worth of them the layer would show the same for less (a thousand titles
    // kept 3 MB of pictures over a layer of 0.8 MB). The bound when it is smaller.
    qint64 keptPictureBoundOverLayer() const;
    qint64 keptPictureBytes() const { return m_keptBytes; }
    qsizetype keptPictureCount() const { return m_keptPictures.size(); }
    // The lower layer shown now; null without one.
    QImage lowerLayer() const { return m_lowerLayer; }
    // The items the lower layer holds now; 0 without one.
    qsizetype lowerLayerItemCount() const { return m_lowerKey.items.size(); }
    // A layer a paint asked for is being drawn (or waits to be); the canvas paints again where
    // it changed once it comes.
    bool lowerLayerIsDrawing() const { return m_layerBuild.pending; }
    // No layer is being drawn, and the last that came left nothing for the next paint: what the
    // last paint showed is what the page holds (as far as that paint knew it). Tests wait for
    // it before they compare pixels.
    bool lowerLayerIsCurrent() const
    {
        return !m_layerBuild.pending && !m_layerMore && !m_picturesLeft;
    }
    // Layers drawn on another thread than the main one and shown, since creation.
    int layerBuildsOffMainThread() const { return m_layerBuilder->buildsOffMainThread(); }
    // Item pictures made since creation (for the lower layer too, wherever made), for the checks
    // that a move makes none.
    int itemPicturesMade() const { return m_picturesMade; }
    // Item shadows blurred since creation, over the canvas and into the lower layer (each keeps
    // its own casts); a shadow whose inputs are unchanged, or whose item's shape another item
    // shares, is drawn from the cache instead.
    int itemShadowsMade() const { return m_shadows.castsMade() + m_layerBuilder->shadowsMade(); }
    // Bytes of the shadows kept between repaints.
    qint64 keptShadowBytes() const { return m_shadows.bytes() + m_layerBuilder->shadowBytes(); }
    // Bytes of the item pictures the lower layer's builder keeps between layers.
    qint64 layerPictureBytes() const { return m_layerBuilder->pictureBytes(); }
    // Items drawn onto the canvas by the last paint, the kept pictures over the layer, for the
    // checks that a repaint of a few items draws no others.
    int itemsDrawnLastPaint() const { return m_itemsDrawn; }
    // Once the lower layer is made, a snapshot holds at most this many of its items again: when
    // more changed (a thousand thumbnails come at once), the canvas shows the others as they were
    // and the snapshots after it, taken as each layer comes, hold them in turn, so that each
    // layer comes soon and a newer edit does not wait behind a long one.
    static constexpr int kLayerItemsPerBuild = 160;
    // Over a lower layer, a paint makes the kept pictures it lacks for this long at most and
    // leaves the others' items out, for the paints after it (asked for at once) to make.
    static constexpr qint64 kPictureMakingMsPerPaint = 20;
    // Items drawn into the lower layer that came last, and into every layer that came since
    // creation.
    int layerItemsDrawnLastBuild() const { return m_layerItemsDrawn; }
    int layerItemsDrawn() const { return m_layerItemsDrawnInAll; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // What an item's picture on the canvas is made from, as far as it can be read without making
    // the picture. Text items and items leading to pages draw from state this does not hold (the
    // text's style, another page's items): their pictures are kept during drags only.
    struct PictureInputs
    {
        QSizeF size;
        bool keepable = false;
        bool valid = false;
        bool behind = false;
        bool useFrame = false;
        bool useStaticImage = false;
        double roundValue = 0.0;
        const QObject *jump = nullptr;
        const void *frameResource = nullptr;
        qint64 frameImageKey = 0;
        qint64 maskImageKey = 0;
        const void *buttonResource = nullptr;
        QString buttonPath;
        qint64 staticImageKey = 0;
        qint64 validStaticImageKey = 0;
        // The title's first clip, the generation of its thumbnail, and whether a picture made now
        // shows it (its copy at the element's size is there, or can be made at once).
        const void *clip = nullptr;
        quint64 clipPreviewGeneration = 0;
        bool showsThumbnail = false;

        bool operator==(const PictureInputs &) const = default;
    };
    static PictureInputs pictureInputs(const DVDMenuItem &item);
    QImage itemPicture(const DVDMenuItemRef &item);
    // Item's picture would be kept, and none is kept or the one kept is no longer the same.
    bool waitsForKeptPicture(const DVDMenuItem &item) const;
    // What an item's picture in the lower layer is made of, for the builder: a kept picture when
    // it is still the same, else the parts its picture is made from there (or, where they cannot
    // be read, the picture made here), not kept.
    Platterkit::render::ElementPictureParts layerPictureParts(const DVDMenuItemRef &item);
    void keepPicture(const DVDMenuItemRef &item, const PictureInputs &inputs, const QImage &image);
    void dropKeptPictures();
    // Lets go of the layer and of any being drawn.
    void dropLowerLayer();
    // The layer shown stays until the next comes, but no item of it counts as drawn: the next
    // layer is drawn whole.
    void forgetLowerLayerItems();
    void layerArrived(const CanvasLayerBuilder::Result &result);

    // What the lower layer's picture is made from: the canvas's geometry, the page and its
    // background picture, and for each item in it what its picture is made from and where and
    // how it is drawn.
    struct DrawnItem
    {
        const DVDMenuItem *item = nullptr;
        PictureInputs inputs;
        QRectF frame;
        double rotation = 0.0;
        DLShadow shadow;
        // Where it is drawn on the canvas, its shadow included; null for anywhere.
        QRect bounds;
        // Moved by a drag: left out of the layer and drawn over it.
        bool lifted = false;

        bool operator==(const DrawnItem &) const = default;
    };
    struct LowerLayerKey
    {
        QSize size;
        qreal pixelRatio = 1.0;
        QTransform transform;
        const DVDMenu *page = nullptr;
        qint64 backgroundKey = 0;
        QList<DrawnItem> items;

        // All but the items: what, changed, makes the whole layer again.
        bool sameGround(const LowerLayerKey &other) const;
        bool operator==(const LowerLayerKey &other) const
        {
            return sameGround(other) && items == other.items;
        }
    };
    // The key of the lower layer this paint wants; no items when the page needs none (or none
    // can be told unchanged).
    LowerLayerKey lowerLayerKey(DVDMenu &page, const DVDMenuItemList &items);
    // What one paint draws again of the layer: where, which items, and what the layer shows
    // after it.
    struct LayerPass
    {
        bool whole = false;
        QRegion region;
        // By index in the layer's items: those drawn again (inside region).
        QList<bool> drawn;
        LowerLayerKey shown;
        // Changed items left for the next paint.
        bool more = false;
    };
    // The pass that brings the layer of m_lowerKey toward one of key: the whole canvas when more
    // than items changed in place; else the changed items in order, as many as keep the items
    // drawn within kLayerItemsPerBuild (one at least).
    LayerPass lowerLayerPass(const LowerLayerKey &key) const;
    // Hands the builder the snapshot of the pass toward key, unless the layer being drawn is
    // already the one for key.
    void requestLowerLayer(DVDMenu &page, const DVDMenuItemList &items, const LowerLayerKey &key);
    CanvasLayerBuilder::Ground ground(DVDMenu &page) const;
    // The page's margin, black page and background, with the painter left clipped to the page
    // and in menu coordinates.
    void paintPageBackground(QPainter &painter, DVDMenu &page);
    // Over the layer shown, the items it leaves out for a drag, where they are now.
    void paintLiftedItems(QPainter &painter, DVDMenu &page, const DVDMenuItemList &items);
    // A picture for the drawing of lifted items, kept while the drag lasts.
    QImage liftedPicture(const DVDMenuItemRef &item, bool lifted);

    struct KeptPicture
    {
        DVDMenuItemRef item;
        PictureInputs inputs;
        QImage image;
        // The paint that last drew it; pictures of items no longer drawn are let go.
        quint64 paint = 0;
    };

    // The layer being drawn: the key it was asked for, what the layer will show, and where.
    struct LayerBuild
    {
        bool pending = false;
        LowerLayerKey wanted;
        LowerLayerKey shown;
        QRegion region;
        bool whole = false;
        // Changed items were left for the snapshots after it.
        bool more = false;
    };

    MenuCanvasHost *m_host = nullptr;
    ShapeView *m_shapeView = nullptr;
    QTransform m_transform;
    DVDMenuRef m_shownPage;
    bool m_reusePictures = false;
    QHash<const DVDMenuItem *, KeptPicture> m_keptPictures;
    qint64 m_keptBytes = 0;
    qint64 m_keptBound = kKeptPictureBytes;
    QImage m_lowerLayer;
    // The layer shown as it was under the lowest lifted item; null when it lifts none.
    QImage m_lowerBelow;
    QList<const DVDMenuItem *> m_lifted;
    // Pictures of lifted items, and of the layer's items drawn again over them, during a drag;
    // those of the layer's items count against the kept pictures' bound.
    struct LiftedPicture
    {
        QSizeF size;
        QImage image;
        bool lifted = false;
    };
    QHash<const DVDMenuItem *, LiftedPicture> m_liftedPictures;
    qint64 m_liftedBytes = 0;
    LowerLayerKey m_lowerKey;
    LayerBuild m_layerBuild;
    CanvasLayerBuilder *m_layerBuilder = nullptr;
    int m_picturesMade = 0;
    quint64 m_paints = 0;
    int m_itemsDrawn = 0;
    int m_layerItemsDrawn = 0;
    int m_layerItemsDrawnInAll = 0;
    // The layer that came last left changed items for the next paint's snapshot.
    bool m_layerMore = false;
    // The last paint left out items over the layer whose pictures it had no time to make.
    bool m_picturesLeft = false;
    // Pictures kept since creation.
    quint64 m_picturesKept = 0;
    // Casts of the items drawn at each repaint (the lower layer's builder keeps its own): the
    // items of one frame and size share one, so a page of a thousand titles keeps a few.
    Platterkit::render::ShadowCache m_shadows{16 * 1024 * 1024};
};
