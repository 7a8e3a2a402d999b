// Titles and clips over real media files: import with the file's chapters, the thumbnail, the
// stored edits through a save and a load, offline clips, the subtitle text, the clip strip and
// the pictures of menu elements that lead to a title or a sub-menu page.

#include "Platterkit/model/DVDChapterVideo.h"
#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDTitleVideo.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/media/LMOpenAside.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DiscwrightLibraryHooks.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/production/SegmentsMovie.h"
#include "platform/KeyValue.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using app_testing::ClipFixtures;

constexpr int64_t kSecond = 1000000;

// A copy through the archive; with packagePath, one read as a copy of a project in that package
// is (the chapter split's copies, production's).
template <class T>
std::shared_ptr<T> roundTrip(const std::shared_ptr<T> &record, const QString &packagePath = {})
{
    QString error;
    const QByteArray data
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(record)), &error);
    EXPECT_FALSE(data.isEmpty()) << error.toStdString();
    QVariantMap userInfo;
    if (!packagePath.isEmpty())
        userInfo.insert(MediaData::packagePathInfoKey(), packagePath);
    const QVariant root = platform::KeyedUnarchiver::unarchive(data, userInfo, &error);
    return std::dynamic_pointer_cast<T>(platform::objectFromVariant(root));
}

// Mean absolute difference of the RGB channels of two pictures of one size.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    if (x.size() != y.size())
        return 255;
    double total = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) {
            if (i % 4 != 3)
                total += std::abs(int(p[i]) - int(q[i]));
        }
    }
    return total / (x.width() * x.height() * 3.0);
}

QImage ffmpegFrame(const QString &path, double seconds, QSize size)
{
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg",
                 {"-loglevel",
                  "error",
                  "-ss",
                  QString::number(seconds),
                  "-i",
                  path,
                  "-frames:v",
                  "1",
                  "-s",
                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                  "-f",
                  "rawvideo",
                  "-pix_fmt",
                  "rgba",
                  "-"});
    ffmpeg.waitForFinished(60000);
    const QByteArray bytes = ffmpeg.readAllStandardOutput();
    if (bytes.size() != size.width() * size.height() * 4)
        return QImage();
    return QImage(reinterpret_cast<const uchar *>(bytes.constData()),
                  size.width(),
                  size.height(),
                  QImage::Format_RGBA8888)
        .copy();
}

// A copy of a fixture under a name of its own.
QString copyOf(const QString &fixture, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(fixture, path));
    return path;
}

class TitleRecords : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app_testing::application();
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    }
    void TearDown() override { ApplicationImage::setResourcesFolder(QString()); }

    // The project the records of a test may join.
    app_testing::ProjectOwner window;
    QTemporaryDir work;
};

TEST_F(TitleRecords, ImportTurnsTheFileChaptersAfterZeroIntoMarkers)
{
    const QString path = ClipFixtures::shared().chaptered20s();
    ASSERT_FALSE(path.isEmpty());
    const auto media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->movie());
    EXPECT_TRUE(media->movie()->hasVideo());
    const MarkerItemList markers = media->markerArray();
    ASSERT_EQ(markers.size(), 2);
    EXPECT_EQ(markers[0]->markOriginTime(), 7 * kSecond);
    EXPECT_EQ(markers[0]->markShowTime(), 7 * kSecond);
    EXPECT_EQ(markers[1]->markOriginTime(), 14 * kSecond);
    EXPECT_TRUE(markers[0]->canShow());
    EXPECT_EQ(media->resourceName(), CommonFunction::shaString(path));
    EXPECT_EQ(media->name(), QStringLiteral("chaptered"));
    EXPECT_EQ(media->audioTreamTag(), 99);
    // Its chapters for production, one per marker stretch.
    const auto chapters = media->chapterMovies();
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[1][0]->trimStart(), 7 * kSecond);
    EXPECT_EQ(chapters[1][0]->trimStop(), 14 * kSecond);
}

// A clip of a file in two languages starts on its default language, chosen as the video editor
// would choose it, while its movie keeps every track to choose from; a file whose tracks carry no
// languages plays them all. Each choice, "All Tracks" (99) included, comes back from a save.
TEST_F(TitleRecords, ATwoLanguageClipStartsOnItsDefaultTrackAndEveryChoiceOutlivesASave)
{
    using Tracks = std::optional<QSet<int>>;
    struct Row
    {
        const char *name;
        QString path;
        qint64 tag;
        Tracks tracks;
    };
    const Row rows[] = {
        {"English and German", fixtures::MediaFixtures::shared().twoLanguageMkv(), 0, QSet<int>{0}},
        {"no languages", fixtures::MediaFixtures::shared().twoAudioMka(), 99, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_FALSE(row.path.isEmpty())
            << qPrintable(fixtures::MediaFixtures::shared().lastError());
        const auto media = MediaData::mediaDataWithPath(row.path);
        ASSERT_TRUE(media->ffmovie());
        EXPECT_EQ(media->ffmovie()->audioStreams().size(), 2) << "every track to choose from";
        EXPECT_EQ(media->audioTreamTag(), row.tag);
        EXPECT_EQ(media->ffmovie()->selectAudioStreams(), row.tracks);
        const auto loaded = roundTrip(media);
        ASSERT_TRUE(loaded && loaded->ffmovie());
        EXPECT_EQ(loaded->audioTreamTag(), row.tag);
        EXPECT_EQ(loaded->ffmovie()->selectAudioStreams(), row.tracks);
    }
    // The second language, then every track, chosen and saved.
    const auto media = MediaData::mediaDataWithPath(rows[0].path);
    ASSERT_TRUE(media->ffmovie());
    for (const auto &[tag, tracks] : {std::pair{qint64(1), Tracks(QSet<int>{1})},
                                      std::pair{qint64(99), Tracks(std::nullopt)}}) {
        SCOPED_TRACE(tag);
        media->ffmovie()->setSelectAudioStreams(tracks);
        media->setAudioTreamTag(tag);
        const auto loaded = roundTrip(media);
        ASSERT_TRUE(loaded && loaded->ffmovie());
        EXPECT_EQ(loaded->audioTreamTag(), tag);
        EXPECT_EQ(loaded->ffmovie()->selectAudioStreams(), tracks);
        EXPECT_TRUE(loaded->ffmovie()->hasAudio());
    }
}

TEST_F(TitleRecords, TheThumbnailOfALargeClipIsTakenAtHalfItsLengthAtMost480x320)
{
    const QString path = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(path.isEmpty());
    const auto media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->ffmovie());
    const QImage thumbnail = media->previewImage();
    ASSERT_EQ(thumbnail.size(), QSize(480, 270));
    const QImage atFive = ffmpegFrame(path, 5.0, QSize(480, 270));
    const QImage atThree = ffmpegFrame(path, 3.0, QSize(480, 270));
    ASSERT_FALSE(atFive.isNull());
    EXPECT_LT(meanDifference(thumbnail, atFive), meanDifference(thumbnail, atThree));
    EXPECT_LT(meanDifference(thumbnail, atFive), 12.0);
}

