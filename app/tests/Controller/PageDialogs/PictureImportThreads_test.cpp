// The page dialogs' workers and the main thread: the background sheet's worker decodes and scales
// the pictures while the main thread runs, and every picture record is made and inserted on the
// main thread; the warning sheet's worker only opens its file. Made without the ffmpeg program,
// so that it runs under ThreadSanitizer too.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "support/ShellTesting.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Editor : public MenuEditControllerInterface
{
public:
    void displayCanvasView() override {}
    void updateHasSubMenuItemImage() override {}
};

class Window : public MainWindowControllerInterface
{
public:
    std::shared_ptr<DVDLibrary> dvd() const override { return m_dvd; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return {}; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_settings; }
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override {}

private:
    std::shared_ptr<DVDLibrary> m_dvd = std::make_shared<DVDLibrary>();
    std::shared_ptr<TempDvdData> m_settings = std::make_shared<TempDvdData>();
};

TEST(PictureImportThreads, TheWorkerOnlyDecodesAndTheListChangesOnTheMainThread)
{
    shell_testing::application();
    QTemporaryDir folder;
    QStringList paths;
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::green), QColor(Qt::blue)}) {
        QImage picture(400, 300, QImage::Format_RGB32);
        picture.fill(colour);
        paths << folder.filePath(colour.name().mid(1) + ".png");
        ASSERT_TRUE(picture.save(paths.last()));
    }
    paths.insert(1, folder.filePath("missing.png"));
    Window window;
    Editor editor;
    BackgroundPictureWindowController sheet(window, editor);
    for (int round = 0; round < 3; ++round) {
        sheet.setInsertIndex(0);
        ASSERT_TRUE(sheet.importImageDataFromFileWithSheet(paths));
        EXPECT_FALSE(sheet.importImageDataFromFileWithSheet(paths)) << "one import at a time";
        // The main thread goes on reading the list while the worker decodes.
        while (sheet.isImporting()) {
            EXPECT_EQ(sheet.multiSourceArray().size(), round * 3);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        ASSERT_EQ(sheet.multiSourceArray().size(), (round + 1) * 3);
        EXPECT_EQ(sheet.multiSourceArray().first()->previewImage4_3().pixelColor(10, 10),
                  QColor(Qt::red));
        EXPECT_EQ(sheet.multiSourceArray().first()->previewImage16_9().size(), QSize(854, 480));
    }
}

// The warning video's worker opens the file; the refusal and the clip kept are the main thread's.
TEST(PictureImportThreads, TheWarningWorkerOnlyOpensTheFile)
{
    shell_testing::application();
    QTemporaryDir folder;
    const QString path = folder.filePath("notes.mp4");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a video");
    file.close();
    Window window;
    Editor editor;
    WarningViewWindowController sheet(window, editor);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(sheet.createMediaWithPath(path));
        while (sheet.isImporting()) {
            EXPECT_EQ(sheet.warningData(), nullptr);
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        EXPECT_EQ(sheet.lastRefusal(), QStringLiteral("The file cannot be read."));
        EXPECT_EQ(sheet.warningData(), nullptr);
    }
}

} // namespace
