#pragma once

#include <cstdint>
#include <vector>

namespace Reelsmith {

/**
 * Where an encoder starts its groups of pictures when some pictures must each begin one: a DVD
 * chapter can only start on a navigation unit, and the DVD program stream starts a unit only on a
 * group's first picture that lies at least the unit's minimum length (0.4 s) after the unit before
 * it. A forced group in the middle of the encoder's own rhythm would mostly fall short of that and
 * be swallowed by the unit before, so the groups leading up to each asked-for picture are laid out
 * again: never longer than groupLength, and placed so that the asked-for picture is far enough
 * from the last unit start to begin a unit of its own.
 *
 * Pictures are counted from 0, the first picture of the stream, which always starts a group and a
 * unit. Pure: any thread.
 */
namespace KeyPicturePlan {

/**
 * Every picture that is to begin a group, ascending: each of starts (sorted or not, repeats and
 * negative ones ignored) and the groups laid out between them, up to the last start; after it the
 * encoder keeps its own rhythm. groupLength is the longest group (at least 1); minUnitLength the
 * shortest navigation unit in pictures (0: every group starts one). An asked-for picture closer
 * than minUnitLength to the unit before it still begins a group, though not a unit.
 */
std::vector<int64_t>
groupStarts(const std::vector<int64_t> &starts, int groupLength, int minUnitLength);

/**
 * Which of groupStarts begin a navigation unit, as the DVD program stream decides it: the first
 * picture, then every group start at least minUnitLength after the previous unit start.
 */
std::vector<int64_t> unitStarts(const std::vector<int64_t> &groupStarts, int minUnitLength);

/** The shortest navigation unit in pictures at fr pictures in ft seconds: 0.4 s or longer. */
int minimumUnitPictures(int32_t fr, int32_t ft);

} // namespace KeyPicturePlan
} // namespace Reelsmith
