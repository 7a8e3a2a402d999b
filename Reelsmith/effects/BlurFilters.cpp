#include "Reelsmith/effects/BlurFilters.h"

#include "Reelsmith/effects/FilterKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <memory>
#include <vector>

namespace Reelsmith::effects {

namespace detail {

std::array<int, 3> boxRadii(float sigma)
{
    if (!(sigma > 0.2f))
        return {0, 0, 0};
    // Box widths whose three passes have the variance of the Gaussian (the usual split into a
    // smaller and a larger odd width).
    const double s = std::min(double(sigma), 500.0);
    const double ideal = std::sqrt(12 * s * s / 3 + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12 * s * s - 3.0 * lower * lower - 12.0 * lower - 9) / (-4.0 * lower - 4);
    const int smaller = int(std::lround(m));
    std::array<int, 3> radii{};
    for (int i = 0; i < 3; ++i)
        radii[size_t(i)] = ((i < smaller ? lower : upper) - 1) / 2;
    return radii;
}

namespace {

// Division by a box's width as a multiply and a shift: exact for every sum a box of 8-bit values
// can reach (below 2^22, boxes at most 1023 wide), and far cheaper than a division per channel.
struct Divider
{
    explicit Divider(uint32_t d)
        : m((uint64_t(1) << 32) / d + ((uint64_t(1) << 32) % d != 0))
    {}
    uint32_t operator()(uint32_t n) const { return uint32_t((uint64_t(n) * m) >> 32); }
    uint64_t m;
};

// One box pass down a stack of lines of bytes bytes each (the lines of src stride srcStride
// apart): line i of dst (dstStride apart) is the mean of lines i to i + 2r of src, rounded to the
// nearest, for the n - 2r lines src makes. sums holds bytes counters. The same bytes for a pass
// across a row (its pixels taken as lines of 4 bytes) and for a pass down many columns at once.
__attribute__((always_inline)) inline void slideLinesBody(const uint8_t *src,
                                                          qsizetype srcStride,
                                                          uint8_t *dst,
                                                          qsizetype dstStride,
                                                          size_t bytes,
                                                          int n,
                                                          int r,
                                                          uint32_t *__restrict sums)
{
    const int window = 2 * r + 1;
    const uint32_t half = uint32_t(window / 2);
    const Divider divide{uint32_t(window)};
    for (size_t k = 0; k < bytes; ++k)
        sums[k] = half;
    for (int j = 0; j < window - 1 && j < n; ++j) {
        const uint8_t *__restrict line = src + qsizetype(j) * srcStride;
        for (size_t k = 0; k < bytes; ++k)
            sums[k] += line[k];
    }
    for (int i = 0; i + window <= n; ++i) {
        const uint8_t *__restrict enter = src + qsizetype(i + window - 1) * srcStride;
        const uint8_t *__restrict leave = src + qsizetype(i) * srcStride;
        uint8_t *__restrict d = dst + qsizetype(i) * dstStride;
        for (size_t k = 0; k < bytes; ++k) {
            const uint32_t sum = sums[k] + enter[k];
            d[k] = uint8_t(divide(sum));
            sums[k] = sum - leave[k];
        }
    }
}

void slideLinesPlain(const uint8_t *src,
                     qsizetype srcStride,
                     uint8_t *dst,
                     qsizetype dstStride,
                     size_t bytes,
                     int n,
                     int r,
                     uint32_t *sums)
{
    slideLinesBody(src, srcStride, dst, dstStride, bytes, n, r, sums);
}

// Eight bytes widened to eight counters.
__attribute__((target("avx2"))) inline __m256i bytesAt(const uint8_t *p)
{
    return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
}

// Eight counters at a time; the division is the same multiply and shift, so the same bytes.
__attribute__((target("avx2"))) void slideLinesAvx2(const uint8_t *src,
                                                    qsizetype srcStride,
                                                    uint8_t *dst,
                                                    qsizetype dstStride,
                                                    size_t bytes,
                                                    int n,
                                                    int r,
                                                    uint32_t *sums)
{
    const int window = 2 * r + 1;
    const size_t wide = bytes & ~size_t(7);
    if (window > n || wide == 0) {
        slideLinesBody(src, srcStride, dst, dstStride, bytes, n, r, sums);
        return;
    }
    const Divider divide{uint32_t(window)};
    const __m256i multiplier = _mm256_set1_epi64x(int64_t(divide.m));
    const __m256i half = _mm256_set1_epi32(window / 2);
    for (size_t k = 0; k < wide; k += 8) {
        __m256i sum = half;
        for (int j = 0; j < window - 1; ++j)
            sum = _mm256_add_epi32(sum, bytesAt(src + qsizetype(j) * srcStride + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums + k), sum);
    }
    for (int i = 0; i + window <= n; ++i) {
        const uint8_t *enter = src + qsizetype(i + window - 1) * srcStride;
        const uint8_t *leave = src + qsizetype(i) * srcStride;
        uint8_t *d = dst + qsizetype(i) * dstStride;
        for (size_t k = 0; k < wide; k += 8) {
            __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(sums + k));
            sum = _mm256_add_epi32(sum, bytesAt(enter + k));
            // (sum * m) >> 32 in the even and the odd lanes, put back side by side.
            const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(sum, multiplier), 32);
            const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(sum, 32), multiplier);
            const __m256i quotient = _mm256_blend_epi32(even, odd, 0xAA);
            const __m256i words = _mm256_packus_epi32(quotient, quotient);
            const __m256i packed = _mm256_packus_epi16(words, words);
            const uint32_t low = uint32_t(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
            const uint32_t high = uint32_t(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
            std::memcpy(d + k, &low, 4);
            std::memcpy(d + k + 4, &high, 4);
            sum = _mm256_sub_epi32(sum, bytesAt(leave + k));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(sums + k), sum);
        }
    }
    if (wide < bytes)
        slideLinesBody(
            src + wide, srcStride, dst + wide, dstStride, bytes - wide, n, r, sums + wide);
}

// The same division for sums below 2^15 (boxes at most 127 wide) on 16-bit counters:
// (n * m) >> (16 + shift) with shift the largest power of two below the (odd) width and m rounded
// up. m * d - 2^(16 + shift) is below d, so below 2^(shift + 1), and n times it stays below
// 2^(16 + shift): the quotient is exact.
struct Divider16
{
    explicit Divider16(uint32_t d)
    {
        while ((2u << shift) < d)
            ++shift;
        const uint32_t scale = uint32_t(1) << (16 + shift);
        m = uint16_t(scale / d + (scale % d != 0));
    }
    int shift = 0;
    uint16_t m = 0;
};

constexpr int kWidest16 = 127;

// Sixteen 8-bit values widened to sixteen 16-bit counters.
__attribute__((target("avx2"))) inline __m256i wordsAt(const uint8_t *p)
{
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

// Sixteen counters at a time where a box's sums stay below 2^15: twice the lanes of the 32-bit
// pass and a single multiply per lane, the same bytes. sums is taken as 16-bit counters.
__attribute__((target("avx2"))) void slideLinesAvx2Narrow(const uint8_t *src,
                                                          qsizetype srcStride,
                                                          uint8_t *dst,
                                                          qsizetype dstStride,
                                                          size_t bytes,
                                                          int n,
                                                          int r,
                                                          uint32_t *sums)
{
    const int window = 2 * r + 1;
    const size_t wide = bytes & ~size_t(15);
    uint16_t *counters = reinterpret_cast<uint16_t *>(sums);
    const Divider16 divide{uint32_t(window)};
    const __m256i multiplier = _mm256_set1_epi16(int16_t(divide.m));
    const __m128i shift = _mm_cvtsi32_si128(divide.shift);
    const __m256i half = _mm256_set1_epi16(int16_t(window / 2));
    for (size_t k = 0; k < wide; k += 16) {
        __m256i sum = half;
        for (int j = 0; j < window - 1; ++j)
            sum = _mm256_add_epi16(sum, wordsAt(src + qsizetype(j) * srcStride + k));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(counters + k), sum);
    }
    for (int i = 0; i + window <= n; ++i) {
        const uint8_t *enter = src + qsizetype(i + window - 1) * srcStride;
        const uint8_t *leave = src + qsizetype(i) * srcStride;
        uint8_t *d = dst + qsizetype(i) * dstStride;
        for (size_t k = 0; k < wide; k += 16) {
            __m256i sum = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(counters + k));
            sum = _mm256_add_epi16(sum, wordsAt(enter + k));
            const __m256i quotient = _mm256_srl_epi16(_mm256_mulhi_epu16(sum, multiplier), shift);
            // Each half's eight bytes, put side by side.
            const __m256i packed
                = _mm256_permute4x64_epi64(_mm256_packus_epi16(quotient, quotient), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(d + k), _mm256_castsi256_si128(packed));
            sum = _mm256_sub_epi16(sum, wordsAt(leave + k));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(counters + k), sum);
        }
    }
    // The 32-bit counters of the rest start past the 16-bit ones.
    if (wide < bytes)
        slideLinesBody(
            src + wide, srcStride, dst + wide, dstStride, bytes - wide, n, r, sums + wide);
}