// Opening a project of a thousand titles decoded a thousand thumbnails before its window showed
// (about a tenth of a second each) and kept them all; the list shows a few rows.
TEST_F(TitleRecords, AClipReadFromAProjectDecodesItsThumbnailOnlyWhenAskedFor)
{
    const QString path = ClipFixtures::shared().fullHd10s();
    ASSERT_FALSE(path.isEmpty());
    const auto imported = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(imported->ffmovie());
    EXPECT_FALSE(imported->isPreviewPending()) << "an import shows its clip's picture at once";
    const QImage importedStill = imported->madePreviewImage();
    ASSERT_EQ(importedStill.size(), QSize(480, 270));

    const auto loaded = roundTrip(imported);
    ASSERT_TRUE(loaded && loaded->ffmovie());
    EXPECT_TRUE(loaded->isPreviewPending());
    EXPECT_TRUE(loaded->madePreviewImage().isNull());
    // Not made, so not handed to a copy as a picture it already has.
    EXPECT_TRUE(MediaData::knownPreviews({loaded}).isEmpty());

    const QImage made = loaded->previewImage();
    EXPECT_FALSE(loaded->isPreviewPending());
    ASSERT_EQ(made.size(), importedStill.size());
    EXPECT_LT(meanDifference(made, importedStill), 1.0);
    EXPECT_EQ(loaded->madePreviewImage().cacheKey(), made.cacheKey());
    EXPECT_EQ(MediaData::knownPreviews({loaded}).size(), 1);
    // A second question decodes nothing more.
    EXPECT_EQ(loaded->previewImage().cacheKey(), made.cacheKey());
}

// A project's open read its thousand clips' media in the middle of the archive's tree, and their
// lasting blocks kept the tree's pages after it was freed: clips read inside a DeferredLoads scope
// open nothing until its load (or its end), and then answer as a clip opened at once does.
TEST_F(TitleRecords, ClipsReadInsideDeferredLoadsOpenTheirMediaOnlyAtItsLoad)
{
    const QString path = ClipFixtures::shared().colour("red", 2);
    ASSERT_FALSE(path.isEmpty());
    const auto imported = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(imported->ffmovie());
    const int asideBeforeAtOnce = LMOpenAside::runCount();
    const auto atOnce = roundTrip(imported);
    ASSERT_TRUE(atOnce && atOnce->ffmovie()) << "without a scope a clip opens as it is read";
    EXPECT_EQ(LMOpenAside::runCount(), asideBeforeAtOnce) << "and opens on the reading thread";

    for (const bool atScopeEnd : {false, true}) {
        SCOPED_TRACE(atScopeEnd ? "at the scope's end" : "at load");
        std::shared_ptr<MediaData> loaded;
        std::weak_ptr<MediaData> dropped;
        const int asideBefore = LMOpenAside::runCount();
        {
            MediaData::DeferredLoads loads;
            loaded = roundTrip(imported);
            dropped = roundTrip(imported);
            ASSERT_TRUE(loaded);
            EXPECT_EQ(loads.pending(), 2);
            EXPECT_FALSE(loaded->movie()) << "nothing opens while the archive is read";
            EXPECT_TRUE(dropped.expired()) << "the scope does not keep a clip alive";
            if (!atScopeEnd) {
                loads.load();
                EXPECT_EQ(loads.pending(), 0);
                ASSERT_TRUE(loaded->ffmovie());
            }
        }
        ASSERT_TRUE(loaded->ffmovie());
        // What a probe and the decoders make is let go of soon after an idle clip's load: made
        // on a thread of their own, it leaves no pages among the clips' lasting blocks.
        EXPECT_GE(LMOpenAside::runCount() - asideBefore, 2) << "the probe and a decoder aside";
        EXPECT_EQ(loaded->path(), atOnce->path());
        EXPECT_EQ(loaded->ffmovie()->duration(), atOnce->ffmovie()->duration());
        EXPECT_EQ(loaded->ffmovie()->videoSize(), atOnce->ffmovie()->videoSize());
        EXPECT_EQ(loaded->movieAttributes(), atOnce->movieAttributes());
        EXPECT_EQ(loaded->isPreviewPending(), atOnce->isPreviewPending());
    }
}

// Refreshing a clip's stored edits keeps the entries that did not change, so that the maps a
// project's open decoded stay where they are; the result is still exactly the clip's own edits:
// a stored entry equal in number but of another type is replaced (it would be written as that
// type), one the clip no longer has goes, and one it has is added.
TEST_F(TitleRecords, RefreshedEditsAreExactlyTheClipsOwnWhateverWasStored)
{
    const auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 2));
    ASSERT_TRUE(clip->ffmovie());
    clip->newMediaEditDic();
    const QVariantMap own = clip->movieAttributes();
    QString retyped;
    for (auto it = own.cbegin(); it != own.cend() && retyped.isEmpty(); ++it) {
        if (it.value().typeId() == QMetaType::Double
            && it.value().toDouble() == double(int(it.value().toDouble())))
            retyped = it.key();
    }
    ASSERT_FALSE(retyped.isEmpty()) << "a whole number stored as a double";
    const QString dropped = own.firstKey();
    ASSERT_NE(dropped, retyped);

    QVariantMap stored = own;
    stored.insert(retyped, int(own.value(retyped).toDouble()));
    ASSERT_EQ(stored.value(retyped), own.value(retyped)) << "equal as numbers";
    stored.remove(dropped);
    stored.insert(QStringLiteral("notAnEdit"), QStringLiteral("left by an older version"));
    clip->setMovieAttributes(stored);
    clip->newMediaEditDic();

    const QVariantMap refreshed = clip->movieAttributes();
    EXPECT_EQ(refreshed.keys(), own.keys());
    for (auto it = own.cbegin(); it != own.cend(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        EXPECT_EQ(refreshed.value(it.key()).metaType(), it.value().metaType());
        EXPECT_EQ(refreshed.value(it.key()), it.value());
    }
}

