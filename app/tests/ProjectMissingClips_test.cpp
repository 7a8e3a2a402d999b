// A project whose clips cannot all be reached: clips whose files are gone, and a project of so
// many clips that the process runs out of files it may open. A save never leaves a clip out
// silently, an open never passes offline clips for a whole project, and a save that cannot open
// one more file says so and leaves nothing beside the package.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/Document/DiscwrightDocumentController.h"
#include "app/AppExtention/Document/OfflineClips.h"
#include "app/production/ProductionInput.h"
#include "platform/AtomicFile.h"
#include "platform/StringTable.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DocumentHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        application();
        DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
        platform::StringTable::install(platform::StringTable::fromFile(
            QStringLiteral(DW_BINARY_DIR "/resources/") + platform::StringTable::fileName()));
    }
};
const auto *const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// count hard links of clip in folder, named "clip-001.mp4" on.
QStringList linksOf(const QString &clip, const QString &folder, int count)
{
    QDir().mkpath(folder);
    QStringList links;
    for (int n = 1; n <= count; ++n) {
        const QString link = QStringLiteral("%1/clip-%2.mp4").arg(folder).arg(n, 3, 10, QChar('0'));
        if (::link(QFile::encodeName(clip).constData(), QFile::encodeName(link).constData()) != 0)
            return {};
        links << link;
    }
    return links;
}

QStringList fileNames(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    return names;
}

QStringList offlineClipsOf(const ProjectContents &project)
{
    return OfflineClips::offlineClipNames(project);
}

// The document over the test's host, as the application starts it: untitled.
struct Document
{
    Document()
    {
        document = controller.openUntitledDocumentAndDisplay();
        EXPECT_TRUE(document);
        EXPECT_TRUE(host.waitIdle());
    }
    bool open(const QString &path)
    {
        document->revertToContentsOfURL(path);
        return waitIdle();
    }
    bool saveAs(const QString &path)
    {
        panels.savePaths.push_back(path);
        document->saveDocumentAs();
        return waitIdle();
    }

    // A package of hundreds of clips takes minutes to read on a busy machine under the
    // sanitizers.
    bool waitIdle()
    {
        return runUntil([this] { return !host.jobs.isBusy(); }, 600000);
    }

    DocumentHost host;
    ScriptedPanels panels;
    DiscwrightDocumentController controller{host, panels};
    DiscwrightDocument *document = nullptr;
};

// Regression: a clip whose file was deleted after import was left out of the package without a
// word, and the reopened project showed its title as an empty placeholder without a word either.
TEST(MissingClips, SaveNamesTheClipsItCouldNotKeepAndTheOpenNamesThemAgain)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString clip = ClipFixtures::shared().colour("red", 1);
    ASSERT_FALSE(clip.isEmpty());
    const QStringList links = linksOf(clip, work.filePath("media"), 12);
    ASSERT_EQ(links.size(), 12);
    Document session;
    session.host.project = makeProject(links);
    session.document->setDocumentEdited(true);
    // Eleven files go after the import: more than an alert lists by name.
    const QStringList gone = links.mid(1);
    for (const QString &path : gone)
        ASSERT_TRUE(QFile::remove(path));

    const QString package = work.filePath("Kept.dwproj");
    ASSERT_TRUE(session.saveAs(package));
    // Saved: what could be kept is kept, and the person is told what could not.
    EXPECT_EQ(session.document->fileURL(), package);
    EXPECT_FALSE(session.document->isDocumentEdited());
    ASSERT_EQ(session.panels.alertMessages.size(), 1);
    const AlertMessage saved = session.panels.alertMessages.first();
    EXPECT_EQ(saved.key,
              "These clips could not be kept in the project because their files are missing:");
    EXPECT_EQ(saved.names, fileNames(gone));
    EXPECT_TRUE(saved.informativeText().endsWith("and 1 more"))
        << saved.informativeText().toStdString();
    EXPECT_EQ(QDir(package + "/resource").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);

    // Saving again tells again: the files are still gone.
    session.document->setDocumentEdited(true);
    session.panels.alertMessages.clear();
    session.document->saveDocument();
    ASSERT_TRUE(session.host.waitIdle());
    ASSERT_EQ(session.panels.alertMessages.size(), 1);
    EXPECT_EQ(session.panels.alertMessages.first().names.size(), 11);

    Document reopened;
    ASSERT_TRUE(reopened.open(package));
    EXPECT_EQ(reopened.document->fileURL(), package);
    ASSERT_EQ(reopened.panels.alertMessages.size(), 1);
    const AlertMessage opened = reopened.panels.alertMessages.first();
    EXPECT_EQ(opened.key, "These clips could not be opened:");
    EXPECT_EQ(opened.names, fileNames(gone));
    EXPECT_EQ(offlineClipsOf(reopened.host.project), fileNames(gone));
}

