#include "Platterkit/render/ShadowCache.h"

#include <QHashFunctions>
#include <algorithm>

namespace Platterkit::render {

bool ShadowCache::Key::operator==(const Key &other) const
{
    return toDevice == other.toDevice && toDevice.type() == other.toDevice.type()
           && deviceSize == other.deviceSize && dest == other.dest && picture == other.picture
           && shadow.offset == other.shadow.offset && shadow.blurRadius == other.shadow.blurRadius
           && shadow.color.rgba64() == other.shadow.color.rgba64();
}

size_t qHash(const ShadowCache::Key &key, size_t seed)
{
    const QTransform &t = key.toDevice;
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
                      key.deviceSize.width(),
                      key.deviceSize.height(),
                      key.dest.x(),
                      key.dest.y(),
                      key.dest.width(),
                      key.dest.height(),
                      key.picture,
                      key.shadow.offset.x(),
                      key.shadow.offset.y(),
                      key.shadow.blurRadius,
                      quint64(key.shadow.color.rgba64()));
}

ShadowCache::ShadowCache(qsizetype budgetBytes)
    // The cost is counted in kilobytes so that budgets beyond 2 GB of pixels stay in range.
    : m_casts(std::max<qsizetype>(budgetBytes / 1024, 1))
{}

const ShadowCache::Cast *ShadowCache::find(const Key &key) const
{
    const Cast *cast = m_casts.object(key);
    if (cast)
        cast->pass = m_pass;
    return cast;
}

void ShadowCache::insert(const Key &key, Cast cast)
{
    cast.pass = m_pass;
    const qsizetype cost = std::max<qsizetype>(cast.image.sizeInBytes() / 1024, 1);
    m_casts.insert(key, new Cast(std::move(cast)), cost);
}

void ShadowCache::clear()
{
    m_casts.clear();
}

void ShadowCache::dropUnused()
{
    for (const Key &key : m_casts.keys()) {
        const Cast *cast = m_casts.object(key);
        if (cast && cast->pass != m_pass)
            m_casts.remove(key);
    }
    ++m_pass;
}

} // namespace Platterkit::render