// A clip read from an archive holds its edits as its movie has them, as the next save stores
// them: the map read, every key and string of it a block of its own, is let go of at the load,
// not at the first save from among the clips' lasting blocks.
TEST_F(TitleRecords, AClipReadFromAnArchiveHoldsItsEditsAsItsMovieHasThem)
{
    const auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 2));
    ASSERT_TRUE(clip->ffmovie());
    clip->refreshBeforeEncoding();
    QVariantMap stored = clip->movieAttributes();
    stored.insert(QStringLiteral("notAnEdit"), QStringLiteral("left by an older version"));
    clip->setMovieAttributes(stored);
    const auto loaded = roundTrip(clip);
    clip->endEncodingRefresh();
    ASSERT_TRUE(loaded && loaded->ffmovie());
    const QVariantMap read = loaded->movieAttributes();
    EXPECT_FALSE(read.contains(QStringLiteral("notAnEdit")));
    loaded->newMediaEditDic();
    EXPECT_EQ(loaded->movieAttributes(), read);
}

// Regression: every save made each clip's stored edits anew on the main thread, a thousand maps
// for a thousand clips, while the maps read with the project were freed between the clips' other
// blocks. A refresh changes only the values that changed, and writes what a map made anew writes.
TEST_F(TitleRecords, ARefreshOfAClipsStoredEditsChangesOnlyWhatChangedAndWritesTheSameBytes)
{
    const QString path = ClipFixtures::shared().colour("red", 2);
    ASSERT_FALSE(path.isEmpty());
    const auto media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->ffmovie());
    const auto archived = [&] {
        QString error;
        const QByteArray data
            = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(media)), &error);
        EXPECT_FALSE(data.isEmpty()) << error.toStdString();
        return data;
    };
    media->refreshBeforeEncoding();
    media->endEncodingRefresh();
    const QVariantMap fresh = media->movieAttributes();
    ASSERT_TRUE(fresh.contains("brightness"));
    ASSERT_EQ(fresh.value("brightness").metaType(), QMetaType::fromType<float>());
    const QByteArray written = archived();

    // Nothing changed: the map is the one kept, not a new one.
    media->refreshBeforeEncoding();
    media->endEncodingRefresh();
    EXPECT_TRUE(media->movieAttributes().isSharedWith(fresh));
    EXPECT_EQ(archived(), written);

    // Stored as a package gives them back: a float read as a double of the same number, a key
    // the clip no longer has, one missing. The refresh writes what the fresh map writes.
    QVariantMap stored = fresh;
    stored.insert("brightness", double(fresh.value("brightness").toFloat()));
    stored.insert("notAClipKey", 3);
    stored.remove(stored.lastKey());
    media->setMovieAttributes(stored);
    media->refreshBeforeEncoding();
    media->endEncodingRefresh();
    EXPECT_EQ(media->movieAttributes().value("brightness").metaType(),
              QMetaType::fromType<float>());
    EXPECT_EQ(media->movieAttributes().keys(), fresh.keys());
    EXPECT_EQ(archived(), written);

    // An edit is taken.
    const QVariantMap before = media->movieAttributes();
    ASSERT_TRUE(MovieAttributeKeyTable::setEngineValue(*media->movie(), "volume", 0.25));
    media->refreshBeforeEncoding();
    media->endEncodingRefresh();
    EXPECT_FALSE(media->movieAttributes().isSharedWith(before));
    EXPECT_DOUBLE_EQ(media->movieAttributes().value("volume").toDouble(), 0.25);
    EXPECT_NE(archived(), written);
}

TEST_F(TitleRecords, AClipReadWhileItsFileIsMissingShowsTheDefaultImageWithoutWaiting)
{
    const QString path = QDir(work.path()).filePath("gone.mp4");
    ASSERT_TRUE(QFile::copy(ClipFixtures::shared().colour("red", 2), path));
    const auto imported = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(imported->movie());
    ASSERT_TRUE(QFile::remove(path));
    const auto loaded = roundTrip(imported);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isOffline());
    EXPECT_FALSE(loaded->isPreviewPending());
    EXPECT_EQ(loaded->madePreviewImage(), ApplicationImage::imageNamed("DefaultImage"));
}

