#pragma once

#include <QImage>
#include <QSize>
#include <cstddef>
#include <list>
#include <memory>

class MediaData;

// The element-size copies of clips' thumbnails that menu pages draw (DVDTitleData::
// canvasPreviewImage), for every title of every project at once, held within a number of bytes:
// the copy used longest ago goes first. A page of a thousand title elements needs each copy once
// to draw its lower layer and again only where an element changes, and a copy that went is made
// again from its clip's kept thumbnail (MediaData::preparedPreviewImage) without a decode.
//
// Main thread only: the pages that draw from it are drawn there, and a copy handed out is an
// ordinary implicitly shared image that another thread may draw.
class ThumbnailCopyCache
{
public:
    // The application's cache.
    static ThumbnailCopyCache &shared();

    explicit ThumbnailCopyCache(std::size_t byteLimit = kDefaultByteLimit);

    // The copy of clip's thumbnail of that generation at drawn pixels, null when none is held.
    // A hit counts as a use.
    QImage find(const MediaData *clip, quint64 generation, QSize drawn);
    // Holds copy, the latest used; what no longer fits goes. A copy larger than the limit is not
    // held. A copy of another generation of the same clip and size replaces it.
    void
    insert(const std::shared_ptr<const MediaData> &clip, quint64 generation, const QImage &copy);

    std::size_t keptBytes() const { return m_keptBytes; }
    std::size_t byteLimit() const { return m_byteLimit; }
    // Lowers or raises the bound; copies over it go at once.
    void setByteLimit(std::size_t bytes);
    int count() const { return int(m_copies.size()); }
    void clear();

    // Enough for the element copies of a few pages of a dozen titles and the preview's, some
    // hundred copies of the usual element size.
    static constexpr std::size_t kDefaultByteLimit = 8 * 1024 * 1024;

private:
    struct Copy
    {
        // A clip gone (and another made at its address) must not find its copies.
        std::weak_ptr<const MediaData> clip;
        const MediaData *address = nullptr;
        quint64 generation = 0;
        QImage image;
    };
    void trimTo(std::size_t bytes);

    std::list<Copy> m_copies; // latest used first
    std::size_t m_keptBytes = 0;
    std::size_t m_byteLimit;
};
