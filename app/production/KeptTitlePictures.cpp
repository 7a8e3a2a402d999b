#include "app/production/KeptTitlePictures.h"

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/production/SegmentsMovie.h"

#include <QHash>
#include <algorithm>

namespace Discwright {

namespace {

std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

QHash<const LMFFMovie *, std::weak_ptr<KeptTitlePictures>> &registry()
{
    static QHash<const LMFFMovie *, std::weak_ptr<KeptTitlePictures>> stores;
    return stores;
}

int64_t bytesOf(const QImage &picture)
{
    return int64_t(picture.sizeInBytes());
}

} // namespace

KeptTitlePictures::KeptTitlePictures(int64_t byteBudget, int64_t frameUs, int64_t pageUs)
    : m_budget(std::max<int64_t>(byteBudget, 0))
    , m_frameUs(std::max<int64_t>(frameUs, 1))
    , m_pageUs(std::max<int64_t>(pageUs, 0))
{}

KeptTitlePictures::~KeptTitlePictures()
{
    std::lock_guard guard(registryLock());
    auto &stores = registry();
    for (auto it = stores.begin(); it != stores.end();) {
        // Expired by now: this store is being destroyed.
        if (it.value().expired())
            it = stores.erase(it);
        else
            ++it;
    }
}

std::shared_ptr<KeptTitlePictures> KeptTitlePictures::forMovie(const LMFFMovie *movie)
{
    if (!movie)
        return nullptr;
    std::lock_guard guard(registryLock());
    return registry().value(movie).lock();
}

void KeptTitlePictures::attach(const LMFFMovie *movie)
{
    if (!movie)
        return;
    {
        std::lock_guard guard(m_lock);
        m_clips.try_emplace(movie);
    }
    std::lock_guard guard(registryLock());
    registry().insert(movie, weak_from_this());
}

void KeptTitlePictures::titleStarted(const LMFFMovie *movie)
{
    std::lock_guard guard(m_lock);
    const auto found = m_clips.find(movie);
    if (found == m_clips.end())
        return;
    ++found->second.running;
    found->second.ended = false;
}

void KeptTitlePictures::titleEnded(const LMFFMovie *movie)
{
    {
        std::lock_guard guard(m_lock);
        const auto found = m_clips.find(movie);
        if (found == m_clips.end())
            return;
        Clip &clip = found->second;
        clip.running = std::max(clip.running - 1, 0);
        if (clip.running == 0) {
            clip.ended = true;
            clip.expected = false;
        }
    }
    m_changed.notify_all();
}

bool KeptTitlePictures::wants(const Clip &clip, int64_t sourceTime) const
{
    // A picture whose stretch reaches into the wanted one may be the one a question finds.
    return clip.wanted && !clip.givenUp && sourceTime + m_frameUs > clip.from
           && sourceTime < clip.until && sourceTime + m_frameUs > clip.asked;
}

int64_t KeptTitlePictures::share() const
{
    int64_t clips = 0;
    for (const auto &[movie, clip] : m_clips) {
        if (clip.wanted && !clip.givenUp)
            ++clips;
    }
    return m_budget / std::max<int64_t>(clips, 1);
}

void KeptTitlePictures::dropBefore(Clip &clip, int64_t sourceTime)
{
    auto end = clip.pictures.lower_bound(sourceTime);
    for (auto it = clip.pictures.begin(); it != end; ++it) {
        m_bytes -= bytesOf(it->second);
        clip.bytes -= bytesOf(it->second);
    }
    clip.pictures.erase(clip.pictures.begin(), end);
}

void KeptTitlePictures::giveUp(Clip &clip)
{
    clip.givenUp = true;
    m_bytes -= clip.bytes;
    clip.bytes = 0;
    clip.pictures.clear();
    m_changed.notify_all();
}

void KeptTitlePictures::offer(const LMFFMovie &movie,
                              int64_t sourceTime,
                              const AVFrame *decoded,
                              LMFFMovie &decoding)
{
    QSize fill;
    std::shared_ptr<std::mutex> scratchLock;
    std::shared_ptr<LMMovieImage> scratch;
    {
        std::unique_lock guard(m_lock);
        const auto found = m_clips.find(&movie);
        if (found == m_clips.end())
            return;
        Clip &clip = found->second;
        // A title ahead of the page by its share of the budget waits for the page to take its
        // pictures: the page waits only for pictures that no title holds back, so both go on.
        while (!m_stopped && wants(clip, sourceTime) && clip.bytes >= share())
            m_changed.wait(guard);
        if (!m_stopped && wants(clip, sourceTime)) {
            fill = clip.fill;
            if (decoded) {
                if (!clip.scratch)
                    clip.scratch = std::make_shared<LMMovieImage>();
                scratch = clip.scratch;
                scratchLock = clip.scratchLock;
            }
        } else {
            clip.reached = std::max(clip.reached, sourceTime);
        }
    }
    if (fill.isEmpty()) {
        m_changed.notify_all();
        return;
    }
    QImage picture;
    if (decoded) {
        std::lock_guard guard(*scratchLock);
        picture = SegmentsMovie::slotPictureOfFrame(decoding, decoded, fill, *scratch);
    } else if (const auto image = decoding.cachedMovieImage()) {
        picture = SegmentsMovie::slotPicture(*image, fill);
    }
    {
        std::lock_guard guard(m_lock);
        Clip &clip = m_clips[&movie];
        const int64_t size = bytesOf(picture);
        if (!picture.isNull() && picture.size() == clip.fill && wants(clip, sourceTime)) {
            auto [at, inserted] = clip.pictures.insert_or_assign(sourceTime, std::move(picture));
            if (inserted) {
                m_bytes += size;
                clip.bytes += size;
            }
            m_peakBytes = std::max(m_peakBytes, m_bytes);
        }
        // Reached only once the picture is in: a waiting page that wakes finds it.
        clip.reached = std::max(clip.reached, sourceTime);
    }
    m_changed.notify_all();
}

QImage KeptTitlePictures::take(
    const LMFFMovie *movie, int64_t sourceTime, const QSize &fill, int64_t lengthUs, bool *early)
{
    if (early)
        *early = false;
    std::unique_lock guard(m_lock);
    const auto found = m_clips.find(movie);
    if (found == m_clips.end())
        return QImage();
    Clip &clip = found->second;
    if (clip.givenUp) {
        ++m_missed;
        return QImage();
    }
    if (!clip.wanted) {
        // A title that is not about to start would hold the page back from its start when it
        // does.
        if (clip.running == 0 && !clip.expected) {
            clip.wanted = true;
            giveUp(clip);
            ++m_missed;
            return QImage();
        }
        clip.wanted = true;
        clip.fill = fill;
        clip.from = sourceTime;
        const int64_t length = m_pageUs > 0 ? std::min(lengthUs, m_pageUs) : lengthUs;
        clip.until = sourceTime + std::max<int64_t>(length, 0);
        // Asked before its title started (the run's first look at the page): the title keeps
        // the pictures from here, this one too.
        if (clip.running == 0 && !clip.ended) {
            if (early)
                *early = true;
            return QImage();
        }
    }
    if (m_firstLook && clip.running == 0 && !clip.ended) {
        if (early)
            *early = true;
        return QImage();
    }
    // Another size, a time outside the stretch or one before the page's last (a loop): decoded.
    if (fill != clip.fill || sourceTime < clip.from || sourceTime >= clip.until
        || sourceTime < clip.asked) {
        ++m_missed;
        giveUp(clip);
        return QImage();
    }
    clip.asked = sourceTime;
    for (;;) {
        // The picture the title took last at or before sourceTime, when its stretch holds it.
        auto after = clip.pictures.upper_bound(sourceTime);
        if (after != clip.pictures.begin()) {
            auto at = std::prev(after);
            if (sourceTime - at->first < m_frameUs) {
                QImage picture = at->second;
                // The next question may ask the same picture again (a source slower than the
                // disc): only those before it go.
                dropBefore(clip, at->first);
                m_changed.notify_all();
                ++m_taken;
                return picture;
            }
        }
        // A title that passed the time without keeping the picture, or ended, leaves the clip to
        // the page's own decoder.
        if ((clip.running == 0 && !clip.expected) || clip.ended || clip.reached >= sourceTime) {
            ++m_missed;
            giveUp(clip);
            return QImage();
        }
        m_changed.wait(guard);
        if (clip.givenUp) {
            ++m_missed;
            return QImage();
        }
    }
}

void KeptTitlePictures::setFirstLook(bool firstLook)
{
    std::lock_guard guard(m_lock);
    m_firstLook = firstLook;
}

void KeptTitlePictures::expect(const LMFFMovie *movie)
{
    std::lock_guard guard(m_lock);
    const auto found = m_clips.find(movie);
    if (found != m_clips.end())
        found->second.expected = true;
}

void KeptTitlePictures::stop()
{
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
        for (auto &[movie, clip] : m_clips) {
            clip.ended = true;
            clip.expected = false;
        }
    }
    m_changed.notify_all();
}

void KeptTitlePictures::pageEnded()
{
    {
        std::lock_guard guard(m_lock);
        for (auto &[movie, clip] : m_clips) {
            clip.pictures.clear();
            clip.bytes = 0;
            clip.wanted = false;
            clip.givenUp = false;
            clip.asked = INT64_MIN;
        }
        m_bytes = 0;
    }
    m_changed.notify_all();
}

int KeptTitlePictures::takenCount() const
{
    std::lock_guard guard(m_lock);
    return m_taken;
}

int KeptTitlePictures::missedCount() const
{
    std::lock_guard guard(m_lock);
    return m_missed;
}

int64_t KeptTitlePictures::peakBytes() const
{
    std::lock_guard guard(m_lock);
    return m_peakBytes;
}

} // namespace Discwright
