#include "Reelsmith/imaging/Resampler.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DW_RESAMPLER_AVX2 1
#endif

namespace Reelsmith::imaging::detail {

namespace {

// Weights are 14-bit fixed point. The first pass keeps 6 bits below the byte (its values stay
// well inside 16 bits, ringing included); the second drops the rest.
constexpr int kWeightBits = 14;
constexpr int kOne = 1 << kWeightBits;
constexpr int kFirstShift = 8;
constexpr int kSecondShift = 2 * kWeightBits - kFirstShift;

inline uint32_t div255(uint32_t x)
{
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// The Catmull-Rom cubic: sharp without the ringing of wider windows, interpolating at unit scale.
double cubic(double x)
{
    x = std::fabs(x);
    constexpr double a = -0.5;
    if (x < 1)
        return ((a + 2) * x - (a + 3)) * x * x + 1;
    if (x < 2)
        return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a;
    return 0;
}

// The taps of one axis: for each output position, `taps` source indices (clamped to the readable
// ones) and their weights, as pairs of 16-bit weights packed in 32 bits for the pair products.
struct Axis
{
    int taps = 0;
    std::vector<int> index;     // n * taps
    std::vector<int32_t> pairs; // n * taps / 2: weight[2t] in the low half, weight[2t+1] high
    std::vector<int32_t> wide;  // the pairs, each four times over (a whole vector's worth)
    std::vector<int> run;       // n: the first index when the taps are consecutive, else -1
    int lowest = 0, highest = -1;
};

// positions[i]: output i's centre in source index coordinates (source pixel j is centred on j).
// step: source pixels per output pixel; whole: a unit step on whole pixels (a copy).
Axis makeAxis(const std::vector<double> &positions, double step, bool whole, int lo, int hi)
{
    Axis axis;
    const double squeeze = step > 1 ? 1 / step : 1;
    const double support = 2 / squeeze;
    axis.taps = whole ? 2 : (int(std::ceil(2 * support)) + 1) & ~1;
    const size_t n = positions.size();
    const size_t taps = size_t(axis.taps);
    axis.index.resize(n * taps);
    axis.pairs.resize(n * taps / 2);
    axis.run.assign(n, -1);
    axis.lowest = hi;
    axis.highest = lo;
    std::vector<double> w(taps);
    std::vector<int> q(taps);
    for (size_t i = 0; i < n; ++i) {
        const double u = positions[i];
        int *index = &axis.index[i * taps];
        if (whole) {
            index[0] = index[1] = std::clamp(int(std::lround(u)), lo, hi);
            q[0] = kOne;
            q[1] = 0;
        } else {
            const int first = int(std::floor(u - support)) + 1;
            double sum = 0;
            for (size_t t = 0; t < taps; ++t) {
                w[t] = cubic((first + int(t) - u) * squeeze);
                sum += w[t];
            }
            int total = 0;
            size_t biggest = 0;
            for (size_t t = 0; t < taps; ++t) {
                q[t] = int(std::lround(w[t] / sum * kOne));
                total += q[t];
                if (w[t] > w[biggest])
                    biggest = t;
                index[t] = std::clamp(first + int(t), lo, hi);
            }
            q[biggest] += kOne - total; // the weights add up to one exactly
        }
        bool consecutive = !whole;
        for (size_t t = 0; t < taps; ++t) {
            axis.lowest = std::min(axis.lowest, index[t]);
            axis.highest = std::max(axis.highest, index[t]);
            consecutive = consecutive && index[t] == index[0] + int(t);
        }
        if (consecutive)
            axis.run[i] = index[0];
        for (size_t t = 0; t < taps; t += 2)
            axis.pairs[(i * taps + t) / 2] = int32_t(
                uint32_t(uint16_t(int16_t(q[t]))) | (uint32_t(uint16_t(int16_t(q[t + 1]))) << 16));
    }
    axis.wide.resize(axis.pairs.size() * 4);
    for (size_t k = 0; k < axis.pairs.size(); ++k)
        std::fill_n(&axis.wide[k * 4], 4, axis.pairs[k]);
    return axis;
}

inline int16_t weightOf(int32_t pair, int half)
{
    return int16_t(uint16_t(uint32_t(pair) >> (16 * half)));
}

inline int16_t saturate16(int32_t v)
{
    return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}

#if defined(DW_RESAMPLER_AVX2)
// The first pass 32 values at a time where the processor has the wider vectors: the same
// products and shifts, so the same values. Answers how far it got.
__attribute__((target("avx2"))) int
verticalPassWide(const uint8_t *const *rows, const int32_t *pairs, int taps, int n, int16_t *dst)
{
    int k = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(1 << (kFirstShift - 1));
    for (; k + 32 <= n; k += 32) {
        __m256i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (int t = 0; t < taps; t += 2) {
            const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[t] + k));
            const __m256i b
                = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(rows[t + 1] + k));
            const __m256i c = _mm256_set1_epi32(pairs[t / 2]);
            // Per 128-bit half: values 0-15 in the low half, 16-31 in the high one.
            const __m256i lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_unpacklo_epi8(lo, zero), c));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_unpackhi_epi8(lo, zero), c));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_unpacklo_epi8(hi, zero), c));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_unpackhi_epi8(hi, zero), c));
        }
        acc0 = _mm256_srai_epi32(_mm256_add_epi32(acc0, round), kFirstShift);
        acc1 = _mm256_srai_epi32(_mm256_add_epi32(acc1, round), kFirstShift);
        acc2 = _mm256_srai_epi32(_mm256_add_epi32(acc2, round), kFirstShift);
        acc3 = _mm256_srai_epi32(_mm256_add_epi32(acc3, round), kFirstShift);
        const __m256i p01 = _mm256_packs_epi32(acc0, acc1); // values 0-7 | 16-23
        const __m256i p23 = _mm256_packs_epi32(acc2, acc3); // values 8-15 | 24-31
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k),
                            _mm256_permute2x128_si256(p01, p23, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(dst + k + 16),
                            _mm256_permute2x128_si256(p01, p23, 0x31));
    }
    return k;
}

