#include "app/production/KeptTitlePictures.h"

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/production/SegmentsMovie.h"

#include <QDir>
#include <QHash>
#include <QStringList>
#include <algorithm>
#include <utility>
#include <vector>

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

constexpr int64_t kPastPageUs = 1000000;

int64_t bytesOf(const QImage &picture)
{
    return int64_t(picture.sizeInBytes());
}

} // namespace

KeptTitlePictures::KeptTitlePictures(int64_t byteBudget,
                                     int64_t frameUs,
                                     int64_t pageUs,
                                     QString folder)
    : m_budget(std::max<int64_t>(byteBudget, 0))
    , m_frameUs(std::max<int64_t>(frameUs, 1))
    , m_pageUs(std::max<int64_t>(pageUs, 0))
    , m_folder(std::move(folder))
{}

KeptTitlePictures::~KeptTitlePictures()
{
    for (auto &[movie, clip] : m_clips) {
        dropFile(clip);
        dropAgain(clip);
    }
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

void KeptTitlePictures::attach(const LMFFMovie *movie, const QString &label)
{
    if (!movie)
        return;
    {
        std::lock_guard guard(m_lock);
        Clip &clip = m_clips[movie];
        if (clip.label.isEmpty())
            clip.label = label;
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
        wake(clip);
    }
}

bool KeptTitlePictures::wants(const Clip &clip, int64_t sourceTime) const
{
    // A picture whose stretch reaches into the wanted one may be the one a question finds.
    return clip.wanted && !clip.givenUp && !clip.looped && sourceTime + m_frameUs > clip.from
           && sourceTime < clip.until && sourceTime + m_frameUs > clip.asked;
}

bool KeptTitlePictures::wantsAgain(const Clip &clip, int64_t sourceTime) const
{
    return clip.wanted && !clip.givenUp && clip.looped && sourceTime < clip.againUntil
           && (clip.again.empty() || sourceTime > clip.again.rbegin()->first);
}

bool KeptTitlePictures::answers(const Clip &clip, int64_t time, int64_t sourceTime) const
{
    return sourceTime - time < m_frameUs
           && (time == sourceTime || clip.reached >= sourceTime || clip.ended
               || (clip.running == 0 && !clip.expected));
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
        if (it->second.place.isValid()) {
            --clip.inFile;
        } else {
            m_bytes -= bytesOf(it->second.picture);
            clip.bytes -= bytesOf(it->second.picture);
        }
    }
    clip.pictures.erase(clip.pictures.begin(), end);
}

void KeptTitlePictures::dropFile(Clip &clip)
{
    if (clip.file)
        clip.file->remove();
    clip.file.reset();
    clip.inFile = 0;
}

QImage KeptTitlePictures::pictureOf(const Clip &clip,
                                    const Kept &kept,
                                    std::unique_lock<std::mutex> &guard)
{
    if (!kept.place.isValid())
        return kept.picture;
    const std::shared_ptr<KeptPictureFile> file = clip.file;
    const KeptPictureFile::Place place = kept.place;
    if (!file)
        return QImage();
    guard.unlock();
    QImage picture = file->read(place);
    guard.lock();
    return picture;
}

void KeptTitlePictures::countMissed(Clip &clip)
{
    ++m_missed;
    ++clip.missed;
}

QImage
KeptTitlePictures::takenAgain(Clip &clip, int64_t sourceTime, std::unique_lock<std::mutex> &guard)
{
    auto after = clip.again.upper_bound(sourceTime);
    if (after == clip.again.begin())
        return QImage();
    auto at = std::prev(after);
    if (!answers(clip, at->first, sourceTime))
        return QImage();
    if (!at->second.file)
        return at->second.picture;
    const std::shared_ptr<KeptPictureFile> file = at->second.file;
    const KeptPictureFile::Place place = at->second.place;
    guard.unlock();
    QImage picture = file->read(place);
    guard.lock();
    return picture;
}

