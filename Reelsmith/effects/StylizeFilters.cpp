/*
 * Holds two stylizing filters. HexagonalPixellateFilter fills each hexagon of a flat-topped grid
 * placed around center with the input pixel at that hexagon's centre. For each row it first works
 * out every pixel's source column and row (hexSourcesAvx2 four at a time, then hexSource for the
 * rest), then copies those pixels' bytes. LineScreenFilter turns the picture grey by comparing
 * each pixel's luminance with a cosine stripe pattern of period width, turned by angle, with an
 * edge whose softness follows sharpness.
 */
#include "Reelsmith/effects/StylizeFilters.h"

#include "Reelsmith/effects/FilterKeys.h"
#include "Reelsmith/effects/PixelLoops.h"

#include <QPointF>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <numbers>
#include <vector>

namespace Reelsmith::effects {

HexagonalPixellateFilter::HexagonalPixellateFilter()
    : FilterOf(QStringLiteral("HexagonalPixellate"))
{
    setValue(keys::center, QPointF(150, 150));
    setValue(keys::scale, 8.0f);
}

bool HexagonalPixellateFilter::isNeutral() const
{
    // Written as a negation so a NaN scale counts as neutral, as does any scale of 1 or less.
    return !(number(keys::scale, 8) > 1.0f);
}

int HexagonalPixellateFilter::reach() const
{
    // A pixel's hexagon centre lies within scale of it, and flooring that centre can move one
    // pixel more; scale 8 gives reach 9.
    return int(std::ceil(std::max(1.0f, number(keys::scale, 8)))) + 1;
}

namespace {

// Where a row's pixels take their colour from: the centre of the flat-topped hexagon each lies in.
struct HexGrid
{
    double size, cx, cy, sqrt3;
    // Source positions are clamped into these bounds, so a hexagon centre outside the input takes
    // its nearest edge pixel.
    int left, right, bottom, top; // the input's columns and rows, inclusive
};

// Pixel i of the row at y from column x0: axial coordinates rounded through cube coordinates.
inline void hexSource(const HexGrid &g, int x, int y, int *sx, int *sy)
{
    const double px = x + 0.5 - g.cx, py = y + 0.5 - g.cy;
    const double q = (2.0 / 3.0 * px) / g.size;
    const double s = (-1.0 / 3.0 * px + g.sqrt3 / 3.0 * py) / g.size;
    // The pixel centre relative to center becomes fractional axial coordinates q and s, with -q -
    // s as the third cube coordinate; rounding all three can break their zero sum, so the one
    // rounded furthest is rebuilt from the other two. When the middle one is furthest nothing
    // changes, since ry is not used below.
    double cx = q, cz = s, cy = -q - s;
    double rx = std::round(cx), ry = std::round(cy), rz = std::round(cz);
    const double dx = std::fabs(rx - cx), dy = std::fabs(ry - cy), dz = std::fabs(rz - cz);
    if (dx > dy && dx > dz)
        rx = -ry - rz;
    else if (dy <= dz)
        rz = -rx - ry;
    // With scale 8 and center (150, 150), pixel (162, 150) has cube values about 1.042, -0.557 and
    // -0.485, rounding to 1, -1 and 0; dz is largest, rz is rebuilt as 0, and the centre is (162,
    // 156.93), so the pixel copies input (162, 156).
    const double hx = g.size * 1.5 * rx + g.cx;
    const double hy = g.size * g.sqrt3 * (rz + rx / 2) + g.cy;
    *sx = std::clamp(int(std::floor(hx)), g.left, g.right);
    *sy = std::clamp(int(std::floor(hy)), g.bottom, g.top);
}

// std::round (halves away from zero) of four numbers: the truncation, moved one away from zero
// where the part cut off is half or more.
__attribute__((target("avx2"))) inline __m256d roundAway(__m256d v)
{
    // _mm256_round_pd's nearest mode sends halves to even; this keeps std::round's rule instead:
    // -2.5 truncates to -2, the part cut off is 0.5, so -1 is added to give -3.
    const __m256d cut = _mm256_round_pd(v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d away = _mm256_or_pd(_mm256_and_pd(v, sign), _mm256_set1_pd(1.0));
    const __m256d rest = _mm256_andnot_pd(sign, _mm256_sub_pd(v, cut));
    const __m256d more = _mm256_cmp_pd(rest, _mm256_set1_pd(0.5), _CMP_GE_OQ);
    return _mm256_add_pd(cut, _mm256_and_pd(more, away));
}

// hexSource for four pixels at a time, the same steps in the same order, so the same places.
// Answers how many pixels it did.
__attribute__((target("avx2"))) int
hexSourcesAvx2(const HexGrid &g, int x0, int y, int count, int *sx, int *sy)
{
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d size = _mm256_set1_pd(g.size), centreX = _mm256_set1_pd(g.cx);
    const __m256d py = _mm256_set1_pd(y + 0.5 - g.cy);
    // The row's y term is the same for every lane, so it is computed once per call.
    const __m256d down = _mm256_mul_pd(_mm256_set1_pd(g.sqrt3 / 3.0), py);
    const __m256d across = _mm256_set1_pd(g.size * 1.5), tall = _mm256_set1_pd(g.size * g.sqrt3);
    const __m128i left = _mm_set1_epi32(g.left), right = _mm_set1_epi32(g.right);
    const __m128i bottom = _mm_set1_epi32(g.bottom), top = _mm_set1_epi32(g.top);
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        // A 256-bit register holds four doubles, hence groups of four here.
        const __m128i columns = _mm_add_epi32(_mm_set1_epi32(x0 + i), _mm_setr_epi32(0, 1, 2, 3));
        const __m256d px = _mm256_sub_pd(
            _mm256_add_pd(_mm256_cvtepi32_pd(columns), _mm256_set1_pd(0.5)), centreX);
        const __m256d q = _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(2.0 / 3.0), px), size);
        const __m256d s = _mm256_div_pd(
            _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(-1.0 / 3.0), px), down), size);
        const __m256d cx = q, cz = s;
        // Flipping q's sign bit and subtracting s is the scalar -q - s, in the same order.
        const __m256d cy = _mm256_sub_pd(_mm256_xor_pd(q, sign), s);
        __m256d rx = roundAway(cx), rz = roundAway(cz);
        const __m256d ry = roundAway(cy);
        const __m256d dx = _mm256_andnot_pd(sign, _mm256_sub_pd(rx, cx));
        const __m256d dy = _mm256_andnot_pd(sign, _mm256_sub_pd(ry, cy));
        const __m256d dz = _mm256_andnot_pd(sign, _mm256_sub_pd(rz, cz));
        const __m256d fixX
            = _mm256_and_pd(_mm256_cmp_pd(dx, dy, _CMP_GT_OQ), _mm256_cmp_pd(dx, dz, _CMP_GT_OQ));
        // fixZ leaves out lanes already fixed on x, as the else-if does, so the rx it reads is
        // still the rounded one.
        const __m256d fixZ = _mm256_andnot_pd(fixX, _mm256_cmp_pd(dy, dz, _CMP_LE_OQ));
        rx = _mm256_blendv_pd(rx, _mm256_sub_pd(_mm256_xor_pd(ry, sign), rz), fixX);
        rz = _mm256_blendv_pd(rz, _mm256_sub_pd(_mm256_xor_pd(rx, sign), ry), fixZ);
        const __m256d hx = _mm256_add_pd(_mm256_mul_pd(across, rx), centreX);
        const __m256d hy = _mm256_add_pd(
            _mm256_mul_pd(tall, _mm256_add_pd(rz, _mm256_div_pd(rx, _mm256_set1_pd(2.0)))),
            _mm256_set1_pd(g.cy));
        // Floor and then a truncating conversion give int(std::floor(...)), and the 32-bit min and
        // max match std::clamp.
        const __m128i ix = _mm256_cvttpd_epi32(_mm256_floor_pd(hx));
        const __m128i iy = _mm256_cvttpd_epi32(_mm256_floor_pd(hy));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sx + i),
                         _mm_min_epi32(_mm_max_epi32(ix, left), right));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(sy + i),
                         _mm_min_epi32(_mm_max_epi32(iy, bottom), top));
    }
    return i;
}

} // namespace

void HexagonalPixellateFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QPointF centre = value(keys::center).toPointF();
    const QRect &r = output.rect;
    const QRect &in = input.rect;
    const HexGrid grid{std::max(1.0f, number(keys::scale, 8)),
                       centre.x(),
                       centre.y(),
                       std::sqrt(3.0),
                       in.x(),
                       in.x() + in.width() - 1,
                       in.y(),
                       in.y() + in.height() - 1};
    static const bool avx2 = __builtin_cpu_supports("avx2");
    // Both buffers are sized once from the output width (0 if negative) and reused by every row.
    std::vector<int> columns(size_t(std::max(0, r.width()))), rows(columns.size());
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        int i = avx2 ? hexSourcesAvx2(grid, r.x(), y, r.width(), columns.data(), rows.data()) : 0;
        for (; i < r.width(); ++i)
            hexSource(grid, r.x() + i, y, &columns[size_t(i)], &rows[size_t(i)]);
        uint8_t *d = output.row(y);
        // Whole 4-byte pixels are copied, so colour and alpha move together.
        for (i = 0; i < r.width(); ++i)
            std::memcpy(d + i * 4, input.pixel(columns[size_t(i)], rows[size_t(i)]), 4);
    }
}

LineScreenFilter::LineScreenFilter()
    : FilterOf(QStringLiteral("LineScreen"))
{
    setValue(keys::center, QPointF(150, 150));
    setValue(keys::angle, 0.0f);
    setValue(keys::width, 6.0f);
    setValue(keys::sharpness, 0.7f);
}

void LineScreenFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const QPointF centre = value(keys::center).toPointF();
    const double angle = number(keys::angle);
    const double width = std::max(1.0f, number(keys::width, 6));
    const float softness
        = std::clamp(1.0f - number(keys::sharpness, 0.7f), 0.0f, 1.0f) * 0.5f + 0.01f;
    const double ca = std::cos(angle), sa = std::sin(angle);
    const QRect &r = output.rect;
    const int w = r.width();
    if (w < 1)
        return;
    // The screen's phase grows by the same step from pixel to pixel along a row, so its cosine
    // is turned on by one rotation per pixel (exact at each row's start, off by some 1e-13 at
    // its end) instead of a cosine of its own.
    const double toPhase = 2 * std::numbers::pi / width;
    // The phase follows the position across the lines, (x - cx)·-sin + (y - cy)·cos, so a step
    // right adds -sin(angle)·2π/width; at angle 0 that step is 0 and a row shares one pattern
    // value, giving horizontal lines width rows apart.
    const double stepPhase = -sa * toPhase;
    const double stepCos = std::cos(stepPhase), stepSin = std::sin(stepPhase);
    std::vector<float> patterns(static_cast<size_t>(w));
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        const double across = (r.x() + 0.5 - centre.x()) * -sa + (y + 0.5 - centre.y()) * ca;
        // Each row starts from an exact cosine and sine at its first pixel centre, so the
        // rotation's error does not carry into the next row.
        double c = std::cos(across * toPhase), sn = std::sin(across * toPhase);
        for (int i = 0; i < w; ++i) {
            patterns[size_t(i)] = float(0.5 + 0.5 * c);
            // Rotating (c, sn) by the step angle advances one pixel; turned holds the new cosine
            // so the sine is updated from the old one.
            const double turned = c * stepCos - sn * stepSin;
            sn = sn * stepCos + c * stepSin;
            c = turned;
        }
        const uint8_t *s = input.pixel(r.x(), y);
        uint8_t *d = output.row(y);
        for (int i = 0; i < w; ++i) {
            const uint8_t *p = s + i * 4;
            const float a = p[3];
            // A transparent pixel has no colour to divide out, so it is written as four zero
            // bytes.
            if (a == 0) {
                std::memset(d + i * 4, 0, 4);
                continue;
            }
            const float rgb[3] = {p[0] / a, p[1] / a, p[2] / a};
            const float lum = detail::luminance(rgb);
            const float t
                = std::clamp((lum - patterns[size_t(i)] + softness) / (2 * softness), 0.0f, 1.0f);
            // t is 0.5 where luminance equals the pattern and reaches 0 or 1 at softness below or
            // above it; 3t² - 2t³ smooths that ramp, so t = 0.25 gives 0.15625.
            const float ink = t * t * (3 - 2 * t);
            // The grey is multiplied by the pixel's alpha and rounded, to match the alpha kept in
            // byte 3.
            const uint8_t v = uint8_t(ink * a + 0.5f);
            d[i * 4] = d[i * 4 + 1] = d[i * 4 + 2] = v;
            d[i * 4 + 3] = p[3];
        }
    }
}

} // namespace Reelsmith::effects
