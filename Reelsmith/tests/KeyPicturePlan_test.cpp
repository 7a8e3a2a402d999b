// A DVD chapter starts on a navigation unit, and the DVD program stream starts a unit only on the
// first picture of a group that lies 0.4 s or more after the unit before. The groups an encoder
// starts on asked-for pictures are laid out so that each such picture begins a unit: checked on
// the layout itself over every short stretch, and on a real encode read back by ffprobe and by
// dvdauthor and lsdvd.

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/encode/KeyPicturePlan.h"
#include "Reelsmith/encode/LMFFMovieFileOutput.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/ProbeFixtures.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using namespace Reelsmith;

namespace {

struct Standard
{
    const char *name;
    int fr;
    int ft;
    int group; // the DVD group length the encoder keeps
    int unit;  // the shortest navigation unit, in pictures
};

const Standard kPal{"PAL", 25, 1, 15, 10};
const Standard kNtsc{"NTSC", 30000, 1001, 18, 12};

// What must hold of a layout: every asked-for picture begins a group, no group up to the last
// asked-for picture is longer than the group length, and every asked-for picture at least a unit
// after the one before begins a unit.
void expectLayout(const std::vector<int64_t> &asked, const Standard &standard)
{
    const std::vector<int64_t> groups
        = KeyPicturePlan::groupStarts(asked, standard.group, standard.unit);
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front(), 0);
    for (size_t i = 1; i < groups.size(); ++i) {
        EXPECT_GT(groups[i], groups[i - 1]);
        EXPECT_LE(groups[i] - groups[i - 1], standard.group)
            << "group from " << groups[i - 1] << " to " << groups[i];
    }
    const std::vector<int64_t> units = KeyPicturePlan::unitStarts(groups, standard.unit);
    int64_t before = 0;
    for (const int64_t picture : asked) {
        // Pictures before the stream are nothing to begin.
        if (picture < 0)
            continue;
        EXPECT_TRUE(std::binary_search(groups.begin(), groups.end(), picture))
            << picture << " begins no group";
        if (picture - before >= standard.unit) {
            EXPECT_TRUE(std::binary_search(units.begin(), units.end(), picture))
                << picture << " begins no unit";
        }
        before = picture;
    }
}

TEST(KeyPicturePlan, EveryAskedPictureFarEnoughFromTheOneBeforeBeginsAUnit)
{
    for (const Standard &standard : {kPal, kNtsc}) {
        SCOPED_TRACE(standard.name);
        // Every pair of stretches up to four groups long; the first asked-for picture either on
        // a unit of its own or too close to the start to have one.
        for (int64_t first = 1; first <= 4 * standard.group; ++first) {
            for (int64_t stretch = 1; stretch <= 4 * standard.group; ++stretch) {
                SCOPED_TRACE(testing::Message() << first << ", " << first + stretch);
                expectLayout({first, first + stretch}, standard);
                if (HasFailure())
                    return;
            }
        }
    }
}

