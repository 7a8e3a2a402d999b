// The filters that work a row at a time (sharpen's separable mean, the spotlight's gains, the
// monochrome tint eight pixels at a time, the hexagons' sources, the line screen's turned phase)
// against each pixel worked out on its own with the filters' formulas, on a tile away from the
// origin with transparent, part-covered and opaque pixels: every byte within one level, so no
// row, column or edge is taken from the wrong place, and the same bytes wherever a row starts.

#include "Reelsmith/effects/BlurFilters.h"
#include "Reelsmith/effects/FilterKeys.h"
#include "Reelsmith/effects/FilterRegistry.h"
#include "Reelsmith/imaging/Tile.h"

#include <QColor>
#include <QPointF>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <string>

using namespace Reelsmith;
using Reelsmith::effects::filterWithName;

namespace {

// The output area sits away from the origin, and its width of 37 is four groups of eight plus five
// pixels, so both the wide loops and the leftover pixels at a row's end are checked.
const QRect kOut(5, 7, 37, 23);

void fillPattern(const imaging::Tile &tile)
{
    // A 32-bit linear congruential generator with a fixed seed, so every run and every case gets
    // the same pattern, wrapping modulo 2^32.
    uint32_t state = 12345;
    for (int y = tile.rect.y(); y < tile.rect.y() + tile.rect.height(); ++y)
        for (int x = tile.rect.x(); x < tile.rect.x() + tile.rect.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            uint8_t *p = tile.pixel(x, y);
            // The top four bits pick the coverage: 0 gives a transparent pixel (1 in 16), 1 to 3 a
            // part-covered one with alpha from bits 8 to 15 (3 in 16), and the rest are opaque.
            const int pick = int(state >> 28);
            const uint8_t a = pick == 0 ? 0 : pick < 4 ? uint8_t(state >> 8) : 255;
            for (int k = 0; k < 3; ++k)
                p[k] = uint8_t(((state >> (8 * k)) & 0xFF) * a / 255);
            p[3] = a;
        }
}

using PixelRule = std::function<void(const imaging::Tile &in, int x, int y, uint8_t out[4])>;

// The luma of the centre minus the 1-2-1 weighted mean of its 3x3 neighbours (weights sum to 16),
// times the amount, is added to each premultiplied channel. With centre luma 100, a mean of 90 and
// an amount of 10, every channel gains 100, clamped to alpha.
void sharpenRule(const imaging::Tile &in, int x, int y, uint8_t out[4], float amount)
{
    const auto luma
        = [](const uint8_t *p) { return 0.2125f * p[0] + 0.7154f * p[1] + 0.0721f * p[2]; };
    static constexpr float weights[3][3] = {{1, 2, 1}, {2, 4, 2}, {1, 2, 1}};
    float mean = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            mean += weights[dy + 1][dx + 1] * luma(in.pixel(x + dx, y + dy));
    const uint8_t *c = in.pixel(x, y);
    const float delta = amount * (luma(c) - mean / 16.0f);
    for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(std::clamp(c[k] + delta, 0.0f, float(c[3])) + 0.5f);
    out[3] = c[3];
}

// The gain is brightness times the cosine between the beam's aim and the ray from the light to the
// pixel, raised to the concentration, times the ray's z (its incidence on the flat picture).
void spotLightRule(const imaging::Tile &in, int x, int y, uint8_t out[4], float concentration)
{
    const QVector3D light(30, 20, 60);
    const QVector3D aim = (QVector3D(10, 15, 0) - light).normalized();
    const QVector3D toLight = (light - QVector3D(float(x) + 0.5f, float(y) + 0.5f, 0)).normalized();
    const float facing = std::max(0.0f, -QVector3D::dotProduct(toLight, aim));
    // For the pixel at (10, 15), the ray from the light is close to the aim, so facing is near 1;
    // z is about 60 / 63.4, giving a gain of about 4.3.
    const float gain = 4.5f * std::pow(facing, concentration) * std::max(0.0f, toLight.z());
    const float tint[3] = {1.0f, 0.5f, 0.25f};
    const uint8_t *p = in.pixel(x, y);
    for (int k = 0; k < 3; ++k)
        out[k] = uint8_t(std::clamp(p[k] * gain * tint[k], 0.0f, float(p[3])) + 0.5f);
    out[3] = p[3];
}

void lineScreenRule(const imaging::Tile &in, int x, int y, uint8_t out[4])
{
    // std::cos and std::sin take the 180 as radians, the same number the case hands the filter.
    const double ca = std::cos(180.0), sa = std::sin(180.0);
    // A sharpness of 0.7 gives a softness of 0.16, the half width of the ramp between dark and
    // light.
    const float softness = (1.0f - 0.7f) * 0.5f + 0.01f;
    const uint8_t *p = in.pixel(x, y);
    const float a = p[3];
    if (a == 0) {
        std::fill(out, out + 4, 0);
        return;
    }
    // Luma is worked on straight colour, dividing each channel by alpha, so it lies between 0 and
    // 1.
    const float lum = 0.2125f * (p[0] / a) + 0.7154f * (p[1] / a) + 0.0721f * (p[2] / a);
    // The distance of the pixel centre from (3, 4) across the lines, which repeat every 5 pixels
    // in the cosine below.
    const double across = (x + 0.5 - 3.0) * -sa + (y + 0.5 - 4.0) * ca;
    const float pattern = float(0.5 + 0.5 * std::cos(2 * std::numbers::pi * across / 5.0));
    // A smoothstep from pattern - softness to pattern + softness: where the luma equals the
    // pattern, t is 0.5 and the grey is half of alpha.
    const float t = std::clamp((lum - pattern + softness) / (2 * softness), 0.0f, 1.0f);
    out[0] = out[1] = out[2] = uint8_t(t * t * (3 - 2 * t) * a + 0.5f);
    out[3] = p[3];
}

// The pixel copied from the centre of the flat-topped hexagon (side 4, around (3, 4)) it lies in.
void hexagonRule(const imaging::Tile &in, int x, int y, uint8_t out[4])
{
    const double size = 4, sqrt3 = std::sqrt(3.0);
    const double px = x + 0.5 - 3.0, py = y + 0.5 - 4.0;
    // The pixel centre, taken relative to (3, 4), is turned into fractional cube coordinates q and
    // s of a flat-topped grid with side 4.
    const double q = (2.0 / 3.0 * px) / size;
    const double s = (-1.0 / 3.0 * px + sqrt3 / 3.0 * py) / size;
    double rx = std::round(q), ry = std::round(-q - s), rz = std::round(s);
    const double dx = std::fabs(rx - q), dy = std::fabs(ry + q + s), dz = std::fabs(rz - s);
    // Cube rounding: the coordinate with the largest rounding error is rebuilt from the other two
    // so the three sum to zero; ry is not read afterwards, so its case needs no step.
    if (dx > dy && dx > dz)
        rx = -ry - rz;
    else if (dy <= dz)
        rz = -rx - ry;
    const QRect &r = in.rect;
    // The hexagon's centre back in pixels, floored, then clamped to the input rectangle so a
    // centre outside the tile takes the nearest edge pixel.
    const int sx = std::clamp(int(std::floor(size * 1.5 * rx + 3.0)), r.x(), r.right());
    const int sy
        = std::clamp(int(std::floor(size * sqrt3 * (rz + rx / 2) + 4.0)), r.y(), r.bottom());
    std::copy_n(in.pixel(sx, sy), 4, out);
}

// The luminance in shades of (0.8, 0.4, 0.2): dark towards black, light towards white, mixed in
// at 0.7, on straight colour.
void monochromeRule(const imaging::Tile &in, int x, int y, uint8_t out[4])
{
    const float tone[3] = {0.8f, 0.4f, 0.2f};
    const uint8_t *p = in.pixel(x, y);
    const float a = p[3];
    if (p[3] == 0) {
        std::fill(out, out + 4, 0);
        return;
    }
    float rgb[3] = {p[0] / a, p[1] / a, p[2] / a};
    const float lum
        = std::clamp(0.2125f * rgb[0] + 0.7154f * rgb[1] + 0.0721f * rgb[2], 0.0f, 1.0f);
    for (int k = 0; k < 3; ++k) {
        // Below a luma of 0.5 the tone is multiplied, above it screened: at luma 0.25 the red
        // shade is 2 * 0.25 * 0.8 = 0.4, and the colour moves 70% of the way towards it.
        const float shade = lum < 0.5f ? 2 * lum * tone[k] : 1 - 2 * (1 - lum) * (1 - tone[k]);
        rgb[k] += (shade - rgb[k]) * 0.7f;
        out[k] = uint8_t(std::clamp(rgb[k], 0.0f, 1.0f) * a + 0.5f);
    }
    out[3] = p[3];
}

// The name before any comma is the filter's name; configure sets the filter's values, and rule
// works out one expected pixel from the same values.
struct Case
{
    const char *name;
    std::function<void(imaging::Filter &)> configure;
    PixelRule rule;
};

// The settings and the rule capture the same light, aim, brightness, tint and concentration, so
// the three beams differ only in the power.
Case spotLight(const char *name, float concentration)
{
    return {name,
            [concentration](imaging::Filter &f) {
                f.setValue(effects::keys::lightPosition, QVector3D(30, 20, 60));
                f.setValue(effects::keys::lightPointsAt, QVector3D(10, 15, 0));
                f.setValue(effects::keys::brightness, 4.5f);
                f.setValue(effects::keys::concentration, concentration);
                f.setValue(effects::keys::color, QColor::fromRgbF(1, 0.5f, 0.25f, 1));
            },
            [concentration](const imaging::Tile &in, int x, int y, uint8_t out[4]) {
                spotLightRule(in, x, y, out, concentration);
            }};
}

} // namespace