TEST_F(TitleRecords, AFileTheEngineRefusesGivesAClipWithoutAMovieAndTheDefaultImage)
{
    const QString path = QDir(work.path()).filePath("not-a-movie.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    const auto media = MediaData::mediaDataWithPath(path);
    EXPECT_FALSE(media->movie());
    EXPECT_TRUE(media->isOffline());
    EXPECT_FALSE(media->previewImage().isNull()) << "DefaultImage is missing from the resources";
    EXPECT_EQ(media->previewImage(), ApplicationImage::imageNamed("DefaultImage"));
}

TEST_F(TitleRecords, EveryStoredKeyComesBackOntoTheMovieAndTheClip)
{
    const QString path = ClipFixtures::shared().colour("red", 2);
    ASSERT_FALSE(path.isEmpty());
    auto media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->movie());
    VCMovie &clip = *media->movie();
    clip.setTrimStart(100000);
    clip.setTrimStop(1800000);
    clip.setFadeIn(200000);
    clip.setFadeOut(300000);
    clip.setTrimArray({MovieTrimItem::item(0.1, 0.5, 0.1, 0.2), MovieTrimItem::item(1.0, 0.5)});
    clip.setEnableWatermark(true);
    clip.setWatermarkType(1);
    clip.setWatermarkText("Mark");
    QFont font("DejaVu Sans");
    font.setPointSize(31);
    clip.setWatermarkTextFont(font);
    clip.setWatermarkTextColor(QColor(10, 20, 30));
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(QColor(200, 100, 50));
    clip.setWatermarkImage(picture);
    clip.setSubtitleContent("1\n00:00:00,000 --> 00:00:01,000\nHi\n");
    clip.setSubtitlePath("/elsewhere/a.srt");
    clip.setSubtitleEncoding(4);
    clip.setWatermarkRect(QRectF(0.1, 0.2, 0.25, 0.5));
    clip.setWatermarkTextSize(QSizeF(0.4, 0.125));
    clip.setWatermarkOpacity(0.75f);
    clip.setUseSubtitleShadow(false);
    clip.setSubtitleShadowColor(QColor(1, 2, 3));
    clip.setSubtitleShadowWidth(3.5f);
    clip.setSubtitleShadowOffsetX(1.5f);
    clip.setSubtitleShadowOffsetY(-2.5f);
    const QVariantMap engine{
        {"hflip", true},
        {"vflip", true},
        {"rotate", 90.0f},
        {"saturation", 0.6f},
        {"brightness", 0.4f},
        {"contrast", 0.3f},
        {"hue", 0.7f},
        {"sharpness", 0.8f},
        {"subtitleShadow", MovieAttributeKeyTable::shadowValue(Qt::red, 4.0, QPointF(1, -1))},
        {"subtitleFont", QFont("DejaVu Serif", 20)},
        {"subtitleColor", QColor(Qt::yellow)},
        {"subtitlePosition", 0.2f},
        {"effectName", QStringLiteral("CISepiaTone")},
        {"zoomType", 3},
        {"cropRectString", QStringLiteral("{{8, 4}, {100, 80}}")},
        {"outputVideoSizeString", QStringLiteral("{720, 576}")},
        {"selectAudioStreams", QVariantList{qint64(0)}},
        {"volume", 0.5}};
    for (auto it = engine.begin(); it != engine.end(); ++it)
        ASSERT_TRUE(MovieAttributeKeyTable::setEngineValue(clip, it.key(), it.value()))
            << it.key().toStdString();
    QVariantMap clipValues;
    for (const QString &key : MediaData::vcmovieAttributesKeys())
        clipValues.insert(key, platform::valueForKey(&clip, key));

    const auto loaded = roundTrip(media);
    ASSERT_TRUE(loaded && loaded->movie());
    EXPECT_EQ(loaded->movieAttributes().size(), 40);
    for (const QString &key : MediaData::movieAttributesKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QVariant value = MovieAttributeKeyTable::engineValue(*loaded->movie(), key);
        if (key == u"selectAudioStreams" || key == u"subtitleShadow")
            EXPECT_EQ(value.toList().size() + value.toMap().size(),
                      engine.value(key).toList().size() + engine.value(key).toMap().size());
        else if (key == u"cropRectString" || key == u"outputVideoSizeString")
            EXPECT_EQ(value.toString(), engine.value(key).toString());
        else if (key == u"subtitleFont")
            EXPECT_EQ(value.value<QFont>().family(), QStringLiteral("DejaVu Serif"));
        else
            EXPECT_EQ(value.toString(), engine.value(key).toString());
    }
    for (const QString &key : MediaData::vcmovieAttributesKeys()) {
        SCOPED_TRACE(key.toStdString());
        const QVariant value = platform::valueForKey(loaded->movie().get(), key);
        if (key == u"trimArray") {
            const MovieTrimItemList trims = loaded->movie()->trimArray();
            ASSERT_EQ(trims.size(), 2);
            EXPECT_DOUBLE_EQ(trims[0]->start(), 0.1);
            EXPECT_DOUBLE_EQ(trims[0]->fadeOut(), 0.2);
            EXPECT_DOUBLE_EQ(trims[1]->duration(), 0.5);
        } else if (key == u"watermarkImage") {
            EXPECT_EQ(value.value<QImage>().pixelColor(3, 3), QColor(200, 100, 50));
        } else if (key == u"watermarkTextFont") {
            EXPECT_EQ(value.value<QFont>().pointSize(), 31);
        } else {
            EXPECT_EQ(value, clipValues.value(key));
        }
    }
    // The watermark went to the engine at once.
    EXPECT_FALSE(loaded->movie()->movieWatermark().isNull());
}

TEST_F(TitleRecords, AbsentClipKeysResetTheirPropertiesAndAbsentEngineKeysKeepTheMovie)
{
    const QString path = ClipFixtures::shared().colour("red", 2);
    auto media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->movie());
    media->ffmovie()->setVolume(0.25);
    media->setMovieAttributes({{"trimStop", qint64(kSecond)}, {"enableWatermark", true}});
    media->updateMovieAttributesToMovie();
    const VCMovie &clip = *media->movie();
    EXPECT_EQ(clip.watermarkOpacity(), 0.0f);
    EXPECT_EQ(clip.watermarkRect(), QRectF());
    EXPECT_EQ(clip.trimStop(), kSecond);
    EXPECT_EQ(clip.trimArray().size(), 0);
    EXPECT_TRUE(clip.watermarkText().isNull());
    EXPECT_DOUBLE_EQ(media->ffmovie()->volume(), 0.25);
}

TEST_F(TitleRecords, AClipLoadsFromThePackageCopyAndKeepsItsSource)
{
    const QString source
        = copyOf(ClipFixtures::shared().colour("red", 2), work.filePath("src"), "clip.mp4");
    auto media = MediaData::mediaDataWithPath(source);
    ASSERT_TRUE(media->movie());
    const QString sha = CommonFunction::shaString(source);
    EXPECT_EQ(media->resourceName(), sha);
    EXPECT_EQ(media->resourcePath(), QStringLiteral("/resource/%1/clip.mp4").arg(sha));
    EXPECT_EQ(sha.size(), 64);

    // The clip's package is its title's project's.
    EXPECT_TRUE(media->fullResourcePath().isNull()) << "a clip of no project";
    auto title = std::make_shared<DVDTitleData>();
    title->setMediaArray({media});
    media->setSuperData(title);
    window.joinTitles({title});
    window.setPackagePath(QString());
    EXPECT_TRUE(media->fullResourcePath().isNull());

    window.setPackagePath(work.filePath("project.dwproj"));
    copyOf(source, work.filePath("project.dwproj/resource/" + sha), "clip.mp4");
    EXPECT_EQ(media->fullResourcePath(), work.filePath("project.dwproj") + media->resourcePath());
    media->movie()->setTrimStop(1500000);
    const auto loaded = roundTrip(media, media->projectPackagePath());
    ASSERT_TRUE(loaded && loaded->movie());
    EXPECT_EQ(loaded->openedPath(), media->fullResourcePath());
    // Regression: the load from the package copy replaced path, forgetting the source.
    EXPECT_EQ(loaded->path(), source);
    EXPECT_EQ(loaded->resourceName(), sha);
    EXPECT_EQ(loaded->movie()->trimStop(), 1500000);

    // Without the package copy it opens the source.
    QFile::remove(media->fullResourcePath());
    const auto fromSource = roundTrip(loaded, media->projectPackagePath());
    ASSERT_TRUE(fromSource && fromSource->movie());
    EXPECT_EQ(fromSource->openedPath(), source);
    EXPECT_EQ(fromSource->resourceName(), sha);
}

