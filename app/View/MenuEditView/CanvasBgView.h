#pragma once

// The menu canvas: one page fitted into the widget (at least 10 pixels of margin, centred), the
// margin in grey 0.16, the page's background (its slideshow drawer's first picture or its
// background picture, else black) and its items in painting order. It hosts the interaction layer
// ShapeView as a child of the same geometry. One QTransform from menu points (y up) to widget
// pixels serves painting, hit tests and event points; it is refitted when the page changes and
// when the widget is resized (item frames never change through a fit). Main thread only.

#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/render/ShadowCache.h"

#include <QHash>
#include <QImage>
#include <QTransform>
#include <QWidget>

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
    // Item pictures made since creation, for the checks that a move makes none.
    int itemPicturesMade() const { return m_picturesMade; }
    // Item shadows blurred since creation; a shadow whose inputs are unchanged is drawn from the
    // cache instead.
    int itemShadowsMade() const { return m_shadows.castsMade(); }
    // Items drawn by the last paint, for the checks that a repaint of a few items draws no others.
    int itemsDrawnLastPaint() const { return m_itemsDrawn; }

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
        // The title's first clip and the generation and state of its preview picture.
        const void *clip = nullptr;
        quint64 clipPreviewGeneration = 0;
        bool clipPreviewPending = false;
        quint64 canvasCopiesKept = 0;

        bool operator==(const PictureInputs &) const = default;
    };
    static PictureInputs pictureInputs(const DVDMenuItem &item);
    QImage itemPicture(const DVDMenuItemRef &item);
    void dropKeptPictures();

    struct KeptPicture
    {
        DVDMenuItemRef item;
        PictureInputs inputs;
        QImage image;
        // The paint that last drew it; pictures of items no longer drawn are let go.
        quint64 paint = 0;
    };

    MenuCanvasHost *m_host = nullptr;
    ShapeView *m_shapeView = nullptr;
    QTransform m_transform;
    DVDMenuRef m_shownPage;
    bool m_reusePictures = false;
    QHash<const DVDMenuItem *, KeptPicture> m_keptPictures;
    int m_picturesMade = 0;
    quint64 m_paints = 0;
    int m_itemsDrawn = 0;
    Platterkit::render::ShadowCache m_shadows;
};
