#include "Reelsmith/effects/LightFilters.h"

#include "Reelsmith/effects/FilterKeys.h"

#include <QColor>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace Reelsmith::effects {

SpotLightFilter::SpotLightFilter()
    : FilterOf(QStringLiteral("SpotLight"))
{
    setValue(keys::lightPosition, QVector3D(400, 600, 150));
    setValue(keys::lightPointsAt, QVector3D(200, 200, 0));
    setValue(keys::brightness, 3.0f);
    setValue(keys::concentration, 0.1f);
    setValue(keys::color, QColor::fromRgbF(1, 1, 1, 1));
}

void SpotLightFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QVector3D light = value(keys::lightPosition).value<QVector3D>();
    const QVector3D aim = (value(keys::lightPointsAt).value<QVector3D>() - light).normalized();
    const float brightness = number(keys::brightness, 3);
    const float concentration = std::max(0.0f, number(keys::concentration, 0.1f));
    const QColor colour = value(keys::color).value<QColor>().toRgb();
    const float tint[3] = {float(colour.redF()), float(colour.greenF()), float(colour.blueF())};
    const QRect &r = output.rect;
    const int w = r.width();
    if (w < 1)
        return;
    // Each pixel's gain in a row first, with the pixel's direction to the light worked out in
    // single precision (one square root and one reciprocal), then the channels in a loop of
    // plain products.
    std::vector<float> gains(static_cast<size_t>(w));
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        const float dy = light.y() - (float(y) + 0.5f);
        const float dz = light.z();
        for (int i = 0; i < w; ++i) {
            const float dx = light.x() - (float(r.x() + i) + 0.5f);
            const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
            const float inverse = length > 0 ? 1.0f / length : 0.0f;
            const float facing
                = std::max(0.0f, -(dx * aim.x() + dy * aim.y() + dz * aim.z()) * inverse);
            const float beam = std::pow(facing, concentration);
            gains[size_t(i)] = brightness * beam * std::max(0.0f, dz * inverse);
        }
        const uint8_t *s = input.pixel(r.x(), y);
        uint8_t *d = output.row(y);
        // A pixel's channels side by side: the same products in the same order as one channel
        // at a time, so the same bytes; the alpha lane's result gives way to the pixel's alpha.
        const __m128 tints = _mm_setr_ps(tint[0], tint[1], tint[2], 0.0f);
        const __m128 zero = _mm_setzero_ps(), half = _mm_set1_ps(0.5f);
        for (int i = 0; i < w; ++i) {
            uint32_t pixel = 0;
            std::memcpy(&pixel, s + i * 4, 4);
            const __m128i lanes = _mm_unpacklo_epi16(
                _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), _mm_setzero_si128()),
                _mm_setzero_si128());
            const __m128 channels = _mm_cvtepi32_ps(lanes);
            const __m128 alpha = _mm_set1_ps(float(pixel >> 24));
            const __m128 lit
                = _mm_mul_ps(_mm_mul_ps(channels, _mm_set1_ps(gains[size_t(i)])), tints);
            const __m128 value = _mm_add_ps(_mm_min_ps(_mm_max_ps(lit, zero), alpha), half);
            const __m128i whole = _mm_cvttps_epi32(value);
            const __m128i words = _mm_packs_epi32(whole, whole);
            const __m128i bytes = _mm_packus_epi16(words, words);
            const uint32_t out
                = (uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | (pixel & 0xFF000000u);
            std::memcpy(d + i * 4, &out, 4);
        }
    }
}

} // namespace Reelsmith::effects