TEST_F(TitleRecords, AClipWhoseFilesAreMissingStaysOfflineWithItsEdits)
{
    // Regression: such a clip was dropped when the project was read, and lost at the next save.
    window.setPackagePath(QString());
    const QString kept
        = copyOf(ClipFixtures::shared().colour("red", 2), work.filePath("a"), "kept.mp4");
    const QString gone
        = copyOf(ClipFixtures::shared().colour("blue", 3), work.filePath("b"), "gone.mp4");
    auto title = std::make_shared<DVDTitleData>();
    title->setName("Title 1");
    auto first = MediaData::mediaDataWithPath(kept);
    auto second = MediaData::mediaDataWithPath(gone);
    second->movie()->setTrimStop(2 * kSecond);
    title->setMediaArray({first, second});
    QString error;
    const QByteArray saved
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(title)), &error);
    ASSERT_FALSE(saved.isEmpty());
    QFile::remove(gone);

    const auto loaded = std::dynamic_pointer_cast<DVDTitleData>(
        platform::objectFromVariant(platform::KeyedUnarchiver::unarchive(saved, &error)));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->mediaArray().size(), 2);
    EXPECT_EQ(loaded->mediaArray()[0]->superData(), loaded);
    EXPECT_EQ(loaded->mediaArray()[1]->superData(), loaded);
    ASSERT_EQ(loaded->offlineMedias().size(), 1);
    EXPECT_EQ(loaded->offlineMedias()[0]->path(), gone);
    EXPECT_EQ(loaded->vcmovies().size(), 1);
    EXPECT_EQ(loaded->chapterMovies().size(), 1);
    const QVariantMap stored = loaded->mediaArray()[1]->movieAttributes();
    EXPECT_EQ(stored.value("trimStop").toLongLong(), 2 * kSecond);

    const auto again = roundTrip(loaded);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->mediaArray().size(), 2);
    EXPECT_EQ(again->mediaArray()[1]->movieAttributes(), stored);
    EXPECT_EQ(again->mediaArray()[1]->path(), gone);
}

TEST_F(TitleRecords, ASubtitleTextReopensAfterReloadWithItsFileDeleted)
{
    window.setPackagePath(QString());
    const QString srt = ClipFixtures::shared().subtitleSrt();
    auto media = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 2));
    ASSERT_TRUE(media->movie());
    QFile file(srt);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    media->movie()->setSubtitleContent(QString::fromUtf8(file.readAll()));
    media->movie()->setSubtitlePath(srt);
    file.close();
    ASSERT_TRUE(QFile::remove(srt));
    const auto loaded = roundTrip(media);
    ASSERT_TRUE(loaded && loaded->ffmovie());
    EXPECT_TRUE(loaded->ffmovie()->subtitle());
    EXPECT_TRUE(loaded->ffmovie()->hasSubtitle());
}

TEST_F(TitleRecords, TheStripPlaysItsClipsInTurnAndSeeksOnlyWhenItMustLeaveTheClip)
{
    auto red = VCMovie::movieWithSource(
        LMMediaSource::mediaWithPath(ClipFixtures::shared().colour("red", 2)));
    auto blue = VCMovie::movieWithSource(
        LMMediaSource::mediaWithPath(ClipFixtures::shared().colour("blue", 3)));
    ASSERT_TRUE(red && blue);
    red->setTrimStop(2 * kSecond);
    blue->setTrimStop(3 * kSecond);
    SegmentsMovie strip(VCMovieList{red, blue});
    EXPECT_EQ(strip.duration(), 5 * kSecond);
    int64_t base = -1;
    EXPECT_EQ(strip.get_cur_movie_at_time(2 * kSecond, &base), blue);
    EXPECT_EQ(base, 2 * kSecond);
    EXPECT_EQ(strip.get_cur_movie_at_time(5 * kSecond, &base), nullptr);
    EXPECT_EQ(base, 5 * kSecond);

    const QImage first = strip.ciImageAtTime(100000);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(first.pixelColor(80, 60).red(), 200);
    EXPECT_EQ(strip.seekCount(), 1);
    for (int64_t t = 200000; t < 2 * kSecond; t += 400000)
        strip.ciImageAtTime(t);
    EXPECT_EQ(strip.seekCount(), 1);
    EXPECT_EQ(strip.cur_movie(), red);

    const QImage second = strip.ciImageAtTime(2 * kSecond);
    EXPECT_EQ(strip.cur_movie(), blue);
    EXPECT_EQ(strip.seekCount(), 2);
    EXPECT_GT(second.pixelColor(80, 60).blue(), 200);

    strip.ciImageAtTime(4900000);
    const QImage past = strip.ciImageAtTime(7 * kSecond);
    ASSERT_FALSE(past.isNull());
    EXPECT_GT(past.pixelColor(80, 60).blue(), 200);

    // An earlier time seeks again.
    strip.ciImageAtTime(kSecond);
    EXPECT_EQ(strip.cur_movie(), red);

    SegmentsMovie empty(VCMovieList{});
    EXPECT_EQ(empty.duration(), 0);
    EXPECT_TRUE(empty.ciImageAtTime(kSecond).isNull());
}