bool hasWideVectors()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// First pass: the rows of one output row's taps, weighted, into 16-bit values (n bytes across).
void verticalPass(const uint8_t *const *rows, const int32_t *pairs, int taps, int n, int16_t *dst)
{
    int k = 0;
#if defined(DW_RESAMPLER_AVX2)
    if (hasWideVectors())
        k = verticalPassWide(rows, pairs, taps, n, dst);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(1 << (kFirstShift - 1));
    for (; k + 16 <= n; k += 16) {
        __m128i acc0 = zero, acc1 = zero, acc2 = zero, acc3 = zero;
        for (int t = 0; t < taps; t += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t] + k));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[t + 1] + k));
            const __m128i c = _mm_set1_epi32(pairs[t / 2]);
            // The two rows interleaved by byte, then widened: the pairs the products want.
            const __m128i lo = _mm_unpacklo_epi8(a, b), hi = _mm_unpackhi_epi8(a, b);
            acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), c));
            acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), c));
            acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), c));
            acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), c));
        }
        acc0 = _mm_srai_epi32(_mm_add_epi32(acc0, round), kFirstShift);
        acc1 = _mm_srai_epi32(_mm_add_epi32(acc1, round), kFirstShift);
        acc2 = _mm_srai_epi32(_mm_add_epi32(acc2, round), kFirstShift);
        acc3 = _mm_srai_epi32(_mm_add_epi32(acc3, round), kFirstShift);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k), _mm_packs_epi32(acc0, acc1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + k + 8), _mm_packs_epi32(acc2, acc3));
    }
#endif
    for (; k < n; ++k) {
        int32_t sum = 0;
        for (int t = 0; t < taps; ++t)
            sum += int32_t(weightOf(pairs[t / 2], t & 1)) * rows[t][k];
        dst[k] = saturate16((sum + (1 << (kFirstShift - 1))) >> kFirstShift);
    }
}

