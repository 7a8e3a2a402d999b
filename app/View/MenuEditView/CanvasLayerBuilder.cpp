#include "app/View/MenuEditView/CanvasLayerBuilder.h"

#include "Platterkit/render/MenuPageRenderer.h"
#include "Platterkit/render/ShadowCache.h"
#include "platform/MainThread.h"

#include <QPainter>

namespace {

// What a title picture is made of, by the pictures' keys: titles whose parts have the same keys
// show the same pixels.
struct PictureKey
{
    QSizeF frameSize;
    double roundValue = 0.0;
    bool behind = false;
    bool drawFrame = false;
    bool layout = false;
    qint64 frame = 0;
    qint64 mask = 0;
    qint64 fill = 0;

    bool operator==(const PictureKey &) const = default;
};

PictureKey keyOf(const Platterkit::render::ElementPictureParts &parts)
{
    return {parts.frameSize,
            parts.roundValue,
            parts.behind,
            parts.drawFrame,
            parts.layout,
            parts.frameImage.cacheKey(),
            parts.maskImage.cacheKey(),
            parts.fill.cacheKey()};
}

// The pictures made last kept for the next items: enough for the few looks a page of titles
// waiting for their thumbnails shows, never a page's worth. Between jobs only those that served
// more than one item stay: a title showing its own thumbnail shares its picture with none, and
// eight of those kept 1.3 MB for a page of a thousand titles.
constexpr qsizetype kSharedPictures = 8;

} // namespace

struct CanvasLayerBuilder::Kept
{
    // A thousand titles of one frame and size share a few casts.
    Platterkit::render::ShadowCache shadows{16 * 1024 * 1024};
    struct Shared
    {
        PictureKey key;
        QImage picture;
        // Items drawn from it since it was made.
        int uses = 1;
    };
    QList<Shared> pictures;

    // At a job's end: lets go of the pictures that served one item only.
    void dropUnshared()
    {
        pictures.removeIf([](const Shared &shared) { return shared.uses < 2; });
    }

    QImage picture(const Platterkit::render::ElementPictureParts &parts, int *made)
    {
        if (!parts.title)
            return parts.picture;
        const PictureKey key = keyOf(parts);
        for (qsizetype i = 0; i < pictures.size(); ++i) {
            if (pictures[i].key == key) {
                ++pictures[i].uses;
                if (i + 1 < pictures.size())
                    pictures.move(i, pictures.size() - 1);
                return pictures.last().picture;
            }
        }
        ++*made;
        const QImage picture = Platterkit::render::makeElementPicture(parts);
        if (pictures.size() >= kSharedPictures)
            pictures.removeFirst();
        pictures.append({key, picture, 1});
        return picture;
    }
};

CanvasLayerBuilder::CanvasLayerBuilder(std::function<void(const Result &)> delivered,
                                       QObject *parent)
    : QObject(parent)
    , m_delivered(std::move(delivered))
    , m_kept(std::make_shared<Kept>())
{}

CanvasLayerBuilder::~CanvasLayerBuilder()
{
    // The job's delivery finds no receiver; what it drew goes with it.
    m_job.cancel();
}

void CanvasLayerBuilder::build(Snapshot snapshot)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_running) {
        m_next = std::move(snapshot);
        m_job.cancel();
        return;
    }
    start(std::move(snapshot));
}

void CanvasLayerBuilder::cancel()
{
    DW_ASSERT_MAIN_THREAD(return );
    m_next.reset();
    m_wanted = 0;
    m_job.cancel();
}

