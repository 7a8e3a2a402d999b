#include "Reelsmith/effects/BlurFilters.h"

#include "Reelsmith/effects/FilterKeys.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <immintrin.h>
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
    (avx2 ? slideLinesAvx2 : slideLinesPlain)(src, srcStride, dst, dstStride, bytes, n, r, sums);
}

// The passes of radii (the zero ones skipped) down n lines of bytes bytes from src into the
// n - 2 * reach lines of dst, through two scratch stacks of lines.
void slidePasses(const uint8_t *src,
                 qsizetype srcStride,
                 uint8_t *dst,
                 qsizetype dstStride,
                 size_t bytes,
                 int n,
                 const std::array<int, 3> &radii)
{
    std::vector<int> passes;
    for (int r : radii)
        if (r > 0)
            passes.push_back(r);
    if (passes.empty()) {
        for (int i = 0; i < n; ++i)
            std::memcpy(dst + qsizetype(i) * dstStride, src + qsizetype(i) * srcStride, bytes);
        return;
    }
    std::vector<uint32_t> sums(bytes);
    std::vector<uint8_t> scratch[2];
    const qsizetype scratchStride = qsizetype(bytes);
    for (size_t p = 0; p < passes.size(); ++p) {
        const int r = passes[p];
        const bool last = p + 1 == passes.size();
        uint8_t *to = dst;
        qsizetype toStride = dstStride;
        if (!last) {
            scratch[p % 2].resize(bytes * size_t(std::max(0, n - 2 * r)));
            to = scratch[p % 2].data();
            toStride = scratchStride;
        }
        slideLines(src, srcStride, to, toStride, bytes, n, r, sums.data());
        src = to;
        srcStride = toStride;
        n -= 2 * r;
    }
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
    // Across: every row of the tall band, narrowed pass by pass to the output's width.
    std::vector<uint8_t> across(size_t(w) * size_t(tallH) * 4);
    const int topY = out.rect.y() + h - 1 + reach;
    const int rowPieces = std::clamp(pieces, 1, tallH);
    parallel(rowPieces, [&](int piece) {
        std::vector<uint32_t> turned(size_t(wideW) * kAcrossBlock);
        std::vector<uint32_t> blurred(size_t(w) * kAcrossBlock);
        const int first = int(int64_t(tallH) * piece / rowPieces);
        const int last = int(int64_t(tallH) * (piece + 1) / rowPieces);
        for (int row = first; row < last; row += kAcrossBlock) {
            const int rows = std::min(kAcrossBlock, last - row);
            // Pixel x of the block's row k goes to line x, place k.
            for (int k = 0; k < rows; ++k) {
                const uint8_t *src = in.pixel(out.rect.x() - reach, topY - row - k);
                for (int x = 0; x < wideW; ++x)
                    std::memcpy(&turned[size_t(x) * size_t(rows) + size_t(k)], src + x * 4, 4);
            }
            const qsizetype lineBytes = qsizetype(rows) * 4;
            slidePasses(reinterpret_cast<const uint8_t *>(turned.data()),
                        lineBytes,
                        reinterpret_cast<uint8_t *>(blurred.data()),
                        lineBytes,
                        size_t(lineBytes),
                        wideW,
                        radii);
            for (int k = 0; k < rows; ++k) {
                uint8_t *dst = &across[size_t(row + k) * size_t(w) * 4];
                for (int x = 0; x < w; ++x)
                    std::memcpy(dst + x * 4, &blurred[size_t(x) * size_t(rows) + size_t(k)], 4);
            }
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
                    radii);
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

__m128 channelsOf(uint32_t pixel)
{
    const __m128i zero = _mm_setzero_si128();
    return _mm_cvtepi32_ps(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(pixel)), zero), zero));
}

// One row of the mix, a pixel's channels side by side (the alpha lane's result is dropped for the
// picture's own alpha). The same operations in the same order as one channel at a time.
template <GlowFilter::Kind kind>
void mixRow(const uint8_t *s, uint8_t *d, int pixels, float intensity)
{
    const __m128 amount = _mm_set1_ps(intensity), zero = _mm_setzero_ps();
    const __m128 half = _mm_set1_ps(0.5f);
    for (int i = 0; i < pixels; ++i) {
        uint32_t picture = 0, blur = 0;
        std::memcpy(&picture, s + i * 4, 4);
        std::memcpy(&blur, d + i * 4, 4);
        const float a = s[i * 4 + 3];
        const __m128 alpha = _mm_set1_ps(a);
        const __m128 o = channelsOf(picture);
        const __m128 blurred = _mm_min_ps(channelsOf(blur), alpha);
        __m128 mixed;
        if constexpr (kind == GlowFilter::Kind::Bloom) {
            // Premultiplied: screen is o + b - o b / alpha.
            const __m128 sum = _mm_add_ps(o, blurred);
            mixed = a > 0 ? _mm_sub_ps(sum, _mm_div_ps(_mm_mul_ps(o, blurred), alpha))
                          : _mm_sub_ps(sum, zero);
        } else {
            // The dulled highlight is the darker.
            mixed = _mm_min_ps(o, blurred);
        }
        __m128 value = _mm_add_ps(o, _mm_mul_ps(_mm_sub_ps(mixed, o), amount));
        value = _mm_add_ps(_mm_min_ps(_mm_max_ps(value, zero), alpha), half);
        const __m128i whole = _mm_cvttps_epi32(value);
        const __m128i words = _mm_packs_epi32(whole, whole);
        const __m128i bytes = _mm_packus_epi16(words, words);
        const uint32_t out
            = (uint32_t(_mm_cvtsi128_si32(bytes)) & 0x00FFFFFFu) | (picture & 0xFF000000u);
        std::memcpy(d + i * 4, &out, 4);
    }
}

} // namespace

void GlowFilter::mix(const imaging::Tile &input, const imaging::Tile &output) const
{
    const float intensity = std::clamp(number(keys::intensity, 0.5f), 0.0f, 1.0f);
    const QRect &r = output.rect;
    for (int y = r.y(); y < r.y() + r.height(); ++y) {
        if (m_kind == Kind::Bloom)
            mixRow<Kind::Bloom>(input.pixel(r.x(), y), output.row(y), r.width(), intensity);
        else
            mixRow<Kind::Gloom>(input.pixel(r.x(), y), output.row(y), r.width(), intensity);
    }
}

} // namespace Reelsmith::effects