TEST(PixelFilters, RowAtATimeFiltersMatchEachPixelWorkedOutAlone)
{
    const std::vector<Case> cases = {
        {"SharpenLuminance",
         [](imaging::Filter &f) { f.setValue(effects::keys::sharpness, 10.0f); },
         [](const imaging::Tile &in, int x, int y, uint8_t out[4]) {
             sharpenRule(in, x, y, out, 10.0f);
         }},
        spotLight("SpotLight, a beam of 1.5 (a power and a square root)", 1.5f),
        spotLight("SpotLight, a beam of 2 (a whole power)", 2.0f),
        spotLight("SpotLight, a beam of 0.7 (the general power)", 0.7f),
        {"ColorMonochrome",
         [](imaging::Filter &f) {
             f.setValue(effects::keys::color, QColor::fromRgbF(0.8f, 0.4f, 0.2f, 1));
             f.setValue(effects::keys::intensity, 0.7f);
         },
         monochromeRule},
        {"HexagonalPixellate",
         [](imaging::Filter &f) {
             f.setValue(effects::keys::center, QPointF(3, 4));
             f.setValue(effects::keys::scale, 4.0f);
         },
         hexagonRule},
        {"LineScreen",
         [](imaging::Filter &f) {
             f.setValue(effects::keys::center, QPointF(3, 4));
             f.setValue(effects::keys::angle, 180.0f);
             f.setValue(effects::keys::width, 5.0f);
             f.setValue(effects::keys::sharpness, 0.7f);
         },
         lineScreenRule},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Everything from the first comma on is dropped, so the three SpotLight cases all look up
        // one filter.
        const auto filter
            = filterWithName(QString::fromLatin1(c.name).section(QLatin1Char(','), 0, 0));
        ASSERT_TRUE(filter);
        c.configure(*filter);
        const int reach = filter->reach();
        // The input is grown by the filter's reach on every side, so each neighbour the filter or
        // the rule reads around the output exists.
        imaging::TileBuffer input(kOut.adjusted(-reach, -reach, reach, reach));
        fillPattern(input.tile());
        imaging::TileBuffer output(kOut);
        filter->apply(input.tile(), output.tile());
        // The largest difference over every channel of every pixel; one level allows for rounding.
        int worst = 0;
        for (int y = kOut.y(); y < kOut.y() + kOut.height(); ++y)
            for (int x = kOut.x(); x < kOut.x() + kOut.width(); ++x) {
                uint8_t expected[4];
                c.rule(input.tile(), x, y, expected);
                const uint8_t *got = output.tile().pixel(x, y);
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(int(got[k]) - int(expected[k])));
            }
        EXPECT_LE(worst, 1);
        // The same bytes drawn in two parts side by side, the second starting off a group of
        // pixels the wide loops take together: no pixel depends on where its row starts.
        imaging::TileBuffer parts(kOut);
        // The second part's rows start at x 8, 34 pixels wide, and must match the whole drawing
        // exactly.
        const int cut = 3;
        filter->apply(input.tile(),
                      parts.tile().view(QRect(kOut.x(), kOut.y(), cut, kOut.height())));
        filter->apply(
            input.tile(),
            parts.tile().view(QRect(kOut.x() + cut, kOut.y(), kOut.width() - cut, kOut.height())));
        int different = 0;
        for (int y = kOut.y(); y < kOut.y() + kOut.height(); ++y)
            different
                += std::memcmp(output.tile().row(y), parts.tile().row(y), kOut.width() * 4) != 0;
        EXPECT_EQ(different, 0);
    }
}