void KeptTitlePictures::keepAgain(Clip &clip,
                                  int64_t time,
                                  const QImage &picture,
                                  const std::shared_ptr<KeptPictureFile> &keptFile,
                                  const KeptPictureFile::Place &place,
                                  std::unique_lock<std::mutex> &guard)
{
    if (time >= clip.againUntil || clip.again.count(time))
        return;
    // Taken from the clip's file: it stays readable there after the loop lets the file go.
    if (place.isValid() && keptFile) {
        clip.again.emplace(time, Again{QImage(), keptFile, place});
        return;
    }
    const int64_t size = bytesOf(picture);
    if (m_bytes + m_againBytes + size <= m_budget) {
        // Shared, not copied: the page's own copy after a loop.
        clip.again.emplace(time, Again{picture, nullptr, {}});
        clip.againBytes += size;
        m_againBytes += size;
        m_peakBytes = std::max(m_peakBytes, m_bytes + m_againBytes);
        return;
    }
    if (!clip.againFile) {
        clip.againFile = std::make_shared<KeptPictureFile>(
            QDir(m_folder).filePath(QStringLiteral("kept-pictures-%1.tmp").arg(m_files++)));
    }
    const std::shared_ptr<KeptPictureFile> file = clip.againFile;
    const uint64_t page = m_pages;
    guard.unlock();
    KeptPictureFile::Place written;
    QString why;
    // A picture that cannot be written is decoded by the page after the loop: the titles go on.
    const bool kept = file->append(picture, &written, &why);
    guard.lock();
    if (!kept || !written.isValid() || page != m_pages || clip.givenUp || clip.againFile != file
        || clip.again.count(time))
        return;
    clip.again.emplace(time, Again{QImage(), file, written});
    ++m_spilled;
    m_spilledBytes += written.bytes;
}

void KeptTitlePictures::dropAgain(Clip &clip)
{
    m_againBytes -= clip.againBytes;
    clip.againBytes = 0;
    clip.again.clear();
    if (clip.againFile)
        clip.againFile->remove();
    clip.againFile.reset();
}

void KeptTitlePictures::wake(Clip &clip)
{
    if (clip.waiting > 0)
        clip.changed.notify_all();
}

void KeptTitlePictures::giveUp(Clip &clip, const char *why)
{
    countMissed(clip);
    clip.why = why;
    clip.givenUp = true;
    m_bytes -= clip.bytes;
    clip.bytes = 0;
    clip.pictures.clear();
    dropFile(clip);
    dropAgain(clip);
    wake(clip);
}

bool KeptTitlePictures::offer(const LMFFMovie &movie,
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
            return true;
        Clip &clip = found->second;
        if (!m_stopped
            && ((wants(clip, sourceTime) && !clip.pictures.count(sourceTime))
                || wantsAgain(clip, sourceTime))) {
            fill = clip.fill;
            if (decoded) {
                if (!clip.scratch)
                    clip.scratch = std::make_shared<LMMovieImage>();
                scratch = clip.scratch;
                scratchLock = clip.scratchLock;
            }
        } else {
            clip.reached = std::max(clip.reached, sourceTime);
            wake(clip);
        }
    }
    if (fill.isEmpty())
        return true;
    QImage picture;
    if (decoded) {
        std::lock_guard guard(*scratchLock);
        picture = SegmentsMovie::slotPictureOfFrame(decoding, decoded, fill, *scratch);
    } else if (const auto image = decoding.cachedMovieImage()) {
        picture = SegmentsMovie::slotPicture(*image, fill);
    }
    return keep(movie, sourceTime, std::move(picture));
}

