// An input that sits idle lets go of its file and reads it again when next asked, with every
// answer it gave while open unchanged: a project keeps an input open for each of its clips, and a
// descriptor each ran projects of a few hundred clips out of them.

#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fixtures::MediaFixtures;

namespace {

constexpr int64_t kSecond = 1000000;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

QImage pictureAt(LMFFMovie &movie, int64_t t)
{
    movie.seek(t);
    QImage picture;
    movie.decodeCurrentImageWithAction([&](const std::shared_ptr<LMMovieImage> &image) {
        if (image)
            picture = image->currentCIImage();
    });
    return picture;
}

struct IdleCase
{
    const char *name;
    QString (*make)();
};

} // namespace

TEST(IdleFile, AnIdleMovieHoldsNoFileAndReadsTheSamePicturesAndFactsAgain)
{
    const std::vector<IdleCase> cases = {
        {"H.264 and AAC in MP4", [] { return MediaFixtures::shared().h264AacMp4(3); }},
        {"Matroska with chapters and a subtitle track",
         [] { return MediaFixtures::shared().mkvWithChaptersAndSubtitle(); }},
        {"MPEG-2 program stream", [] { return MediaFixtures::shared().mpeg2Ps(); }},
    };
    for (const IdleCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        ASSERT_FALSE(path.isEmpty()) << MediaFixtures::shared().lastError().toStdString();
        const int before = openDescriptors();
        const auto source = LMMediaSource::mediaWithPath(path);
        LMFFMovie movie;
        movie.openMedias(source->createMedias());
        ASSERT_TRUE(movie.hasVideo());
        const int64_t duration = source->duration();
        const int64_t start = source->start_time();
        const QList<QVariantMap> chapters = source->find_chapters();
        const int64_t movieDuration = movie.duration();
        const QImage shown = pictureAt(movie, kSecond);
        ASSERT_FALSE(shown.isNull());
        EXPECT_GT(openDescriptors(), before) << "an input being read holds its file";

        movie.releaseDecoders();
        movie.flushOperation();
        EXPECT_EQ(openDescriptors(), before);
        EXPECT_FALSE(source->holdsOpenFile());
        EXPECT_EQ(source->duration(), duration);
        EXPECT_EQ(source->start_time(), start);
        EXPECT_EQ(source->find_chapters(), chapters);
        EXPECT_EQ(movie.duration(), movieDuration);

        const QImage again = pictureAt(movie, kSecond);
        ASSERT_EQ(again.size(), shown.size());
        EXPECT_GE(fixtures::psnr(again, shown), 40.0);
        EXPECT_TRUE(source->holdsOpenFile());
        movie.releaseDecoders();
        movie.flushOperation();
        EXPECT_EQ(openDescriptors(), before);
    }
}

// A file is opened again by its path: what stands there now must be the file that was probed.
TEST(IdleFile, AFileReplacedOrRemovedWhileIdleIsNotReadAsTheClip)
{
    const QString clip = MediaFixtures::shared().h264AacMp4(3);
    const QString other = MediaFixtures::shared().mpeg2Ps();
    ASSERT_FALSE(clip.isEmpty() || other.isEmpty());
    for (const bool replaced : {true, false}) {
        SCOPED_TRACE(replaced ? "replaced" : "removed");
        QTemporaryDir work;
        ASSERT_TRUE(work.isValid());
        const QString path = work.filePath(QStringLiteral("clip.mp4"));
        ASSERT_TRUE(QFile::copy(clip, path));
        const int before = openDescriptors();
        const auto source = LMMediaSource::mediaWithPath(path);
        LMFFMovie movie;
        movie.openMedias(source->createMedias());
        ASSERT_FALSE(pictureAt(movie, kSecond).isNull());
        movie.releaseDecoders();
        movie.flushOperation();

        ASSERT_TRUE(QFile::remove(path));
        if (replaced) {
            ASSERT_TRUE(QFile::copy(other, path));
        }
        pictureAt(movie, 2 * kSecond);
        movie.flushOperation();
        EXPECT_FALSE(source->holdsOpenFile());
        EXPECT_EQ(openDescriptors(), before);
    }
}
