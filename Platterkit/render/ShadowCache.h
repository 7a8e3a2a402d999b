#pragma once

// The blurred drop shadows of element pictures, kept between repaints. Blurring a shadow costs far
// more than drawing its picture, and a canvas repaints every element for each step of a drag while
// only the dragged one changes. A shadow is found again only when everything it is made from is
// the same: the device transform it is drawn through (the rotation and the frame's place and size
// are in it), the device size it is clipped to, the picture's place and the picture itself, and the
// shadow's colour, blur and offset. Owned by one painter's owner and used on that thread only.

#include "Platterkit/model/DLShadow.h"

#include <QCache>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QTransform>

namespace Platterkit::render {

class ShadowCache
{
public:
    /** Everything the cast of one shadow depends on. */
    struct Key
    {
        QTransform toDevice;
        QSize deviceSize;
        QRectF dest;
        qint64 picture = 0;
        DLShadow shadow;

        bool operator==(const Key &other) const;
    };

    /** A blurred cast and where its top left lands, in device pixels. */
    struct Cast
    {
        QImage image;
        QPoint at;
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
     * Drops every cast not drawn since the last call and starts a new pass: called at the end of a
     * repaint, it keeps what that repaint drew, so pictures made afresh for each repaint leave no
     * casts behind them.
     */
    void dropUnused();
    int count() const { return m_casts.count(); }
    /** Casts blurred since creation, for the checks that an unchanged shadow is not blurred again. */
    int castsMade() const { return m_made; }
    void noteCastMade() { ++m_made; }

private:
    mutable QCache<Key, Cast> m_casts;
    int m_made = 0;
    quint64 m_pass = 1;
};

size_t qHash(const ShadowCache::Key &key, size_t seed = 0);

} // namespace Platterkit::render