// Second pass: one output pixel from the first pass's values (offsets in values, four a pixel).
inline void horizontalPixel(
    const int16_t *src, const int *offsets, const int32_t *pairs, int taps, uint8_t *dst)
{
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (int t = 0; t < taps; t += 2) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + offsets[t]));
        const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(src + offsets[t + 1]));
        acc = _mm_add_epi32(acc,
                            _mm_madd_epi16(_mm_unpacklo_epi16(a, b), _mm_set1_epi32(pairs[t / 2])));
    }
    acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kSecondShift - 1))), kSecondShift);
    __m128i v = _mm_packs_epi32(acc, acc);
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, 0xFF)); // premultiplied: colour never above alpha
    const int word = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(dst, &word, 4);
#else
    int32_t sum[4] = {0, 0, 0, 0};
    for (int t = 0; t < taps; ++t) {
        const int32_t w = weightOf(pairs[t / 2], t & 1);
        const int16_t *p = src + offsets[t];
        for (int k = 0; k < 4; ++k)
            sum[k] += w * p[k];
    }
    int16_t v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = saturate16((sum[k] + (1 << (kSecondShift - 1))) >> kSecondShift);
    for (int k = 0; k < 4; ++k)
        dst[k] = uint8_t(std::clamp<int>(std::min(v[k], v[3]), 0, 255));
#endif
}

#if defined(__SSE2__)
// The second pass where the taps are consecutive: paired[j] holds pixels j and j + 1 of the first
// pass interleaved by channel, so each pair of taps is one load and one pair product.
inline void horizontalRun(const int16_t *paired, const int32_t *wide, int taps, uint8_t *dst)
{
    __m128i acc = _mm_setzero_si128();
    for (int t = 0; t < taps; t += 2)
        acc = _mm_add_epi32(
            acc,
            _mm_madd_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(paired + t * 8)),
                           _mm_loadu_si128(reinterpret_cast<const __m128i *>(wide + t * 2))));
    acc = _mm_srai_epi32(_mm_add_epi32(acc, _mm_set1_epi32(1 << (kSecondShift - 1))), kSecondShift);
    __m128i v = _mm_packs_epi32(acc, acc);
    v = _mm_min_epi16(v, _mm_shufflelo_epi16(v, 0xFF));
    const int word = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(dst, &word, 4);
}

// paired[j] = pixels j and j + 1 of values (n pixels), interleaved by channel; the last pairs
// with zeros.
#if defined(DW_RESAMPLER_AVX2)
// pairUp four pixels at a time: values j..j+3 and j+1..j+4 interleaved give pairs j..j+3.
__attribute__((target("avx2"))) int pairUpWide(const int16_t *values, int n, int16_t *paired)
{
    int j = 0;
    for (; j + 5 <= n; j += 4) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values + j * 4));
        const __m256i b
            = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(values + (j + 1) * 4));
        const __m256i lo = _mm256_unpacklo_epi16(a, b); // pairs j | j + 2
        const __m256i hi = _mm256_unpackhi_epi16(a, b); // pairs j + 1 | j + 3
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(paired + j * 8),
                            _mm256_permute2x128_si256(lo, hi, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(paired + (j + 2) * 8),
                            _mm256_permute2x128_si256(lo, hi, 0x31));
    }
    return j;
}
#endif

void pairUp(const int16_t *values, int n, int16_t *paired)
{
    int j = 0;
#if defined(DW_RESAMPLER_AVX2)
    if (hasWideVectors())
        j = pairUpWide(values, n, paired);
#endif
    for (; j < n; ++j) {
        const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(values + j * 4));
        const __m128i b
            = j + 1 < n ? _mm_loadl_epi64(reinterpret_cast<const __m128i *>(values + (j + 1) * 4))
                        : _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i *>(paired + j * 8), _mm_unpacklo_epi16(a, b));
    }
}
#endif

// One output row's first-pass values, as the second pass reads them.
struct Row
{
    const int16_t *values; // four a pixel, from the span's first column
    const int16_t *paired; // pairUp(values)
    const int *offsets;    // the axis's indices as offsets into values
    int spanLo;            // the span's first column
};