// A title picture whose time lies at its clip's end (the 5.5 s default on a clip of 5.5 s) makes a
// strip shorter than a frame, which the page asks for the same time at every frame: one seek for
// all of them, not a decode of the clip's last GOP per frame.
TEST_F(TitleRecords, AStripAskedForTheSameTimeAgainNeitherSeeksNorDecodesAgain)
{
    auto red = VCMovie::movieWithSource(
        LMMediaSource::mediaWithPath(ClipFixtures::shared().colour("red", 2)));
    ASSERT_TRUE(red);
    red->setTrimStart(2 * kSecond - 20000);
    red->setTrimStop(2 * kSecond);
    SegmentsMovie strip(VCMovieList{red});
    const QSize within(80, 60);
    const QImage first = strip.ciImageAtTime(0, within);
    ASSERT_FALSE(first.isNull());
    EXPECT_GT(first.pixelColor(40, 30).red(), 200);
    for (int frame = 1; frame < 25; ++frame) {
        const QImage again = strip.ciImageAtTime(0, within);
        ASSERT_EQ(again, first) << "frame " << frame;
    }
    EXPECT_EQ(strip.seekCount(), 1);
    // Another bound makes the picture again at that size from the same frame.
    EXPECT_EQ(strip.ciImageAtTime(0, QSize(40, 30)).width(), 40);
    EXPECT_EQ(strip.seekCount(), 1);
}

// A menu element shows the centre of its title's picture, cut to the element's shape. The strip
// makes that part at exactly the element's size, so that the element draws it pixel for pixel: a
// picture made to fit the element's bounds instead, and stretched by the painter, comes out soft,
// and for an element of another shape enlarged.
TEST_F(TitleRecords, AStripPictureForASlotIsTheSlotsSizeCutFromThePicturesCentre)
{
    const QString path = QDir(work.path()).filePath(QStringLiteral("bands.mp4"));
    QString error;
    // Red, green and blue thirds across a wide frame.
    ASSERT_TRUE(fixtures::runFfmpeg({"-f",
                                     "lavfi",
                                     "-i",
                                     "color=c=red:size=320x180:rate=25:duration=1,"
                                     "drawbox=x=107:y=0:w=106:h=180:color=lime:t=fill,"
                                     "drawbox=x=213:y=0:w=107:h=180:color=blue:t=fill",
                                     "-c:v",
                                     "libx264",
                                     "-preset",
                                     "ultrafast",
                                     "-pix_fmt",
                                     "yuv420p",
                                     path},
                                    path,
                                    &error))
        << qPrintable(error);
    auto bands = VCMovie::movieWithSource(LMMediaSource::mediaWithPath(path));
    ASSERT_TRUE(bands);
    SegmentsMovie strip(VCMovieList{bands});
    // A tall slot shows the middle third alone: at its height, the frame is far wider than it.
    const QImage tall = strip.ciImageAtTime(0, QSize(20, 40));
    ASSERT_EQ(tall.size(), QSize(20, 40));
    for (const int x : {0, 10, 19}) {
        SCOPED_TRACE(testing::Message() << "x " << x);
        const QColor c = tall.pixelColor(x, 20);
        EXPECT_GT(c.green(), 200);
        EXPECT_LT(c.red(), 60);
        EXPECT_LT(c.blue(), 60);
    }
    // A slot of the frame's own shape shows all three thirds.
    const QImage wide = strip.ciImageAtTime(0, QSize(64, 36));
    ASSERT_EQ(wide.size(), QSize(64, 36));
    EXPECT_GT(wide.pixelColor(3, 18).red(), 200);
    EXPECT_GT(wide.pixelColor(32, 18).green(), 200);
    EXPECT_GT(wide.pixelColor(60, 18).blue(), 200);
}

TEST_F(TitleRecords, TheStripShowsEachClipWithItsEdits)
{
    auto red = VCMovie::movieWithSource(
        LMMediaSource::mediaWithPath(ClipFixtures::shared().colour("red", 2)));
    ASSERT_TRUE(red);
    red->setTrimStop(2 * kSecond);
    red->movie()->setEffectName(QStringLiteral("Color Invert"));
    SegmentsMovie strip(VCMovieList{red});
    const QImage picture = strip.ciImageAtTime(100000);
    ASSERT_FALSE(picture.isNull());
    const QColor inverted = picture.pixelColor(80, 60);
    EXPECT_LT(inverted.red(), 60);
    EXPECT_GT(inverted.green(), 200);
    EXPECT_GT(inverted.blue(), 200);
}

// A clip as a phone stores one held upright: a wide frame (blue left half, red right half) whose
// display matrix turns it a quarter. Empty when ffmpeg fails.
QString uprightPhoneClip(const QString &folder)
{
    const QString wide = QDir(folder).filePath(QStringLiteral("wide.mp4"));
    const QString upright = QDir(folder).filePath(QStringLiteral("upright.mp4"));
    QString error;
    const bool made
        = fixtures::runFfmpeg({"-f",
                               "lavfi",
                               "-i",
                               "color=c=red:size=320x180:rate=25:duration=2,"
                               "drawbox=x=0:y=0:w=160:h=180:color=blue:t=fill",
                               "-c:v",
                               "libx264",
                               "-preset",
                               "ultrafast",
                               "-g",
                               "25",
                               "-pix_fmt",
                               "yuv420p",
                               wide},
                              wide,
                              &error)
          // Stream copy turns the rotation tag into the display matrix.
          && fixtures::runFfmpeg(
              {"-i", wide, "-c", "copy", "-metadata:s:v:0", "rotate=90", upright}, upright, &error);
    EXPECT_TRUE(made) << qPrintable(error);
    return made ? upright : QString();
}