TEST(MissingClips, AWholeProjectOpensAndSavesWithoutAnAlert)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString clip = ClipFixtures::shared().colour("red", 1);
    ASSERT_FALSE(clip.isEmpty());
    Document session;
    session.host.project = makeProject(linksOf(clip, work.filePath("media"), 2));
    session.document->setDocumentEdited(true);
    const QString package = work.filePath("Whole.dwproj");
    ASSERT_TRUE(session.saveAs(package));
    Document reopened;
    ASSERT_TRUE(reopened.open(package));
    EXPECT_TRUE(session.panels.alerts.isEmpty()) << session.panels.alerts.join('\n').toStdString();
    EXPECT_TRUE(reopened.panels.alerts.isEmpty());
}

// Takes every descriptor the process may still open but spare: a project's clips hold none while
// idle, so a project, however large, runs out of them only where something else took the rest.
// The descriptors go back when the holder goes.
class DescriptorHog
{
public:
    explicit DescriptorHog(int spare)
    {
        for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
             fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
            m_taken.push_back(fd);
        for (int i = 0; i < spare && !m_taken.empty(); ++i) {
            ::close(m_taken.back());
            m_taken.pop_back();
        }
    }
    ~DescriptorHog()
    {
        for (const int fd : m_taken)
            ::close(fd);
    }
    DescriptorHog(const DescriptorHog &) = delete;
    DescriptorHog &operator=(const DescriptorHog &) = delete;

private:
    std::vector<int> m_taken;
};

// Fewer than a clip's load leaves to the program (MediaData::kOpenFileReserve), enough to read
// the package.
constexpr int kSpareDescriptors = 16;

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

// Regression: every clip kept its file open twice (picture and sound) for as long as its project
// was open, so that a project of a few hundred clips ran the process out of descriptors.
TEST(OpenFileLimit, ClipsLetGoOfTheirFilesOnceImportedOpenedOrShown)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString clip = ClipFixtures::shared().colour("red", 1);
    ASSERT_FALSE(clip.isEmpty());
    const QStringList links = linksOf(clip, work.filePath("media"), 300);
    ASSERT_EQ(links.size(), 300);
    // What the program holds besides its clips: its log, its threads' wake-ups, the package file
    // being read.
    constexpr int kBesidesClips = 24;
    Document session;
    Document reopened;
    const int before = openDescriptors();

    session.host.project = makeProject(links);
    ASSERT_TRUE(offlineClipsOf(session.host.project).isEmpty());
    EXPECT_LE(openDescriptors(), before + kBesidesClips) << "after the import";
    session.document->setDocumentEdited(true);
    const QString package = work.filePath("Many.dwproj");
    ASSERT_TRUE(session.saveAs(package));
    EXPECT_LE(openDescriptors(), before + kBesidesClips) << "after the save";

    ASSERT_TRUE(reopened.open(package));
    EXPECT_TRUE(offlineClipsOf(reopened.host.project).isEmpty());
    EXPECT_LE(openDescriptors(), before + kBesidesClips) << "after the open";
    // A clip read back makes its thumbnail from its file when first shown, and lets go of it
    // again.
    const auto titles = reopened.host.project.dvd->titles();
    ASSERT_EQ(titles.size(), 300);
    for (const qsizetype i : {qsizetype(0), qsizetype(150), qsizetype(299)}) {
        const auto title = std::dynamic_pointer_cast<DVDTitleData>(titles[i]);
        ASSERT_TRUE(title && !title->mediaArray().isEmpty());
        const MediaDataRef shown = title->mediaArray().first();
        ASSERT_TRUE(shown->isPreviewPending());
        const QImage picture = shown->previewImage();
        ASSERT_FALSE(picture.isNull());
        // The clip is plain red.
        EXPECT_GT(qRed(picture.pixel(picture.width() / 2, picture.height() / 2)), 200);
    }
    EXPECT_LE(openDescriptors(), before + kBesidesClips) << "after the thumbnails";
}