// The second pass over one output row.
void horizontalRow(const Row &row, const Axis &ax, const std::vector<int> &columns, uint8_t *dst)
{
    const size_t taps = size_t(ax.taps);
    for (size_t i = 0; i < columns.size(); ++i) {
#if defined(__SSE2__)
        if (ax.run[i] >= 0) {
            horizontalRun(row.paired + size_t(ax.run[i] - row.spanLo) * 8,
                          &ax.wide[i * taps * 2],
                          ax.taps,
                          dst + columns[i] * 4);
            continue;
        }
#endif
        horizontalPixel(row.values,
                        row.offsets + i * taps,
                        &ax.pairs[i * taps / 2],
                        ax.taps,
                        dst + columns[i] * 4);
    }
}

#if defined(DW_RESAMPLER_AVX2)
// The same two output pixels at a time (one in each half of the wide vectors) where both have
// consecutive taps: the same products and shifts, so the same bytes.
__attribute__((target("avx2"))) void
horizontalRowWide(const Row &row, const Axis &ax, const std::vector<int> &columns, uint8_t *dst)
{
    const size_t taps = size_t(ax.taps);
    const __m256i round = _mm256_set1_epi32(1 << (kSecondShift - 1));
    size_t i = 0;
    while (i < columns.size()) {
        if (i + 1 < columns.size() && ax.run[i] >= 0 && ax.run[i + 1] >= 0) {
            const int16_t *a = row.paired + size_t(ax.run[i] - row.spanLo) * 8;
            const int16_t *b = row.paired + size_t(ax.run[i + 1] - row.spanLo) * 8;
            const int32_t *wa = &ax.wide[i * taps * 2];
            const int32_t *wb = &ax.wide[(i + 1) * taps * 2];
            __m256i acc = _mm256_setzero_si256();
            for (size_t t = 0; t < taps; t += 2) {
                const __m256i v = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(b + t * 8),
                                                      reinterpret_cast<const __m128i *>(a + t * 8));
                const __m256i w
                    = _mm256_loadu2_m128i(reinterpret_cast<const __m128i *>(wb + t * 2),
                                          reinterpret_cast<const __m128i *>(wa + t * 2));
                acc = _mm256_add_epi32(acc, _mm256_madd_epi16(v, w));
            }
            acc = _mm256_srai_epi32(_mm256_add_epi32(acc, round), kSecondShift);
            __m256i v = _mm256_packs_epi32(acc, acc);
            v = _mm256_min_epi16(v, _mm256_shufflelo_epi16(v, 0xFF));
            v = _mm256_packus_epi16(v, v);
            const int first = _mm256_extract_epi32(v, 0), second = _mm256_extract_epi32(v, 4);
            std::memcpy(dst + columns[i] * 4, &first, 4);
            std::memcpy(dst + columns[i + 1] * 4, &second, 4);
            i += 2;
            continue;
        }
        if (ax.run[i] >= 0)
            horizontalRun(row.paired + size_t(ax.run[i] - row.spanLo) * 8,
                          &ax.wide[i * taps * 2],
                          ax.taps,
                          dst + columns[i] * 4);
        else
            horizontalPixel(row.values,
                            row.offsets + i * taps,
                            &ax.pairs[i * taps / 2],
                            ax.taps,
                            dst + columns[i] * 4);
        ++i;
    }
}
#endif

inline void premultiplyInto(const uint8_t *src, int pixels, uint8_t *dst)
{
    for (int i = 0; i < pixels * 4; i += 4) {
        const uint32_t a = src[i + 3];
        dst[i] = uint8_t(div255(src[i] * a));
        dst[i + 1] = uint8_t(div255(src[i + 1] * a));
        dst[i + 2] = uint8_t(div255(src[i + 2] * a));
        dst[i + 3] = uint8_t(a);
    }
}

