#include "Reelsmith/detail/RgbaToYuv420.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Reelsmith::detail {

namespace {

// BT.601 with luma in 16..235 and chroma in 16..240, in 14-bit fixed point. Each chroma row adds
// up to zero, so grey stays at 128 exactly.
constexpr int kShift = 14;
constexpr int kRY = 4207, kGY = 8259, kBY = 1604;
constexpr int kRU = -2428, kGU = -4768, kBU = 7196;
constexpr int kRV = 7196, kGV = -6026, kBV = -1170;
// Luma: 16 and a half, before the shift. Chroma works on sums of four pixels: two more bits.
constexpr int kYBias = (16 << kShift) + (1 << (kShift - 1));
constexpr int kCBias = (128 << (kShift + 2)) + (1 << (kShift + 1));

inline std::ptrdiff_t rowOffset(int row, int stride)
{
    return std::ptrdiff_t(row) * stride;
}

inline uint8_t clampByte(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

inline uint8_t luma(const uint8_t *p)
{
    return clampByte((kRY * p[0] + kGY * p[1] + kBY * p[2] + kYBias) >> kShift);
}

// The chroma of the two by two pixels from p (row a) and q (row b).
inline void chroma(const uint8_t *p, const uint8_t *q, uint8_t *u, uint8_t *v)
{
    const int r = p[0] + p[4] + q[0] + q[4];
    const int g = p[1] + p[5] + q[1] + q[5];
    const int b = p[2] + p[6] + q[2] + q[6];
    *u = clampByte((kRU * r + kGU * g + kBU * b + kCBias) >> (kShift + 2));
    *v = clampByte((kRV * r + kGV * g + kBV * b + kCBias) >> (kShift + 2));
}

// Two picture rows and where they go: the luma rows of a and b, and the chroma row made from
// both.
struct RowPair
{
    const uint8_t *a;
    const uint8_t *b;
    uint8_t *ya;
    uint8_t *yb;
    uint8_t *u;
    uint8_t *v;
};

// The rows of chroma row `row`: two neighbouring lines, or with fields apart two lines of one
// field (line 4k and 4k + 2 for the even chroma row 2k, 4k + 1 and 4k + 3 for the odd one).
RowPair rowPair(const uint8_t *rgba, int stride, const Yuv420Planes &out, int row, bool fields)
{
    const int first = fields ? row / 2 * 4 + row % 2 : row * 2;
    const int second = fields ? first + 2 : first + 1;
    return {rgba + rowOffset(first, stride),
            rgba + rowOffset(second, stride),
            out.y + rowOffset(first, out.yStride),
            out.y + rowOffset(second, out.yStride),
            out.u + rowOffset(row, out.uStride),
            out.v + rowOffset(row, out.vStride)};
}

// Whether the picture's size allows its fields to be kept apart: whole groups of four lines.
bool fieldsFit(int height, bool fields)
{
    return !fields || height % 4 == 0;
}

// Pixels [from, width) of a row pair, one at a time.
void plainRows(const RowPair &rows, int from, int width)
{
    const uint8_t *a = rows.a;
    const uint8_t *b = rows.b;
    uint8_t *ya = rows.ya;
    uint8_t *yb = rows.yb;
    uint8_t *u = rows.u;
    uint8_t *v = rows.v;
    for (int x = from; x < width; x += 2) {
        ya[x] = luma(a + x * 4);
        ya[x + 1] = luma(a + x * 4 + 4);
        yb[x] = luma(b + x * 4);
        yb[x + 1] = luma(b + x * 4 + 4);
        chroma(a + x * 4, b + x * 4, u + x / 2, v + x / 2);
    }
}

#if defined(__SSE2__)
// Four 32-bit sums from two products of pairs: [a0+a1, a2+a3, b0+b1, b2+b3] as lanes of a and b.
inline __m128i pairSums(__m128i a, __m128i b)
{
    const __m128 fa = _mm_castsi128_ps(a), fb = _mm_castsi128_ps(b);
    const __m128i even = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0)));
    const __m128i odd = _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1)));
    return _mm_add_epi32(even, odd);
}

