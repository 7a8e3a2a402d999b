// The shell's resources the build makes beside the program: pictures, the help document, the
// format lists with a picture for every item, and the string table.

#include "app/AppExtention/ItemControlRules.h"
#include "app/production/ProductionStartRules.h"
#include "platform/PropertyList.h"
#include "platform/StringTable.h"
#include "resources/resourcegen/HelpDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// DW_BINARY_DIR comes from the build, so every test here reads the files generated in the build
// tree's resources folder, not sources.
const QDir kResources(QStringLiteral(DW_BINARY_DIR "/resources"));

TEST(ShellResources, PicturesOfTheShell)
{
    // A file that is missing or unreadable gives a null QImage, and so fails its row.
    for (const char *name : {"preview_dvd",
                             "preview_dvd 2",
                             "Previous",
                             "Previous 2",
                             "DefaultImage",
                             "resize-left-right-cursor",
                             "resize-rotate-cursor"}) {
        SCOPED_TRACE(name);
        // Names are used as they stand, spaces included, with ".png" added.
        const QImage image(kResources.filePath(QString::fromUtf8(name) + ".png"));
        EXPECT_FALSE(image.isNull());
    }
    // The two states of each button must look different.
    EXPECT_NE(QImage(kResources.filePath("preview_dvd.png")),
              QImage(kResources.filePath("preview_dvd 2.png")));
    // QImage comparison looks at size, format and pixels, so two identical files for a button's
    // states fail here.
    EXPECT_NE(QImage(kResources.filePath("Previous.png")),
              QImage(kResources.filePath("Previous 2.png")));
}

TEST(ShellResources, HelpDocumentIsAPdf)
{
    QFile pdf(kResources.filePath("Discwright Help.pdf"));
    // The content checks below mean nothing on an unopened file, so the test stops here.
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray content = pdf.readAll();
    // These are the PDF header and the end-of-file marker. trimmed lets a trailing newline follow
    // the marker.
    EXPECT_TRUE(content.startsWith("%PDF-"));
    EXPECT_TRUE(content.trimmed().endsWith("%%EOF"));
}

TEST(ShellResources, TheHelpTellsThePageLimitsAndSubMenusThatTheProgramHas)
{
    namespace Rules = Discwright::ProductionStartRules;
    // The help text is checked against values the program computes, so a changed limit or command
    // title must also appear in the help.
    const QString help = resourcegen::helpDocumentText();
    // The limits Burn checks, the command that makes a sub-menu, and no pages made on their own.
    EXPECT_TRUE(
        help.contains(QStringLiteral("at most %1 titles on a 16:9 disc and %2 on a 4:3 disc")
                          .arg(Rules::menuPageTitleLimit(1))
                          .arg(Rules::menuPageTitleLimit(0))));
    // The wording that tells readers the play button takes one of the counted places.
    EXPECT_TRUE(help.contains(QStringLiteral("the play button counting as one")));
    // The sub-menu command's title comes from ItemControlRules, with both of its flags false.
    EXPECT_TRUE(help.contains(ItemControlRules::controlAddSubMenuTitle(false, false)));
    EXPECT_FALSE(help.contains(QStringLiteral("Pages are added")));
    // The help must mention the Escape key.
    EXPECT_TRUE(help.contains(QStringLiteral("Escape")));
}

TEST(ShellResources, EveryFormatItemHasADescriptionAndAPicture)
{
    QString error;
    // The error text is filled in but never checked. A list that cannot be read shows up through
    // the content checks that follow.
    const QVariantMap list
        = platform::PropertyList::fromFile(kResources.filePath("FormatData.plist"), &error).toMap();
    const QVariantMap info
        = platform::PropertyList::fromFile(kResources.filePath("FormatInfo.plist"), &error).toMap();
    // Each of these four category keys must be present at the top level of FormatData.plist.
    for (const char *category : {"Video", "CommonAudio", "CommonVideo", "Apple Software"})
        EXPECT_TRUE(list.contains(category)) << category;
    int audioOnly = 0;
    bool hasMp4 = false;
    // Iterating a QVariantMap yields its values, so each category is a map that holds an
    // ItemsArray.
    for (const QVariant &category : list) {
        for (const QVariant &item : category.toMap().value("ItemsArray").toList()) {
            const QString title = item.toMap().value("Title").toString();
            SCOPED_TRACE(qPrintable(title));
            // The MPEG-4 item has to appear in some category.
            hasMp4 = hasMp4 || title == "MPEG-4 Movie(*.mp4)";
            // An item with no description would make the checks below read empty maps. This ASSERT
            // ends the whole test, not only this item.
            ASSERT_TRUE(info.contains(title));
            const QVariantMap description = info.value(title).toMap();
            EXPECT_FALSE(description.value("PathExtention").toString().isEmpty());
            const bool video = description.value("IsVideo").toBool();
            audioOnly += video ? 0 : 1;
            // Every item needs the four audio settings. Video items need four more.
            QStringList keys = {"Codec", "SampleRate", "Channel", "BitRate"};
            if (video)
                keys += {"VideoCodec", "FrameRate", "Resolution", "VideoBitRate"};
            for (const QString &key : keys) {
                const QVariantMap setting = description.value(key).toMap();
                const QString shown = setting.value("Default").toString();
                bool defaultListed = false;
                for (const QVariant &entry : setting.value("ValueArray").toList())
                    defaultListed = defaultListed || entry.toMap().value("Show") == shown;
                EXPECT_TRUE(defaultListed) << qPrintable(key);
            }
            // Each item's ImageName, with ".png" added, must load from the resources folder.
            EXPECT_FALSE(
                QImage(kResources.filePath(item.toMap().value("ImageName").toString() + ".png"))
                    .isNull());
        }
    }
    EXPECT_TRUE(hasMp4);
    EXPECT_GE(audioOnly, 1);
}

TEST(ShellResources, StringTableIsInstalled)
{
    QString error;
    // The table's file name comes from StringTable itself, so this test follows any change to that
    // name.
    const auto table = platform::StringTable::fromFile(
        kResources.filePath(platform::StringTable::fileName()), &error);
    ASSERT_TRUE(table) << qPrintable(error);
    // Finding either string is enough.
    EXPECT_TRUE(table->contains("My Disc") || table->contains("Ready to burn"));
}

} // namespace
