#include "app/production/PreviewPageComposer.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuPageLayers.h"
#include "Platterkit/render/MenuPageRenderer.h"
#include "Platterkit/render/MenuTimes.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/production/DVDMenuVideoFrameImage.h"
#include "platform/MainThread.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <atomic>
#include <mutex>
#include <utility>

namespace Discwright {

namespace {

// The time a picture spends making stills that are not there yet; the rest wait for the next
// picture, so that the page shows at once and its titles fill in as they are made.
constexpr qint64 kStillBudgetMs = 250;

// The still a moving element keeps on a page of too many: its title's thumbnail, as the page
// list shows the page. A clip of the copy takes the thumbnail its project's clip had made; one
// that has none makes it when asked, with its decoders released right after.
QImage stillOfElement(DVDMenuItem &item)
{
    return item.imageAtTime(Platterkit::render::kThumbnailTimeUs);
}

// Held while a preview page is drawn. The clip of a page played again (the Menu button while the
// page plays) draws the same page as the clip it replaced, whose job may not have ended: a page's
// lazily loaded pictures must not be loaded by two threads at once.
std::mutex &drawingLock()
{
    static std::mutex lock;
    return lock;
}

// The element's still can be drawn without decoding anything.
bool stillIsCheap(const DVDMenuItem &item)
{
    const auto title = platform::objectCast<DVDTitleData>(item.jump());
    const MediaDataRef clip = title ? title->mediaArray().value(0) : nullptr;
    return !clip || !clip->isPreviewPending();
}

} // namespace

// The page and what the drawing keeps between pictures. The job that draws holds it; only one
// draws at a time (drawingLock); the main thread reads the two atomics alone.
struct PreviewPageComposer::Page
{
    explicit Page(DVDMenuVideoRef pageVideo)
        : video(std::move(pageVideo))
    {}

    Reelsmith::imaging::Image draw(int64_t timeUs, const JobToken &token);

    const DVDMenuVideoRef video;
    std::atomic<bool> stillElements{false};
    std::atomic<int> stillsToMake{0};

