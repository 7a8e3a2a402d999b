// The folder each kind of file panel starts in, kept in the settings for the next run, without a
// display.

#include "app/Controller/Panels/PanelFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Kind = PanelFolders::Kind;

// Fixture that points QSettings at an INI file in a temporary folder and makes real folders, so
// each test starts with no remembered folders.
class PanelFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These four calls must come before QSettings() below: with the INI format, user scope,
        // organisation and application name, the file lands at
        // <settings>/DiscwrightTests/PanelFolders.ini, the path the second test opens directly.
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QCoreApplication::setOrganizationName(QStringLiteral("DiscwrightTests"));
        QCoreApplication::setApplicationName(QStringLiteral("PanelFolders"));
        QSettings().clear();
        // The folders must exist, since startFolder answers an empty string for a remembered
        // folder that is gone.
        for (const char *name : {"Clips", "Pictures", "Music", "Projects/Old"})
            ASSERT_TRUE(QDir(files.path()).mkpath(QString::fromUtf8(name)));
    }
    QString folder(const char *name) const
    {
        return QDir(files.path()).filePath(QString::fromUtf8(name));
    }

    QTemporaryDir settings;
    QTemporaryDir files;
};

TEST_F(PanelFoldersTest, EachKindStartsWhereItsLastChoiceWas)
{
    struct Row
    {
        const char *name;
        Kind kind;
        QStringList chosen;
        Kind asked;
        QString expected;
    };
    // Rows share one settings store and run in order, so later rows depend on earlier ones. For
    // example, row 2 stores Clips, row 4 stores only Music, and row 5 remembers an empty list, so
    // Clips still answers folder("Clips").
    const Row rows[] = {
        {"nothing chosen yet: the panel's own start", Kind::Clips, {}, Kind::Clips, {}},
        {"a clip's folder", Kind::Clips, {folder("Clips/a.mp4")}, Kind::Clips, folder("Clips")},
        {"several files: the folder they share",
         Kind::Pictures,
         {folder("Pictures/a.png"), folder("Pictures/b.jpg")},
         Kind::Pictures,
         folder("Pictures")},
        {"another kind keeps its own",
         Kind::Music,
         {folder("Music/a.mp3")},
         Kind::Clips,
         folder("Clips")},
        {"a cancelled panel changes nothing", Kind::Clips, {}, Kind::Clips, folder("Clips")},
        {"a project package: the folder that holds it",
         Kind::Projects,
         {folder("Projects/Old/Holiday.dwproj")},
         Kind::Projects,
         folder("Projects/Old")},
        {"a kind never chosen from", Kind::Subtitles, {}, Kind::Subtitles, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // An empty chosen list stores nothing: rows 1 and 7 still answer an empty start, and row 5
        // keeps the earlier folder.
        PanelFolders::remember(row.kind, row.chosen);
        EXPECT_EQ(PanelFolders::startFolder(row.asked), row.expected);
    }
}

TEST_F(PanelFoldersTest, TheFoldersOutliveTheRunUnderOneKeyAndAGoneFolderIsNotOffered)
{
    PanelFolders::remember(Kind::Clips, {folder("Clips/a.mp4")});
    PanelFolders::remember(Kind::Projects, {folder("Projects/Old/Holiday.dwproj")});
    // What the next run reads: the settings file itself.
    const QSettings stored(
        QDir(settings.path()).filePath(QStringLiteral("DiscwrightTests/PanelFolders.ini")),
        QSettings::IniFormat);
    // Every kind is stored in one map value under a single key, with lowercase kind names as its
    // keys.
    EXPECT_EQ(stored.allKeys(), QStringList{PanelFolders::settingsKey()});
    const QVariantMap folders = stored.value(PanelFolders::settingsKey()).toMap();
    EXPECT_EQ(folders.value(QStringLiteral("clips")).toString(), folder("Clips"));
    EXPECT_EQ(folders.value(QStringLiteral("projects")).toString(), folder("Projects/Old"));
    EXPECT_EQ(PanelFolders::startFolder(Kind::Clips), folder("Clips"));

    // Removing only the Projects folder empties that kind's start, while Clips still answers its
    // folder.
    ASSERT_TRUE(QDir(folder("Projects/Old")).removeRecursively());
    EXPECT_EQ(PanelFolders::startFolder(Kind::Projects), QString());
    EXPECT_EQ(PanelFolders::startFolder(Kind::Clips), folder("Clips"));
}

} // namespace