bool KeptTitlePictures::keep(const LMFFMovie &movie, int64_t sourceTime, QImage picture)
{
    std::shared_ptr<KeptPictureFile> file;
    {
        std::unique_lock guard(m_lock);
        const auto found = m_clips.find(&movie);
        if (found == m_clips.end())
            return true;
        Clip &clip = found->second;
        if (!picture.isNull() && picture.size() == clip.fill && wantsAgain(clip, sourceTime)) {
            // Kept with the pictures the page takes again after its loop, which may wait for it.
            keepAgain(clip, sourceTime, picture, nullptr, {}, guard);
            clip.reached = std::max(clip.reached, sourceTime);
            wake(clip);
            return true;
        }
        const int64_t size = bytesOf(picture);
        if (!picture.isNull() && picture.size() == clip.fill && wants(clip, sourceTime)
            && !clip.pictures.count(sourceTime)) {
            // Beyond its share, or behind pictures waiting in its file, a picture goes to the
            // file: the title goes on rather than wait for the page.
            if (clip.inFile == 0 && clip.bytes < share()) {
                clip.pictures.emplace(sourceTime, Kept{std::move(picture), {}});
                m_bytes += size;
                clip.bytes += size;
                m_peakBytes = std::max(m_peakBytes, m_bytes + m_againBytes);
            } else {
                if (!clip.file) {
                    clip.file = std::make_shared<KeptPictureFile>(QDir(m_folder).filePath(
                        QStringLiteral("kept-pictures-%1.tmp").arg(m_files++)));
                }
                file = clip.file;
            }
        }
        if (!file) {
            // Reached only once the picture is in: a waiting page that wakes finds it.
            clip.reached = std::max(clip.reached, sourceTime);
            wake(clip);
        }
    }
    if (!file)
        return true;
    KeptPictureFile::Place place;
    QString why;
    const bool written = file->append(picture, &place, &why);
    {
        std::lock_guard guard(m_lock);
        Clip &clip = m_clips[&movie];
        if (!written) {
            if (m_failure.isEmpty())
                m_failure = why;
            // Nothing more of it is kept: the page decodes the clip itself until the run stops.
            if (!clip.givenUp && clip.wanted)
                giveUp(clip, "its kept pictures could not be written");
        } else if (place.isValid() && clip.file == file && wants(clip, sourceTime)
                   && !clip.pictures.count(sourceTime)) {
            clip.pictures.emplace(sourceTime, Kept{QImage(), place});
            ++clip.inFile;
            ++m_spilled;
            m_spilledBytes += place.bytes;
        }
        clip.reached = std::max(clip.reached, sourceTime);
        wake(clip);
    }
    return written;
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
        countMissed(clip);
        return QImage();
    }
    if (!clip.wanted) {
        // A title that is not about to start would hold the page back from its start when it
        // does.
        if (clip.running == 0 && !clip.expected) {
            clip.wanted = true;
            clip.fill = fill;
            giveUp(clip, "its title starts too late for the page to wait for it");
            return QImage();
        }
        clip.wanted = true;
        clip.fill = fill;
        clip.from = sourceTime;
        // A page's video runs a few pictures past its length (to its sound's last frame): a
        // question there given up would open the clip's decoder for them.
        const int64_t pageUs = m_pageUs > 0 ? m_pageUs + kPastPageUs : 0;
        const int64_t length = pageUs > 0 ? std::min(lengthUs, pageUs) : lengthUs;
        clip.until = sourceTime + std::max<int64_t>(length, 0);
        // A page that loops asks again for at most as much as it outlasts the stretch.
        if (pageUs > lengthUs && lengthUs > 0)
            clip.againUntil = sourceTime + std::min(pageUs - lengthUs, lengthUs);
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
    // Another size or a time outside the stretch: decoded. A time before the page's last is a
    // loop over a strip shorter than the page.
    if (fill != clip.fill) {
        giveUp(clip, "asked at another size");
        return QImage();
    }
    if (sourceTime < clip.from || sourceTime >= clip.until) {
        giveUp(clip, "asked outside its stretch");
        return QImage();
    }
    if (sourceTime < clip.asked || clip.looped) {
        // A loop: the pictures of the stretch's start come again from those taken before.
        const uint64_t page = m_pages;
        if (!clip.looped) {
            clip.looped = true;
            // What the title kept of the stretch's end that the page has not taken: a loop that
            // falls between two frames (a stretch of 2.5 s on an NTSC disc) asks the pictures of
            // another phase after it, up to the last one of the stretch.
            const std::vector<std::pair<int64_t, Kept>> untaken(clip.pictures.begin(),
                                                                clip.pictures.end());
            const std::shared_ptr<KeptPictureFile> keptFile = clip.file;
            m_bytes -= clip.bytes;
            clip.bytes = 0;
            clip.pictures.clear();
            dropFile(clip);
            wake(clip);
            for (const auto &[time, kept] : untaken) {
                if (page != m_pages || clip.givenUp)
                    break;
                keepAgain(clip,
                          time,
                          kept.picture,
                          kept.place.isValid() ? keptFile : nullptr,
                          kept.place,
                          guard);
            }
        }
        clip.asked = sourceTime;
        QImage picture = takenAgain(clip, sourceTime, guard);
        // The stretch's end the title has not reached yet: it keeps it for after the loop.
        while (picture.isNull() && page == m_pages && !clip.givenUp && clip.running > 0
               && !clip.ended && clip.reached < sourceTime && !m_stopped) {
            ++clip.waiting;
            clip.changed.wait(guard);
            --clip.waiting;
            if (page == m_pages && !clip.givenUp)
                picture = takenAgain(clip, sourceTime, guard);
        }
        if (page != m_pages || clip.givenUp)
            return picture;
        if (picture.isNull()) {
            giveUp(clip, "asked again from an earlier time");
            return QImage();
        }
        ++m_taken;
        ++clip.taken;
        return picture;
    }
    clip.asked = sourceTime;
    for (;;) {
        // The picture the title took last at or before sourceTime, when its stretch holds it.
        auto after = clip.pictures.upper_bound(sourceTime);
        if (after != clip.pictures.begin()) {
            auto at = std::prev(after);
            if (answers(clip, at->first, sourceTime)) {
                const int64_t time = at->first;
                const KeptPictureFile::Place place = at->second.place;
                const bool fromFile = place.isValid();
                const std::shared_ptr<KeptPictureFile> keptFile = fromFile ? clip.file : nullptr;
                const uint64_t page = m_pages;
                QImage picture = pictureOf(clip, at->second, guard);
                // The page ended or the clip was given up while the file was read: the picture
                // is still the one kept for this time, but nothing is counted for it.
                if (page != m_pages || clip.givenUp)
                    return picture;
                if (picture.isNull()) {
                    giveUp(clip, "its kept picture could not be read back");
                    return QImage();
                }
                keepAgain(clip, time, picture, keptFile, place, guard);
                if (page != m_pages || clip.givenUp)
                    return picture;
                // The next question may ask the same picture again (a source slower than the
                // disc): only those before it go.
                dropBefore(clip, time);
                wake(clip);
                ++m_taken;
                ++clip.taken;
                if (fromFile)
                    ++clip.takenFromFile;
                return picture;
            }
        }
        // A title that passed the time without keeping the picture, or ended, leaves the clip to
        // the page's own decoder.
        if (clip.running == 0 && !clip.expected) {
            giveUp(clip, "its title is not running");
            return QImage();
        }
        if (clip.ended) {
            giveUp(clip, "its title ended");
            return QImage();
        }
        if (clip.reached >= sourceTime) {
            giveUp(clip, "its title passed the time without keeping it");
            return QImage();
        }
        // On the clip's own condition: the titles' pictures of the page's other clips, and those
        // of clips the page does not want at all, do not wake this question.
        ++clip.waiting;
        clip.changed.wait(guard);
        --clip.waiting;
        if (clip.givenUp) {
            countMissed(clip);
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
            // A page still asking reads on from the open file it holds.
            dropFile(clip);
            if (clip.againFile)
                clip.againFile->remove();
            wake(clip);
        }
    }
}