    // Guarded by drawingLock from here on.
    bool prepared = false;
    // The moving elements with the picture each keeps (null until made), when there are too many
    // to move.
    QHash<const DVDMenuItem *, QImage> stills;
    // The whole page once every still is made, when nothing else on it moves.
    QImage whole;

private:
    void makeStills(DVDMenu &menu, const JobToken &token);
    QImage drawWithStills(DVDMenu &menu, int64_t timeUs, const JobToken &token);
};

Reelsmith::imaging::Image PreviewPageComposer::Page::draw(int64_t timeUs, const JobToken &token)
{
    std::lock_guard guard(drawingLock());
    const std::shared_ptr<DVDMenu> menu = video ? video->menu() : nullptr;
    if (!menu)
        return {};
    if (!prepared) {
        prepared = true;
        QHash<const DVDMenuItem *, QImage> moving;
        for (const std::shared_ptr<DVDMenuItem> &item : menu->items()) {
            if (item && Platterkit::render::MenuPageLayers::elementMoves(*item))
                moving.insert(item.get(), QImage());
        }
        if (moving.size() > kMostMovingElements) {
            stills = std::move(moving);
            stillsToMake.store(int(stills.size()));
            stillElements.store(true);
        }
    }
    if (stills.isEmpty()) {
        const DVDMenuVideoFrameImageRef frame = video->frameImageAtTime(timeUs);
        return frame ? frame->currentEffectImage() : Reelsmith::imaging::Image();
    }
    QImage content = drawWithStills(*menu, timeUs, token);
    if (content.isNull())
        return {};
    return DVDMenuVideoFrameImage::imageWithContent(video->videoOutputSize(), std::move(content))
        ->currentEffectImage();
}

// Every still that costs nothing, then in page order those that must be decoded, until the budget
// is spent.
void PreviewPageComposer::Page::makeStills(DVDMenu &menu, const JobToken &token)
{
    if (stillsToMake.load() == 0)
        return;
    QElapsedTimer spent;
    spent.start();
    for (const std::shared_ptr<DVDMenuItem> &item : menu.items()) {
        if (token.isCancelled())
            return;
        const auto kept = item ? stills.find(item.get()) : stills.end();
        if (kept == stills.end() || !kept->isNull())
            continue;
        if (spent.elapsed() > kStillBudgetMs && !stillIsCheap(*item))
            continue;
        *kept = stillOfElement(*item);
        // An element without a picture at all is made: it is not asked for again.
        if (kept->isNull())
            *kept = QImage(1, 1, QImage::Format_ARGB32_Premultiplied);
        stillsToMake.fetch_sub(1);
    }
}

// The page as pageImageAtTime draws it, the moving elements taken from their stills; one whose
// still is not made yet is left out until it is.
QImage
PreviewPageComposer::Page::drawWithStills(DVDMenu &menu, int64_t timeUs, const JobToken &token)
{
    if (!whole.isNull())
        return whole;
    makeStills(menu, token);
    Platterkit::render::MenuBitmap bitmap(menu.menuSize());
    if (bitmap.isNull())
        return QImage();
    QPainter &painter = *bitmap.painter();
    painter.fillRect(bitmap.bounds(), Qt::black);
    const QList<std::shared_ptr<DVDMenuItem>> items = menu.items();
    const auto drawLayer = [&](bool behind) {
        for (const auto &item : items) {
            if (token.isCancelled())
                return false;
            if (!item || item->itemBehind() != behind)
                continue;
            const auto kept = stills.constFind(item.get());
            const QImage picture = kept == stills.constEnd() ? item->imageAtTime(timeUs) : *kept;
            Platterkit::render::drawElementImage(painter, *item, picture);
        }
        return true;
    };
    if (!drawLayer(true))
        return QImage();
    const QRectF pageRect(QPointF(0, 0), menu.menuSize());
    DLCustomDrawer *drawer = menu.use_menu_drawer() ? menu.customDrawer() : nullptr;
    if (drawer) {
        painter.save();
        drawer->drawInRectAtTime(&painter, pageRect, timeUs);
        painter.restore();
    } else {
        Platterkit::render::drawBackgroundImage(painter,
                                                menu.backgroundImage(),
                                                pageRect,
                                                menu.backgroundImageDrawMode(),
                                                menu.backgroundImageRect());
    }
    if (!drawLayer(false))
        return QImage();
    QImage picture = bitmap.finish();
    // Nothing else moves: every later picture is this one.
    if (!drawer && stillsToMake.load() == 0)
        whole = picture;
    return picture;
}

PreviewPageComposer::PreviewPageComposer(DVDMenuVideoRef video, QObject *receiver)
    : m_page(std::make_shared<Page>(std::move(video)))
    , m_receiver(receiver)
    , m_self(std::make_shared<PreviewPageComposer *>(this))
{}

PreviewPageComposer::~PreviewPageComposer()
{
    m_job.cancel();
    *m_self = nullptr;
}

bool PreviewPageComposer::keepsElementsStill() const
{
    return m_page->stillElements.load();
}

int PreviewPageComposer::stillsToMake() const
{
    return m_page->stillsToMake.load();
}

void PreviewPageComposer::request(int64_t timeUs, Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!done)
        return;
    if (m_running) {
        m_waiting = Waiting{timeUs, std::move(done)};
        return;
    }
    start(Waiting{timeUs, std::move(done)});
}

void PreviewPageComposer::cancel()
{
    DW_ASSERT_MAIN_THREAD(return );
    ++m_generation;
    m_job.cancel();
    m_running = false;
    m_waiting.reset();
    m_done = nullptr;
}

void PreviewPageComposer::start(Waiting next)
{
    if (!m_receiver)
        return;
    m_running = true;
    m_done = std::move(next.done);
    const uint64_t generation = ++m_generation;
    m_job = JobRunner::shared().start(
        m_receiver,
        [self = m_self, page = m_page, generation, timeUs = next.timeUs](
            const JobToken &token) mutable -> JobRunner::Delivery {
            Reelsmith::imaging::Image picture;
            if (!token.isCancelled())
                picture = page->draw(timeUs, token);
            // The page is let go on the main thread, where its clips were made; a composer that
            // went meanwhile hears nothing.
            return [self, generation, picture, page = std::move(page)]() mutable {
                page.reset();
                if (PreviewPageComposer *composer = *self)
                    composer->finished(generation, std::move(picture));
            };
        });
}

void PreviewPageComposer::finished(uint64_t generation, Reelsmith::imaging::Image picture)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Cancelled while it was drawn.
    if (generation != m_generation)
        return;
    m_running = false;
    ++m_composed;
    const Done done = std::exchange(m_done, nullptr);
    std::optional<Waiting> next = std::exchange(m_waiting, std::nullopt);
    if (done)
        done(picture);
    // A request made by done itself is newer than the one that waited.
    if (next && !m_running)
        start(std::move(*next));
}

} // namespace Discwright
