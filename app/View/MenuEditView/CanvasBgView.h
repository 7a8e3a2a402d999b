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
    // Asks for a repaint of the page and its overlay.
    void redraw();

    QSize sizeHint() const override { return {874, 500}; }

    // While on (a mouse drag of items), each item's picture is made once and kept as long as its
    // frame keeps its size: a move changes where the pictures go, not the pictures, and nothing
    // else edits the page while the mouse holds the items. Turning it off drops the pictures.
    void setReusesItemPictures(bool on);
    bool reusesItemPictures() const { return m_reusePictures; }
    // Item pictures made since creation, for the checks that a move makes none.
    int itemPicturesMade() const { return m_picturesMade; }
    // Item shadows blurred since creation; a shadow whose inputs are unchanged is drawn from the
    // cache instead.
    int itemShadowsMade() const { return m_shadows.castsMade(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QImage itemPicture(const DVDMenuItemRef &item);

    struct KeptPicture
    {
        DVDMenuItemRef item;
        QSizeF size;
        QImage image;
    };

    MenuCanvasHost *m_host = nullptr;
    ShapeView *m_shapeView = nullptr;
    QTransform m_transform;
    DVDMenuRef m_shownPage;
    bool m_reusePictures = false;
    QHash<const DVDMenuItem *, KeptPicture> m_keptPictures;
    int m_picturesMade = 0;
    Platterkit::render::ShadowCache m_shadows;
};