void CanvasLayerBuilder::start(Snapshot snapshot)
{
    m_running = true;
    const quint64 generation = ++m_generation;
    m_wanted = generation;
    // The job holds what the jobs keep until it ends, and hands it back with its delivery.
    std::shared_ptr<Kept> kept = std::move(m_kept);
    m_job = Discwright::JobRunner::shared().start(
        this,
        [this, generation, snapshot = std::move(snapshot), kept](
            const Discwright::JobToken &token) -> Discwright::JobRunner::Delivery {
            Result made = draw(snapshot, *kept, [&token] { return token.isCancelled(); });
            std::optional<Result> result;
            if (!made.layer.isNull())
                result = std::move(made);
            return [this, generation, result = std::move(result), kept] {
                m_kept = kept;
                ended(generation, result);
            };
        },
        [this, generation](const QString &) {
            m_kept = std::make_shared<Kept>();
            ended(generation, std::nullopt);
        });
}

void CanvasLayerBuilder::ended(quint64 generation, const std::optional<Result> &result)
{
    m_running = false;
    if (result) {
        m_shadowsMade = result->shadowsMade;
        m_shadowBytes = result->shadowBytes;
        m_pictureBytes = result->pictureBytes;
    }
    if (m_next) {
        Snapshot next = std::move(*m_next);
        m_next.reset();
        start(std::move(next));
        return;
    }
    if (!result || generation != m_wanted)
        return;
    if (result->offMainThread)
        ++m_buildsOffMainThread;
    m_delivered(*result);
}

void CanvasLayerBuilder::beginPageItems(QPainter &painter, const Ground &ground)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(ground.transform);
    painter.setClipRect(ground.pageRect,
                        painter.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

void CanvasLayerBuilder::paintGround(QPainter &painter, const Ground &ground)
{
    painter.fillRect(ground.canvasRect, QColor::fromRgbF(0.16, 0.16, 0.16));
    beginPageItems(painter, ground);
    painter.fillRect(ground.pageRect, Qt::black);
    Platterkit::render::drawBackgroundImage(
        painter, ground.background, ground.pageRect, ground.backgroundMode, ground.backgroundPart);
}

CanvasLayerBuilder::Result
CanvasLayerBuilder::draw(const Snapshot &snapshot, Kept &kept, const std::function<bool()> &stop)
{
    Result result;
    result.offMainThread = !platform::isMainThread();
    const bool whole = snapshot.base.isNull();
    QImage layer(snapshot.pixels, QImage::Format_ARGB32_Premultiplied);
    if (layer.isNull())
        return {};
    layer.setDevicePixelRatio(snapshot.pixelRatio);
    {
        // Drawn unclipped, as a whole layer is, also when only a part changed: where a clip cuts a
        // picture drawn scaled, its last pixels before the cut are blended by other means than
        // those inside, and come out a shade apart from the picture a whole paint leaves there.
        // Only the items that reach the part are drawn; what lies outside it is the layer before.
        QPainter painter(&layer);
        paintGround(painter, snapshot.ground);
        for (qsizetype i = 0; i < snapshot.items.size(); ++i) {
            if (stop && stop())
                return {};
            const Item &item = snapshot.items[i];
            if (whole && i == snapshot.belowItem)
                result.below = layer.copy();
            const QImage picture = kept.picture(item.parts, &result.picturesMade);
            Platterkit::render::drawElementImage(
                painter, item.frame, item.rotation, item.shadow, picture, &kept.shadows);
            ++result.itemsDrawn;
        }
    }
    if (whole && snapshot.belowItem >= snapshot.items.size())
        result.below = layer.copy();
    if (!whole) {
        // Opaque pixels copied as they are, wherever the clip cuts them.
        QPainter painter(&layer);
        painter.setClipRegion(
            QRegion(QRect(QPoint(0, 0), snapshot.pixels)).subtracted(snapshot.region));
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, 0), snapshot.base);
    }
    // The casts the whole layer drew are the ones it will draw again.
    if (whole)
        kept.shadows.dropUnused();
    kept.dropUnshared();
    for (const Kept::Shared &shared : std::as_const(kept.pictures))
        result.pictureBytes += shared.picture.sizeInBytes();
    result.shadowsMade = kept.shadows.castsMade();
    result.shadowBytes = kept.shadows.bytes();
    result.layer = layer;
    return result;
}