// Gloom and bloom: the blur (byte for byte the box means, see BoxBlur) mixed with the picture by
// each pixel's formula in floating point. Every byte within one level, for opaque pictures (mixed
// eight pixels at a time) and part-covered ones, at full and part intensity, a row's last pixels
// past its groups of eight, drawn whole and in bands of columns.
TEST(PixelFilters, GlowMixesTheBlurAsEachPixelWorkedOutAlone)
{
    struct GlowCase
    {
        const char *name;
        float intensity;
        bool opaque;
    };
    const GlowCase cases[] = {
        {"Gloom", 1.0f, true},
        {"Gloom", 0.6f, true},
        {"Gloom", 0.35f, false},
        {"Bloom", 1.0f, true},
        {"Bloom", 0.35f, true},
        {"Bloom", 1.0f, false},
        {"Bloom", 0.6f, false},
    };
    // 101 pixels make twelve groups of eight and five pixels left over in each row.
    const QRect out(5, 7, 101, 23);
    // Runs each piece in turn on this thread, so splitting the work is checked without threads.
    const auto serial = [](int count, const std::function<void(int)> &work) {
        for (int k = 0; k < count; ++k)
            work(k);
    };
    for (const GlowCase &c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << " at " << c.intensity << (c.opaque ? ", opaque" : ""));
        const auto filter = filterWithName(QString::fromLatin1(c.name));
        ASSERT_TRUE(filter);
        filter->setValue(effects::keys::radius, 3.0f);
        filter->setValue(effects::keys::intensity, c.intensity);
        const int reach = filter->reach();
        ASSERT_GT(reach, 0);
        imaging::TileBuffer input(out.adjusted(-reach, -reach, reach, reach));
        fillPattern(input.tile());
        if (c.opaque)
            for (int y = input.tile().rect.y(); y < input.tile().rect.bottom() + 1; ++y)
                for (int x = input.tile().rect.x(); x < input.tile().rect.right() + 1; ++x)
                    input.tile().pixel(x, y)[3] = 255;
        imaging::TileBuffer blur(out);
        // The expected blur is made separately, with the same box radii for a radius of 3.
        effects::detail::boxBlur(input.tile(), effects::detail::boxRadii(3.0f), blur.tile());
        for (int pieces : {1, 3}) {
            SCOPED_TRACE(pieces);
            imaging::TileBuffer output(out);
            if (pieces == 1)
                filter->apply(input.tile(), output.tile());
            else
                filter->applyParallel(input.tile(), output.tile(), pieces, serial);
            int worst = 0;
            for (int y = out.y(); y < out.y() + out.height(); ++y)
                for (int x = out.x(); x < out.x() + out.width(); ++x) {
                    const uint8_t *p = input.tile().pixel(x, y);
                    const uint8_t *blurred = blur.tile().pixel(x, y);
                    const uint8_t *got = output.tile().pixel(x, y);
                    const float a = p[3];
                    for (int k = 0; k < 3; ++k) {
                        const float o = p[k];
                        // The blur is clamped to the pixel's own alpha before mixing: Gloom keeps
                        // the darker of the two.
                        const float b = std::min(float(blurred[k]), a);
                        float mixed = std::min(o, b);
                        if (c.name == std::string("Bloom"))
                            mixed = a > 0 ? o + b - o * b / a : o + b;
                        const float value = o + (mixed - o) * c.intensity;
                        const int expected = int(std::clamp(value, 0.0f, a) + 0.5f);
                        worst = std::max(worst, std::abs(int(got[k]) - expected));
                    }
                    // Alpha must come through the glow unchanged.
                    worst = std::max(worst, std::abs(int(got[3]) - int(p[3])));
                }
            EXPECT_LE(worst, 1);
        }
    }
}
