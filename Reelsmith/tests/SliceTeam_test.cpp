#include "Reelsmith/detail/SliceTeam.h"

#include <array>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

using Reelsmith::detail::SliceTeam;

namespace {

constexpr int kThreads = 4;

struct ContextDeleter
{
    void operator()(AVCodecContext *c) const { avcodec_free_context(&c); }
};
using ContextPtr = std::unique_ptr<AVCodecContext, ContextDeleter>;

// An MPEG-2 encoder as a DVD title opens it: rate-distortion decisions and a constant rate, on
// FFmpeg's slice threads.
ContextPtr openMpeg2(int threads)
{
    const AVCodec *codec = avcodec_find_encoder(AV_CODEC_ID_MPEG2VIDEO);
    if (!codec)
        return nullptr;
    ContextPtr c(avcodec_alloc_context3(codec));
    c->width = 352;
    c->height = 288;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->time_base = AVRational{1, 25};
    c->framerate = AVRational{25, 1};
    c->bit_rate = 4000000;
    c->rc_max_rate = c->bit_rate;
    c->rc_min_rate = c->bit_rate;
    c->rc_buffer_size = 1835008;
    c->gop_size = 15;
    c->mb_decision = FF_MB_DECISION_RD;
    c->thread_count = threads;
    c->thread_type = FF_THREAD_SLICE;
    if (avcodec_open2(c.get(), codec, nullptr) < 0)
        return nullptr;
    return c;
}

// Every packet of frames pictures of a moving pattern, flushed at the end, in one string.
std::vector<uint8_t> encodeMovingPattern(AVCodecContext *c, int frames)
{
    std::vector<uint8_t> bytes;
    AVFrame *frame = av_frame_alloc();
    frame->format = c->pix_fmt;
    frame->width = c->width;
    frame->height = c->height;
    av_frame_get_buffer(frame, 0);
    AVPacket *packet = av_packet_alloc();
    const auto drain = [&] {
        while (avcodec_receive_packet(c, packet) == 0) {
            bytes.insert(bytes.end(), packet->data, packet->data + packet->size);
            av_packet_unref(packet);
        }
    };
    for (int n = 0; n < frames; ++n) {
        av_frame_make_writable(frame);
        for (int plane = 0; plane < 3; ++plane) {
            const int w = plane ? c->width / 2 : c->width;
            const int h = plane ? c->height / 2 : c->height;
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    const int v
                        = plane ? 128 + ((x + n) % 32) - 16 : (x * 3 + y * 2 + n * 5) ^ (y * n);
                    frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(v);
                }
            }
        }
        frame->pts = n;
        EXPECT_EQ(avcodec_send_frame(c, frame), 0);
        drain();
    }
    avcodec_send_frame(c, nullptr);
    drain();
    av_packet_free(&packet);
    av_frame_free(&frame);
    return bytes;
}

// What the jobs of the test batches record.
struct Record
{
    std::array<std::atomic<int>, 64> runs{};
    std::array<std::atomic<bool>, kThreads> busy{};
    std::atomic<int> badThread{0};
    std::atomic<int> sharedThread{0};
};
Record *g_record = nullptr;

int job(AVCodecContext *, void *arg)
{
    const int index = *static_cast<int *>(arg);
    g_record->runs[size_t(index)].fetch_add(1);
    return index * 3;
}

int job2(AVCodecContext *, void *, int index, int thread)
{
    if (thread < 0 || thread >= kThreads) {
        g_record->badThread.fetch_add(1);
        return -1;
    }
    if (g_record->busy[size_t(thread)].exchange(true))
        g_record->sharedThread.fetch_add(1);
    g_record->runs[size_t(index)].fetch_add(1);
    std::this_thread::yield();
    g_record->busy[size_t(thread)].store(false);
    return index * 3;
}

} // namespace

// Batches back to back (the helpers still awake) and after pauses (asleep), of fewer and of more
// jobs than threads: each job runs once, its result lands in its place, and a thread number names
// one job at a time. A context without slice threads is refused, and detaching gives the context
// back to FFmpeg's pool.
TEST(SliceTeam, EveryJobOfEveryBatchRunsOnceOnAThreadOfItsOwn)
{
    ContextPtr single = openMpeg2(1);
    ASSERT_TRUE(single);
    SliceTeam refused;
    EXPECT_FALSE(refused.attach(single.get()));
    EXPECT_EQ(refused.helpers(), 0);

    ContextPtr c = openMpeg2(kThreads);
    ASSERT_TRUE(c);
    const auto ownExecute = c->execute;
    Record record;
    g_record = &record;
    {
        SliceTeam team;
        ASSERT_TRUE(team.attach(c.get()));
        EXPECT_EQ(team.helpers(), kThreads - 1);
        std::array<int, 64> args{};
        for (int i = 0; i < 64; ++i)
            args[size_t(i)] = i;
        for (int round = 0; round < 200; ++round) {
            const int count = std::array{1, 3, 4, 7, 64}[size_t(round % 5)];
            for (auto &runs : record.runs)
                runs.store(0);
            std::array<int, 64> results{};
            if (round % 2)
                c->execute2(c.get(), job2, nullptr, results.data(), count);
            else
                c->execute(c.get(), job, args.data(), results.data(), count, sizeof(int));
            for (int i = 0; i < 64; ++i) {
                ASSERT_EQ(record.runs[size_t(i)].load(), i < count ? 1 : 0)
                    << "job " << i << " of " << count << " in round " << round;
                if (i < count) {
                    ASSERT_EQ(results[size_t(i)], i * 3);
                }
            }
            if (round % 7 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(record.badThread.load(), 0);
        EXPECT_EQ(record.sharedThread.load(), 0);
    }
    EXPECT_EQ(c->execute, ownExecute);
    EXPECT_EQ(c->opaque, nullptr);
    for (auto &runs : record.runs)
        runs.store(0);
    std::array<int, 64> args{};
    for (int i = 0; i < 64; ++i)
        args[size_t(i)] = i;
    c->execute(c.get(), job, args.data(), nullptr, 5, sizeof(int));
    EXPECT_EQ(record.runs[4].load(), 1);
    g_record = nullptr;
}

// The slices are independent, so the team changes where they run and not what they write: the
// same bytes as FFmpeg's own pool at the same thread count.
TEST(SliceTeam, AnEncoderItServesWritesTheBytesOfFFmpegsOwnPool)
{
    ContextPtr own = openMpeg2(kThreads);
    ContextPtr served = openMpeg2(kThreads);
    ASSERT_TRUE(own && served);
    SliceTeam team;
    ASSERT_TRUE(team.attach(served.get()));
    const std::vector<uint8_t> ownBytes = encodeMovingPattern(own.get(), 40);
    const std::vector<uint8_t> servedBytes = encodeMovingPattern(served.get(), 40);
    team.detach();
    ASSERT_GT(ownBytes.size(), 10000u);
    EXPECT_TRUE(ownBytes == servedBytes);
}

// An output that fails right after opening its encoder frees it at once, before the team's helpers
// may even have started: they must still see the stop.
TEST(SliceTeam, ATeamDetachedAtOnceEnds)
{
    ContextPtr c = openMpeg2(kThreads);
    ASSERT_TRUE(c);
    for (int i = 0; i < 300; ++i) {
        SliceTeam team;
        ASSERT_TRUE(team.attach(c.get()));
    }
    EXPECT_EQ(c->opaque, nullptr);
}
