#include "Platterkit/render/MenuPageLayers.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuPageRenderer.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace Platterkit::render {
namespace {

// One thing pageImageAtTime draws, in its order: an element, or the background (null item).
struct Unit
{
    std::shared_ptr<DVDMenuItem> item;
    bool moves = false;
};

DLCustomDrawer *drawerOf(DVDMenu &page)
{
    return page.use_menu_drawer() ? page.customDrawer() : nullptr;
}

std::vector<Unit> unitsOf(DVDMenu &page)
{
    std::vector<Unit> units;
    const QList<std::shared_ptr<DVDMenuItem>> items = page.items();
    const auto addLayer = [&](bool behind) {
        for (const auto &item : items) {
            if (item && item->itemBehind() == behind)
                units.push_back({item, MenuPageLayers::elementMoves(*item)});
        }
    };
    addLayer(true);
    // A custom drawer is the page's slideshow: it changes with the time.
    units.push_back({nullptr, drawerOf(page) != nullptr});
    addLayer(false);
    return units;
}

void drawUnit(QPainter &painter, DVDMenu &page, const Unit &unit, qint64 timeUs)
{
    if (unit.item) {
        drawElementImage(painter, *unit.item, unit.item->imageAtTime(timeUs));
        return;
    }
    const QRectF pageRect(QPointF(0, 0), page.menuSize());
    if (DLCustomDrawer *drawer = drawerOf(page)) {
        painter.save();
        drawer->drawInRectAtTime(&painter, pageRect, timeUs);
        painter.restore();
        return;
    }
    drawBackgroundImage(painter,
                        page.backgroundImage(),
                        pageRect,
                        page.backgroundImageDrawMode(),
                        page.backgroundImageRect());
}

// Frames whose pictures are made ahead of the one laid: enough to cover a picture that now and
// then takes longer than a frame (a key frame, a busy machine), few enough to keep little memory.
constexpr size_t kFramesAhead = 3;

// Where an element's picture lands on a page of the given size (device pixels, top row first),
// when it lands upright and casts no shadow: then it can be drawn apart and laid as a copy. Empty
// otherwise, or when it lands off the page.
QRect uprightPlace(const DVDMenuItem &item, const QSize &page)
{
    if (item.rotation() != 0.0 || item.shadow().isVisible())
        return {};
    const QRectF frame = QTransform(1.0, 0.0, 0.0, -1.0, 0.0, page.height()).mapRect(item.frame());
    if (!std::isfinite(frame.x()) || !std::isfinite(frame.y()) || !std::isfinite(frame.width())
        || !std::isfinite(frame.height()))
        return {};
    // A pixel more each side: the picture's edge pixels are partly covered.
    return frame.toAlignedRect().adjusted(-1, -1, 1, 1).intersected(QRect(QPoint(0, 0), page));
}

// The parts of a transparent layer that hold anything, as one rectangle per band of rows: laying
// the layer there alone leaves every other pixel as it was, as laying it whole would.
std::vector<QRect> opaqueParts(const QImage &layer)
{
    constexpr int kBand = 16;
    std::vector<QRect> parts;
    if (layer.isNull() || layer.format() != QImage::Format_ARGB32_Premultiplied)
        return {layer.rect()};
    for (int top = 0; top < layer.height(); top += kBand) {
        const int bottom = std::min(layer.height(), top + kBand);
        int left = layer.width(), right = -1;
        for (int y = top; y < bottom; ++y) {
            const auto *row = reinterpret_cast<const quint32 *>(layer.constScanLine(y));
            int x = 0;
            while (x < left && row[x] == 0)
                ++x;
            left = std::min(left, x);
            x = layer.width() - 1;
            while (x > right && row[x] == 0)
                --x;
            right = std::max(right, x);
        }
        if (right >= left)
            parts.emplace_back(QPoint(left, top), QPoint(right, bottom - 1));
    }
    return parts;
}

} // namespace