void slideLines(const uint8_t *src,
                qsizetype srcStride,
                uint8_t *dst,
                qsizetype dstStride,
                size_t bytes,
                int n,
                int r,
                uint32_t *sums)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const int window = 2 * r + 1;
    if (avx2 && window >= 3 && window <= kWidest16 && window <= n && bytes >= 16)
        slideLinesAvx2Narrow(src, srcStride, dst, dstStride, bytes, n, r, sums);
    else
        (avx2 ? slideLinesAvx2
              : slideLinesPlain)(src, srcStride, dst, dstStride, bytes, n, r, sums);
}

// The counters and scratch stacks of the passes, kept from one call to the next on a thread.
struct PassSpace
{
    std::vector<uint32_t> sums;
    std::vector<uint8_t> scratch[2];
};

// The passes of radii (the zero ones skipped) down n lines of bytes bytes from src into the
// n - 2 * reach lines of dst, through two scratch stacks of lines.
void slidePasses(const uint8_t *src,
                 qsizetype srcStride,
                 uint8_t *dst,
                 qsizetype dstStride,
                 size_t bytes,
                 int n,
                 const std::array<int, 3> &radii,
                 PassSpace &space)
{
    int passes[3];
    int count = 0;
    for (int r : radii)
        if (r > 0)
            passes[count++] = r;
    if (count == 0) {
        for (int i = 0; i < n; ++i)
            std::memcpy(dst + qsizetype(i) * dstStride, src + qsizetype(i) * srcStride, bytes);
        return;
    }
    if (space.sums.size() < bytes)
        space.sums.resize(bytes);
    const qsizetype scratchStride = qsizetype(bytes);
    for (int p = 0; p < count; ++p) {
        const int r = passes[p];
        const bool last = p + 1 == count;
        uint8_t *to = dst;
        qsizetype toStride = dstStride;
        if (!last) {
            std::vector<uint8_t> &scratch = space.scratch[p % 2];
            const size_t needed = bytes * size_t(std::max(0, n - 2 * r));
            if (scratch.size() < needed)
                scratch.resize(needed);
            to = scratch.data();
            toStride = scratchStride;
        }
        slideLines(src, srcStride, to, toStride, bytes, n, r, space.sums.data());
        src = to;
        srcStride = toStride;
        n -= 2 * r;
    }
}

