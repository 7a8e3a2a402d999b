#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/convert/LMVideoConverter.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "Reelsmith/segment/LMSegmentMovie.h"
#include "Reelsmith/tests/DvdOutputFormat.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace fixtures;

// A title's job makes its pictures on its own thread and hands them, with the sound, to the
// output's encode stages. Whatever a picture went through (passed through and scaled, placed, or
// drawn with its edits), the title must be the one the job writes alone, byte for byte; and a job
// that is cancelled or meets a full disk must end its stages and leave no file.

namespace {

// The video packets of a written file, read in this process (a test run under the thread
// sanitizer starts no child process).
int videoPacketsOf(const QString &path)
{
    AVFormatContext *context = nullptr;
    if (avformat_open_input(&context, path.toUtf8().constData(), nullptr, nullptr) < 0)
        return -1;
    int count = -1;
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        const int video = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        AVPacket *packet = av_packet_alloc();
        count = video >= 0 && packet ? 0 : -1;
        while (count >= 0 && av_read_frame(context, packet) >= 0) {
            if (packet->stream_index == video)
                ++count;
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&context);
    return count;
}

QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Threads of this process whose name ends as an encode stage's does.
int stageThreads()
{
    int count = 0;
    const QStringList tasks
        = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &task : tasks) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name.endsWith(" vid") || name.endsWith(" mux"))
            ++count;
    }
    return count;
}

std::shared_ptr<LMVideoConverter>
converterFor(const std::shared_ptr<LMSegmentMovie> &segment, const QString &path, bool stages)
{
    auto converter = std::make_shared<LMVideoConverter>();
    converter->setMovies({segment});
    converter->setPath(path);
    converter->setMovieOutputFormat(dvdOutputFormat());
    converter->setEncodeStages(stages);
    // Slices on a team of two: the encode stage runs their batches in place of the job's thread.
    converter->setVideoEncodeThreads(2);
    return converter;
}

class ConverterStages : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString file(const QString &name) const { return dir.filePath(name); }
};

TEST_F(ConverterStages, TitleHasTheBytesTheJobWritesAlone)
{
    struct Row
    {
        const char *name;
        QString source;
        bool crop;
        LMVideoConverter::PictureMode mode;
        int pictures; // the source's length at 25 fps
    };
    const QList<Row> rows = {
        {"passed through",
         MediaFixtures::shared().h264AacMp4(3),
         false,
         LMVideoConverter::PictureMode::PassThrough,
         75},
        {"placed",
         MediaFixtures::shared().rotatedMp4(90),
         false,
         LMVideoConverter::PictureMode::Placed,
         25},
        {"drawn",
         MediaFixtures::shared().rotatedMp4(90),
         true,
         LMVideoConverter::PictureMode::Composed,
         25},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.source.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        QString paths[2];
        for (const bool stages : {false, true}) {
            auto segment = LMSegmentMovie::movieWithPath(row.source);
            ASSERT_TRUE(segment);
            if (row.crop)
                segment->ffmovie()->setCropRect(QRectF(0, 0, 80, 60));
            paths[stages] = file(QStringLiteral("%1-%2.dvd").arg(row.name).arg(int(stages)));
            auto converter = converterFor(segment, paths[stages], stages);
            converter->startConvert();
            ASSERT_TRUE(converter->waitUntilFinished(std::chrono::minutes(5)));
            ASSERT_FALSE(converter->isFailed()) << converter->lastError().toStdString();
            EXPECT_EQ(converter->lastPictureMode(), row.mode);
        }
        const QByteArray alone = bytesOf(paths[0]);
        ASSERT_GT(alone.size(), 0);
        EXPECT_TRUE(bytesOf(paths[1]) == alone) << "the staged title differs";
        const int pictures = videoPacketsOf(paths[1]);
        EXPECT_GE(pictures, row.pictures);
        EXPECT_LE(pictures, row.pictures + 2);
    }
}

// Cancelled half way or stopped by a full disk, the job ends (no wait on a stage that waits on
// it), its stage threads end with it, and no file is left at the path.
TEST_F(ConverterStages, JobThatStopsEndsItsStagesAndLeavesNoFile)
{
    const QString source = MediaFixtures::shared().h264AacMp4(5);
    ASSERT_FALSE(source.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
    struct Row
    {
        const char *name;
        QString path;
        bool cancel;
    };
    QList<Row> rows{{"cancelled", file("cancelled.dvd"), true}};
    if (QFileInfo::exists("/dev/full")) {
        ASSERT_TRUE(QFile::link("/dev/full", file("full.dvd")));
        rows.append({"a full disk", file("full.dvd"), false});
    }
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto segment = LMSegmentMovie::movieWithPath(source);
        ASSERT_TRUE(segment);
        auto converter = converterFor(segment, row.path, true);
        converter->startConvert();
        if (row.cancel) {
            EXPECT_TRUE(waitUntil(
                [&] { return converter->progress() >= 0.2 || converter->isEnded(); }, 120000));
            EXPECT_GT(stageThreads(), 0) << "the job encodes on its stages";
            converter->cancel();
        }
        ASSERT_TRUE(converter->waitUntilFinished(std::chrono::minutes(2)));
        if (row.cancel) {
            EXPECT_TRUE(converter->isCanceled());
        } else {
            EXPECT_TRUE(converter->isFailed());
            EXPECT_FALSE(converter->lastError().isEmpty());
        }
        EXPECT_EQ(stageThreads(), 0);
        EXPECT_FALSE(QFileInfo(row.path).exists() || QFileInfo(row.path).isSymLink());
    }
}

} // namespace
