#pragma once

// How a video decoder spreads its work over the threads it is given. Plain rules, callable from
// any thread.
//
// FFmpeg's frame threads each decode a picture of their own: each holds a picture in flight and
// tables of its own, 12 MB and more a thread for pictures larger than full HD, which is why such a
// decoder is given few. An HEVC stream coded in wavefronts (its picture parameter sets'
// entropy_coding_sync_enabled_flag: each row of coding tree blocks starts from the one above it,
// two blocks in) can instead be decoded a picture at a time, its rows on slice threads, which
// hold no picture of their own. A 20 s 4K HEVC clip from a wavefront encoder decoded in 6.4 s on
// two frame threads, in 7.1 s on two slice threads, 5.4 s on three and 4.1 to 4.4 s on four, at
// 10 MB less peak memory than the two frame threads and 10 to 15 % more CPU time; three frame
// threads took 4.5 s and 35 MB more. The decoded pictures are the same either way.

#include <cstdint>

struct AVCodecParameters;

namespace Reelsmith::DecoderThreading {

// Whether every picture parameter set in an HEVC stream's extradata (its hvcC record, or parameter
// sets with start codes) codes its pictures in wavefronts. False when there is none, or one that
// does not, or the data cannot be read.
bool hevcWavefronts(const uint8_t *extradata, int size);

struct Choice
{
    // FFmpeg's thread_type: FF_THREAD_FRAME | FF_THREAD_SLICE (frames where the decoder can)
    // or FF_THREAD_SLICE alone.
    int type = 0;
    int count = 0;
    bool operator==(const Choice &) const = default;
};

// The decoder's thread type and count for a video stream of codecId whose pictures have
// sourcePixels, coded in wavefronts or not, given count threads (0: FFmpeg's own count) on a
// machine of cores. Pictures larger than full HD coded in wavefronts get twice the threads as
// slice threads, at most the cores; every other stream keeps its count, in frames where it can.
Choice choose(int codecId, int64_t sourcePixels, bool wavefronts, int count, int cores);

// The same for a stream as the demuxer describes it.
Choice chooseFor(const AVCodecParameters &parameters, int count, int cores);

} // namespace Reelsmith::DecoderThreading
