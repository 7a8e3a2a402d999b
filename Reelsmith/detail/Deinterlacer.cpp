#include "Reelsmith/detail/Deinterlacer.h"

#include <QLoggingCategory>
#include <QString>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

namespace Reelsmith::detail {

namespace {

Q_LOGGING_CATEGORY(lcDeinterlace, "discwright.reelsmith.deinterlace", QtWarningMsg)

// Only the pictures flagged interlaced are filtered; each picture becomes one (the output keeps
// the source's rate), and the field order is read from each picture.
constexpr const char *kFilterOptions = "mode=send_frame:parity=auto:deint=interlaced";

} // namespace

void Deinterlacer::GraphDeleter::operator()(AVFilterGraph *graph) const
{
    avfilter_graph_free(&graph);
}

Deinterlacer::Deinterlacer() = default;

Deinterlacer::~Deinterlacer() = default;

bool Deinterlacer::configure(const AVFrame *frame, AVRational timeBase)
{
    m_graph.reset();
    m_source = nullptr;
    m_sink = nullptr;
    m_finished = false;
    std::unique_ptr<AVFilterGraph, GraphDeleter> graph(avfilter_graph_alloc());
    if (!graph)
        return false;
    // FFmpeg's slice threads, as many as it chooses: the filter runs on the decoding thread, on
    // every picture of the title.
    graph->nb_threads = 0;
    const char *format = av_get_pix_fmt_name(AVPixelFormat(frame->format));
    if (!format || timeBase.num <= 0 || timeBase.den <= 0)
        return false;
    const AVRational aspect
        = frame->sample_aspect_ratio.num > 0 ? frame->sample_aspect_ratio : AVRational{1, 1};
    const QString args = QStringLiteral("video_size=%1x%2:pix_fmt=%3:time_base=%4/%5:"
                                        "pixel_aspect=%6/%7")
                             .arg(frame->width)
                             .arg(frame->height)
                             .arg(QString::fromLatin1(format))
                             .arg(timeBase.num)
                             .arg(timeBase.den)
                             .arg(aspect.num)
                             .arg(aspect.den);
    AVFilterContext *source = nullptr;
    AVFilterContext *sink = nullptr;
    AVFilterContext *filter = nullptr;
    if (avfilter_graph_create_filter(&source,
                                     avfilter_get_by_name("buffer"),
                                     "in",
                                     args.toLatin1().constData(),
                                     nullptr,
                                     graph.get())
            < 0
        || avfilter_graph_create_filter(
               &sink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr, graph.get())
               < 0)
        return false;
    // The pictures leave as they came in: the decoder's format, so that nothing after the filter
    // converts them again.
    const int formats[] = {frame->format, AV_PIX_FMT_NONE};
    if (av_opt_set_int_list(sink, "pix_fmts", formats, AV_PIX_FMT_NONE, AV_OPT_SEARCH_CHILDREN) < 0)
        return false;
    const AVFilter *bwdif = avfilter_get_by_name("bwdif");
    if (!bwdif
        || avfilter_graph_create_filter(
               &filter, bwdif, "deinterlace", kFilterOptions, nullptr, graph.get())
               < 0
        || avfilter_link(source, 0, filter, 0) < 0 || avfilter_link(filter, 0, sink, 0) < 0
        || avfilter_graph_config(graph.get(), nullptr) < 0)
        return false;
    m_graph = std::move(graph);
    m_source = source;
    m_sink = sink;
    m_width = frame->width;
    m_height = frame->height;
    m_format = frame->format;
    m_timeBase = timeBase;
    return true;
}

bool Deinterlacer::push(const AVFrame *frame, AVRational timeBase)
{
    if (!frame || !frame->data[0] || frame->width < 1 || frame->height < 1)
        return false;
    const bool fits = m_graph && !m_finished && frame->width == m_width && frame->height == m_height
                      && frame->format == m_format && av_cmp_q(timeBase, m_timeBase) == 0;
    if (!fits && !configure(frame, timeBase)) {
        qCWarning(lcDeinterlace) << "cannot deinterlace pictures of format" << frame->format;
        m_graph.reset();
        return false;
    }
    // The source takes a reference of its own; the decoder's picture stays the caller's.
    const int result = av_buffersrc_write_frame(m_source, frame);
    if (result < 0) {
        m_graph.reset();
        return false;
    }
    return true;
}

void Deinterlacer::finish()
{
    if (!m_graph || m_finished)
        return;
    m_finished = true;
    // A filter that cannot take the end lets nothing more out.
    if (av_buffersrc_add_frame(m_source, nullptr) < 0)
        reset();
}

bool Deinterlacer::pull(AVFrame *frame)
{
    if (!m_graph || !frame)
        return false;
    if (av_buffersink_get_frame(m_sink, frame) < 0)
        return false;
    // The filter counts in half the source's time base (it could make a picture of each field):
    // the picture goes back to the stream's clock.
    const AVRational counted = av_buffersink_get_time_base(m_sink);
    if (av_cmp_q(counted, m_timeBase) != 0) {
        const auto back = [&](int64_t t) {
            return t == AV_NOPTS_VALUE ? t : av_rescale_q(t, counted, m_timeBase);
        };
        frame->pts = back(frame->pts);
        frame->pkt_dts = back(frame->pkt_dts);
        frame->best_effort_timestamp = back(frame->best_effort_timestamp);
        frame->pkt_duration = frame->pkt_duration > 0 ? back(frame->pkt_duration) : 0;
    }
    return true;
}

void Deinterlacer::reset()
{
    m_graph.reset();
    m_source = nullptr;
    m_sink = nullptr;
    m_finished = false;
}

} // namespace Reelsmith::detail
