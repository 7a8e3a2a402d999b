/*
 * Lights a picture with a spotlight: each pixel's gain comes from the light's distance and height
 * over the pixel and from how far the pixel lies off the beam's aim, and the colour channels are
 * scaled by that gain and the light's colour. apply works row by row. It first fills a buffer of
 * gains (gainsAvx2 for groups of eight where AVX2 is there, gainsPlain for the rest), then
 * multiplies the pixels (lightRowAvx2, then a scalar loop for the remainder). Beam chooses between
 * repeated products and std::pow once per call, and Light carries the geometry, with dy rewritten
 * for each row.
 */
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

namespace {

// The beam's falloff facing^concentration: a product of whole powers and a square root where the
// concentration is a whole or a half number (the catalogue's are), the general power otherwise.
struct Beam
{
    explicit Beam(float concentration)
        : power(concentration)
    {
        const float twice = concentration * 2;
        // twice <= 16 limits this to concentrations up to 8; 2.5 gives twice 5, whole 2 and half
        // set, so the falloff is facing·facing·√facing, while 0.1 is not a half number and goes to
        // std::pow, and 0 gives a falloff of 1.
        if (twice == std::floor(twice) && twice <= 16) {
            whole = int(concentration);
            half = int(twice) % 2 == 1;
            simple = true;
        }
    }
    float power;
    int whole = 0;
    bool half = false;
    bool simple = false;
};

struct Light
{
    // x, dz and dz2 are the light's x, z and z squared; dy is the light's y minus the current
    // row's centre; aim is the unit vector from the light toward lightPointsAt.
    float x, dy, dz, dz2;
    float aim[3];
    float brightness;
};

// The gains of the first pixels of count from left (their centres at left + 0.5, left + 1.5, ...),
// eight at a time: the same single-precision steps as gainsPlain, lane by lane, so the same
// numbers wherever a row starts. Answers how many pixels it did.
__attribute__((target("avx2"))) int
gainsAvx2(const Light &light, const Beam &beam, float left, int count, float *gains)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
    const __m256 lightX = _mm256_set1_ps(light.x);
    // dy² + dz² is fixed for the row, so only dx² is added per pixel to get the squared distance
    // from the pixel centre, at z 0, to the light.
    const __m256 rest = _mm256_set1_ps(light.dy * light.dy + light.dz2);
    const __m256 aimX = _mm256_set1_ps(light.aim[0]);
    const __m256 towardY = _mm256_set1_ps(light.dy * light.aim[1] + light.dz * light.aim[2]);
    const __m256 dz = _mm256_set1_ps(light.dz);
    const __m256 brightness = _mm256_set1_ps(light.brightness);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 centre
            = _mm256_add_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i), steps)),
                            _mm256_set1_ps(left + 0.5f));
        const __m256 dx = _mm256_sub_ps(lightX, centre);
        const __m256 length = _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(dx, dx), rest));
        // A zero length would divide to infinity; the compare mask turns that inverse into 0, as
        // gainsPlain's test does.
        const __m256 inverse
            = _mm256_and_ps(_mm256_div_ps(one, length), _mm256_cmp_ps(length, zero, _CMP_GT_OQ));
        const __m256 toward = _mm256_add_ps(_mm256_mul_ps(dx, aimX), towardY);
        // toward is the dot product of the pixel-to-light vector with aim, so -toward/length is
        // the cosine between the aim and the direction from light to pixel; pixels behind the
        // light get 0.
        const __m256 facing
            = _mm256_max_ps(zero, _mm256_mul_ps(_mm256_sub_ps(zero, toward), inverse));
        // dz/length is the cosine between the direction to the light and the picture's normal: a
        // light straight above gives the full brightness, one level with the picture gives 0.
        __m256 strength
            = _mm256_mul_ps(brightness, _mm256_max_ps(zero, _mm256_mul_ps(dz, inverse)));
        if (beam.simple) {
            __m256 lit = one;
            for (int k = 0; k < beam.whole; ++k)
                lit = _mm256_mul_ps(lit, facing);
            if (beam.half)
                lit = _mm256_mul_ps(lit, _mm256_sqrt_ps(facing));
            strength = _mm256_mul_ps(strength, lit);
            _mm256_storeu_ps(gains + i, strength);
        } else {
            float f[8], s[8];
            _mm256_storeu_ps(f, facing);
            _mm256_storeu_ps(s, strength);
            for (int k = 0; k < 8; ++k)
                gains[i + k] = s[k] * std::pow(f[k], beam.power);
        }
    }
    return i;
}