// A moving element's own thread: makes its pictures one after another, in the order asked, so
// that its decoder is only ever used by one thread and always forwards. Owned by the layers; any
// thread may ask, the owner drops and waits.
class MenuPageLayers::ElementThread
{
public:
    ElementThread()
        : m_thread([this] { loop(); })
    {}
    ~ElementThread()
    {
        {
            std::lock_guard guard(m_lock);
            m_pending.clear();
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    ElementThread(const ElementThread &) = delete;
    ElementThread &operator=(const ElementThread &) = delete;

    std::future<Picture> ask(std::function<Picture()> make)
    {
        std::packaged_task<Picture()> task(std::move(make));
        std::future<Picture> result = task.get_future();
        {
            std::lock_guard guard(m_lock);
            m_pending.push_back(std::move(task));
        }
        m_wake.notify_all();
        return result;
    }
    // Drops what has not started and waits for what has: the element is the caller's again.
    void settle()
    {
        std::unique_lock lock(m_lock);
        m_pending.clear();
        m_idle.wait(lock, [this] { return !m_busy; });
    }

private:
    void loop()
    {
        std::unique_lock lock(m_lock);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            std::packaged_task<Picture()> task = std::move(m_pending.front());
            m_pending.pop_front();
            m_busy = true;
            lock.unlock();
            task();
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::packaged_task<Picture()>> m_pending;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};

MenuPageLayers::MenuPageLayers(std::shared_ptr<DVDMenu> page)
    : m_page(std::move(page))
{}

MenuPageLayers::~MenuPageLayers()
{
    settle();
}

void MenuPageLayers::settle()
{
    for (const auto &thread : m_threads) {
        if (thread)
            thread->settle();
    }
    m_ahead.clear();
}

bool MenuPageLayers::elementMoves(DVDMenuItem &item)
{
    if (item.isTextItem() || item.buttonResource() || !item.frameResource())
        return false;
    if (!item.isValid() || !item.validStaticImage().isNull())
        return false;
    return item.jump() != nullptr;
}

void MenuPageLayers::prepare(qint64 timeUs)
{
    m_prepared = true;
    m_steps.clear();
    m_base = QImage();
    if (!m_page)
        return;
    DVDMenu &page = *m_page;
    const std::vector<Unit> units = unitsOf(page);
    size_t next = 0;
    {
        MenuBitmap base(page.menuSize());
        if (base.isNull())
            return;
        base.painter()->fillRect(base.bounds(), Qt::black);
        for (; next < units.size() && !units[next].moves; ++next)
            drawUnit(*base.painter(), page, units[next], timeUs);
        m_base = base.finish();
    }
    while (next < units.size()) {
        Step step{units[next].item, QImage(), {}};
        const size_t firstStill = ++next;
        while (next < units.size() && !units[next].moves)
            ++next;
        if (next > firstStill) {
            MenuBitmap above(page.menuSize());
            for (size_t i = firstStill; i < next && !above.isNull(); ++i)
                drawUnit(*above.painter(), page, units[i], timeUs);
            step.stillAbove = above.finish();
            step.stillAboveParts = opaqueParts(step.stillAbove);
        }
        m_threads.push_back(step.item ? std::make_unique<ElementThread>() : nullptr);
        m_steps.push_back(std::move(step));
    }
}

MenuPageLayers::Frame MenuPageLayers::start(qint64 timeUs)
{
    Frame frame;
    frame.timeUs = timeUs;
    frame.pictures.resize(m_steps.size());
    const QSize page = m_base.size();
    for (size_t i = 0; i < m_steps.size(); ++i) {
        const auto item = m_steps[i].item;
        if (!item)
            continue;
        frame.pictures[i] = m_threads[i]->ask([item, timeUs, page] {
            Picture made;
            made.picture = item->imageAtTime(timeUs);
            const QRect place = uprightPlace(*item, page);
            if (made.picture.isNull() || place.isEmpty())
                return made;
            // Drawn as on the page, moved so that the sprite's corner is the page's pixel at
            // place: a move by whole pixels leaves the filter's sampling as it is.
            QImage sprite(place.size(), QImage::Format_ARGB32_Premultiplied);
            if (sprite.isNull())
                return made;
            sprite.fill(Qt::transparent);
            {
                QPainter painter(&sprite);
                painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                painter.setWorldTransform(QTransform(1.0, 0.0, 0.0, -1.0, 0.0, page.height())
                                          * QTransform::fromTranslate(-place.x(), -place.y()));
                drawElementImage(painter, *item, made.picture);
            }
            made.sprite = std::move(sprite);
            made.at = place.topLeft();
            made.picture = QImage();
            return made;
        });
    }
    return frame;
}

void MenuPageLayers::setFrameClock(qint64 frameRate, qint64 frameTime)
{
    settle();
    m_frameRate = std::max<qint64>(frameRate, 0);
    m_frameTime = std::max<qint64>(frameTime, 0);
}

qint64 MenuPageLayers::nextFrameTime(qint64 timeUs, qint64 gap) const
{
    constexpr qint64 kSecondUs = 1000000;
    if (m_frameRate > 0 && m_frameTime > 0 && timeUs >= 0) {
        // The frame that starts at timeUs, when one does: its start, truncated, is timeUs.
        const qint64 perSecond = m_frameTime * kSecondUs;
        const qint64 index = (timeUs * m_frameRate + perSecond - 1) / perSecond;
        if (index * perSecond / m_frameRate == timeUs)
            return (index + 1) * perSecond / m_frameRate;
    }
    return timeUs + gap;
}

QImage MenuPageLayers::imageAtTime(qint64 timeUs)
{
    if (!m_prepared)
        prepare(timeUs);
    if (m_base.isNull() || m_steps.empty())
        return m_base;
    // Each moving element's picture (a title decoding its clip) is made on a thread of its own
    // while the others are; only laying them on the frame keeps the page's order.
    while (!m_ahead.empty() && m_ahead.front().timeUs < timeUs)
        m_ahead.pop_front();
    Frame pictures;
    if (!m_ahead.empty() && m_ahead.front().timeUs == timeUs) {
        pictures = std::move(m_ahead.front());
        m_ahead.pop_front();
    } else {
        settle();
        pictures = start(timeUs);
    }
    std::vector<Picture> made(m_steps.size());
    for (size_t i = 0; i < m_steps.size(); ++i) {
        if (pictures.pictures[i].valid())
            made[i] = pictures.pictures[i].get();
    }
    // The next frames are most likely the next ones of the frame clock, or further on by as much
    // as this one was from the one before: their pictures are made while this frame is laid and
    // encoded.
    const qint64 gap = m_lastTimeUs >= 0 ? timeUs - m_lastTimeUs : 0;
    m_lastTimeUs = timeUs;
    if (gap > 0) {
        qint64 next = m_ahead.empty() ? timeUs : m_ahead.back().timeUs;
        if (!m_ahead.empty() && m_ahead.front().timeUs != nextFrameTime(timeUs, gap)) {
            // Started at another step: dropped, and the pictures start again from here.
            settle();
            next = timeUs;
        }
        while (m_ahead.size() < kFramesAhead) {
            next = nextFrameTime(next, gap);
            m_ahead.push_back(start(next));
        }
    }
    QImage frame = m_base.copy();
    {
        QPainter painter(&frame);
        // As MenuBitmap sets up every page drawing.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        applyYUpTransform(painter, frame.height());
        for (size_t i = 0; i < m_steps.size(); ++i) {
            const Step &step = m_steps[i];
            if (!step.item) {
                drawUnit(painter, *m_page, Unit{step.item, true}, timeUs);
            } else if (!made[i].sprite.isNull()) {
                painter.save();
                painter.resetTransform();
                painter.drawImage(made[i].at, made[i].sprite);
                painter.restore();
            } else {
                drawElementImage(painter, *step.item, made[i].picture);
            }
            if (!step.stillAbove.isNull()) {
                painter.save();
                painter.resetTransform();
                for (const QRect &part : step.stillAboveParts)
                    painter.drawImage(part.topLeft(), step.stillAbove, part);
                painter.restore();
            }
        }
    }
    return frame;
}

} // namespace Platterkit::render