// Four runs of four pixels (at from[0..3]) written turned: pixel x of run k goes to to[x] + 4 k.
inline void turn4x4(const uint8_t *const from[4], uint8_t *const to[4])
{
    const auto load
        = [](const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); };
    const __m128i r0 = load(from[0]), r1 = load(from[1]), r2 = load(from[2]), r3 = load(from[3]);
    const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
    const auto store
        = [](uint8_t *p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i *>(p), v); };
    store(to[0], _mm_unpacklo_epi64(low01, low23));
    store(to[1], _mm_unpackhi_epi64(low01, low23));
    store(to[2], _mm_unpacklo_epi64(high01, high23));
    store(to[3], _mm_unpackhi_epi64(high01, high23));
}

// Pixel x of rows[k] (count pixels each) to line x, place k, of lines places pixels long.
void turnRowsIntoLines(const uint8_t *const *rows, int places, int count, uint8_t *lines)
{
    const size_t lineBytes = size_t(places) * 4;
    int k = 0;
    for (; k + 4 <= places; k += 4) {
        int x = 0;
        for (; x + 4 <= count; x += 4) {
            const uint8_t *from[4]
                = {rows[k] + x * 4, rows[k + 1] + x * 4, rows[k + 2] + x * 4, rows[k + 3] + x * 4};
            uint8_t *line = lines + size_t(x) * lineBytes + size_t(k) * 4;
            uint8_t *to[4] = {line, line + lineBytes, line + 2 * lineBytes, line + 3 * lineBytes};
            turn4x4(from, to);
        }
        for (; x < count; ++x)
            for (int j = k; j < k + 4; ++j)
                std::memcpy(lines + size_t(x) * lineBytes + size_t(j) * 4, rows[j] + x * 4, 4);
    }
    for (; k < places; ++k)
        for (int x = 0; x < count; ++x)
            std::memcpy(lines + size_t(x) * lineBytes + size_t(k) * 4, rows[k] + x * 4, 4);
}