bool opaque(const uint8_t *p, int pixels)
{
    int i = 0;
#if defined(__SSE2__)
    __m128i all = _mm_set1_epi8(-1);
    for (; i + 4 <= pixels; i += 4)
        all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i * 4)));
    if ((_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))) & 0x8888) != 0x8888)
        return false;
#endif
    uint8_t rest = 255;
    for (; i < pixels; ++i)
        rest &= p[i * 4 + 3];
    return rest == 255;
}

bool wholeStep(double scale, double position)
{
    return std::fabs(scale) == 1 && std::fabs(position - std::round(position)) < 1e-9;
}

// One axis of a band: which of its output pixels are drawn, and their taps. Output k of the band
// (k from 0) sits at scale * (first + k + 0.5) + move in source space, drawn when that falls in
// [validLo, validHi); its centre in source index coordinates is that minus a half, or, with
// flipHeight at 0 or more, flipHeight less it, less a half (rows counted from the top).
struct AxisKey
{
    double scale = 0, move = 0;
    int first = 0, count = 0;
    double validLo = 0, validHi = 0;
    int flipHeight = -1;
    int lo = 0, hi = 0;    // the source indices the taps may read
    bool absolute = false; // outputs as first + k rather than k

    bool operator==(const AxisKey &o) const
    {
        return std::bit_cast<uint64_t>(scale) == std::bit_cast<uint64_t>(o.scale)
               && std::bit_cast<uint64_t>(move) == std::bit_cast<uint64_t>(o.move)
               && first == o.first && count == o.count
               && std::bit_cast<uint64_t>(validLo) == std::bit_cast<uint64_t>(o.validLo)
               && std::bit_cast<uint64_t>(validHi) == std::bit_cast<uint64_t>(o.validHi)
               && flipHeight == o.flipHeight && lo == o.lo && hi == o.hi && absolute == o.absolute;
    }
};

struct AxisKeyHash
{
    size_t operator()(const AxisKey &k) const
    {
        uint64_t h = 0x9e3779b97f4a7c15u;
        const auto mix = [&h](uint64_t v) { h ^= v + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2); };
        mix(std::bit_cast<uint64_t>(k.scale));
        mix(std::bit_cast<uint64_t>(k.move));
        mix(uint64_t(uint32_t(k.first)) | uint64_t(uint32_t(k.count)) << 32);
        mix(std::bit_cast<uint64_t>(k.validLo));
        mix(std::bit_cast<uint64_t>(k.validHi));
        mix(uint64_t(uint32_t(k.flipHeight)) | uint64_t(k.absolute) << 32);
        mix(uint64_t(uint32_t(k.lo)) | uint64_t(uint32_t(k.hi)) << 32);
        return size_t(h);
    }
};

struct AxisPlan
{
    std::vector<int> outputs; // drawn outputs (see AxisKey::absolute)
    bool whole = false;       // a unit step on whole pixels: a copy
    Axis axis;                // no taps when nothing is drawn
    std::vector<int> offsets; // (axis.index - axis.lowest) * 4: the taps in bytes from the span
    size_t bytes = 0;
};

AxisPlan makePlan(const AxisKey &key)
{
    AxisPlan plan;
    std::vector<double> positions;
    for (int k = 0; k < key.count; ++k) {
        const double p = key.scale * (key.first + k + 0.5) + key.move;
        if (p >= key.validLo && p < key.validHi) {
            plan.outputs.push_back(key.absolute ? key.first + k : k);
            positions.push_back(key.flipHeight >= 0 ? (key.flipHeight - p) - 0.5 : p - 0.5);
        }
    }
    plan.whole = key.flipHeight >= 0
                     ? wholeStep(key.scale, key.flipHeight - (key.scale * 0.5 + key.move) - 0.5)
                     : wholeStep(key.scale, key.scale * 0.5 + key.move - 0.5);
    if (!positions.empty()) {
        plan.axis = makeAxis(positions, std::fabs(key.scale), plan.whole, key.lo, key.hi);
        plan.offsets.resize(plan.axis.index.size());
        for (size_t k = 0; k < plan.offsets.size(); ++k)
            plan.offsets[k] = (plan.axis.index[k] - plan.axis.lowest) * 4;
    }
    plan.bytes
        = sizeof(AxisPlan) + plan.outputs.size() * sizeof(int)
          + (plan.axis.index.size() + plan.offsets.size() + plan.axis.run.size()) * sizeof(int)
          + (plan.axis.pairs.size() + plan.axis.wide.size()) * sizeof(int32_t);
    return plan;
}

