#include "Reelsmith/effects/BlurFilters.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

using Reelsmith::effects::detail::boxBlur;
using Reelsmith::imaging::Tile;

namespace {

// The blur worked out the long way: every box mean summed afresh, a pass at a time, across every
// row first and then down every column, each mean rounded to the nearest (halves up).
std::vector<uint8_t>
boxMeans(std::vector<uint8_t> pixels, int width, int height, const std::array<int, 3> &radii)
{
    for (int r : radii) {
        if (r == 0)
            continue;
        const int narrower = width - 2 * r;
        std::vector<uint8_t> next(size_t(narrower) * size_t(height) * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < narrower; ++x)
                for (int k = 0; k < 4; ++k) {
                    int sum = r;
                    for (int j = 0; j <= 2 * r; ++j)
                        sum += pixels[(size_t(y) * size_t(width) + size_t(x + j)) * 4 + size_t(k)];
                    next[(size_t(y) * size_t(narrower) + size_t(x)) * 4 + size_t(k)]
                        = uint8_t(sum / (2 * r + 1));
                }
        pixels = std::move(next);
        width = narrower;
    }
    for (int r : radii) {
        if (r == 0)
            continue;
        const int shorter = height - 2 * r;
        std::vector<uint8_t> next(size_t(width) * size_t(shorter) * 4);
        for (int y = 0; y < shorter; ++y)
            for (int x = 0; x < width * 4; ++x) {
                int sum = r;
                for (int j = 0; j <= 2 * r; ++j)
                    sum += pixels[size_t(y + j) * size_t(width) * 4 + size_t(x)];
                next[size_t(y) * size_t(width) * 4 + size_t(x)] = uint8_t(sum / (2 * r + 1));
            }
        pixels = std::move(next);
        height = shorter;
    }
    return pixels;
}

void serial(int count, const std::function<void(int)> &work)
{
    for (int k = 0; k < count; ++k)
        work(k);
}

} // namespace

// The box passes run eight or sixteen counters at a time where the processor can, over rows turned
// into columns; sizes that leave odd pixels over at every step must still give the exact means,
// boxes up to the widest that 16-bit counters hold and past it, and clear rows (skipped by the
// passes across) among rows that are not.
TEST(BoxBlur, MatchesTheBoxMeansWorkedOutTheLongWay)
{
    struct Row
    {
        const char *name;
        int width, height;
        std::array<int, 3> radii;
        bool clearRows = false; // the margins and every third row in between left clear
    };
    const Row rows[] = {
        {"odd sizes, three passes", 37, 29, {2, 3, 3}},
        {"wide, many row blocks", 131, 53, {5, 5, 6}},
        {"one pass left", 17, 40, {0, 0, 4}},
        {"no pass", 9, 7, {0, 0, 0}},
        {"a single column", 1, 21, {1, 1, 1}},
        {"the widest 16-bit box", 45, 19, {0, 63, 63}},
        {"past the widest 16-bit box", 23, 11, {0, 0, 64}},
        {"clear rows among the rows", 61, 47, {29, 29, 30}, true},
        {"clear rows, blocks of rows cut short", 21, 40, {1, 2, 2}, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const int reach = row.radii[0] + row.radii[1] + row.radii[2];
        const int inW = row.width + 2 * reach, inH = row.height + 2 * reach;
        std::vector<uint8_t> input(size_t(inW) * size_t(inH) * 4);
        uint32_t state = 12345;
        for (uint8_t &byte : input) {
            state = state * 1664525u + 1013904223u;
            byte = uint8_t(state >> 24);
        }
        if (row.clearRows)
            for (int y = 0; y < inH; ++y)
                if (y < reach || y >= inH - reach || y % 3 == 0)
                    std::fill_n(&input[size_t(y) * size_t(inW) * 4], size_t(inW) * 4, 0);
        Tile in;
        in.bits = input.data();
        in.stride = qsizetype(inW) * 4;
        in.rect = QRect(-reach, -reach, inW, inH);
        const std::vector<uint8_t> expected = boxMeans(input, inW, inH, row.radii);
        for (int pieces : {1, 3, 8}) {
            SCOPED_TRACE(pieces);
            // A stride wider than the row, so a pass writing past a row's end would show.
            const qsizetype stride = qsizetype(row.width) * 4 + 12;
            std::vector<uint8_t> output(size_t(stride) * size_t(row.height), 0xEE);
            Tile out;
            out.bits = output.data();
            out.stride = stride;
            out.rect = QRect(0, 0, row.width, row.height);
            if (pieces == 1)
                boxBlur(in, row.radii, out);
            else
                boxBlur(in, row.radii, out, pieces, serial);
            int wrong = 0;
            for (int y = 0; y < row.height; ++y) {
                for (int x = 0; x < row.width * 4; ++x)
                    wrong += output[size_t(y) * size_t(stride) + size_t(x)]
                             != expected[size_t(y) * size_t(row.width) * 4 + size_t(x)];
                for (qsizetype x = qsizetype(row.width) * 4; x < stride; ++x)
                    wrong += output[size_t(y) * size_t(stride) + size_t(x)] != 0xEE;
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}