// The way back: place k of line x (count lines) to pixel x of rows[k].
void turnLinesIntoRows(const uint8_t *lines, int places, int count, uint8_t *const *rows)
{
    const size_t lineBytes = size_t(places) * 4;
    int k = 0;
    for (; k + 4 <= places; k += 4) {
        int x = 0;
        for (; x + 4 <= count; x += 4) {
            const uint8_t *line = lines + size_t(x) * lineBytes + size_t(k) * 4;
            const uint8_t *from[4]
                = {line, line + lineBytes, line + 2 * lineBytes, line + 3 * lineBytes};
            uint8_t *to[4]
                = {rows[k] + x * 4, rows[k + 1] + x * 4, rows[k + 2] + x * 4, rows[k + 3] + x * 4};
            turn4x4(from, to);
        }
        for (; x < count; ++x)
            for (int j = k; j < k + 4; ++j)
                std::memcpy(rows[j] + x * 4, lines + size_t(x) * lineBytes + size_t(j) * 4, 4);
    }
    for (; k < places; ++k)
        for (int x = 0; x < count; ++x)
            std::memcpy(rows[k] + x * 4, lines + size_t(x) * lineBytes + size_t(k) * 4, 4);
}

// True when the bytes bytes at p are all zero: the clear margins around a picture blur to
// nothing, so their rows need no passes.
bool allClear(const uint8_t *p, size_t bytes)
{
    size_t i = 0;
    for (; i + 64 <= bytes; i += 64) {
        uint64_t words[8];
        std::memcpy(words, p + i, 64);
        if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7])
            != 0)
            return false;
    }
    for (; i < bytes; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// Rows handed to the passes across at a time: turned into lines of that many pixels, so a pass
// across slides along the rows as a pass down slides along the columns.
constexpr int kAcrossBlock = 16;

void serial(int count, const std::function<void(int)> &work)
{
    for (int k = 0; k < count; ++k)
        work(k);
}

} // namespace

void boxBlur(const imaging::Tile &in, const std::array<int, 3> &radii, const imaging::Tile &out)
{
    boxBlur(in, radii, out, 1, serial);
}

