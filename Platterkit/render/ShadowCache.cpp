/*
 * Keeps blurred shadow casts in a QCache bounded by a kilobyte cost, keyed by everything their
 * pixels depend on. It also keeps a table of alpha-channel digests, one per picture cacheKey,
 * which supplies the shape field of those keys. find and insert stamp each cast with the current
 * pass, and shapeOf stamps each digest. dropUnused, called after a repaint, discards whatever that
 * pass did not touch and opens the next pass.
 */
#include "Platterkit/render/ShadowCache.h"

#include <QHashFunctions>
#include <algorithm>
#include <vector>

namespace Platterkit::render {

bool ShadowCache::Key::operator==(const Key &other) const
{
    // A cast is reused only when the transform, both sizes, the shape digest, the colour and the
    // blur all match.
    return toCast == other.toCast && toCast.type() == other.toCast.type()
           && castSize == other.castSize && pictureSize == other.pictureSize && shape == other.shape
           && colour == other.colour && blur == other.blur;
}

size_t qHash(const ShadowCache::Key &key, size_t seed)
{
    const QTransform &t = key.toCast;
    // quint64(colour) turns the QRgba64 into one integer so it can be hashed with the rest.
    return qHashMulti(seed,
                      t.m11(),
                      t.m12(),
                      t.m13(),
                      t.m21(),
                      t.m22(),
                      t.m23(),
                      t.dx(),
                      t.dy(),
                      t.m33(),
                      key.castSize.width(),
                      key.castSize.height(),
                      key.pictureSize.width(),
                      key.pictureSize.height(),
                      key.shape,
                      quint64(key.colour),
                      key.blur);
}

// The default budget of 48 << 20 bytes becomes a maximum cost of 49152.
ShadowCache::ShadowCache(qsizetype budgetBytes)
    // The cost is counted in kilobytes so that budgets beyond 2 GB of pixels stay in range.
    : m_casts(std::max<qsizetype>(budgetBytes / 1024, 1))
{}

const ShadowCache::Cast *ShadowCache::find(const Key &key) const
{
    // Stamping the pass here, through the mutable field, keeps a cast that is only looked up alive
    // past the next dropUnused.
    const Cast *cast = m_casts.object(key);
    if (cast)
        cast->pass = m_pass;
    return cast;
}

void ShadowCache::insert(const Key &key, Cast cast)
{
    cast.pass = m_pass;
    // A 200 x 100 ARGB32 cast is 80000 bytes, which costs 78, and anything under 1 KB still costs
    // 1. QCache owns the new Cast, and it deletes at once one whose cost exceeds the whole budget.
    const qsizetype cost = std::max<qsizetype>(cast.image.sizeInBytes() / 1024, 1);
    m_casts.insert(key, new Cast(std::move(cast)), cost);
}

void ShadowCache::clear()
{
    m_casts.clear();
    m_shapes.clear();
}

quint64 ShadowCache::shapeOf(const QImage &picture)
{
    // A hit also renews the digest for this pass, so the digest outlives dropUnused for as long as
    // the picture is still drawn.
    const auto known = m_shapes.find(picture.cacheKey());
    if (known != m_shapes.end()) {
        known->pass = m_pass;
        return known->digest;
    }
    // The alpha bytes alone, row by row: a title's thumbnail changes its colours, never this.
    const QImage argb = picture.format() == QImage::Format_ARGB32_Premultiplied
                            ? picture
                            : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // One row of alpha bytes, reused for every row.
    std::vector<uchar> alpha(size_t(std::max(argb.width(), 0)));
    // Two digests of different seeds: a shadow shown for the wrong shape is worse than a blur.
    size_t low = 0x9e3779b9u;
    size_t high = 0x85ebca6bu;
    for (int y = 0; y < argb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            alpha[size_t(x)] = uchar(qAlpha(row[x]));
        // Each row's hash seeds the next, so both digests depend on every row in order. A picture
        // with no rows keeps the two seeds, and pictureSize in the key still tells such pictures
        // apart.
        low = qHashBits(alpha.data(), alpha.size(), low);
        high = qHashBits(alpha.data(), alpha.size(), high);
    }
    // Folds the two halves into one 64-bit value, multiplying the high one before the xor.
    const quint64 digest = quint64(low) ^ (quint64(high) * 0x9e3779b97f4a7c15ull);
    m_shapes.insert(picture.cacheKey(), Shape{digest, m_pass});
    return digest;
}

qint64 ShadowCache::bytes() const
{
    qint64 total = 0;
    // Sums the true byte sizes of the images, not their kilobyte costs.
    for (const Key &key : m_casts.keys())
        if (const Cast *cast = m_casts.object(key))
            total += cast->image.sizeInBytes();
    return total;
}

void ShadowCache::dropUnused()
{
    // keys() returns a copy, so removing entries inside this loop is allowed. For example, at pass
    // 5 a cast found or inserted in this repaint carries 5 and stays, while one last drawn at pass
    // 4 goes.
    for (const Key &key : m_casts.keys()) {
        const Cast *cast = m_casts.object(key);
        if (cast && cast->pass != m_pass)
            m_casts.remove(key);
    }
    for (auto shape = m_shapes.begin(); shape != m_shapes.end();) {
        if (shape->pass != m_pass)
            shape = m_shapes.erase(shape);
        else
            ++shape;
    }
    // Casts and digests stamped from now on carry the new number, so nothing kept survives the
    // next call unless it is drawn again.
    ++m_pass;
}

} // namespace Platterkit::render
