#include "app/View/MenuEditView/CanvasBgView.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuGeometry.h"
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
#include <QtMath>
#include <limits>
#include <utility>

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
    dropLowerLayer();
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
    if (!m_reusePictures) {
        dropKeptPictures();
        dropLowerLayer();
    }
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
    m_keptBytes = 0;
    m_looks.clear();
}

void CanvasBgView::dropLowerLayer()
{
    m_lowerLayer = QImage();
    m_lowerKey = LowerLayerKey();
}

void CanvasBgView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refitting on resize keeps the whole page in view; the frames in menu space stay as they are.
    m_transform = CanvasGeometry::menuTransform(menuBgRect().size(), QSizeF(size()));
    m_shapeView->setGeometry(rect());
}

void CanvasBgView::paintPageBackground(QPainter &painter, DVDMenu &page)
{
    painter.fillRect(rect(), QColor::fromRgbF(0.16, 0.16, 0.16));
    beginPageItems(painter);
    const QRectF pageRect = menuBgRect();
    painter.fillRect(pageRect, Qt::black);
    DLCustomDrawer *drawer = page.use_menu_drawer() ? page.customDrawer() : nullptr;
    if (drawer) {
        painter.save();
        drawer->drawInRectAtTime(&painter, pageRect, kCanvasTimeUs);
        painter.restore();
    } else if (!page.backgroundImage().isNull()) {
        page.drawBackgroundImageRect(&painter, page.backgroundImage(), pageRect);
    }
}

