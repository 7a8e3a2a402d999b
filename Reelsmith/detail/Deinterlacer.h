#pragma once

// Interlaced pictures made progressive at their own rate, each from both of its fields and the
// pictures beside it (libavfilter's motion-adaptive "bwdif", on FFmpeg's slice threads), for a
// title that cannot keep the fields: a picture scaled down the height, turned or flipped would
// mix lines taken a field apart, which combs on every moving edge.
//
// The filter looks one picture ahead: a picture comes out once the next has gone in, and the last
// one after finish(). Pictures not flagged interlaced pass through unchanged, in their place.
//
// One thread at a time (the thread that decodes the pictures).

#include <memory>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/rational.h>
}

struct AVFilterContext;
struct AVFilterGraph;

namespace Reelsmith::detail {

class Deinterlacer
{
public:
    Deinterlacer();
    ~Deinterlacer();
    Deinterlacer(const Deinterlacer &) = delete;
    Deinterlacer &operator=(const Deinterlacer &) = delete;

    // Hands a decoded picture in (a reference of its own is taken; timeBase is its pts's); false
    // when the filter cannot take it, and the caller uses the picture as it is.
    bool push(const AVFrame *frame, AVRational timeBase);
    // The end of the pictures: the one held back comes out. Once until reset().
    void finish();
    // The next picture out, moved into frame (which must be blank); false when none is ready.
    bool pull(AVFrame *frame);
    // Forgets the pictures held back (a seek): the next push starts afresh.
    void reset();

private:
    bool configure(const AVFrame *frame, AVRational timeBase);

    struct GraphDeleter
    {
        void operator()(AVFilterGraph *graph) const;
    };
    std::unique_ptr<AVFilterGraph, GraphDeleter> m_graph;
    AVFilterContext *m_source = nullptr;
    AVFilterContext *m_sink = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_format = -1;
    AVRational m_timeBase{0, 1};
    bool m_finished = false;
};

} // namespace Reelsmith::detail