// The taps of a band's axis are the same for every frame of a clip drawn at one geometry; making
// them (a cubic and a rounding per tap) again for each band of each frame is wasted work. They
// are kept, shared by every thread, up to a budget (a zoom that moves each frame never meets its
// taps again, so the oldest go first). Each plan is a function of its key alone, so a kept one
// draws the same bytes as a new one. Any thread.
class AxisPlans
{
public:
    static AxisPlans &shared()
    {
        static AxisPlans *plans = new AxisPlans;
        return *plans;
    }

    std::shared_ptr<const AxisPlan> find(const AxisKey &key)
    {
        {
            std::lock_guard guard(m_lock);
            const auto it = m_plans.find(key);
            if (it != m_plans.end())
                return it->second;
        }
        // Made outside the lock: bands starting together make theirs at once. Two threads making
        // the same plan make equal ones; the first kept wins.
        auto made = std::make_shared<const AxisPlan>(makePlan(key));
        std::lock_guard guard(m_lock);
        const auto [it, added] = m_plans.try_emplace(key, made);
        if (!added)
            return it->second;
        m_order.push_back(key);
        m_bytes += made->bytes;
        while (m_bytes > kBudget && m_order.size() > 1) {
            const auto old = m_plans.find(m_order.front());
            m_bytes -= old->second->bytes;
            m_plans.erase(old);
            m_order.pop_front();
        }
        return made;
    }

    void clear()
    {
        std::lock_guard guard(m_lock);
        m_plans.clear();
        m_order.clear();
        m_bytes = 0;
    }

private:
    static constexpr size_t kBudget = size_t(16) << 20;
    std::mutex m_lock;
    std::unordered_map<AxisKey, std::shared_ptr<const AxisPlan>, AxisKeyHash> m_plans;
    std::deque<AxisKey> m_order; // oldest first
    size_t m_bytes = 0;
};

// Source rows first..last from the pixel at column colLo, colCount pixels across; straight colours
// premultiplied first (a row at full cover is read in place). copies holds the premultiplied ones.
std::vector<const uint8_t *> sourceRows(const SourcePixels &s,
                                        int first,
                                        int last,
                                        int colLo,
                                        int colCount,
                                        std::vector<uint8_t> &copies)
{
    const int count = last - first + 1;
    std::vector<const uint8_t *> rows(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const uint8_t *p = s.bits + qsizetype(first + k) * s.stride + qsizetype(colLo) * 4;
        if (s.straightAlpha && !opaque(p, colCount)) {
            if (copies.empty())
                copies.resize(size_t(count) * size_t(colCount) * 4);
            uint8_t *copy = &copies[size_t(k) * size_t(colCount) * 4];
            premultiplyInto(p, colCount, copy);
            p = copy;
        }
        rows[size_t(k)] = p;
    }
    return rows;
}