void boxBlur(const imaging::Tile &in,
             const std::array<int, 3> &radii,
             const imaging::Tile &out,
             int pieces,
             const imaging::Filter::Parallel &parallel,
             const std::function<void(const imaging::Tile &)> &finish)
{
    const int reach = radii[0] + radii[1] + radii[2];
    const int w = out.rect.width(), h = out.rect.height();
    if (w < 1 || h < 1)
        return;
    const int wideW = w + 2 * reach, tallH = h + 2 * reach;
    // Across: every row of the tall band, narrowed pass by pass to the output's width. Rows left
    // clear are cleared here, the others are all written by the passes.
    std::unique_ptr<uint8_t[]> across(new uint8_t[size_t(w) * size_t(tallH) * 4]);
    const int topY = out.rect.y() + h - 1 + reach;
    // Pieces of whole blocks of rows: a block cut short runs fewer counters at a time.
    const int blocks = (tallH + kAcrossBlock - 1) / kAcrossBlock;
    const int rowPieces = std::clamp(pieces, 1, blocks);
    parallel(rowPieces, [&](int piece) {
        std::vector<uint8_t> turned(size_t(wideW) * kAcrossBlock * 4);
        std::vector<uint8_t> blurred(size_t(w) * kAcrossBlock * 4);
        PassSpace space;
        // A block short of a whole number of four rows is made up with clear rows, blurred into
        // a row nobody reads: lines of whole 16 bytes run the wide passes throughout.
        std::vector<uint8_t> clearRow, unreadRow;
        const int first = int(int64_t(blocks) * piece / rowPieces) * kAcrossBlock;
        const int last
            = std::min(tallH, int(int64_t(blocks) * (piece + 1) / rowPieces) * kAcrossBlock);
        const uint8_t *sources[kAcrossBlock];
        uint8_t *targets[kAcrossBlock];
        for (int row = first; row < last;) {
            // Up to a block of rows that are not clear, in order (not necessarily side by side).
            int rows = 0;
            for (; row < last && rows < kAcrossBlock; ++row) {
                const uint8_t *src = in.pixel(out.rect.x() - reach, topY - row);
                uint8_t *dst = &across[size_t(row) * size_t(w) * 4];
                if (allClear(src, size_t(wideW) * 4)) {
                    std::memset(dst, 0, size_t(w) * 4);
                    continue;
                }
                sources[rows] = src;
                targets[rows] = dst;
                ++rows;
            }
            if (rows == 0)
                continue;
            if (rows % 4 != 0 && clearRow.empty()) {
                clearRow.assign(size_t(wideW) * 4, 0);
                unreadRow.resize(size_t(w) * 4);
            }
            for (; rows % 4 != 0; ++rows) {
                sources[rows] = clearRow.data();
                targets[rows] = unreadRow.data();
            }
            turnRowsIntoLines(sources, rows, wideW, turned.data());
            const qsizetype lineBytes = qsizetype(rows) * 4;
            slidePasses(turned.data(),
                        lineBytes,
                        blurred.data(),
                        lineBytes,
                        size_t(lineBytes),
                        wideW,
                        radii,
                        space);
            turnLinesIntoRows(blurred.data(), rows, w, targets);
        }
    });
    // Down: a band of columns at a time, row by row (the sums slide down the band), narrowed to
    // the output's height.
    // Pieces at least 32 pixels wide that start on whole cache lines (16 pixels), so no two
    // threads write into one line of the output.
    const int columnPieces = std::clamp(pieces, 1, std::max(1, w / 32));
    const auto columnAt = [&](int piece) {
        return piece >= columnPieces ? w : int(int64_t(w) * piece / columnPieces) & ~15;
    };
    parallel(columnPieces, [&](int piece) {
        PassSpace space;
        const int first = columnAt(piece);
        const int last = columnAt(piece + 1);
        const size_t rowBytes = size_t(last - first) * 4;
        if (rowBytes == 0)
            return;
        slidePasses(&across[size_t(first) * 4],
                    qsizetype(w) * 4,
                    out.bits + qsizetype(first) * 4,
                    out.stride,
                    rowBytes,
                    tallH,
                    radii,
                    space);
        if (finish)
            finish(out.view(QRect(out.rect.x() + first, out.rect.y(), last - first, h)));
    });
}

} // namespace detail

GaussianBlurFilter::GaussianBlurFilter()
    : FilterOf(QStringLiteral("GaussianBlur"))
{
    setValue(keys::radius, 10.0f);
}

bool GaussianBlurFilter::isNeutral() const
{
    const auto radii = detail::boxRadii(number(keys::radius, 10));
    return radii[0] + radii[1] + radii[2] == 0;
}