void CanvasBgView::beginPageItems(QPainter &painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(m_transform);
    painter.setClipRect(menuBgRect(), painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

bool CanvasBgView::LowerLayerKey::sameGround(const LowerLayerKey &other) const
{
    return size == other.size && pixelRatio == other.pixelRatio && transform == other.transform
           && page == other.page && backgroundKey == other.backgroundKey;
}

CanvasBgView::LowerLayerKey CanvasBgView::lowerLayerKey(DVDMenu &page, const DVDMenuItemList &items)
{
    LowerLayerKey key;
    // A slideshow's picture has nothing to tell it unchanged by.
    if (page.use_menu_drawer() && page.customDrawer())
        return key;
    // The topmost items whose pictures fit in the bound are drawn from their kept pictures.
    qint64 bytes = 0;
    qsizetype lower = items.size();
    for (; lower > 0; --lower) {
        const DVDMenuItemRef &item = items[lower - 1];
        if (!item)
            continue;
        const auto kept = m_keptPictures.constFind(item.get());
        const QSize pixels = Platterkit::render::bitmapPixelSize(item->frame().size());
        const qint64 picture = kept != m_keptPictures.cend()
                                   ? kept->image.sizeInBytes()
                                   : qint64(pixels.width()) * pixels.height() * 4;
        if (bytes + picture > kKeptPictureBytes)
            break;
        bytes += picture;
    }
    if (lower == 0)
        return key;
    for (qsizetype i = 0; i < lower; ++i) {
        const DVDMenuItemRef &item = items[i];
        if (!item) {
            key.items.append(DrawnItem());
            continue;
        }
        DrawnItem drawn{item.get(),
                        pictureInputs(*item),
                        item->frame(),
                        item->rotation(),
                        item->shadow(),
                        Platterkit::render::elementDeviceBounds(*item, m_transform)};
        if (!drawn.inputs.keepable)
            break;
        key.items.append(drawn);
    }
    if (key.items.isEmpty())
        return key;
    key.size = size();
    key.pixelRatio = devicePixelRatioF();
    key.transform = m_transform;
    key.page = &page;
    key.backgroundKey = page.backgroundImage().cacheKey();
    return key;
}

CanvasBgView::LayerPass CanvasBgView::lowerLayerPass(const LowerLayerKey &key) const
{
    LayerPass pass;
    pass.drawn.fill(true, key.items.size());
    pass.shown = key;
    if (m_lowerLayer.isNull() || !key.sameGround(m_lowerKey)
        || key.items.size() != m_lowerKey.items.size()) {
        pass.whole = true;
        pass.region = QRegion(rect());
        return pass;
    }
    QList<qsizetype> changed;
    for (qsizetype i = 0; i < key.items.size(); ++i) {
        const DrawnItem &now = key.items[i];
        const DrawnItem &was = m_lowerKey.items[i];
        if (now == was)
            continue;
        // Another item in this place changes what lies over what.
        if (now.item != was.item || now.bounds.isNull() || was.bounds.isNull()) {
            pass.whole = true;
            pass.region = QRegion(rect());
            return pass;
        }
        changed.append(i);
    }
    pass.shown = m_lowerKey;
    pass.drawn.fill(false);
    if (changed.isEmpty())
        return pass;
    // Items drawn anywhere are drawn at each pass.
    int drawing = 0;
    for (qsizetype i = 0; i < key.items.size(); ++i) {
        if (key.items[i].bounds.isNull()) {
            pass.drawn[i] = true;
            ++drawing;
        }
    }
    // Painting in order, bottom up, whatever reaches where a changed item was or is leaves the
    // place as a whole paint would; an item changed but left for later that reaches there is
    // drawn there as it is now, and drawn whole when its turn comes.
    QList<qsizetype> reaching;
    for (qsizetype n = 0; n < changed.size(); ++n) {
        const qsizetype c = changed[n];
        const QRect now = key.items[c].bounds;
        const QRect was = m_lowerKey.items[c].bounds;
        reaching.clear();
        for (qsizetype i = 0; i < key.items.size(); ++i) {
            if (!pass.drawn[i]
                && (key.items[i].bounds.intersects(now) || key.items[i].bounds.intersects(was)))
                reaching.append(i);
        }
        if (n > 0 && drawing + reaching.size() > kLayerItemsPerPaint) {
            pass.more = true;
            break;
        }
        for (const qsizetype i : std::as_const(reaching))
            pass.drawn[i] = true;
        drawing += int(reaching.size());
        pass.region += now;
        pass.region += was;
        pass.shown.items[c] = key.items[c];
    }
    return pass;
}

void CanvasBgView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const DVDMenuRef page = m_host ? m_host->canvasPage() : nullptr;
    m_shownPage = page;
    m_itemsDrawn = 0;
    m_layerItemsDrawn = 0;
    if (!page) {
        painter.fillRect(rect(), QColor::fromRgbF(0.16, 0.16, 0.16));
        dropLowerLayer();
        return;
    }
    ++m_paints;
    // A repaint of a part (redrawItems) draws the items that reach into it; the others keep
    // their pictures and shadows for the next whole repaint.
    const QRegion dirty = event ? event->region() : QRegion(rect());
    const bool whole = QRegion(rect()).subtracted(dirty).isEmpty();
    const DVDMenuItemList items = m_host->sourceArrayForDraw();
    LowerLayerKey key = lowerLayerKey(*page, items);
    const qsizetype lower = key.items.size();
    if (lower == 0) {
        dropLowerLayer();
        paintPageBackground(painter, *page);
    } else {
        LayerPass pass = lowerLayerPass(key);
        if (!pass.region.isEmpty()) {
            const qreal ratio = key.pixelRatio;
            const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
            if (m_lowerLayer.size() != pixels || m_lowerLayer.devicePixelRatio() != ratio) {
                m_lowerLayer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
                m_lowerLayer.setDevicePixelRatio(ratio);
            }
            QPainter layer(&m_lowerLayer);
            // Only where the changed items were and are: on a page whose elements overlap one
            // another, one rectangle around changes far apart spans the page, and every item of
            // the layer would be made and drawn again for a few thumbnails. Painting in order,
            // bottom up, whatever reaches into these places leaves them as a whole paint would.
            if (!pass.whole)
                layer.setClipRegion(pass.region);
            paintPageBackground(layer, *page);
            for (qsizetype i = 0; i < lower; ++i) {
                const DVDMenuItemRef &item = items[i];
                if (!item || !pass.drawn[i])
                    continue;
                ++m_itemsDrawn;
                ++m_layerItemsDrawn;
                Platterkit::render::drawElementImage(
                    layer, *item, lowerItemPicture(item), &m_shadows);
            }
            m_lowerKey = std::move(pass.shown);
            if (pass.more)
                QMetaObject::invokeMethod(
                    this, [this] { update(); }, Qt::QueuedConnection);
        }
        // The layer covers the whole canvas with opaque pixels: what it holds is what painting
        // those items here would leave.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), m_lowerLayer);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        beginPageItems(painter);
    }
    // Shadows come from the cache: a drag moves one item, and the others' shadows, blurred from
    // the same pictures through the same transform, are the same as at the last repaint.
    for (qsizetype i = lower; i < items.size(); ++i) {
        const DVDMenuItemRef &item = items[i];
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
        if (kept->paint != m_paints) {
            m_keptBytes -= kept->image.sizeInBytes();
            kept = m_keptPictures.erase(kept);
        } else {
            ++kept;
        }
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
        // The pictures as the element's picture reads them: a frame's are read on first use, and
        // read before that the keys would change under a picture that has not.
        in.frameImageKey = frame->frameImage().cacheKey();
        in.maskImageKey = frame->maskImage().cacheKey();
    }
    if (const auto button = item.buttonResource()) {
        in.buttonResource = button.get();
        in.buttonPath = button->path();
    }
    in.staticImageKey = item.menuStaticImage().cacheKey();
    in.validStaticImageKey = item.validStaticImage().cacheKey();
    if (const auto *title = dynamic_cast<const DVDTitleData *>(jump.get())) {
        const MediaDataList clips = title->mediaArray();
        if (const MediaDataRef clip = clips.isEmpty() ? nullptr : clips.first()) {
            in.clip = clip.get();
            in.clipPreviewGeneration = clip->previewGeneration();
            // The pixels the element's picture is drawn at, as its bitmap makes them: what counts
            // is whether the thumbnail shows in the picture, not how it came (a copy the preview
            // made at its own size, a thumbnail a save made on its thread).
            const QRectF canvas = Platterkit::render::integralRect(QRectF(QPointF(0, 0), in.size));
            in.showsThumbnail
                = title->showsCanvasThumbnail(Platterkit::render::bitmapPixelSize(canvas.size()));
        }
    }
    return in;
}

std::optional<CanvasBgView::PictureInputs> CanvasBgView::sharedLook(const PictureInputs &inputs)
{
    // A title waiting for its thumbnail, without a still, shows its frame over black: what it
    // leads to is not in its picture.
    if (!inputs.keepable || !inputs.clip || inputs.showsThumbnail || inputs.staticImageKey != 0
        || inputs.validStaticImageKey != 0 || !inputs.buttonPath.isEmpty())
        return std::nullopt;
    PictureInputs look = inputs;
    look.jump = nullptr;
    look.clip = nullptr;
    look.clipPreviewGeneration = 0;
    look.frameResource = nullptr;
    return look;
}

QImage CanvasBgView::lookPicture(const DVDMenuItemRef &item, const PictureInputs &look)
{
    const auto *title = dynamic_cast<const DVDTitleData *>(item->jump().get());
    if (!title)
        return QImage();
    const QSize drawn = Platterkit::render::bitmapPixelSize(
        Platterkit::render::integralRect(QRectF(QPointF(0, 0), look.size)).size());
    for (const SharedLook &shared : std::as_const(m_looks)) {
        // Asked for as making the item's own picture asks for it, so that it comes; come
        // meanwhile, it is the item's own picture that shows it.
        if (shared.look == look)
            return title->canvasPreviewImage(drawn).isNull() ? shared.image : QImage();
    }
    ++m_picturesMade;
    const QImage image = item->imageAtTime(kCanvasTimeUs);
    // Made while the thumbnail came, the picture is the item's own.
    if (sharedLook(pictureInputs(*item)) != look)
        return image;
    if (m_looks.size() >= kSharedLooks)
        m_looks.removeFirst();
    m_looks.append({look, image});
    return image;
}

QImage CanvasBgView::lowerItemPicture(const DVDMenuItemRef &item)
{
    const auto kept = m_keptPictures.find(item.get());
    if (kept != m_keptPictures.end()) {
        // Drawn into the layer, it stays only while a paint draws it on top.
        if (kept->inputs == pictureInputs(*item) && kept->inputs.keepable)
            return kept->image;
        m_keptBytes -= kept->image.sizeInBytes();
        m_keptPictures.erase(kept);
    }
    if (const auto look = sharedLook(pictureInputs(*item))) {
        const QImage shared = lookPicture(item, *look);
        if (!shared.isNull())
            return shared;
    }
    ++m_picturesMade;
    return item->imageAtTime(kCanvasTimeUs);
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
        m_keptBytes -= kept->image.sizeInBytes();
        m_keptPictures.erase(kept);
    }
    ++m_picturesMade;
    // The inputs are read before the picture: a picture asked for while its source is still
    // pending is kept under the pending state, and made again once that changes.
    const PictureInputs inputs = pictureInputs(*item);
    QImage image = item->imageAtTime(kCanvasTimeUs);
    if (m_reusePictures || inputs.keepable)
        keepPicture(item, inputs, image);
    return image;
}

void CanvasBgView::keepPicture(const DVDMenuItemRef &item,
                               const PictureInputs &inputs,
                               const QImage &image)
{
    // Past the bound nothing kept makes room: a whole repaint lets go of every picture it did not
    // draw, so what is kept then is what that repaint drew, and will draw again at the next;
    // dropping one of those for a picture drawn later only moves the making around.
    const qint64 bytes = image.sizeInBytes();
    if (m_keptBytes + bytes > kKeptPictureBytes)
        return;
    m_keptPictures.insert(item.get(), {item, inputs, image, m_paints});
    m_keptBytes += bytes;
}