// The strip of source pixels (rows[r] from its first column, count rows, columns pixels across)
// turned on its side: column c becomes a row of count pixels, at out + c * count * 4. A quarter
// turn's first pass then reads its taps as whole rows, as an upright picture's does.
void transposeStrip(const uint8_t *const *rows, int count, int columns, uint8_t *out)
{
    const size_t outStride = size_t(count) * 4;
    int r = 0;
#if defined(__SSE2__)
    for (; r + 4 <= count; r += 4) {
        const uint8_t *r0 = rows[r], *r1 = rows[r + 1], *r2 = rows[r + 2], *r3 = rows[r + 3];
        int c = 0;
        for (; c + 4 <= columns; c += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r0 + c * 4));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r1 + c * 4));
            const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r2 + c * 4));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i *>(r3 + c * 4));
            const __m128i ab0 = _mm_unpacklo_epi32(a, b), ab1 = _mm_unpackhi_epi32(a, b);
            const __m128i ed0 = _mm_unpacklo_epi32(e, d), ed1 = _mm_unpackhi_epi32(e, d);
            uint8_t *o = out + size_t(c) * outStride + size_t(r) * 4;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o), _mm_unpacklo_epi64(ab0, ed0));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + outStride),
                             _mm_unpackhi_epi64(ab0, ed0));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 2 * outStride),
                             _mm_unpacklo_epi64(ab1, ed1));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(o + 3 * outStride),
                             _mm_unpackhi_epi64(ab1, ed1));
        }
        for (; c < columns; ++c) {
            uint8_t *o = out + size_t(c) * outStride + size_t(r) * 4;
            std::memcpy(o, r0 + c * 4, 4);
            std::memcpy(o + 4, r1 + c * 4, 4);
            std::memcpy(o + 8, r2 + c * 4, 4);
            std::memcpy(o + 12, r3 + c * 4, 4);
        }
    }
#endif
    for (; r < count; ++r) {
        for (int c = 0; c < columns; ++c)
            std::memcpy(out + size_t(c) * outStride + size_t(r) * 4, rows[r] + c * 4, 4);
    }
}

} // namespace

bool isAxisAligned(const QTransform &t)
{
    return t.m12() == 0 && t.m21() == 0 && t.m13() == 0 && t.m23() == 0;
}

void resampleAxisAligned(const SourcePixels &s, const QTransform &inv, const Tile &out)
{
    const QRect &r = out.rect;
    const Extent &v = s.valid;
    // Output columns and rows whose centres fall inside the valid area, with their taps, each
    // from its own absolute position (never from the band's).
    const auto across = AxisPlans::shared().find(
        {inv.m11(), inv.dx(), r.x(), r.width(), v.x0, v.x1, -1, s.colMin, s.colMax, false});
    if (across->outputs.empty())
        return;
    const auto down = AxisPlans::shared().find(
        {inv.m22(), inv.dy(), r.y(), r.height(), v.y0, v.y1, s.height, s.rowMin, s.rowMax, true});
    if (down->outputs.empty())
        return;
    const std::vector<int> &columns = across->outputs;
    const std::vector<int> &rows = down->outputs;
    const Axis &ax = across->axis;
    const Axis &ay = down->axis;

    if (across->whole && down->whole) {
        // A copy, mirrored or not.
        for (size_t j = 0; j < rows.size(); ++j) {
            const uint8_t *src = s.bits + qsizetype(ay.index[j * 2]) * s.stride;
            uint8_t *dst = out.row(rows[j]);
            for (size_t i = 0; i < columns.size(); ++i) {
                const uint8_t *p = src + ax.index[i * 2] * 4;
                uint8_t *d = dst + columns[i] * 4;
                if (s.straightAlpha && p[3] != 255)
                    premultiplyInto(p, 1, d);
                else
                    std::memcpy(d, p, 4);
            }
        }
        return;
    }

    const int spanLo = ax.lowest, spanW = ax.highest - ax.lowest + 1;

    // The rows the band reads, from the pixel at spanLo.
    const int rowLo = ay.lowest;
    std::vector<uint8_t> premultiplied;
    const std::vector<const uint8_t *> source
        = sourceRows(s, ay.lowest, ay.highest, spanLo, spanW, premultiplied);

    // The first pass reads whole 16-byte groups past its last value at most by what the tail
    // loop does alone, so the buffer is exactly the span.
    std::vector<int16_t> middle(size_t(spanW) * 4);
    std::vector<int16_t> paired(size_t(spanW) * 8);
    std::vector<const uint8_t *> taps(size_t(ay.taps));
    for (size_t j = 0; j < rows.size(); ++j) {
        for (int t = 0; t < ay.taps; ++t)
            taps[size_t(t)] = source[size_t(ay.index[j * size_t(ay.taps) + size_t(t)] - rowLo)];
        verticalPass(
            taps.data(), &ay.pairs[j * size_t(ay.taps) / 2], ay.taps, spanW * 4, middle.data());
#if defined(__SSE2__)
        pairUp(middle.data(), spanW, paired.data());
#endif
        uint8_t *dst = out.row(rows[j]);
        const Row row{middle.data(), paired.data(), across->offsets.data(), spanLo};
#if defined(DW_RESAMPLER_AVX2)
        if (hasWideVectors()) {
            horizontalRowWide(row, ax, columns, dst);
            continue;
        }
#endif
        horizontalRow(row, ax, columns, dst);
    }
}