int GaussianBlurFilter::reach() const
{
    const auto radii = detail::boxRadii(number(keys::radius, 10));
    return radii[0] + radii[1] + radii[2];
}

void GaussianBlurFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    detail::boxBlur(input, detail::boxRadii(number(keys::radius, 10)), output);
}

void GaussianBlurFilter::applyParallel(const imaging::Tile &input,
                                       const imaging::Tile &output,
                                       int pieces,
                                       const Parallel &parallel) const
{
    detail::boxBlur(input, detail::boxRadii(number(keys::radius, 10)), output, pieces, parallel);
}

SharpenLuminanceFilter::SharpenLuminanceFilter()
    : FilterOf(QStringLiteral("SharpenLuminance"))
{
    setValue(keys::sharpness, 0.4f);
}

bool SharpenLuminanceFilter::isNeutral() const
{
    return std::fabs(number(keys::sharpness, 0.4f)) <= 1e-6f;
}

void SharpenLuminanceFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    const float amount = number(keys::sharpness, 0.4f);
    const QRect &r = output.rect;
    const int w = r.width();
    if (w < 1 || r.height() < 1)
        return;
    // The smoothing kernel (1 2 1 / 2 4 2 / 1 2 1) that gives the local mean is separable: each
    // row's luma is weighed 1 2 1 across once, and three such rows 1 2 1 down. Three rows of the
    // across sums are kept, so each pixel's luma is worked out once instead of nine times.
    std::vector<float> luma(size_t(w) + 2);
    std::vector<float> sums(size_t(w) * 3);
    const auto acrossRow = [&](int y, float *to) {
        const uint8_t *p = input.pixel(r.x() - 1, y);
        for (int i = 0; i < w + 2; ++i)
            luma[size_t(i)] = 0.2125f * p[i * 4] + 0.7154f * p[i * 4 + 1] + 0.0721f * p[i * 4 + 2];
        const float *l = luma.data();
        for (int i = 0; i < w; ++i)
            to[i] = l[i] + 2 * l[i + 1] + l[i + 2];
    };
    // Row y's sums live at slot y mod 3; rows are walked from the top (y up: the highest first).
    const int top = r.y() + r.height() - 1;
    const auto slot = [&](int y) { return sums.data() + size_t(((y % 3) + 3) % 3) * size_t(w); };
    acrossRow(top + 1, slot(top + 1));
    acrossRow(top, slot(top));
    for (int y = top; y >= r.y(); --y) {
        acrossRow(y - 1, slot(y - 1));
        const float *above = slot(y + 1);
        const float *here = slot(y);
        const float *below = slot(y - 1);
        const uint8_t *c = input.pixel(r.x(), y);
        uint8_t *d = output.row(y);
        for (int i = 0; i < w; ++i) {
            const uint8_t *p = c + i * 4;
            const float mean = above[i] + 2 * here[i] + below[i];
            const float own = 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2];
            const float delta = amount * (own - mean / 16.0f);
            const float alpha = p[3];
            for (int k = 0; k < 3; ++k)
                d[i * 4 + k] = uint8_t(std::clamp(p[k] + delta, 0.0f, alpha) + 0.5f);
            d[i * 4 + 3] = p[3];
        }
    }
}

GlowFilter::GlowFilter(Kind kind)
    : FilterOf(kind == Kind::Gloom ? QStringLiteral("Gloom") : QStringLiteral("Bloom"))
    , m_kind(kind)
{
    setValue(keys::radius, 10.0f);
    setValue(keys::intensity, 0.5f);
}

bool GlowFilter::isNeutral() const
{
    return std::fabs(number(keys::intensity, 0.5f)) <= 1e-6f;
}

int GlowFilter::reach() const
{
    const auto radii = detail::boxRadii(number(keys::radius, 10));
    return radii[0] + radii[1] + radii[2];
}

void GlowFilter::apply(const imaging::Tile &input, const imaging::Tile &output) const
{
    detail::boxBlur(input, detail::boxRadii(number(keys::radius, 10)), output);
    mix(input, output);
}