void KeptTitlePictures::pageEnded()
{
    {
        std::lock_guard guard(m_lock);
        ++m_pages;
        for (auto &[movie, clip] : m_clips) {
            clip.pictures.clear();
            dropFile(clip);
            clip.bytes = 0;
            clip.wanted = false;
            clip.givenUp = false;
            clip.asked = INT64_MIN;
            clip.taken = 0;
            clip.takenFromFile = 0;
            clip.missed = 0;
            clip.why = nullptr;
            dropAgain(clip);
            clip.againUntil = INT64_MIN;
            clip.looped = false;
        }
        m_bytes = 0;
        m_againBytes = 0;
        for (auto &[movie, clip] : m_clips)
            wake(clip);
    }
}

QString KeptTitlePictures::summary() const
{
    std::lock_guard guard(m_lock);
    QStringList parts;
    for (const auto &[movie, clip] : m_clips) {
        if (!clip.wanted)
            continue;
        QString part = QStringLiteral("%1 at %2x%3: %4 kept (%5 of them from the work folder), "
                                      "%6 decoded")
                           .arg(clip.label.isEmpty() ? QStringLiteral("a clip") : clip.label)
                           .arg(clip.fill.width())
                           .arg(clip.fill.height())
                           .arg(clip.taken)
                           .arg(clip.takenFromFile)
                           .arg(clip.missed);
        if (clip.why)
            part += QStringLiteral(" (%1)").arg(QLatin1String(clip.why));
        parts << part;
    }
    parts.sort();
    return parts.join(QStringLiteral("; "));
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

int KeptTitlePictures::spilledCount() const
{
    std::lock_guard guard(m_lock);
    return m_spilled;
}

int64_t KeptTitlePictures::spilledBytes() const
{
    std::lock_guard guard(m_lock);
    return m_spilledBytes;
}

QString KeptTitlePictures::failure() const
{
    std::lock_guard guard(m_lock);
    return m_failure;
}

} // namespace Discwright
