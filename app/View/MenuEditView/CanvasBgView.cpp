#include "app/View/MenuEditView/CanvasBgView.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "Platterkit/render/MenuGeometry.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/CanvasGeometry.h"
#include "app/View/MenuEditView/MenuCanvasHost.h"
#include "app/View/MenuEditView/ShapeView.h"
#include "platform/MainThread.h"

#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QtMath>
#include <algorithm>
#include <limits>
#include <utility>

namespace {

// The slideshow drawer reads the largest time as its first picture.
constexpr qint64 kCanvasTimeUs = std::numeric_limits<qint64>::max();

// How a title fills its element's bitmap at the canvas's time (DVDTitleData's
// itemFillImageAtTimeContext, when the element offers no still of its own): the element's picture
// when it has one, else the title's thumbnail at the bitmap's pixels, asked for (and drawn black
// meanwhile) when it is not there yet. Other targets draw themselves.
std::optional<QImage> titleFill(QObject *target, DVDMenuItem &item, const QSize &pixels)
{
    const auto *title = dynamic_cast<const DVDTitleData *>(target);
    if (!title)
        return std::nullopt;
    return title->stillFill(item, pixels);
}

} // namespace

CanvasBgView::CanvasBgView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("canvasBgView"));
    setMinimumSize(200, 120);
    m_shapeView = new ShapeView(this);
    m_shapeView->setGeometry(rect());
    m_shapeView->lower();
    m_layerBuilder = new CanvasLayerBuilder(
        [this](const CanvasLayerBuilder::Result &result) { layerArrived(result); }, this);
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
        forgetLowerLayerItems();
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

void CanvasBgView::setKeptPictureBound(qint64 bytes)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_keptBound = std::max<qint64>(bytes, 0);
    dropKeptPictures();
    dropLowerLayer();
    update();
}

qint64 CanvasBgView::keptPictureBoundOverLayer() const
{
    const qreal ratio = devicePixelRatioF();
    const qint64 layerBytes = qint64(qCeil(width() * ratio)) * qCeil(height() * ratio) * 4;
    return std::min(m_keptBound, layerBytes);
}

void CanvasBgView::liftItems(const DVDMenuItemList &items)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_reusePictures)
        return;
    QList<const DVDMenuItem *> lifted;
    for (const DVDMenuItemRef &item : items) {
        if (item)
            lifted.append(item.get());
    }
    if (lifted == m_lifted)
        return;
    m_lifted = std::move(lifted);
    update();
}

qsizetype CanvasBgView::liftedItemCount() const
{
    return std::count_if(m_lowerKey.items.cbegin(),
                         m_lowerKey.items.cend(),
                         [](const DrawnItem &drawn) { return drawn.lifted; });
}

void CanvasBgView::dropKeptPictures()
{
    m_keptPictures.clear();
    m_keptBytes = 0;
}

void CanvasBgView::dropLowerLayer()
{
    m_layerMore = false;
    m_lowerLayer = QImage();
    m_lowerBelow = QImage();
    m_lowerKey = LowerLayerKey();
    m_layerBuilder->cancel();
    m_layerBuild = LayerBuild();
}

void CanvasBgView::forgetLowerLayerItems()
{
    m_layerMore = false;
    m_lowerKey.items.clear();
    m_lowerBelow = QImage();
    m_layerBuilder->cancel();
    m_layerBuild = LayerBuild();
}

void CanvasBgView::layerArrived(const CanvasLayerBuilder::Result &result)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_layerBuild.pending)
        return;
    m_lowerLayer = result.layer;
    m_lowerBelow = result.below;
    m_lowerKey = std::move(m_layerBuild.shown);
    m_layerItemsDrawn = result.itemsDrawn;
    m_layerItemsDrawnInAll += result.itemsDrawn;
    m_layerMore = m_layerBuild.more;
    m_picturesMade += result.picturesMade;
    const bool whole = m_layerBuild.whole;
    const QRegion region = m_layerBuild.region;
    m_layerBuild = LayerBuild();
    // Shown where it changed; a paint there takes the next snapshot when items were left over.
    if (whole)
        update();
    else
        update(region);
}

