/*
 * Recolours pixels by their luminance with a monochrome tint or a sepia matrix, each blended with
 * the picture by intensity. ColorMonochromeFilter::apply runs the AVX2 loop over each row's groups
 * of eight pixels where the processor has it, then hands the row's remainder to forEachColour with
 * tintPixel; both give the same bytes. SepiaToneFilter builds one matrix from intensity and leaves
 * the per-pixel work to detail::applyColourMatrix.
 */
#include "Reelsmith/effects/ColorEffectFilters.h"

#include "Reelsmith/effects/FilterKeys.h"
#include "Reelsmith/effects/PixelLoops.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <immintrin.h>

namespace Reelsmith::effects {

using detail::forEachColour;

ColorMonochromeFilter::ColorMonochromeFilter()
    : FilterOf(QStringLiteral("ColorMonochrome"))
{
    setValue(keys::color, QColor::fromRgbF(0.6f, 0.45f, 0.3f, 1.0f));
    setValue(keys::intensity, 1.0f);
}

bool ColorMonochromeFilter::isNeutral() const
{
    // Only intensity decides neutrality: whatever the tint colour, mixing it in by about zero
    // leaves the pixels as they are.
    return std::fabs(number(keys::intensity, 1)) <= 1e-6f;
}

namespace {

// The monochrome tint of one pixel's straight colour (see ColorMonochromeFilter).
inline void tintPixel(float rgb[3], const float tone[3], float intensity)
{
    const float lum = std::clamp(detail::luminance(rgb), 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        // Below mid-grey the shade scales the tone toward black, above it toward white; with tone
        // 0.6 it gives 0 at luminance 0, 0.3 at 0.25, 0.6 at 0.5 (second branch), 0.8 at 0.75 and
        // 1 at 1.
        const float shade = lum < 0.5f ? 2 * lum * tone[k] : 1 - 2 * (1 - lum) * (1 - tone[k]);
        rgb[k] += (shade - rgb[k]) * intensity;
    }
}

// Eight pixels at a time, a channel at a time: the same single-precision steps in the same order
// as forEachColour with tintPixel, so the same bytes. Answers how many pixels it did.
__attribute__((target("avx2"))) int
tintRowAvx2(const uint8_t *s, uint8_t *d, int pixels, const float tone[3], float intensity)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 two = _mm256_set1_ps(2.0f), half = _mm256_set1_ps(0.5f);
    const __m256 amount = _mm256_set1_ps(intensity);
    const __m256 weights[3]
        = {_mm256_set1_ps(0.2125f), _mm256_set1_ps(0.7154f), _mm256_set1_ps(0.0721f)};
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i * 4));
        // Each 32-bit lane holds one pixel, with its colour bytes at bits 0, 8 and 16 and alpha in
        // the top byte: the bytes 0 to 3 that the scalar loops read.
        const __m256i alphaWhole = _mm256_srli_epi32(p, 24);
        // Stored channels times 1/alpha give straight colour in 0..1; at alpha 0 this gives
        // non-numbers, which the mask before the store clears.
        const __m256 alpha = _mm256_cvtepi32_ps(alphaWhole);
        // Video is opaque: 1 / 255 is what the division gives there too.
        const __m256 toStraight = _mm256_div_ps(one, alpha);
        __m256 rgb[3];
        for (int k = 0; k < 3; ++k)
            rgb[k] = _mm256_mul_ps(
                _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8 * k), byte)),
                toStraight);
        __m256 lum = _mm256_add_ps(
            _mm256_add_ps(_mm256_mul_ps(weights[0], rgb[0]), _mm256_mul_ps(weights[1], rgb[1])),
            _mm256_mul_ps(weights[2], rgb[2]));
        // The clamp comes before the comparison, as in tintPixel, so each lane takes the same
        // branch as the scalar code.
        lum = _mm256_min_ps(_mm256_max_ps(lum, zero), one);
        const __m256 dark = _mm256_cmp_ps(lum, half, _CMP_LT_OQ);
        const __m256 darkBase = _mm256_mul_ps(two, lum);
        const __m256 lightBase = _mm256_mul_ps(two, _mm256_sub_ps(one, lum));
        __m256i result = _mm256_slli_epi32(alphaWhole, 24);
        for (int k = 0; k < 3; ++k) {
            // blendv takes its second operand where the dark mask is set, so lanes below 0.5 get
            // 2·lum·tone and the rest the light formula.
            const __m256 shade = _mm256_blendv_ps(
                _mm256_sub_ps(one, _mm256_mul_ps(lightBase, _mm256_set1_ps(1 - tone[k]))),
                _mm256_mul_ps(darkBase, _mm256_set1_ps(tone[k])),
                dark);
            const __m256 mixed
                = _mm256_add_ps(rgb[k], _mm256_mul_ps(_mm256_sub_ps(shade, rgb[k]), amount));
            // The mix is clamped to 0..1, multiplied back by alpha and rounded by adding 0.5
            // before truncation, so no channel exceeds its alpha.
            const __m256 value = _mm256_add_ps(
                _mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(mixed, zero), one), alpha), half);
            result = _mm256_or_si256(result, _mm256_slli_epi32(_mm256_cvttps_epi32(value), 8 * k));
        }
        // Transparent pixels stay transparent.
        const __m256i clear = _mm256_cmpeq_epi32(alphaWhole, _mm256_setzero_si256());
        result = _mm256_andnot_si256(clear, result);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i * 4), result);
    }
    // i is the largest multiple of 8 not above pixels; for 21 pixels it returns 16 and leaves 5 to
    // the caller.
    return i;
}

} // namespace

void ColorMonochromeFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QColor tint = value(keys::color).value<QColor>().toRgb();
    const float tone[3] = {float(tint.redF()), float(tint.greenF()), float(tint.blueF())};
    const float intensity = std::clamp(number(keys::intensity, 1), 0.0f, 1.0f);
    // Set once, on the first call, and reused by every later call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const QRect &r = output.rect;
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        const int done
            = avx2 ? tintRowAvx2(input.pixel(r.x(), y), output.row(y), r.width(), tone, intensity)
                   : 0;
        // The row's last pixels, past its groups of eight.
        const QRect rest(r.x() + done, y, r.width() - done, 1);
        // Without AVX2 done is 0 and rest covers the whole row; with it, a 21-pixel row leaves a
        // 5-pixel rectangle starting 16 pixels in.
        if (!rest.isEmpty())
            forEachColour(
                input, output.view(rest), [&](float rgb[3]) { tintPixel(rgb, tone, intensity); });
    }
}

SepiaToneFilter::SepiaToneFilter()
    : FilterOf(QStringLiteral("SepiaTone"))
{
    setValue(keys::intensity, 1.0f);
}

bool SepiaToneFilter::isNeutral() const
{
    return std::fabs(number(keys::intensity, 1)) <= 1e-6f;
}

void SepiaToneFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const float t = std::clamp(number(keys::intensity, 1), 0.0f, 1.0f);
    const float sepia[3][3]
        = {{0.393f, 0.769f, 0.189f}, {0.349f, 0.686f, 0.168f}, {0.272f, 0.534f, 0.131f}};
    float m[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m[i][j] = (i == j ? 1 - t : 0.0f) + t * sepia[i][j];
    const float none[3] = {0, 0, 0};
    // With no offset the change stays linear in the colour, in line with isAffineColour.
    detail::applyColourMatrix(input, output, m, none);
}

} // namespace Reelsmith::effects
