// Where the chapters of a production title begin on the disc: the picture each chapter's start
// falls in, listed in the dvdauthor file at that picture's own time; at most 99 chapters a title,
// the rest left out and logged; starts too close to have a navigation unit of their own folded
// into the chapter before. The cap is checked on a real disc read back with lsdvd.

#include "Platterkit/authoring/DVDAuthorXML.h"
#include "Platterkit/authoring/TitleChapterPoints.h"
#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/tools/DVDFSMake.h"
#include "support/TestTitles.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/ProbeFixtures.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <mutex>

namespace {

constexpr int64_t kSecond = 1000000;

// The chapters="..." list of the document's first title; empty without one.
QString chapterList(const QString &document)
{
    const QRegularExpressionMatch match
        = QRegularExpression(QStringLiteral("chapters=\"([^\"]*)\"")).match(document);
    return match.hasMatch() ? match.captured(1) : QString();
}

std::shared_ptr<DVDLibrary> discOf(const std::shared_ptr<TestTitleVideo> &title, bool pal)
{
    auto disc = std::make_shared<DVDLibrary>();
    disc->setFormat(pal ? 1 : 0);
    disc->setNoMenu(true);
    disc->setTitles({title});
    return disc;
}

// Warnings of the authoring log while it lives.
class AuthorWarnings
{
public:
    AuthorWarnings() { m_previous = qInstallMessageHandler(&AuthorWarnings::keep); }
    ~AuthorWarnings() { qInstallMessageHandler(m_previous); }
    QStringList lines() const
    {
        std::lock_guard guard(s_lock);
        return s_lines;
    }

private:
    static void keep(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (type != QtWarningMsg || QByteArray(context.category) != "discwright.platterkit.author")
            return;
        std::lock_guard guard(s_lock);
        s_lines.append(text);
    }
    static inline std::mutex s_lock;
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

TEST(TitleChapterPoints, EachChapterBeginsOnItsPictureAtThatPicturesTime)
{
    struct Row
    {
        const char *name;
        bool pal;
        QList<double> chapters; // seconds
        QList<int64_t> pictures;
        const char *list;
    };
    const Row rows[] = {
        {"a clip join at 20 s and a marker at 35 s",
         true,
         {20, 15, 5},
         {500, 875},
         "00:00:20.00,00:00:35.00"},
        // The running sum of 0.45 and 4.35 lies just below 4.8 s; truncated, it named the
        // picture before.
        {"a sum of floats just below a picture",
         true,
         {0.45, 4.35, 1},
         {11, 120},
         "00:00:00.44,00:00:04.80"},
        // An NTSC picture lasts 1001/30000 s: the picture nearest 7 s starts at 7.007 s, listed
        // rounded up so that the time never falls before it.
        {"NTSC pictures start off the whole seconds",
         false,
         {7, 7, 7},
         {210, 420},
         "00:00:07.01,00:00:14.02"},
        {"a chapter of nothing first", true, {0, 10, 20}, {250}, "00:00:10.00"},
        {"one chapter", true, {45}, {}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto title = TestTitleVideo::make(QStringLiteral("A"), row.chapters);
        const auto disc = discOf(title, row.pal);
        const TitleChapterPoints points = TitleChapterPoints::forTitle(*title, *disc);
        EXPECT_EQ(points.startPictures(), row.pictures);
        EXPECT_TRUE(points.leftOut().isEmpty());
        EXPECT_EQ(chapterList(DVDAuthorXML(*disc).authorContent()), QLatin1String(row.list));
    }
}

TEST(TitleChapterPoints, StartsTooCloseForAUnitOfTheirOwnJoinTheChapterBefore)
{
    // PAL: a unit lasts 10 pictures at least. Starts at 25, 30 (too close), 45, 54 (too close)
    // and at the very end (a chapter of nothing).
    const TitleChapterPoints points(
        {kSecond, kSecond / 5, 3 * kSecond / 5, 9 * kSecond / 25, kSecond / 4, 0}, 25, 1);
    EXPECT_EQ(points.startPictures(), (QList<int64_t>{25, 45}));
    EXPECT_EQ(points.folded(), (QList<int64_t>{30, 54, 60}));
    EXPECT_EQ((QList<int>{points.discChapter(0),
                          points.discChapter(1),
                          points.discChapter(2),
                          points.discChapter(3),
                          points.discChapter(4),
                          points.discChapter(5)}),
              (QList<int>{1, 2, 2, 3, 3, 3}));
    // A last chapter of six pictures would begin a unit cut short by the title's end.
    const TitleChapterPoints shortLast({3 * kSecond, 6 * kSecond / 25}, 25, 1);
    EXPECT_TRUE(shortLast.startPictures().isEmpty());
    EXPECT_EQ(shortLast.folded(), QList<int64_t>{75});
    EXPECT_EQ(shortLast.discChapter(1), 1);
    EXPECT_EQ(TitleChapterPoints::minimumUnitPictures(25, 1), 10);
    EXPECT_EQ(TitleChapterPoints::minimumUnitPictures(30000, 1001), 12);
}

TEST(TitleChapterPoints, ATitleCarriesNinetyNineChaptersAndTheRestAreLeftOutAndLogged)
{
    // 120 chapters of 0.6 s: the 99th begins at 58.8 s and plays to the end.
    auto title = TestTitleVideo::make(QStringLiteral("A"), QList<double>(120, 0.6));
    const auto disc = discOf(title, true);
    const TitleChapterPoints points = TitleChapterPoints::forTitle(*title, *disc);
    ASSERT_EQ(points.startPictures().size(), 98);
    EXPECT_EQ(points.startPictures().last(), 98 * 15);
    ASSERT_EQ(points.leftOut().size(), 21);
    EXPECT_EQ(points.leftOut().first(), 99 * 15);
    EXPECT_EQ(points.discChapter(98), 99);
    EXPECT_EQ(points.discChapter(119), 99);
    EXPECT_EQ(points.cellTimes(points.leftOut()),
              QStringLiteral("00:00:59.40, 00:01:00.00, 00:01:00.60, 00:01:01.20, 00:01:01.80, "
                             "00:01:02.40, 00:01:03.00, 00:01:03.60, 00:01:04.20, 00:01:04.80 "
                             "and 11 more"));

    AuthorWarnings warnings;
    const DVDAuthorXML writer(*disc);
    const QString document = writer.authorContent();
    EXPECT_EQ(chapterList(document).count(u',') + 1, 98);
    const QString logged = warnings.lines().join(u'\n');
    EXPECT_TRUE(logged.contains(QLatin1String("title 1 has 120 chapter points")))
        << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QLatin1String("00:00:59.40, 00:01:00.00"))) << qPrintable(logged);
    EXPECT_TRUE(logged.contains(QLatin1String("and 11 more were left out"))) << qPrintable(logged);
    // A jump to a chapter that was left out goes to the chapter it plays in.
    EXPECT_EQ(writer.actionForDVDElement(title->chapters()[110]),
              QStringLiteral("jump title 1 chapter 99;"));
    EXPECT_EQ(writer.actionForDVDElement(title->chapters()[5]),
              QStringLiteral("jump title 1 chapter 6;"));