void CanvasBgView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refitting on resize keeps the whole page in view; the frames in menu space stay as they are.
    m_transform = CanvasGeometry::menuTransform(menuBgRect().size(), QSizeF(size()));
    m_shapeView->setGeometry(rect());
}

CanvasLayerBuilder::Ground CanvasBgView::ground(DVDMenu &page) const
{
    CanvasLayerBuilder::Ground ground;
    ground.canvasRect = rect();
    ground.transform = m_transform;
    ground.pageRect = menuBgRect();
    ground.background = page.backgroundImage();
    ground.backgroundMode = page.backgroundImageDrawMode();
    ground.backgroundPart = page.backgroundImageRect();
    return ground;
}

void CanvasBgView::paintPageBackground(QPainter &painter, DVDMenu &page)
{
    DLCustomDrawer *drawer = page.use_menu_drawer() ? page.customDrawer() : nullptr;
    CanvasLayerBuilder::Ground under = ground(page);
    if (drawer)
        under.background = QImage();
    CanvasLayerBuilder::paintGround(painter, under);
    if (drawer) {
        painter.save();
        drawer->drawInRectAtTime(&painter, under.pageRect, kCanvasTimeUs);
        painter.restore();
    }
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
    const auto firstKept = [&](qint64 bound) {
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
            if (bytes + picture > bound)
                break;
            bytes += picture;
        }
        return lower;
    };
    if (firstKept(m_keptBound) == 0)
        return key;
    const qsizetype lower = firstKept(keptPictureBoundOverLayer());
    if (lower == 0)
        return key;
    for (qsizetype i = 0; i < lower; ++i) {
        const DVDMenuItemRef &item = items[i];
        if (!item) {
            key.items.append(DrawnItem());
            continue;
        }
        if (m_lifted.contains(item.get())) {
            DrawnItem lifted;
            lifted.item = item.get();
            lifted.lifted = true;
            key.items.append(lifted);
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
    // A layer that leaves items out for a drag keeps the picture under them, which only a whole
    // layer draws.
    if (!changed.isEmpty()
        && std::any_of(key.items.cbegin(), key.items.cend(), [](const DrawnItem &drawn) {
               return drawn.lifted;
           })) {
        pass.whole = true;
        pass.region = QRegion(rect());
        return pass;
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
        if (n > 0 && drawing + reaching.size() > kLayerItemsPerBuild) {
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

void CanvasBgView::requestLowerLayer(DVDMenu &page,
                                     const DVDMenuItemList &items,
                                     const LowerLayerKey &key)
{
    m_layerMore = false;
    if (m_layerBuild.pending && m_layerBuild.wanted == key)
        return;
    // Taken against the layer shown: a layer being drawn toward another key is superseded.
    LayerPass pass = lowerLayerPass(key);
    if (pass.region.isEmpty()) {
        // What is shown is what is wanted (an edit undone while its layer was drawn).
        m_layerBuilder->cancel();
        m_layerBuild = LayerBuild();
        return;
    }
    CanvasLayerBuilder::Snapshot snapshot;
    snapshot.pixelRatio = key.pixelRatio;
    snapshot.pixels = QSize(qCeil(width() * key.pixelRatio), qCeil(height() * key.pixelRatio));
    snapshot.ground = ground(page);
    if (!pass.whole) {
        snapshot.base = m_lowerLayer;
        snapshot.region = pass.region;
    }
    for (qsizetype i = 0; i < key.items.size(); ++i) {
        const DVDMenuItemRef &item = items[i];
        if (key.items[i].lifted && snapshot.belowItem < 0)
            snapshot.belowItem = snapshot.items.size();
        if (!item || !pass.drawn[i] || key.items[i].lifted)
            continue;
        snapshot.items.append(
            {layerPictureParts(item), item->frame(), item->rotation(), item->shadow()});
    }
    m_layerBuild.pending = true;
    m_layerBuild.wanted = key;
    m_layerBuild.shown = std::move(pass.shown);
    m_layerBuild.region = pass.region;
    m_layerBuild.whole = pass.whole;
    m_layerBuild.more = pass.more;
    m_layerBuilder->build(std::move(snapshot));
}

void CanvasBgView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const DVDMenuRef page = m_host ? m_host->canvasPage() : nullptr;
    m_shownPage = page;
    m_itemsDrawn = 0;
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
    const LowerLayerKey key = lowerLayerKey(*page, items);
    const qsizetype lower = key.items.size();
    if (lower == 0) {
        dropLowerLayer();
        paintPageBackground(painter, *page);
    } else {
        requestLowerLayer(*page, items, key);
        if (!m_lowerLayer.isNull() && key.sameGround(m_lowerKey)) {
            // The layer covers the whole canvas with opaque pixels: what it holds is what
            // painting those items here would leave.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPointF(0, 0), m_lowerLayer);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            CanvasLayerBuilder::beginPageItems(painter, ground(*page));
            paintLiftedItems(painter, *page, items);
        } else {
            // Until the first layer of this page and geometry comes.
            paintPageBackground(painter, *page);
        }
    }
    // Over a layer (a page of many items) the pictures not kept yet are made for a bounded time a
    // paint, the rest by the paints after it, asked for at once: the first paint of a thousand
    // titles would make hundreds. A drag makes what it moves at once.
    const bool bounded = lower > 0 && !m_reusePictures;
    QElapsedTimer making;
    making.start();
    const quint64 keptBefore = m_picturesKept;
    bool left = false;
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
        // Only pictures that will be kept wait: one made afresh at each paint (a text's) is
        // made now, and a paint that kept none leaves nothing, so that the paints end.
        if (bounded && m_picturesKept > keptBefore && making.elapsed() >= kPictureMakingMsPerPaint
            && waitsForKeptPicture(*item)) {
            left = true;
            continue;
        }
        ++m_itemsDrawn;
        Platterkit::render::drawElementImage(painter, *item, itemPicture(item), &m_shadows);
    }
    // A paint of a part leaves what an earlier one left outside it.
    m_picturesLeft = left || (!whole && m_picturesLeft);
    if (left)
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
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
    if (!on) {
        dropKeptPictures();
        m_liftedPictures.clear();
        m_liftedBytes = 0;
        if (!m_lifted.isEmpty()) {
            m_lifted.clear();
            update();
        }
    }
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

Platterkit::render::ElementPictureParts CanvasBgView::layerPictureParts(const DVDMenuItemRef &item)
{
    const auto kept = m_keptPictures.find(item.get());
    if (kept != m_keptPictures.end()) {
        // Drawn into the layer, it stays only while a paint draws it on top.
        if (kept->inputs == pictureInputs(*item) && kept->inputs.keepable) {
            Platterkit::render::ElementPictureParts parts;
            parts.picture = kept->image;
            return parts;
        }
        m_keptBytes -= kept->image.sizeInBytes();
        m_keptPictures.erase(kept);
    }
    // A title's picture is made by the builder (and counted there); what is a picture already
    // (a button's) counts as made here, as making it would.
    if (auto parts = Platterkit::render::elementPictureParts(*item, kCanvasTimeUs, titleFill)) {
        if (!parts->title)
            ++m_picturesMade;
        return *parts;
    }
    ++m_picturesMade;
    Platterkit::render::ElementPictureParts parts;
    parts.picture = item->imageAtTime(kCanvasTimeUs);
    return parts;
}

bool CanvasBgView::waitsForKeptPicture(const DVDMenuItem &item) const
{
    const PictureInputs inputs = pictureInputs(item);
    if (!inputs.keepable)
        return false;
    const auto kept = m_keptPictures.constFind(&item);
    return kept == m_keptPictures.cend() || kept->inputs != inputs;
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
    if (m_keptBytes + bytes > m_keptBound)
        return;
    m_keptPictures.insert(item.get(), {item, inputs, image, m_paints});
    m_keptBytes += bytes;
    ++m_picturesKept;
}

void CanvasBgView::paintLiftedItems(QPainter &painter, DVDMenu &page, const DVDMenuItemList &items)
{
    const qsizetype layerItems = std::min(m_lowerKey.items.size(), items.size());
    const auto isLifted = [&](qsizetype i) {
        return items[i] && m_lowerKey.items[i].lifted && m_lowerKey.items[i].item == items[i].get();
    };
    QList<qsizetype> lifted;
    QRegion where;
    for (qsizetype i = 0; i < layerItems; ++i) {
        if (!isLifted(i))
            continue;
        lifted.append(i);
        const QRect bounds = Platterkit::render::elementDeviceBounds(*items[i], m_transform);
        where += bounds.isNull() ? rect() : bounds;
    }
    if (lifted.isEmpty())
        return;
    // In painting order from the lowest lifted item: the lifted ones, and the layer's items that
    // reach where they are now and so lie over them there.
    QList<qsizetype> order;
    bool covered = false;
    for (qsizetype i = lifted.first(); i < layerItems; ++i) {
        if (!items[i])
            continue;
        if (!isLifted(i)) {
            const QRect bounds = Platterkit::render::elementDeviceBounds(*items[i], m_transform);
            if (!bounds.isNull() && !where.intersects(bounds))
                continue;
            covered = true;
        }
        order.append(i);
    }
    if (!covered || m_lowerBelow.isNull()) {
        // Nothing of the layer lies over them: drawn over it, they leave what a whole paint does.
        for (const qsizetype i : std::as_const(lifted)) {
            ++m_itemsDrawn;
            Platterkit::render::drawElementImage(
                painter, *items[i], liftedPicture(items[i], true), &m_shadows);
        }
        return;
    }
    // Drawn unclipped onto the layer under them and copied in where they are: the items of the
    // layer there are drawn over them as a whole paint draws them, and once only.
    QImage place = m_lowerBelow;
    {
        QPainter under(&place);
        CanvasLayerBuilder::beginPageItems(under, ground(page));
        for (const qsizetype i : std::as_const(order)) {
            ++m_itemsDrawn;
            Platterkit::render::drawElementImage(
                under, *items[i], liftedPicture(items[i], isLifted(i)), &m_shadows);
        }
    }
    painter.save();
    painter.resetTransform();
    painter.setClipRegion(where);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), place);
    painter.restore();
}

QImage CanvasBgView::liftedPicture(const DVDMenuItemRef &item, bool lifted)
{
    const QSizeF size = item->frame().size();
    const auto found = m_liftedPictures.find(item.get());
    if (found != m_liftedPictures.end()) {
        if (found->size == size)
            return found->image;
        if (!found->lifted)
            m_liftedBytes -= found->image.sizeInBytes();
        m_liftedPictures.erase(found);
    }
    ++m_picturesMade;
    const QImage image = item->imageAtTime(kCanvasTimeUs);
    // Between a drag's end and the layer that puts them back, the pictures are made afresh.
    if (!m_reusePictures)
        return image;
    // The moving items' pictures are kept whatever their size (a drag moves a few); those of the
    // layer's items they pass under, within the kept pictures' bound.
    const qint64 bytes = image.sizeInBytes();
    if (!lifted) {
        if (m_liftedBytes + bytes > m_keptBound)
            return image;
        m_liftedBytes += bytes;
    }
    m_liftedPictures.insert(item.get(), {size, image, lifted});
    return image;
}