// Luma of eight pixels (two groups of four) as eight bytes in the low half.
inline __m128i luma8(__m128i p0, __m128i p1, __m128i coefficients, __m128i bias)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i s0 = pairSums(_mm_madd_epi16(_mm_unpacklo_epi8(p0, zero), coefficients),
                                _mm_madd_epi16(_mm_unpackhi_epi8(p0, zero), coefficients));
    const __m128i s1 = pairSums(_mm_madd_epi16(_mm_unpacklo_epi8(p1, zero), coefficients),
                                _mm_madd_epi16(_mm_unpackhi_epi8(p1, zero), coefficients));
    const __m128i y0 = _mm_srai_epi32(_mm_add_epi32(s0, bias), kShift);
    const __m128i y1 = _mm_srai_epi32(_mm_add_epi32(s1, bias), kShift);
    return _mm_packus_epi16(_mm_packs_epi32(y0, y1), zero);
}

// The sums of each two by two block of four pixels from rows a and b: [block 0 | block 1] as
// 16-bit R, G, B, A.
inline __m128i blockSums(__m128i a, __m128i b)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    // Pixel 0 plus pixel 1, and pixel 2 plus pixel 3, each in the low half.
    const __m128i first = _mm_add_epi16(lo, _mm_srli_si128(lo, 8));
    const __m128i second = _mm_add_epi16(hi, _mm_srli_si128(hi, 8));
    return _mm_unpacklo_epi64(first, second);
}

// Four chroma bytes (in the low 32 bits) from the blocks of eight pixels across two rows.
inline __m128i chroma4(__m128i blocks0, __m128i blocks1, __m128i coefficients, __m128i bias)
{
    const __m128i s
        = pairSums(_mm_madd_epi16(blocks0, coefficients), _mm_madd_epi16(blocks1, coefficients));
    const __m128i c = _mm_srai_epi32(_mm_add_epi32(s, bias), kShift + 2);
    const __m128i words = _mm_packs_epi32(c, c);
    return _mm_packus_epi16(words, words);
}
#endif

} // namespace

bool rgbaToYuv420Plain(const uint8_t *rgba,
                       int stride,
                       int width,
                       int height,
                       const Yuv420Planes &out,
                       bool fieldsApart)
{
    if (!rgba || width <= 0 || height <= 0 || width % 2 || height % 2
        || !fieldsFit(height, fieldsApart))
        return false;
    for (int row = 0; row < height / 2; ++row)
        plainRows(rowPair(rgba, stride, out, row, fieldsApart), 0, width);
    return true;
}

bool rgbaToYuv420(const uint8_t *rgba,
                  int stride,
                  int width,
                  int height,
                  const Yuv420Planes &out,
                  bool fieldsApart)
{
#if defined(__SSE2__)
    if (!rgba || width <= 0 || height <= 0 || width % 2 || height % 2
        || !fieldsFit(height, fieldsApart))
        return false;
    const __m128i yCoefficients = _mm_setr_epi16(kRY, kGY, kBY, 0, kRY, kGY, kBY, 0);
    const __m128i uCoefficients = _mm_setr_epi16(kRU, kGU, kBU, 0, kRU, kGU, kBU, 0);
    const __m128i vCoefficients = _mm_setr_epi16(kRV, kGV, kBV, 0, kRV, kGV, kBV, 0);
    const __m128i yBias = _mm_set1_epi32(kYBias);
    const __m128i cBias = _mm_set1_epi32(kCBias);
    const int whole = width / 8 * 8;
    for (int row = 0; row < height / 2; ++row) {
        const RowPair rows = rowPair(rgba, stride, out, row, fieldsApart);
        const uint8_t *a = rows.a;
        const uint8_t *b = rows.b;
        for (int x = 0; x < whole; x += 8) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x * 4));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(a + x * 4 + 16));
            const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x * 4));
            const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i *>(b + x * 4 + 16));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(rows.ya + x),
                             luma8(a0, a1, yCoefficients, yBias));
            _mm_storel_epi64(reinterpret_cast<__m128i *>(rows.yb + x),
                             luma8(b0, b1, yCoefficients, yBias));
            const __m128i blocks0 = blockSums(a0, b0);
            const __m128i blocks1 = blockSums(a1, b1);
            const int uWord = _mm_cvtsi128_si32(chroma4(blocks0, blocks1, uCoefficients, cBias));
            const int vWord = _mm_cvtsi128_si32(chroma4(blocks0, blocks1, vCoefficients, cBias));
            std::memcpy(rows.u + x / 2, &uWord, 4);
            std::memcpy(rows.v + x / 2, &vWord, 4);
        }
        if (whole < width)
            plainRows(rows, whole, width);
    }
    return true;
#else
    return rgbaToYuv420Plain(rgba, stride, width, height, out, fieldsApart);
#endif
}

} // namespace Reelsmith::detail