    if (!fixtures::haveTools({"ffmpeg", "dvdauthor", "lsdvd"}))
        GTEST_SKIP() << "ffmpeg, dvdauthor or lsdvd is missing";
    // The title's stream as the conversion writes it: a group of pictures on every chapter.
    QTemporaryDir work;
    const QString stream = QDir(work.path()).filePath(QStringLiteral("title0.dvd"));
    QString error;
    ASSERT_TRUE(fixtures::runFfmpeg({"-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=352x288:rate=25:duration=72",
                                     "-f",
                                     "lavfi",
                                     "-i",
                                     "anullsrc=r=48000:cl=stereo",
                                     "-t",
                                     "72",
                                     "-target",
                                     "pal-dvd",
                                     "-s",
                                     "352x288",
                                     "-b:v",
                                     "1000k",
                                     "-g",
                                     "15",
                                     "-bf",
                                     "0",
                                     "-sc_threshold",
                                     "1000000000",
                                     stream},
                                    stream,
                                    &error))
        << qPrintable(error);
    DVDFSMake authoring;
    authoring.dvdWork(disc, work.path());
    authoring.start();
    ASSERT_TRUE(authoring.succeeded()) << qPrintable(authoring.lastError());
    const testing_support::DiscInfo read
        = testing_support::readDisc(QDir(work.path()).filePath(QStringLiteral("dvd.dvdmedia")));
    ASSERT_TRUE(read.ok) << qPrintable(read.error);
    ASSERT_EQ(read.titles.size(), 1);
    const auto &chapters = read.titles[0].chapters;
    ASSERT_EQ(chapters.size(), 99);
    for (qsizetype i = 0; i < 98; ++i)
        EXPECT_NEAR(chapters[i].lengthSeconds, 0.6, 0.04) << "chapter " << i + 1;
    EXPECT_NEAR(chapters[98].lengthSeconds, 72.0 - 58.8, 0.04);
}

} // namespace
