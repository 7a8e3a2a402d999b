#include "app/View/MenuEditView/CanvasBgView.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/CanvasGeometry.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "platform/MainThread.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <limits>

namespace {

// The slideshow drawer reads the largest time as its first picture.
constexpr qint64 kCanvasTimeUs = std::numeric_limits<qint64>::max();

} // namespace

CanvasBgView::CanvasBgView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canvasBgView"));
    setMinimumSize(200, 120);
    m_shapeView = new ShapeView(this);
    m_shapeView->setGeometry(rect());
    m_shapeView->lower();
    updateViewBoundsWhenMenuChange();
}

void CanvasBgView::setHost(MenuCanvasHost *host)
{
    m_host = host;
    m_shapeView->setHost(host);
    updateViewBoundsWhenMenuChange();
}

QRectF CanvasBgView::menuBgRect() const
{
    const DVDMenuRef page = m_host ? m_host->canvasPage() : nullptr;
    const QSizeF size = page && !page->menuSize().isEmpty() ? page->menuSize() : QSizeF(854, 480);
    return {QPointF(0, 0), size};
}

void CanvasBgView::updateViewBoundsWhenMenuChange()
{
    DW_ASSERT_MAIN_THREAD(return );
    removeOtherSubViews();
    dropKeptPictures();
    m_shadows.clear();
    m_transform = CanvasGeometry::menuTransform(menuBgRect().size(), QSizeF(size()));
    m_shapeView->setGeometry(rect());
    update();
    m_shapeView->update();
}

void CanvasBgView::removeOtherSubViews()
{
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child == m_shapeView || child->inherits("ItemControlView"))
            continue;
        child->deleteLater();
    }
}

void CanvasBgView::shapeViewDisplay()
{
    m_shapeView->update();
}

void CanvasBgView::redraw()
{
    // Not during a drag: the kept pictures are the drag's, and nothing else edits the page then.
    if (!m_reusePictures)
        dropKeptPictures();
    update();
    m_shapeView->update();
}

void CanvasBgView::redrawChangedItems()
{
    update();
    m_shapeView->update();
}

void CanvasBgView::redrawItems(const DVDMenuItemList &items)
{
    for (const DVDMenuItemRef &item : items) {
        if (!item)
            continue;
        const QRect bounds = Platterkit::render::elementDeviceBounds(*item, m_transform);
        if (bounds.isNull()) {
            redrawChangedItems();
            return;
        }
        update(bounds);
        m_shapeView->update(bounds);
    }
}

void CanvasBgView::dropKeptPictures()
{
    m_keptPictures.clear();
}

void CanvasBgView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refitting on resize keeps the whole page in view; the frames in menu space stay as they are.
    m_transform = CanvasGeometry::menuTransform(menuBgRect().size(), QSizeF(size()));
    m_shapeView->setGeometry(rect());
}

void CanvasBgView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.16, 0.16, 0.16));
    const DVDMenuRef page = m_host ? m_host->canvasPage() : nullptr;
    m_shownPage = page;
    if (!page)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(m_transform);
    const QRectF pageRect = menuBgRect();
    painter.setClipRect(pageRect);
    painter.fillRect(pageRect, Qt::black);
    DLCustomDrawer *drawer = page->use_menu_drawer() ? page->customDrawer() : nullptr;
    if (drawer) {
        painter.save();
        drawer->drawInRectAtTime(&painter, pageRect, kCanvasTimeUs);
        painter.restore();
    } else if (!page->backgroundImage().isNull()) {
        page->drawBackgroundImageRect(&painter, page->backgroundImage(), pageRect);
    }
    // Shadows come from the cache: a drag moves one item, and the others' shadows, blurred from
    // the same pictures through the same transform, are the same as at the last repaint.
    ++m_paints;
    m_itemsDrawn = 0;
    // A repaint of a part (redrawItems) draws the items that reach into it; the others keep
    // their pictures and shadows for the next whole repaint.
    const QRegion dirty = event ? event->region() : QRegion(rect());
    const bool whole = QRegion(rect()).subtracted(dirty).isEmpty();
    for (const DVDMenuItemRef &item : m_host->sourceArrayForDraw()) {
        if (!item)
            continue;
        if (!whole) {
            const QRect bounds = Platterkit::render::elementDeviceBounds(*item, m_transform);
            if (!bounds.isNull() && !dirty.intersects(bounds)) {
                const auto kept = m_keptPictures.find(item.get());
                if (kept != m_keptPictures.end())
                    kept->paint = m_paints;
                continue;
            }
        }
        ++m_itemsDrawn;
        Platterkit::render::drawElementImage(painter, *item, itemPicture(item), &m_shadows);
    }
    if (!whole)
        return;
    m_shadows.dropUnused();
    for (auto kept = m_keptPictures.begin(); kept != m_keptPictures.end();) {
        if (kept->paint != m_paints)
            kept = m_keptPictures.erase(kept);
        else
            ++kept;
    }
}

void CanvasBgView::setReusesItemPictures(bool on)
{
    m_reusePictures = on;
    // A drag ends in an edit (the document is marked edited); what follows is made afresh.
    if (!on)
        dropKeptPictures();
}

CanvasBgView::PictureInputs CanvasBgView::pictureInputs(const DVDMenuItem &item)
{
    PictureInputs in;
    in.size = item.frame().size();
    const ObjectRef jump = item.jump();
    in.keepable = !item.isTextItem() && !std::dynamic_pointer_cast<DVDMenu>(jump);
    if (!in.keepable)
        return in;
    in.valid = item.isValid();
    in.behind = item.itemBehind();
    in.useFrame = item.useFrame();
    in.useStaticImage = item.useStaticImage();
    in.roundValue = item.roundValue();
    in.jump = jump.get();
    if (const auto frame = item.frameResource()) {
        in.frameResource = frame.get();
        in.frameImageKey = frame->frameImageCache().cacheKey();
        in.maskImageKey = frame->maskImageCache().cacheKey();
    }
    if (const auto button = item.buttonResource()) {
        in.buttonResource = button.get();
        in.buttonPath = button->path();
    }
    in.staticImageKey = item.menuStaticImage().cacheKey();
    in.validStaticImageKey = item.validStaticImage().cacheKey();
    if (const auto *title = dynamic_cast<const DVDTitleData *>(jump.get())) {
        in.canvasCopiesKept = title->canvasCopiesKept();
        const MediaDataList clips = title->mediaArray();
        if (const MediaDataRef clip = clips.isEmpty() ? nullptr : clips.first()) {
            in.clip = clip.get();
            in.clipPreviewGeneration = clip->previewGeneration();
            in.clipPreviewPending = clip->isPreviewPending();
        }
    }
    return in;
}

QImage CanvasBgView::itemPicture(const DVDMenuItemRef &item)
{
    const auto kept = m_keptPictures.find(item.get());
    if (kept != m_keptPictures.end()) {
        const bool same = m_reusePictures
                              ? kept->inputs.size == item->frame().size()
                              : kept->inputs == pictureInputs(*item) && kept->inputs.keepable;
        if (same) {
            kept->paint = m_paints;
            return kept->image;
        }
    }
    ++m_picturesMade;
    // The inputs are read before the picture: a picture asked for while its source is still
    // pending is kept under the pending state, and made again once that changes.
    const PictureInputs inputs = pictureInputs(*item);
    QImage image = item->imageAtTime(kCanvasTimeUs);
    if (m_reusePictures || inputs.keepable)
        m_keptPictures.insert(item.get(), {item, inputs, image, m_paints});
    return image;
}
