#pragma once

// The blurred drop shadows of element pictures, kept between repaints. Blurring a shadow costs far
// more than drawing its picture, and a canvas repaints every element for each step of a drag while
// only the dragged one changes. A cast is made from the picture's alpha alone, drawn into its own
// bitmap through one transform, then tinted and blurred: two elements whose pictures have the same
// alpha (the title elements of one frame and size, whatever their thumbnails show), drawn through
// the same transform up to whole device pixels, with a shadow of the same colour and blur, cast the
// same pixels, and share one cast. Owned by one painter's owner and used on that thread only.

#include <QCache>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QTransform>

namespace Platterkit::render {

class ShadowCache
{
public:
    /** Everything the pixels of one cast depend on. */
    struct Key
    {
        // From the picture's pixels to the cast's, the cast's top left at the origin: the whole
        // device pixels of where it lands are not in it, the fraction is.
        QTransform toCast;
        QSize castSize;
        // The picture's alpha: its size and a digest of its alpha bytes (see shapeOf).
        QSize pictureSize;
        quint64 shape = 0;
        QRgba64 colour;
        double blur = 0;

        bool operator==(const Key &other) const;
    };

    /** A blurred cast, in device pixels. */
    struct Cast
    {
        QImage image;
        // The pass that last drew it (see dropUnused).
        mutable quint64 pass = 0;
    };

    /** Holds casts of at most budgetBytes in all; the least recently used go first. */
    explicit ShadowCache(qsizetype budgetBytes = 48 << 20);

    /** The cast kept for key, or null. */
    const Cast *find(const Key &key) const;
    void insert(const Key &key, Cast cast);
    void clear();
    /**
     * The digest of picture's alpha channel that keys its casts, worked out once a picture (by its
     * cacheKey; a picture edited in place gets another) and kept as long as its casts are.
     */
    quint64 shapeOf(const QImage &picture);
    /**
     * Drops every cast not drawn since the last call and starts a new pass: called at the end of a
     * repaint, it keeps what that repaint drew, so pictures made afresh for each repaint leave no
     * casts behind them.
     */
    void dropUnused();
    int count() const { return m_casts.count(); }
    /** Bytes of pixels the casts kept hold. */
    qint64 bytes() const;
    /** Casts blurred since creation, for the checks that an unchanged shadow is not blurred again. */
    int castsMade() const { return m_made; }
    void noteCastMade() { ++m_made; }

private:
    struct Shape
    {
        quint64 digest = 0;
        quint64 pass = 0;
    };
    mutable QCache<Key, Cast> m_casts;
    QHash<qint64, Shape> m_shapes;
    int m_made = 0;
    quint64 m_pass = 1;
};

size_t qHash(const ShadowCache::Key &key, size_t seed = 0);

} // namespace Platterkit::render
