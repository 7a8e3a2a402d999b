/*
 * Holds thumbnail copies in a list ordered by last use and keeps a running total of their bytes.
 * find matches an entry by clip address and size, then checks its generation and its weak clip
 * pointer, and moves a hit to the front. insert drops any entry with the same clip and size, trims
 * room for the new copy and puts it first. trimTo evicts copies of dead clips first and then
 * evicts from the back of the list.
 */
#include "app/AppExtention/Convert/ThumbnailCopyCache.h"

#include "platform/MainThread.h"

ThumbnailCopyCache &ThumbnailCopyCache::shared()
{
    // Never destroyed: copies are images only, and the program's end needs none of them freed.
    static auto *cache = new ThumbnailCopyCache;
    return *cache;
}

ThumbnailCopyCache::ThumbnailCopyCache(std::size_t byteLimit)
    : m_byteLimit(byteLimit)
{}

QImage ThumbnailCopyCache::find(const MediaData *clip, quint64 generation, QSize drawn)
{
    DW_ASSERT_MAIN_THREAD(return QImage());
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
        if (it->address != clip || it->image.size() != drawn)
            continue;
        // A match of an old generation or a dead clip counts as a miss. It stays in the list until
        // an insert replaces it or a trim drops it.
        if (it->generation != generation || it->clip.expired())
            return QImage();
        if (it != m_copies.begin())
            m_copies.splice(m_copies.begin(), m_copies, it);
        return m_copies.front().image;
    }
    return QImage();
}

void ThumbnailCopyCache::insert(const std::shared_ptr<const MediaData> &clip,
                                quint64 generation,
                                const QImage &copy)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!clip || copy.isNull())
        return;
    for (auto it = m_copies.begin(); it != m_copies.end(); ++it) {
        if (it->address == clip.get() && it->image.size() == copy.size()) {
            // The old entry goes before the size check. As a result, a copy too large to hold
            // still removes the old copy of that clip and size.
            m_keptBytes -= std::size_t(it->image.sizeInBytes());
            m_copies.erase(it);
            break;
        }
    }
    const auto bytes = std::size_t(copy.sizeInBytes());
    if (bytes > m_byteLimit)
        return;
    // For example, with an 8 MiB limit and a 1 MiB copy, the list is trimmed to 7 MiB so the total
    // after the push stays within 8 MiB.
    trimTo(m_byteLimit - bytes);
    m_copies.push_front(Copy{clip, clip.get(), generation, copy});
    m_keptBytes += bytes;
}

void ThumbnailCopyCache::setByteLimit(std::size_t bytes)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_byteLimit = bytes;
    trimTo(bytes);
}

void ThumbnailCopyCache::clear()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Every held image is non-null and so has more than zero bytes, so trimming to zero removes
    // every copy.
    trimTo(0);
}

void ThumbnailCopyCache::trimTo(std::size_t bytes)
{
    // Copies of clips gone go before any of a clip still shown.
    for (auto it = m_copies.begin(); it != m_copies.end() && m_keptBytes > bytes;) {
        if (it->clip.expired()) {
            m_keptBytes -= std::size_t(it->image.sizeInBytes());
            it = m_copies.erase(it);
        } else {
            ++it;
        }
    }
    while (m_keptBytes > bytes && !m_copies.empty()) {
        m_keptBytes -= std::size_t(m_copies.back().image.sizeInBytes());
        m_copies.pop_back();
    }
}