void gainsPlain(const Light &light, const Beam &beam, float left, int count, float *gains)
{
    const float rest = light.dy * light.dy + light.dz2;
    const float towardY = light.dy * light.aim[1] + light.dz * light.aim[2];
    for (int i = 0; i < count; ++i) {
        // The sum is grouped as in gainsAvx2's lanes, so a pixel's gain does not depend on which
        // loop computed it.
        const float dx = light.x - (float(i) + (left + 0.5f));
        const float length = std::sqrt(dx * dx + rest);
        const float inverse = length > 0 ? 1.0f / length : 0.0f;
        const float facing = std::max(0.0f, (0.0f - (dx * light.aim[0] + towardY)) * inverse);
        float strength = light.brightness * std::max(0.0f, light.dz * inverse);
        if (beam.simple) {
            float lit = 1.0f;
            for (int k = 0; k < beam.whole; ++k)
                lit *= facing;
            if (beam.half)
                lit *= std::sqrt(facing);
            gains[i] = strength * lit;
        } else {
            gains[i] = strength * std::pow(facing, beam.power);
        }
    }
}

// Eight pixels at a time, a channel at a time: (channel x gain) x tint, kept within the alpha and
// rounded, as the plain loop does. Answers how many pixels it did.
__attribute__((target("avx2"))) int
lightRowAvx2(const uint8_t *s, uint8_t *d, const float *gains, int pixels, const float tint[3])
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256 zero = _mm256_setzero_ps(), half = _mm256_set1_ps(0.5f);
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i * 4));
        const __m256i alphaWhole = _mm256_srli_epi32(p, 24);
        const __m256 alpha = _mm256_cvtepi32_ps(alphaWhole);
        const __m256 gain = _mm256_loadu_ps(gains + i);
        __m256i result = _mm256_slli_epi32(alphaWhole, 24);
        for (int k = 0; k < 3; ++k) {
            const __m256 channel
                = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8 * k), byte));
            const __m256 lit = _mm256_mul_ps(_mm256_mul_ps(channel, gain), _mm256_set1_ps(tint[k]));
            // The lit channel is clamped to 0..alpha so it stays within its pixel's alpha, and
            // adding 0.5 before truncation rounds it.
            const __m256 value
                = _mm256_add_ps(_mm256_min_ps(_mm256_max_ps(lit, zero), alpha), half);
            result = _mm256_or_si256(result, _mm256_slli_epi32(_mm256_cvttps_epi32(value), 8 * k));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i * 4), result);
    }
    return i;
}

} // namespace

void SpotLightFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QVector3D position = value(keys::lightPosition).value<QVector3D>();
    const QVector3D aim = (value(keys::lightPointsAt).value<QVector3D>() - position).normalized();
    const float brightness = number(keys::brightness, 3);
    // A negative concentration is raised to 0, so Beam never gets a negative power.
    const Beam beam(std::max(0.0f, number(keys::concentration, 0.1f)));
    const QColor colour = value(keys::color).value<QColor>().toRgb();
    const float tint[3] = {float(colour.redF()), float(colour.greenF()), float(colour.blueF())};
    const QRect &r = output.rect;
    const int w = r.width();
    // An empty rectangle returns here, before the gains vector would be sized from its width.
    if (w < 1)
        return;
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Each pixel's gain in a row first, its direction to the light in single precision (one
    // square root and one reciprocal), then the channels in a loop of plain products.
    std::vector<float> gains(static_cast<size_t>(w));
    Light light{position.x(),
                0,
                position.z(),
                position.z() * position.z(),
                {aim.x(), aim.y(), aim.z()},
                brightness};
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        light.dy = position.y() - (float(y) + 0.5f);
        const int wide = avx2 ? gainsAvx2(light, beam, float(r.x()), w, gains.data()) : 0;
        // Without AVX2 wide is 0 and gainsPlain fills the whole row; with it, a 21-pixel row gets
        // 16 gains from the vector loop and the last 5 from gainsPlain, written at gains + 16 with
        // left moved to r.x() + 16.
        gainsPlain(light, beam, float(r.x() + wide), w - wide, gains.data() + wide);
        const uint8_t *s = input.pixel(r.x(), y);
        uint8_t *d = output.row(y);
        const int done = avx2 ? lightRowAvx2(s, d, gains.data(), w, tint) : 0;
        for (int i = done; i < w; ++i) {
            // Alpha is passed through; only the colour channels are lit.
            const uint32_t a = s[i * 4 + 3];
            for (int k = 0; k < 3; ++k) {
                const float lit = float(s[i * 4 + k]) * gains[size_t(i)] * tint[k];
                d[i * 4 + k] = uint8_t(std::min(std::max(lit, 0.0f), float(a)) + 0.5f);
            }
            d[i * 4 + 3] = uint8_t(a);
        }
    }
}

} // namespace Reelsmith::effects