// The editor shows a title's element with the clip's still and the disc with the clip's frames;
// both must cut the clip's picture to the element the same way. The frames come out of a wide
// output (the page's), which puts bars beside an upright picture: those bars showed in a square
// element on the disc while the editor's still filled it.
TEST_F(TitleRecords, AnUprightPhoneClipFillsASquareElementOnTheDiscAsInTheEditor)
{
    const QString path = uprightPhoneClip(work.path());
    ASSERT_FALSE(path.isEmpty());
    auto title = std::make_shared<DVDTitleData>();
    const MediaDataRef media = MediaData::mediaDataWithPath(path);
    ASSERT_TRUE(media->movie());
    title->setMediaArray({media});
    media->setSuperData(title);
    title->setVideoSize(QSizeF(854, 480));
    ASSERT_EQ(media->movie()->videoOutputSize(), QSizeF(1024, 576));
    auto element = app_testing::makeTitleSlot(QRectF(0, 0, 120, 120));
    element->setJump(title);
    const auto draw = [&](qint64 t) {
        QImage image(120, 120, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        element->fillImageAtTimeContext(t, &painter);
        painter.end();
        return image;
    };
    const QImage editor = draw(std::numeric_limits<qint64>::max());
    const QImage disc = draw(kSecond);
    ASSERT_FALSE(title->item_segment_movie() == nullptr) << "the disc's picture is the moving one";
    const auto bright = [](const QColor &c) { return std::max({c.red(), c.green(), c.blue()}); };
    // Upright, the frame's halves lie above each other, and the picture reaches both sides.
    for (const int x : {2, 60, 117}) {
        for (const int y : {20, 100}) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            EXPECT_GT(bright(editor.pixelColor(x, y)), 150);
            EXPECT_GT(bright(disc.pixelColor(x, y)), 150) << "no bar beside the picture";
        }
    }
    EXPECT_NE(editor.pixelColor(60, 20), editor.pixelColor(60, 100));
    EXPECT_LT(meanDifference(editor, disc), 8.0);
}

class ItemPictures : public TitleRecords
{
protected:
    void SetUp() override
    {
        TitleRecords::SetUp();
        DVDLibraryHooks::install(std::make_shared<DiscwrightLibraryHooks>());
        title = std::make_shared<DVDTitleData>();
        media = MediaData::mediaDataWithPath(ClipFixtures::shared().chaptered20s());
        ASSERT_TRUE(media->movie());
        title->setMediaArray({media});
        media->setSuperData(title);
        item = app_testing::makeTitleSlot(QRectF(0, 0, 160, 120));
        item->setJump(title);
        window.joinTitles({title});
    }
    void TearDown() override
    {
        DVDLibraryHooks::install(nullptr);
        TitleRecords::TearDown();
    }

    static QImage picture(DVDMenuItem &element, qint64 t)
    {
        QImage image(160, 120, QImage::Format_RGBA8888);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        element.fillImageAtTimeContext(t, &painter);
        painter.end();
        return image;
    }

    std::shared_ptr<DVDTitleData> title;
    MediaDataRef media;
    DVDMenuItemRef item;
};

TEST_F(ItemPictures, TheLargestTimeAlwaysAsksForTheStill)
{
    QImage green(16, 12, QImage::Format_RGBA8888);
    green.fill(Qt::green);
    item->setMenuStaticImage(green);
    const QImage still = picture(*item, std::numeric_limits<qint64>::max());
    EXPECT_EQ(still.pixelColor(80, 60), QColor(Qt::green));
    EXPECT_FALSE(title->item_segment_movie());
    const QImage moving = picture(*item, kSecond);
    EXPECT_NE(moving.pixelColor(80, 60), QColor(Qt::green));
    EXPECT_TRUE(title->item_segment_movie());
    // Without a picture of its own the still is the first clip's thumbnail.
    item->setMenuStaticImage(QImage());
    EXPECT_LT(meanDifference(picture(*item, std::numeric_limits<qint64>::max()),
                             picture(*item, std::numeric_limits<qint64>::max())),
              0.01);
}

TEST_F(ItemPictures, AMovingPictureWrapsPastItsDurationAndRestartsAfterSetCurrentTime)
{
    const QImage early = picture(*item, kSecond);
    const auto strip = title->item_segment_movie();
    ASSERT_TRUE(strip);
    const int64_t length = strip->duration();
    EXPECT_NEAR(double(length), 20.0 * kSecond, 0.2 * kSecond);
    const QImage wrapped = picture(*item, length + kSecond);
    EXPECT_LT(meanDifference(early, wrapped), 1.0);
    EXPECT_GT(meanDifference(early, picture(*item, 6 * kSecond)), 1.0);
    title->setCurrentTime(0);
    EXPECT_FALSE(title->item_segment_movie());
}

TEST_F(ItemPictures, ASubMenuItemShowsItsPagesFirstTitleAndAPageWithoutTitlesBlack)
{
    auto page = std::make_shared<DVDMenu>();
    auto decoration = app_testing::makeDecoration();
    page->setItems({decoration, item});
    auto subMenuItem = app_testing::makeTitleSlot(QRectF(0, 0, 160, 120));
    subMenuItem->setJump(page);
    const QImage direct = picture(*item, 3 * kSecond);
    title->setCurrentTime(0);
    const QImage viaPage = picture(*subMenuItem, 3 * kSecond);
    EXPECT_LT(meanDifference(direct, viaPage), 1.0);

    auto emptyPage = std::make_shared<DVDMenu>();
    subMenuItem->setJump(emptyPage);
    const QImage black = picture(*subMenuItem, 3 * kSecond);
    EXPECT_EQ(black.pixelColor(80, 60), QColor(Qt::black));
}