void GlowFilter::applyParallel(const imaging::Tile &input,
                               const imaging::Tile &output,
                               int pieces,
                               const Parallel &parallel) const
{
    // Each band of columns is mixed as soon as it is blurred, while it is still in the cache.
    detail::boxBlur(input,
                    detail::boxRadii(number(keys::radius, 10)),
                    output,
                    pieces,
                    parallel,
                    [&](const imaging::Tile &part) { mix(input, part); });
}

namespace {

// The amount of the mix in the forms the whole-number paths use: over 2^15 (1 as 32767, so that
// a product with at most 255 still rounds to itself), and over 255 * 2^23 for the screen.
struct MixAmount
{
    explicit MixAmount(float t)
        : t(t)
        , fixed(int16_t(std::lround(t * 32767.0f)))
        , screen(uint16_t(std::lround(double(t) * 8388608.0 / 255.0)))
    {}
    float t;
    int16_t fixed;
    uint16_t screen;
};

__m128 channelsOf(uint32_t pixel)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero));
}

// A part-covered pixel of the screen, in floating point (its division by the alpha).
uint32_t screenCovered(uint32_t picture, uint32_t blur, float intensity)
{
    const float a = float(picture >> 24);
    const __m128 amount = _mm_set1_ps(intensity), zero = _mm_setzero_ps();
    const __m128 alpha = _mm_set1_ps(a);
    const __m128 o = channelsOf(picture);
    const __m128 blurred = _mm_min_ps(channelsOf(blur), alpha);
    // Premultiplied: screen is o + b - o b / alpha.
    const __m128 sum = _mm_add_ps(o, blurred);
    const __m128 mixed = a > 0 ? _mm_sub_ps(sum, _mm_div_ps(_mm_mul_ps(o, blurred), alpha)) : sum;
    __m128 value = _mm_add_ps(o, _mm_mul_ps(_mm_sub_ps(mixed, o), amount));
    value = _mm_add_ps(_mm_min_ps(_mm_max_ps(value, zero), alpha), _mm_set1_ps(0.5f));
    const __m128i whole = _mm_cvttps_epi32(value);
    const __m128i words = _mm_packs_epi32(whole, whole);
    const __m128i bytes = _mm_packus_epi16(words, words);
    return (uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | (picture & 0xFF000000u);
}

// One pixel of the mix. The dulled highlight (gloom) is the darker of the picture and its blur,
// moved toward by the amount: o - round(t (o - min(o, b))). The screen (bloom) of an opaque pixel
// is o + round(t b (255 - o) / 255). Whole numbers, so the wide loop below gives the same bytes.
template <GlowFilter::Kind kind> uint32_t mixPixel(uint32_t picture, uint32_t blur, MixAmount t)
{
    const uint32_t a = picture >> 24;
    if (kind == GlowFilter::Kind::Bloom && a != 255)
        return screenCovered(picture, blur, t.t);
    uint32_t out = picture & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
        const uint32_t o = (picture >> (8 * k)) & 0xFF;
        const uint32_t b = std::min((blur >> (8 * k)) & 0xFF, a);
        uint32_t v;
        if constexpr (kind == GlowFilter::Kind::Bloom) {
            const uint32_t q = b * (255 - o);
            v = o + ((((q * t.screen) >> 16) + 64) >> 7);
        } else {
            const uint32_t diff = o - std::min(o, b);
            v = o - ((diff * uint32_t(t.fixed) + 16384) >> 15);
        }
        out |= std::min(v, a) << (8 * k);
    }
    return out;
}

template <GlowFilter::Kind kind>
void mixRowPlain(const uint8_t *s, uint8_t *d, int pixels, MixAmount t)
{
    for (int i = 0; i < pixels; ++i) {
        uint32_t picture = 0, blur = 0;
        std::memcpy(&picture, s + i * 4, 4);
        std::memcpy(&blur, d + i * 4, 4);
        const uint32_t out = mixPixel<kind>(picture, blur, t);
        std::memcpy(d + i * 4, &out, 4);
    }
}

