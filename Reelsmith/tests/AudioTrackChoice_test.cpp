// Which audio tracks a clip has and which it starts on: every track of a file is open and
// enabled until something chooses, so each can be chosen by its number; tracks in different
// languages are alternatives, and a new clip starts on the default one (mixing them played two
// languages at once); tracks without languages are parts of one sound and are mixed.

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using fixtures::MediaFixtures;

namespace {

std::shared_ptr<LMFFMedia> openMedia(const QString &path)
{
    auto media = LMFFMedia::mediaWithSource(LMMediaSource::mediaWithPath(path));
    media->open();
    return media;
}

QList<int> enabledAudioIndexes(const LMFFMedia &media)
{
    QList<int> indexes;
    for (LMFFMediaStream *stream : media.audios())
        indexes.append(stream->streamIndex());
    return indexes;
}

// The two-language clip with its audio marks rewritten (streams copied).
QString remarked(const QDir &dir, const QString &name, const QStringList &marks)
{
    const QString path = dir.filePath(name + ".mkv");
    QString error;
    EXPECT_TRUE(fixtures::runFfmpeg(
        QStringList{"-i", MediaFixtures::shared().twoLanguageMkv(), "-map", "0", "-c", "copy"}
            + marks + QStringList{path},
        path,
        &error))
        << qPrintable(error);
    return path;
}

// What is left of the first channel of interleaved stereo samples at rate once the 1 kHz tone is
// taken out (a least-squares fit of one sine and cosine), as a root mean square.
double soundBesideTheTone(const std::vector<float> &stereo, int rate)
{
    const size_t frames = stereo.size() / 2;
    const double w = 2.0 * M_PI * 1000.0 / rate;
    double a = 0, b = 0;
    for (size_t n = 0; n < frames; ++n) {
        a += stereo[2 * n] * std::sin(w * double(n));
        b += stereo[2 * n] * std::cos(w * double(n));
    }
    a *= 2.0 / double(frames);
    b *= 2.0 / double(frames);
    double sum = 0;
    for (size_t n = 0; n < frames; ++n) {
        const double rest
            = stereo[2 * n] - a * std::sin(w * double(n)) - b * std::cos(w * double(n));
        sum += rest * rest;
    }
    return std::sqrt(sum / double(frames));
}

} // namespace