// Regression: a new element's picture time (5.5 s) lies past the end of a 5.0 s clip, the
// shortest the import takes, and its picture was the clip's end, black for the whole menu video.
// A time outside every kept piece starts at the first piece, whether it comes from the element's
// style record (the canvas) or from production's copy of the title (the menu video's threads).
TEST_F(ItemPictures, APictureTimePastTheEndOfAShortClipStartsAtItsFirstPiece)
{
    const auto clip = MediaData::mediaDataWithPath(ClipFixtures::shared().colour("red", 5));
    ASSERT_TRUE(clip->movie());
    ASSERT_LT(clip->ffmovie()->duration(), 5500000);
    auto shortTitle = std::make_shared<DVDTitleData>();
    shortTitle->setMediaArray({clip});
    clip->setSuperData(shortTitle);
    auto element = app_testing::makeTitleSlot(QRectF(0, 0, 160, 120));
    element->setJump(shortTitle);
    const auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(element);
    ASSERT_EQ(record->titleVideoImageTime(), 5500000) << "a new element's time";
    window.joinTitles({shortTitle});
    window.addTempEditData(record);
    const auto isRed = [](const QImage &image) {
        const QColor c = image.pixelColor(80, 60);
        return c.red() > 180 && c.green() < 80 && c.blue() < 80;
    };
    {
        SCOPED_TRACE("the style record's time, on the canvas");
        for (const qint64 t : {qint64(0), qint64(kSecond), qint64(4 * kSecond)}) {
            const QImage shown = picture(*element, t);
            if (t == kSecond) {
                QDir().mkpath(DW_BINARY_DIR "/shots/engine");
                shown.save(DW_BINARY_DIR "/shots/engine/short-clip-element.png");
            }
            EXPECT_TRUE(isRed(shown)) << t << " " << shown.pixelColor(80, 60).name().toStdString();
        }
        ASSERT_TRUE(shortTitle->item_segment_movie());
        EXPECT_GT(shortTitle->item_segment_movie()->duration(), 4 * kSecond)
            << "the picture moves from the clip's start";
    }
    {
        SCOPED_TRACE("production's time, on a menu video's thread");
        shortTitle->setMenuImageTimeUs(5500000);
        shortTitle->setCurrentTime(0);
        QImage shown;
        std::thread([&] { shown = picture(*element, 2 * kSecond); }).join();
        EXPECT_TRUE(isRed(shown)) << shown.pixelColor(80, 60).name().toStdString();
    }
    {
        SCOPED_TRACE("a time inside a kept piece stays");
        clip->movie()->setTrimArray({MovieTrimItem::item(1.0, 1.0), MovieTrimItem::item(3.0, 1.5)});
        shortTitle->setMenuImageTimeUs(1500000);
        shortTitle->setCurrentTime(0);
        picture(*element, 0);
        ASSERT_TRUE(shortTitle->item_segment_movie());
        EXPECT_NEAR(double(shortTitle->item_segment_movie()->duration()),
                    double(clip->ffmovie()->duration() - 1500000),
                    0.1 * kSecond);
        shortTitle->setMenuImageTimeUs(2500000);
        shortTitle->setCurrentTime(0);
        picture(*element, 0);
        ASSERT_TRUE(shortTitle->item_segment_movie());
        EXPECT_NEAR(double(shortTitle->item_segment_movie()->duration()),
                    double(clip->ffmovie()->duration() - 1000000),
                    0.1 * kSecond)
            << "between the pieces: from the first piece's start";
    }
}

TEST_F(ItemPictures, TheCanvasAndAMenuVideoMayDrawOneTitleAtOnce)
{
    // Regression: the cached moving picture was built and read unguarded from both threads.
    std::atomic<bool> stop{false};
    std::thread production([&] {
        auto other = app_testing::makeTitleSlot(QRectF(0, 0, 160, 120));
        other->setJump(title);
        for (int i = 0; i < 20 && !stop; ++i) {
            QImage image(160, 120, QImage::Format_RGBA8888);
            QPainter painter(&image);
            title->itemFillImageAtTimeContext(other.get(), i * 100000, &painter);
        }
    });
    for (int i = 0; i < 20; ++i) {
        picture(*item, 5 * kSecond + i * 100000);
        if (i % 5 == 0)
            title->setCurrentTime(0);
    }
    stop = true;
    production.join();
    SUCCEED();
}

TEST_F(ItemPictures, TheUsedMenuItemIsTheFirstTitleElementLeadingHere)
{
    auto page = std::make_shared<DVDMenu>();
    auto button = app_testing::makeButton("set-next");
    button->setJump(title);
    page->setItems({button, item});
    window.dvd()->setMenus({page});
    EXPECT_EQ(title->usedMenuItem(), item);
    EXPECT_FALSE(std::make_shared<DVDTitleData>()->usedMenuItem());
}

TEST_F(ItemPictures, SetVideoSizeGivesEveryClipItsOutputSize)
{
    title->setVideoSize(QSizeF(854, 480));
    EXPECT_EQ(media->movie()->videoOutputSize(), QSizeF(1024, 576));
    title->setVideoSize(QSizeF(853.9, 480));
    EXPECT_EQ(media->movie()->videoOutputSize(), QSizeF(768, 576));
}

// A chapter of a production copy, listing the elements that lead to its title.
class ListedChapter : public QObject, public DVDChapterVideo
{
public:
    explicit ListedChapter(ObjectList items)
        : m_items(std::move(items))
    {}
    ObjectList titles() const override { return m_items; }
    double duration() const override { return 1.0; }

private:
    ObjectList m_items;
};

class ChapterOfListedTitle : public QObject, public DVDTitleVideo
{
public:
    explicit ChapterOfListedTitle(ObjectRef chapter)
        : m_chapter(std::move(chapter))
    {}
    bool isWarningVideo() const override { return false; }
    ObjectList chapters() const override { return {m_chapter}; }
    double duration() const override { return 1.0; }

private:
    ObjectRef m_chapter;
};

// The elements of a production copy still lead to the editing title. When the title counted as a
// jump target of its own, every button of the authored disc did nothing ("g3=0;") and the
// preview's clicks played the editing title instead of the production chapter.
TEST_F(ItemPictures, AnElementLeadingHereResolvesToTheProductionChapterThatListsIt)
{
    auto chapter = std::make_shared<ListedChapter>(ObjectList{item});
    auto production = std::make_shared<ChapterOfListedTitle>(chapter);
    auto page = std::make_shared<DVDMenu>();
    page->setMenuSize(QSizeF(640, 480));
    page->setItems({item});
    DVDLibrary dvd;
    dvd.setMenus({page});
    dvd.setTitles({production});

    EXPECT_EQ(dvd.jumpForActionItem(item), chapter);
    const QString author = dvd.authorContent();
    EXPECT_TRUE(author.contains("<button name=\"b00\"> g4=0;jump title 1 chapter 1; </button>"))
        << author.toStdString();
}

TEST_F(ItemPictures, TheLibraryStillReachesTheTitlesMessages)
{
    EXPECT_EQ(DVDLibraryExtention::validateTitles({title, std::make_shared<DVDTitleData>()}),
              ObjectList{title})
        << "a title with clips counts, one without does not";

    DVDLibrary dvd;
    dvd.setAspectType(1);
    dvd.setTitles({title});
    dvd.updateDVDMenuTitleSize();
    EXPECT_EQ(media->movie()->videoOutputSize(), QSizeF(1024, 576));

    const QImage drawn = picture(*item, 0);
    int opaque = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            opaque += qAlpha(drawn.pixel(x, y)) > 0;
    EXPECT_GT(opaque, drawn.width() * drawn.height() / 2)
        << "the element shows the title's picture";
}

} // namespace
