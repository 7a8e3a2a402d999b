// What a quit that cannot ask leaves: the unsaved edits as a package of the project document alone,
// which opens with its clips where they are; and a save it abandons, which leaves the package it
// was writing as it was and no staging folder beside it.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DocumentHost.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

// LeakSanitizer reads this hook for its default suppressions; the returned text tells it to ignore
// leaks reported inside libfontconfig.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;

// A namespace-scope constant, so installLibraryEnvironment runs during static initialization,
// before any test in this file starts.
const bool libraryEnvironment = installLibraryEnvironment();

// Creates folder and any parents, then copies source into it under name. QFile::copy refuses to
// overwrite an existing target, so a second copy to the same name fails. A failed copy records a
// non-fatal failure naming the source, and the target path is returned either way.
QString copyOf(const QString &source, const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    const QString target = folder + "/" + name;
    EXPECT_TRUE(QFile::copy(source, target)) << qPrintable(source);
    return target;
}

// Casts each title object of the project's disc to DVDTitleData. An object of another type becomes
// a null entry kept in place, so indices still follow the disc's title order.
QList<DVDTitleDataRef> titlesOf(const ProjectContents &project)
{
    QList<DVDTitleDataRef> titles;
    for (const auto &object : project.dvd->titles())
        titles.append(std::dynamic_pointer_cast<DVDTitleData>(object));
    return titles;
}

// Every entry under folder, hidden ones too, with a digest of each file's bytes.
QStringList contentsOf(const QString &folder)
{
    QStringList lines;
    QDirIterator it(folder,
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        QByteArray digest;
        // Only regular files that open get hashed; folders and unreadable files keep an empty
        // digest but still get a line.
        if (QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly))
            digest = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        // The line is the path relative to folder, a space and the hex SHA-1, so a renamed or
        // rewritten file changes it.
        lines << QDir(folder).relativeFilePath(path) + u' ' + QString::fromLatin1(digest);
    }
    // Sorting removes the iterator's order, so two listings are equal exactly when the same names
    // hold the same bytes.
    lines.sort();
    return lines;
}

// Gives each test its own temporary work folder with XDG_DATA_HOME pointed inside it, and two 2 s
// clips copied into work/src as red.mp4 and blue.mp4.
class UnsavedEditsPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        // The program's data folder, for this test alone.
        m_dataHome = qgetenv("XDG_DATA_HOME");
        // Replaced before any package is written, so the unsaved-projects folder derived from it
        // lands inside work.
        qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
        red = copyOf(ClipFixtures::shared().colour("red", 2), work.filePath("src"), "red.mp4");
        blue = copyOf(ClipFixtures::shared().colour("blue", 2), work.filePath("src"), "blue.mp4");
    }
    // Restores the old value so later tests do not resolve data paths into this test's deleted
    // folder.
    void TearDown() override { qputenv("XDG_DATA_HOME", m_dataHome); }

    QTemporaryDir work;
    QString red;
    QString blue;

private:
    // XDG_DATA_HOME as it was before SetUp.
    QByteArray m_dataHome;
};

TEST_F(UnsavedEditsPackageTest, HoldsTheDocumentAloneAndOpensWithItsClipsWhereTheyAre)
{
    ProjectContents project = makeProject({red, blue});
    QString error;
    // No saved path is given, so nothing older exists for the clips to refer to; they must be
    // named by their source files.
    const QString kept = UnsavedEditsPackage::write(project, QString(), "Untitled", &error);
    ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
    EXPECT_EQ(QFileInfo(kept).absolutePath(),
              work.filePath("data/") + FileManagerExtention::bundleIdentifier()
                  + "/Unsaved Projects");
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("Untitled "));
    EXPECT_TRUE(kept.endsWith(".dwproj"));
    // Hidden entries are listed too, so a leftover staging entry or copied media folder would
    // break the equality; only "project" and "temp" may be present.
    EXPECT_EQ(QDir(kept).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"project", "temp"}));

    const auto read = ProjectPackage::readPackage(kept, &error);
    ASSERT_TRUE(read) << error.toStdString();
    const auto titles = titlesOf(*read);
    ASSERT_EQ(titles.size(), 2);
    const QStringList sources{red, blue};
    // Titles follow makeProject's order: title 0 holds red and title 1 holds blue, each with one
    // clip that must open from its original file.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(titles[i]->mediaArray().size(), 1);
        const MediaDataRef clip = titles[i]->mediaArray().first();
        EXPECT_TRUE(clip->movie());
        EXPECT_EQ(clip->openedPath(), sources[i]);
    }
}