TEST(AudioTrackChoice, EveryTrackIsOpenAndAlternativesNameTheirStartingTrack)
{
    ASSERT_FALSE(MediaFixtures::shared().twoLanguageMkv().isEmpty())
        << qPrintable(MediaFixtures::shared().lastError());
    QTemporaryDir work;
    const QDir dir(work.path());
    struct Row
    {
        const char *name;
        QString path;
        LMIndexSet selectAudios;
        QList<int> enabled; // container indexes
        int starting;       // startingAudioTrack
    };
    const Row rows[] = {
        {"English marked default, German", MediaFixtures::shared().twoLanguageMkv(), {}, {1, 2}, 0},
        {"German marked default",
         remarked(dir, "german_default", {"-disposition:a:0", "0", "-disposition:a:1", "default"}),
         {},
         {1, 2},
         1},
        {"two languages, neither marked: the first",
         remarked(dir, "no_default", {"-disposition:a:0", "0", "-disposition:a:1", "0"}),
         {},
         {1, 2},
         0},
        {"one language, one marked default",
         remarked(dir, "both_english", {"-metadata:s:a:1", "language=eng"}),
         {},
         {1, 2},
         0},
        {"two languages, both marked default: the first marked",
         remarked(
             dir, "both_default", {"-disposition:a:0", "default", "-disposition:a:1", "default"}),
         {},
         {1, 2},
         0},
        {"no languages: parts of one sound", MediaFixtures::shared().twoAudioMka(), {}, {0, 1}, -1},
        {"the person chose every track",
         MediaFixtures::shared().twoLanguageMkv(),
         QSet<int>{0, 1},
         {1, 2},
         0},
        {"the person chose the German track",
         MediaFixtures::shared().twoLanguageMkv(),
         QSet<int>{1},
         {2},
         0},
        {"the person chose the English track",
         MediaFixtures::shared().twoLanguageMkv(),
         QSet<int>{0},
         {1},
         0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto media = openMedia(row.path);
        ASSERT_TRUE(media->isOpen());
        if (row.selectAudios) {
            media->selectAudios = row.selectAudios;
            media->updateSelectStreams();
        }
        EXPECT_EQ(enabledAudioIndexes(*media), row.enabled);
        EXPECT_EQ(media->audioNames().size(), 2) << "every track is named";
        EXPECT_EQ(media->startingAudioTrack(), row.starting);
        // Handing the choice back enables every track again.
        if (row.selectAudios) {
            media->selectAudios = std::nullopt;
            media->updateSelectStreams();
            EXPECT_EQ(enabledAudioIndexes(*media), QList<int>({1, 2}));
        }
    }
}

// Regression: the movie's audio media held only the default track of a two-language file, so the
// movie listed one track and choosing the second matched nothing and played silence.
TEST(AudioTrackChoice, TheSecondLanguageOfAMovieCanBeChosen)
{
    const QString path = MediaFixtures::shared().twoLanguageMkv();
    ASSERT_FALSE(path.isEmpty()) << qPrintable(MediaFixtures::shared().lastError());
    LMFFMovie movie;
    movie.openMedias(LMMediaSource::mediaWithPath(path)->createMedias());
    ASSERT_EQ(movie.medias().size(), 2) << "video and audio apart";
    EXPECT_EQ(movie.audioStreams().size(), 2);
    EXPECT_EQ(movie.startingAudioTrack(), 0);
    const auto enabledInAudioMedia = [&] {
        QList<int> indexes;
        // On the decode queue, which owns the medias.
        movie.filterMedias([&](const LMFFMedia &media) {
            if (media.videos().isEmpty())
                indexes = enabledAudioIndexes(media);
            return false;
        });
        return indexes;
    };
    for (const auto &[tracks, enabled] : {std::pair{LMIndexSet(QSet<int>{1}), QList<int>{2}},
                                          std::pair{LMIndexSet(QSet<int>{0}), QList<int>{1}},
                                          std::pair{LMIndexSet(std::nullopt), QList<int>{1, 2}}}) {
        movie.setSelectAudioStreams(tracks);
        EXPECT_EQ(movie.selectAudioStreams(), tracks);
        EXPECT_TRUE(movie.hasAudio());
        EXPECT_EQ(enabledInAudioMedia(), enabled);
        EXPECT_EQ(movie.audioStreams().size(), 2) << "a choice hides no track";
    }
    movie.close();
}

namespace {

// One second of sound beside the tone, read the way a movie reads its audio media (the audio
// streams apart from the video).
double noiseOfOneSecond(const LMIndexSet &selectAudios)
{
    auto media = LMFFMedia::mediaWithSource(
        LMMediaSource::mediaWithPath(MediaFixtures::shared().twoLanguageMkv()), QSet<int>{1, 2});
    media->selectAudios = selectAudios;
    media->open();
    media->seek(1000000);
    const int rate = lm_get_default_audio_format().sample_rate;
    std::vector<float> samples(size_t(rate) * 2, 0.0f);
    EXPECT_TRUE(media->readSampleNbStreamFrame(samples.data(), 0, rate));
    return soundBesideTheTone(samples, rate);
}

} // namespace

TEST(AudioTrackChoice, TheSoundOfATwoLanguageClipIsTheToneAlone)
{
    // The English track is a pure tone; the German pink noise under it is what a mix adds.
    // Without a choice every track sounds: which one a clip starts on is the clip's to choose.
    EXPECT_LT(noiseOfOneSecond(QSet<int>{0}), 0.005);
    EXPECT_GT(noiseOfOneSecond(QSet<int>{1}), 0.02);
    EXPECT_GT(noiseOfOneSecond(QSet<int>{0, 1}), 0.02);
    EXPECT_GT(noiseOfOneSecond(std::nullopt), 0.02);
}