// The screen of opaque channels o (as 16-bit numbers) with their blur b: o + round(t b (255 - o) / 255).
__attribute__((target("avx2"))) inline __m256i screenWords(__m256i o, __m256i b, __m256i screen)
{
    const __m256i q = _mm256_mullo_epi16(b, _mm256_sub_epi16(_mm256_set1_epi16(255), o));
    const __m256i lift = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mulhi_epu16(q, screen), _mm256_set1_epi16(64)), 7);
    return _mm256_add_epi16(o, lift);
}

// Eight pixels at a time, the channels as 16-bit numbers: the same whole-number steps as
// mixPixel. A group holding a part-covered pixel is mixed a pixel at a time for the screen.
template <GlowFilter::Kind kind>
__attribute__((target("avx2"))) void
mixRowAvx2(const uint8_t *s, uint8_t *d, int pixels, MixAmount t)
{
    const __m256i spreadAlpha = _mm256_setr_epi8(3,
                                                 3,
                                                 3,
                                                 3,
                                                 7,
                                                 7,
                                                 7,
                                                 7,
                                                 11,
                                                 11,
                                                 11,
                                                 11,
                                                 15,
                                                 15,
                                                 15,
                                                 15,
                                                 3,
                                                 3,
                                                 3,
                                                 3,
                                                 7,
                                                 7,
                                                 7,
                                                 7,
                                                 11,
                                                 11,
                                                 11,
                                                 11,
                                                 15,
                                                 15,
                                                 15,
                                                 15);
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fixed = _mm256_set1_epi16(t.fixed);
    const __m256i screen = _mm256_set1_epi16(int16_t(t.screen));
    int i = 0;
    for (; i + 8 <= pixels; i += 8) {
        const __m256i o = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s + i * 4));
        const __m256i blur = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(d + i * 4));
        const __m256i alpha = _mm256_shuffle_epi8(o, spreadAlpha);
        const __m256i b = _mm256_min_epu8(blur, alpha);
        __m256i value;
        if constexpr (kind == GlowFilter::Kind::Bloom) {
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(alpha, _mm256_set1_epi8(-1))) != -1) {
                mixRowPlain<kind>(s + i * 4, d + i * 4, 8, t);
                continue;
            }
            value = _mm256_packus_epi16(
                screenWords(_mm256_unpacklo_epi8(o, zero), _mm256_unpacklo_epi8(b, zero), screen),
                screenWords(_mm256_unpackhi_epi8(o, zero), _mm256_unpackhi_epi8(b, zero), screen));
        } else {
            const __m256i diff = _mm256_sub_epi8(o, _mm256_min_epu8(o, b));
            const __m256i drop
                = _mm256_packus_epi16(_mm256_mulhrs_epi16(_mm256_unpacklo_epi8(diff, zero), fixed),
                                      _mm256_mulhrs_epi16(_mm256_unpackhi_epi8(diff, zero), fixed));
            value = _mm256_sub_epi8(o, drop);
        }
        value = _mm256_min_epu8(value, alpha);
        value = _mm256_blendv_epi8(value, o, alphaBytes);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(d + i * 4), value);
    }
    mixRowPlain<kind>(s + i * 4, d + i * 4, pixels - i, t);
}

template <GlowFilter::Kind kind> void mixRow(const uint8_t *s, uint8_t *d, int pixels, MixAmount t)
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    (avx2 ? mixRowAvx2<kind> : mixRowPlain<kind>)(s, d, pixels, t);
}

} // namespace

void GlowFilter::mix(const imaging::Tile &input, const imaging::Tile &output) const
{
    const MixAmount intensity(std::clamp(number(keys::intensity, 0.5f), 0.0f, 1.0f));
    const QRect &r = output.rect;
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        if (m_kind == Kind::Bloom)
            mixRow<Kind::Bloom>(input.pixel(r.x(), y), output.row(y), r.width(), intensity);
        else
            mixRow<Kind::Gloom>(input.pixel(r.x(), y), output.row(y), r.width(), intensity);
    }
}

} // namespace Reelsmith::effects