TEST_F(UnsavedEditsPackageTest, AClipWhoseFileIsGoneIsNamedByItsCopyInTheOlderPackage)
{
    ProjectContents project = makeProject({red, blue});
    const QString saved = work.filePath("Holiday.dwproj");
    QString error;
    auto snapshot = ProjectPackage::takeSnapshot(project, QString(), &error);
    ASSERT_TRUE(snapshot) << error.toStdString();
    ASSERT_TRUE(ProjectPackage::writePackage(
        *snapshot, saved, ProjectPackage::WriteMode::Replace, nullptr, &error))
        << error.toStdString();
    // With red's source file deleted, reopening Holiday.dwproj must take red from the copy the
    // package holds.
    ASSERT_TRUE(QFile::remove(red));
    auto opened = ProjectPackage::readPackage(saved, &error);
    ASSERT_TRUE(opened) << error.toStdString();
    const MediaDataRef redClip = titlesOf(*opened).first()->mediaArray().first();
    const QString sourcePath = redClip->path();

    const QString kept = UnsavedEditsPackage::write(*opened, saved, "Holiday", &error);
    ASSERT_FALSE(kept.isEmpty()) << error.toStdString();
    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith("Holiday "));
    // write must leave the open project's clips untouched, so the path read before the write must
    // still be there afterwards.
    EXPECT_EQ(redClip->path(), sourcePath) << "the open project is as it was";
    // No resource folder: the unsaved package points at the older package's copy instead of
    // copying the media again.
    EXPECT_FALSE(QFileInfo::exists(kept + "/resource"));
    const auto read = ProjectPackage::readPackage(kept, &error);
    ASSERT_TRUE(read) << error.toStdString();
    const auto titles = titlesOf(*read);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0]->mediaArray().first()->movie());
    // The red clip's expected path is its resource path resolved against the saved package, while
    // blue still opens from its source file.
    EXPECT_EQ(titles[0]->mediaArray().first()->openedPath(),
              ProjectPackage::pathForResourcePath(redClip->resourcePath(), saved));
    EXPECT_EQ(titles[1]->mediaArray().first()->openedPath(), blue);
}

TEST_F(UnsavedEditsPackageTest, ATakenNameGetsANumber)
{
    const QDateTime time(QDate(2026, 12, 13), QTime(7, 55, 39));
    // The "/" in the name becomes "-", and the time is written as date then hours-minutes-seconds
    // with dashes.
    const QString first = UnsavedEditsPackage::pathFor("a/b", time);
    EXPECT_EQ(QFileInfo(first).fileName(), "a-b 2026-12-13 07-55-39.dwproj");
    // Creating a folder at the first path takes that name, so the next call must pick a free one
    // by adding " 2" before the extension.
    ASSERT_TRUE(QDir().mkpath(first));
    EXPECT_EQ(QFileInfo(UnsavedEditsPackage::pathFor("a/b", time)).fileName(),
              "a-b 2026-12-13 07-55-39 2.dwproj");
}

// A quit abandons a save in progress: whether it was replacing a package or completing one in
// place, what was at its path stays as it was, and nothing is left beside it.
TEST_F(UnsavedEditsPackageTest, AnAbandonedSaveLeavesThePackageAsItWas)
{
    ProjectContents project = makeProject({red});
    const QString package = work.filePath("out/Trip.dwproj");
    ASSERT_TRUE(QDir().mkpath(work.filePath("out")));
    QString error;
    auto first = ProjectPackage::takeSnapshot(project, QString(), &error);
    ASSERT_TRUE(first) << error.toStdString();
    ASSERT_TRUE(ProjectPackage::writePackage(
        *first, package, ProjectPackage::WriteMode::Replace, nullptr, &error));
    // Names and digests of everything under out after the first, complete write, to compare
    // against after each abandoned write.
    const QStringList before = contentsOf(work.filePath("out"));

    project = makeProject({red, blue});
    auto second = ProjectPackage::takeSnapshot(project, package, &error);
    ASSERT_TRUE(second) << error.toStdString();
    // Already true when writePackage starts, so each write is abandoned at its first check of the
    // flag and must return false.
    const std::atomic<bool> abandoned{true};
    // Both modes run against the same existing package. After each one, out must match the listing
    // exactly, hidden entries included, so no staging folder may remain beside it.
    for (const auto mode :
         {ProjectPackage::WriteMode::Replace, ProjectPackage::WriteMode::Update}) {
        SCOPED_TRACE(int(mode));
        EXPECT_FALSE(
            ProjectPackage::writePackage(*second, package, mode, nullptr, &error, &abandoned));
        EXPECT_EQ(contentsOf(work.filePath("out")), before);
    }
}

} // namespace
