#include "Reelsmith/encode/KeyPicturePlan.h"

#include <algorithm>
#include <optional>

namespace Reelsmith::KeyPicturePlan {
namespace {

// The starts of the groups strictly between a and b: as many equal groups as groupLength needs.
std::vector<int64_t> equalGroups(int64_t a, int64_t b, int groupLength)
{
    std::vector<int64_t> inner;
    const int64_t length = b - a;
    const int64_t groups = (length + groupLength - 1) / groupLength;
    for (int64_t i = 1; i < groups; ++i)
        inner.push_back(a + i * length / groups);
    return inner;
}

// The last unit start once the group starts of inner have passed, from unit start lastUnit.
int64_t lastUnitAfter(int64_t lastUnit, const std::vector<int64_t> &inner, int minUnitLength)
{
    for (const int64_t start : inner) {
        if (start - lastUnit >= minUnitLength)
            lastUnit = start;
    }
    return lastUnit;
}

// Equal groups fail only for stretches shorter than two units (where the middle group start may
// itself begin a unit too close to b); there every layout is tried, fewest groups first. The
// state is a group start p (from a) and the pictures since the last unit start, held at
// minUnitLength, where more make no difference.
std::optional<std::vector<int64_t>>
searchGroups(int64_t a, int64_t b, int64_t sinceUnit, int groupLength, int minUnitLength)
{
    const int64_t length = b - a;
    const int states = minUnitLength + 1;
    // 0: not known yet, 1: leads to b as a unit start, 2: does not.
    std::vector<char> known(size_t(length * states), 0);
    const auto next = [&](int64_t p, int64_t since, int64_t q) {
        const int64_t passed = since + (q - p);
        return passed >= minUnitLength ? int64_t(0) : passed;
    };
    const auto reaches = [&](const auto &self, int64_t p, int64_t since) -> bool {
        char &state = known[size_t(p * states + since)];
        if (state != 0)
            return state == 1;
        bool found = false;
        for (int64_t q = std::min<int64_t>(p + groupLength, length); q > p && !found; --q) {
            if (q == length)
                found = since + (length - p) >= minUnitLength;
            else
                found = self(self, q, next(p, since, q));
        }
        state = found ? 1 : 2;
        return found;
    };
    int64_t since = std::min<int64_t>(sinceUnit, minUnitLength);
    if (!reaches(reaches, 0, since))
        return std::nullopt;
    std::vector<int64_t> inner;
    int64_t p = 0;
    for (;;) {
        if (p + groupLength >= length && since + (length - p) >= minUnitLength)
            break;
        for (int64_t q = std::min<int64_t>(p + groupLength, length - 1); q > p; --q) {
            const int64_t after = next(p, since, q);
            if (reaches(reaches, q, after)) {
                inner.push_back(a + q);
                p = q;
                since = after;
                break;
            }
        }
    }
    return inner;
}

} // namespace

std::vector<int64_t>
groupStarts(const std::vector<int64_t> &starts, int groupLength, int minUnitLength)
{
    groupLength = std::max(1, groupLength);
    minUnitLength = std::max(0, minUnitLength);
    std::vector<int64_t> asked;
    for (const int64_t start : starts) {
        if (start > 0)
            asked.push_back(start);
    }
    std::sort(asked.begin(), asked.end());
    asked.erase(std::unique(asked.begin(), asked.end()), asked.end());

    std::vector<int64_t> out{0};
    int64_t a = 0;
    int64_t lastUnit = 0;
    for (const int64_t b : asked) {
        std::vector<int64_t> inner
            = b - a > groupLength ? equalGroups(a, b, groupLength) : std::vector<int64_t>();
        if (b - lastUnitAfter(lastUnit, inner, minUnitLength) < minUnitLength
            && b - a <= 4 * int64_t(groupLength)) {
            if (auto searched = searchGroups(a, b, a - lastUnit, groupLength, minUnitLength))
                inner = std::move(*searched);
        }
        lastUnit = lastUnitAfter(lastUnit, inner, minUnitLength);
        if (b - lastUnit >= minUnitLength)
            lastUnit = b;
        out.insert(out.end(), inner.begin(), inner.end());
        out.push_back(b);
        a = b;
    }
    return out;
}

std::vector<int64_t> unitStarts(const std::vector<int64_t> &groupStarts, int minUnitLength)
{
    std::vector<int64_t> units;
    for (const int64_t start : groupStarts) {
        if (units.empty() || start - units.back() >= minUnitLength)
            units.push_back(start);
    }
    return units;
}

int minimumUnitPictures(int32_t fr, int32_t ft)
{
    if (fr < 1 || ft < 1)
        return 0;
    // The smallest count of pictures lasting 0.4 s or more: n * ft / fr >= 4 / 10.
    return int((int64_t(4) * fr + int64_t(10) * ft - 1) / (int64_t(10) * ft));
}

} // namespace Reelsmith::KeyPicturePlan