// The child's part of the test below, under a limit of 1024 open files: open the package of
// 520 clips with almost every file taken, then with files to spare, save it elsewhere, then, with
// every file it may open taken, save it once more.
void openAndSaveWithEveryFileTaken(const QString &package)
{
    Document session;
    {
        const DescriptorHog hog(kSpareDescriptors);
        ASSERT_TRUE(session.open(package));
    }
    EXPECT_EQ(session.document->fileURL(), package);
    const QStringList offline = offlineClipsOf(session.host.project);
    ASSERT_FALSE(offline.isEmpty()) << "every clip opened with no files to spare";
    ASSERT_EQ(session.panels.alertMessages.size(), 1);
    const AlertMessage opened = session.panels.alertMessages.first();
    EXPECT_EQ(opened.key, "These clips could not be opened:");
    EXPECT_EQ(opened.names, offline);
    EXPECT_TRUE(
        opened.informativeText().contains(QStringLiteral("and %1 more").arg(offline.size() - 10)));
    EXPECT_TRUE(opened.informativeText().contains("Too many files are open"));

    // With files to spare every clip opens, far more of them than the limit has descriptors for
    // two each.
    ASSERT_TRUE(session.open(package));
    EXPECT_TRUE(offlineClipsOf(session.host.project).isEmpty());
    EXPECT_EQ(session.panels.alertMessages.size(), 1) << "an alert for a whole project";
    // Production's copy opens every clip again, and there are no files for that now: no copy,
    // rather than one whose titles play nothing.
    QString error;
    {
        const DescriptorHog hog(kSpareDescriptors);
        EXPECT_FALSE(ProductionInput::copyOf(session.host.project.dvd,
                                             session.host.project.tempDataArray,
                                             session.host.project.tempDvdData,
                                             package,
                                             &error));
    }
    EXPECT_TRUE(error.contains("could not be opened again")) << error.toStdString();
    // With its files back, the package can be written.
    const QString spare = QFileInfo(package).absolutePath() + "/Spare.dwproj";
    session.document->setDocumentEdited(true);
    ASSERT_TRUE(session.saveAs(spare));
    EXPECT_EQ(session.document->fileURL(), spare);
    EXPECT_EQ(session.panels.alertMessages.size(), 1) << "no alert after the save";
    EXPECT_EQ(QDir(spare + "/resource").entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 520)
        << "every clip is kept";

    const QString folder = QFileInfo(package).absolutePath();
    const QStringList before
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const QString copy = folder + "/Copy.dwproj";
    // The test build's sanitizer checks a virtual call it has not met before by writing to a pipe,
    // which it cannot make with every descriptor taken: the failing write's calls are met once
    // here, on a folder no file can be made in.
    EXPECT_FALSE(platform::writeFileAtomically("x", "/proc/self/not-a-file"));
    // Every descriptor left, taken too.
    std::vector<int> taken;
    for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0;
         fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
        taken.push_back(fd);
    session.document->setDocumentEdited(true);
    const bool finished = session.saveAs(copy);
    for (const int fd : taken)
        ::close(fd);
    ASSERT_TRUE(finished);
    ASSERT_EQ(session.panels.alertMessages.size(), 2);
    const AlertMessage failed = session.panels.alertMessages.last();
    EXPECT_EQ(failed.key, "The project could not be saved because too many files are open.");
    EXPECT_FALSE(failed.reason.isEmpty());
    // Nothing saved: the document still belongs to the package it was last saved to, and nothing
    // of the write is left beside it.
    EXPECT_EQ(session.document->fileURL(), spare);
    EXPECT_TRUE(session.document->isDocumentEdited());
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              before);
}

const char kChildPackage[] = "DW_FILE_LIMIT_CHILD_PACKAGE";

// Regression: under the usual limit of 1024 open files a package of 520 clips opened with a few
// hundred of them offline and no alert, and its save failed with "Too many open files", leaving
// its unfinished copy beside the package: the clips had taken every file the process may open.
// Idle clips hold no files now; where something else takes them, the open still names the clips
// it could not open and the save fails cleanly. The limit is set on a child, whose hard limit
// equals its soft one so that the start's raise cannot help.
TEST(OpenFileLimit, AProjectBeyondTheLimitOpensWithAnAlertAndFailsToSaveCleanly)
{
    if (qEnvironmentVariableIsSet(kChildPackage)) {
        openAndSaveWithEveryFileTaken(qEnvironmentVariable(kChildPackage));
        return;
    }
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString clip = ClipFixtures::shared().colour("red", 1);
    ASSERT_FALSE(clip.isEmpty());
    const QStringList links = linksOf(clip, work.filePath("media"), 520);
    ASSERT_EQ(links.size(), 520);
    const QString package = work.filePath("Big.dwproj");
    {
        DocumentHost maker;
        maker.project = makeProject(links);
        ASSERT_TRUE(offlineClipsOf(maker.project).isEmpty());
        bool saved = false;
        ASSERT_TRUE(maker.savePath(package,
                                   ProjectPackage::WriteMode::Replace,
                                   [&](bool ok, const QString &) { saved = ok; }));
        ASSERT_TRUE(runUntil([&] { return !maker.jobs.isBusy(); }, 600000));
        ASSERT_TRUE(saved);
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kChildPackage, package);
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QString self = QCoreApplication::applicationFilePath();
    const QString filter
        = QStringLiteral("--gtest_filter=OpenFileLimit."
                         "AProjectBeyondTheLimitOpensWithAnAlertAndFailsToSaveCleanly");
    child.start(QStringLiteral("prlimit"), {QStringLiteral("--nofile=1024:1024"), self, filter});
    ASSERT_TRUE(child.waitForStarted());
    // Two minutes on a quiet machine (the child opens 520 clips under the sanitizers); a busy one
    // takes several times that.
    ASSERT_TRUE(child.waitForFinished(900000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

} // namespace