bool isQuarterTurn(const QTransform &t)
{
    return t.m11() == 0 && t.m22() == 0 && t.m12() != 0 && t.m21() != 0 && t.m13() == 0
           && t.m23() == 0;
}

void resampleQuarterTurn(const SourcePixels &s, const QTransform &inv, const Tile &out)
{
    constexpr size_t kKeptStripBytes = size_t(4) << 20;
    const QRect &r = out.rect;
    const Extent &v = s.valid;
    // Along an output row the source row changes; down the output the source column does.
    const auto across = AxisPlans::shared().find(
        {inv.m12(), inv.dy(), r.x(), r.width(), v.y0, v.y1, s.height, s.rowMin, s.rowMax, false});
    if (across->outputs.empty())
        return;
    const auto down = AxisPlans::shared().find(
        {inv.m21(), inv.dx(), r.y(), r.height(), v.x0, v.x1, -1, s.colMin, s.colMax, true});
    if (down->outputs.empty())
        return;
    const std::vector<int> &columns = across->outputs;
    const std::vector<int> &rows = down->outputs;
    const Axis &ax = across->axis;
    const Axis &ay = down->axis;
    const int rowLo = ax.lowest, rowCount = ax.highest - ax.lowest + 1;
    const int colLo = ay.lowest, colCount = ay.highest - ay.lowest + 1;
    std::vector<uint8_t> premultiplied;
    const std::vector<const uint8_t *> source
        = sourceRows(s, ax.lowest, ax.highest, colLo, colCount, premultiplied);

    // The strip turned once, so that each output row's taps are whole rows read in order
    // (the same sums as reading the columns across every source row, without the strided
    // reads). Kept per thread: the bands of every frame need one of about the same size.
    thread_local std::vector<uint8_t> turned;
    const size_t turnedRow = size_t(rowCount) * 4;
    if (turned.size() < turnedRow * size_t(colCount))
        turned.resize(turnedRow * size_t(colCount));
    transposeStrip(source.data(), rowCount, colCount, turned.data());

    std::vector<int16_t> middle(size_t(rowCount) * 4);
    std::vector<int16_t> paired(size_t(rowCount) * 8);
    std::vector<const uint8_t *> taps(size_t(ay.taps));
    for (size_t j = 0; j < rows.size(); ++j) {
        for (int t = 0; t < ay.taps; ++t)
            taps[size_t(t)]
                = turned.data()
                  + size_t(ay.index[j * size_t(ay.taps) + size_t(t)] - colLo) * turnedRow;
        verticalPass(
            taps.data(), &ay.pairs[j * size_t(ay.taps) / 2], ay.taps, rowCount * 4, middle.data());
        pairUp(middle.data(), rowCount, paired.data());
        uint8_t *dst = out.row(rows[j]);
        const Row row{middle.data(), paired.data(), across->offsets.data(), rowLo};
#if defined(DW_RESAMPLER_AVX2)
        if (hasWideVectors()) {
            horizontalRowWide(row, ax, columns, dst);
            continue;
        }
#endif
        horizontalRow(row, ax, columns, dst);
    }
    // A whole large picture drawn in one band is rare; its strip is not kept.
    if (turned.size() > kKeptStripBytes)
        std::vector<uint8_t>().swap(turned);
}

void forgetKeptTaps()
{
    AxisPlans::shared().clear();
}

} // namespace Reelsmith::imaging::detail