TEST(KeyPicturePlan, LayoutsOfLongTitles)
{
    struct Row
    {
        const char *name;
        std::vector<int64_t> asked;
    };
    const Row rows[] = {
        {"nothing asked", {}},
        {"the first picture only", {0}},
        {"a marker at 35 s and a clip join at 20 s", {875, 500}},
        {"repeats and pictures before the start", {-3, 40, 40, 90}},
        {"an hour with a chapter every five minutes",
         {7500, 15000, 22500, 30000, 37500, 45000, 52500, 60000, 67500, 75000, 82500, 90000}},
        {"chapters just over a unit apart", {10, 20, 30, 41, 52, 64, 77}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        for (const Standard &standard : {kPal, kNtsc}) {
            SCOPED_TRACE(standard.name);
            expectLayout(row.asked, standard);
        }
    }
    // Groups run on in the encoder's own rhythm where nothing is asked.
    EXPECT_EQ(KeyPicturePlan::groupStarts({}, 15, 10), std::vector<int64_t>{0});
    EXPECT_EQ(KeyPicturePlan::groupStarts({30}, 15, 10), (std::vector<int64_t>{0, 15, 30}));
}

TEST(KeyPicturePlan, ShortestUnitIsFourTenthsOfASecond)
{
    EXPECT_EQ(KeyPicturePlan::minimumUnitPictures(25, 1), 10);
    // 12 NTSC pictures last 0.4004 s, 11 only 0.367 s.
    EXPECT_EQ(KeyPicturePlan::minimumUnitPictures(30000, 1001), 12);
    EXPECT_EQ(KeyPicturePlan::minimumUnitPictures(0, 1), 0);
}

// --- A real encode ----------------------------------------------------------------------------

LMFFMovieFileOutputFormat dvdFormat(const Standard &standard)
{
    LMFFMovieFileOutputFormat format = lm_get_default_movie_file_ouput_format();
    format.width = 720;
    format.height = standard.fr == 25 ? 576 : 480;
    format.video_codec = lm_get_codec_id_by_name("mpeg2");
    format.video_bitrate = 4000000;
    format.framerate = standard.fr;
    format.frameTime = standard.ft;
    format.aspect = float(4.0 / 3.0);
    format.sample_rate = 48000;
    format.audio_codec = lm_get_codec_id_by_name("ac3");
    format.audio_bitrate = 192000;
    return format;
}

// A 160x120 picture of one of two scenes, cutting hard between them every seven pictures: an
// encoder that detects cuts begins groups of its own there.
AVFrame *cuttingPicture(int index)
{
    AVFrame *frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_RGBA;
    frame->width = 160;
    frame->height = 120;
    av_frame_get_buffer(frame, 0);
    const bool second = (index / 7) % 2 == 1;
    for (int y = 0; y < frame->height; ++y) {
        uint8_t *row = frame->data[0] + y * frame->linesize[0];
        for (int x = 0; x < frame->width; ++x) {
            const uint8_t ramp = uint8_t(x + y + index);
            row[4 * x] = second ? uint8_t(255 - ramp) : ramp;
            row[4 * x + 1] = second ? uint8_t((x * y) & 0xff) : uint8_t(y * 2);
            row[4 * x + 2] = second ? 20 : uint8_t(x ^ y);
            row[4 * x + 3] = 255;
        }
    }
    return frame;
}

bool writeTitle(const QString &path,
                const Standard &standard,
                int pictures,
                const std::vector<int64_t> &keyPictures)
{
    LMFFMovieFileOutput output;
    output.setPath(path);
    output.setMovieFormat(dvdFormat(standard));
    output.setKeyPictures(keyPictures);
    output.openVideo();
    output.openAudio();
    if (!output.isVideoOpen() || !output.isAudioOpen() || !output.startOutput())
        return false;
    const double fps = double(standard.fr) / standard.ft;
    int64_t samples = 0;
    for (int i = 0; i < pictures; ++i) {
        AVFrame *picture = cuttingPicture(i);
        output.writeVideoFrame(picture);
        av_frame_free(&picture);
        const auto until = int64_t(std::llround((i + 1) * 44100.0 / fps));
        const std::vector<float> silence(size_t(until - samples) * 2, 0.0f);
        output.writeAudioData(QByteArray(reinterpret_cast<const char *>(silence.data()),
                                         qsizetype(silence.size() * sizeof(float))));
        samples = until;
    }
    return output.stopOutput();
}

// Whether each group of pictures header in the stream says that its group is closed (needs no
// picture of the group before); empty without any.
QList<bool> closedGroups(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QList<bool> closed;
    const QByteArray groupStart = QByteArray::fromHex("000001b8");
    for (qsizetype at = bytes.indexOf(groupStart); at >= 0 && at + 8 <= bytes.size();
         at = bytes.indexOf(groupStart, at + 4)) {
        // 25 bits of time code, then the closed flag.
        closed.append((uint8_t(bytes[at + 7]) & 0x40) != 0);
    }
    return closed;
}

TEST(KeyPicturePlan, ChaptersOfARealTitleStartOnTheirPictures)
{
    struct Row
    {
        Standard standard;
        int pictures;
        // Off the encoder's own rhythm; two of them in the stretch where equal groups would be
        // too short to begin units.
        std::vector<int64_t> chapters;
    };
    const Row rows[] = {
        {kPal, 200, {33, 50, 68, 137}},
        {kNtsc, 240, {40, 60, 80, 170}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.standard.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("title0.dvd"));
        ASSERT_TRUE(writeTitle(path, row.standard, row.pictures, row.chapters));

        const QStringList types = fixtures::ffprobePictureTypes(path);
        ASSERT_EQ(types.size(), row.pictures);
        int lastKey = 0;
        int keys = 0;
        for (int i = 0; i < types.size(); ++i) {
            const bool chapter
                = std::find(row.chapters.begin(), row.chapters.end(), i) != row.chapters.end();
            if (chapter) {
                EXPECT_EQ(types[i], QStringLiteral("I")) << "chapter picture " << i;
            }
            EXPECT_NE(types[i], QStringLiteral("B")) << "picture " << i;
            if (types[i] == QStringLiteral("I")) {
                EXPECT_LE(i - lastKey, row.standard.group) << "the group before picture " << i;
                lastKey = i;
                ++keys;
            }
        }
        const QList<bool> closed = closedGroups(path);
        EXPECT_EQ(closed.size(), keys);
        EXPECT_FALSE(closed.contains(false));

        if (!fixtures::haveTools({"dvdauthor", "lsdvd"}))
            GTEST_SKIP() << "dvdauthor or lsdvd is missing";
        // Each chapter listed at its picture's time, to the hundredth.
        QStringList times;
        for (const int64_t picture : row.chapters)
            times.append(
                QString::number(double(picture) * row.standard.ft / row.standard.fr, 'f', 2));
        const QString xmlPath = dir.filePath(QStringLiteral("author.xml"));
        QFile xml(xmlPath);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write(QStringLiteral("<dvdauthor dest=\"%1\"><vmgm/><titleset><titles><pgc>"
                                 "<vob file=\"%2\" chapters=\"0,%3\"/>"
                                 "</pgc></titles></titleset></dvdauthor>\n")
                      .arg(dir.filePath(QStringLiteral("dvd")), path, times.join(u','))
                      .toUtf8());
        xml.close();
        QString log;
        ASSERT_EQ(fixtures::runTool(QStringLiteral("dvdauthor"),
                                    {QStringLiteral("-x"), xmlPath},
                                    &log,
                                    {QStringLiteral("VIDEO_FORMAT=%1").arg(row.standard.name)}),
                  0)
            << qPrintable(log);
        const testing_support::DiscInfo disc
            = testing_support::readDisc(dir.filePath(QStringLiteral("dvd")));
        ASSERT_TRUE(disc.ok) << qPrintable(disc.error);
        ASSERT_EQ(disc.titles.size(), 1);
        const auto &chapters = disc.titles[0].chapters;
        ASSERT_EQ(chapters.size(), qsizetype(row.chapters.size() + 1));
        const double frame = double(row.standard.ft) / row.standard.fr;
        int64_t start = 0;
        for (size_t i = 0; i < row.chapters.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "chapter " << i + 1);
            EXPECT_NEAR(chapters[qsizetype(i)].lengthSeconds,
                        double(row.chapters[i] - start) * frame,
                        frame);
            start = row.chapters[i];
        }
    }
}

} // namespace
