// From the Burn button to the start of a run: the checks before the settings sheet, the sheet of
// each output kind, the disc status of a drive, the disc name and copies, the output names, and
// the work folder of a run.

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/burn/DVDBurnAnswerLatch.h"
#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/templates/DVDLibraryResource.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "app/production/ConvertProgressWindowController.h"
#include "app/production/DVDVideoConversion.h"
#include "platform/MainThread.h"
#include "support/DamagedTemplates.h"
#include "support/HostileFiles.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/WaitUntil.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <mutex>

using namespace shell_testing;

namespace {

// The conversion of a run: records what it was handed and stops the run there, so the sheet's
// side of the start is seen without converting anything.
class RecordingConversion : public DVDVideoConversion
{
public:
    struct Log
    {
        int runs = 0;
        qint64 format = -1;
        QString workPath;
    };
    explicit RecordingConversion(std::shared_ptr<Log> log)
        : m_log(std::move(log))
    {}
    void makeDVDVideo(const std::shared_ptr<DVDLibrary> &dvd, const QString &workPath) override
    {
        ++m_log->runs;
        m_log->format = dvd->format();
        m_log->workPath = workPath;
    }
    bool succeeded() const override { return false; }
    QString lastError() const override { return QStringLiteral("stopped by the test"); }
    void cancel() override {}
    double progress() const override { return 0; }

private:
    std::shared_ptr<Log> m_log;
};

class BurnStart : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        controller->convertProgressWindowController()->setConversionFactory(
            [this] { return std::make_shared<RecordingConversion>(log); });
        sheet = controller->burnSettingWindow();
    }
    void TearDown() override
    {
        if (sheet->isVisible())
            sheet->reject();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // One title, and the disc without menus so that it counts as used.
    void addTitleWithoutMenus()
    {
        const QString clip = fixtures::MediaFixtures::shared().h264AacMp4(6);
        ASSERT_FALSE(clip.isEmpty());
        bool done = false;
        controller->sourceController()->importFiles({clip}, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        controller->dvd()->setNoMenu(true);
        controller->changeCapacityValue();
    }

    void openSheet()
    {
        QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
        ASSERT_TRUE(sheet->isVisible());
    }

    void chooseKind(int tag) { sheet->burnType()->button(tag)->click(); }

    // The drive answers on the burner's thread; the sheet shows the answer once it came.
    bool driveAnswered()
    {
        return runUntil([&] { return !controller->burnSettingsController()->isAskingTheDrive(); });
    }

    ScopedPanels panels;
    std::shared_ptr<RecordingConversion::Log> log = std::make_shared<RecordingConversion::Log>();
    std::shared_ptr<MainWindowController> controller;
    BurnSettingWindow *sheet = nullptr;
    QTemporaryDir output;
};

TEST_F(BurnStart, WithoutATitleOnThePagesBurnExplainsAndOpensNoSheet)
{
    QString seen;
    answerNextAlert("OK", &seen);
    controller->burnButtonAction();
    // The question is asked without waiting; the answer comes through the event loop.
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.startsWith("Please import video to DVD menu area"));
    EXPECT_FALSE(sheet->isVisible());
}

TEST_F(BurnStart, TheSheetOfEachKindShowsItsOwnOptions)
{
    addTitleWithoutMenus();
    openSheet();
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->burnType()->checkedId(), 0);
    EXPECT_EQ(sheet->dvdNameField()->text(), "DVD Name");
    EXPECT_EQ(sheet->burnDVDNumberTextField()->text(), "1");
    EXPECT_NE(sheet->tvStandardType()->checkedId(), -1);
    EXPECT_TRUE(controller->isWindowBusy());
    EXPECT_FALSE(controller->menuAction("addVideoAction:")->isEnabled());
    const char *names[]
        = {"burn-sheet-disc", "burn-sheet-folder", "burn-sheet-dvdmedia", "burn-sheet-iso"};
    controller->setSelectedOutputFolder(output.path());
    for (int tag = 0; tag < 4; ++tag) {
        SCOPED_TRACE(tag);
        chooseKind(tag);
        EXPECT_EQ(sheet->dvdOptionView()->isVisible(), tag == 0);
        EXPECT_EQ(sheet->chooseFolderView()->isVisible(), tag != 0);
        if (tag != 0) {
            EXPECT_TRUE(controller->canBurn());
            EXPECT_EQ(controller->statusString(), "Ready to burn");
            EXPECT_TRUE(sheet->startButton()->isEnabled());
        }
        saveGrab(*sheet, names[tag]);
    }
    // A folder that is gone cannot be written into.
    controller->setSelectedOutputFolder(output.filePath("gone"));
    chooseKind(1);
    EXPECT_FALSE(controller->canBurn());
    EXPECT_EQ(controller->statusString(), "Please choose an output Directory.");
    // Choose Directory takes the panel's answer.
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    EXPECT_EQ(panels.panel->titles, QStringList({"Choose Directory"}));
    EXPECT_EQ(controller->selectedOutputFolder(), output.path());
    EXPECT_TRUE(controller->canBurn());
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(log->runs, 0);
}

TEST_F(BurnStart, NoBlankBandStaysWhereTheDiscOptionsStoodWhenAKindHidesThem)
{
    addTitleWithoutMenus();
    openSheet();
    controller->setSelectedOutputFolder(output.path());
    // From the disc's options to the folder row and back, in the order a person clicks them.
    for (const int tag : {0, 1, 2, 3, 0, 3}) {
        SCOPED_TRACE(tag);
        chooseKind(tag);
        const bool fits
            = runUntil([&] { return sheet->height() == sheet->sizeHint().height(); }, 2000);
        EXPECT_TRUE(fits) << sheet->height() << " high for " << sheet->sizeHint().height();
        EXPECT_GE(sheet->width(), 560);
    }
    saveGrab(*sheet, "burn-sheet-iso-after-disc");
}

TEST_F(BurnStart, TheDiscStatusFollowsTheTitlesAndTheDrive)
{
    QTemporaryDir drives;
    const QString image = drives.filePath("blank-disc.img");
    const auto device = DVDBurnDevice::addPseudoDrive(image);
    controller->awakeDVDBurnSettingWindow();
    ASSERT_TRUE(driveAnswered());
    QComboBox *devices = sheet->devicePopButton();
    ASSERT_GE(devices->count(), 1);
    EXPECT_NE(devices->findText(device->displayName()), -1);
    // No titles: nothing to burn, whatever the drive.
    EXPECT_EQ(controller->statusString(), "Please import some media.");
    EXPECT_FALSE(controller->canBurn());

    addTitleWithoutMenus();
    controller->selectDVDDeviceWithIndex(devices->findText(device->displayName()));
    ASSERT_TRUE(driveAnswered());
    controller->updateDVDBurnStatus();
    DVDBurn &burner = *controller->burner();
    QString expected;
    if (!burner.mediaIsPresent())
        expected = "No disc,please insert a blank disc.";
    else if (!burner.mediaIsBlank())
        expected = "Disc not blank,please insert a blank disc.";
    else if (burner.mediaWritableSpace() < controller->totalUsedSpace())
        expected = "Disc space is not enough.";
    else
        expected = "Ready to burn";
    EXPECT_EQ(controller->statusString(), expected);
    EXPECT_EQ(controller->canBurn(), expected == "Ready to burn");
    // An index beyond the list changes nothing.
    const int selected = devices->currentIndex();
    controller->selectDVDDeviceWithIndex(devices->count() + 3);
    EXPECT_EQ(devices->currentIndex(), selected);
    DVDBurnDevice::removePseudoDrive(image);
}

TEST_F(BurnStart, TheSheetStaysFreeWhileTheDriveHoldsItsAnswers)
{
    QTemporaryDir drives;
    const QString image = drives.filePath("slow-disc.img");
    auto latch = std::make_shared<DVDBurnAnswerLatch>();
    DVDBurnDevice::PseudoDriveOptions options;
    options.answerLatch = latch;
    const auto device = DVDBurnDevice::addPseudoDrive(image, options);
    addTitleWithoutMenus();
    latch->hold();
    openSheet();
    ASSERT_TRUE(fixtures::waitUntil([&] { return latch->waiting() > 0; }));
    // The scan is out: no device status yet, and no start.
    EXPECT_TRUE(controller->burnSettingsController()->isAskingTheDrive());
    EXPECT_EQ(sheet->statusLabel()->text(), "");
    EXPECT_FALSE(sheet->startButton()->isEnabled());
    EXPECT_FALSE(controller->canBurn());
    saveGrab(*sheet, "burn-sheet-asking-the-drive");
    // The window goes on: a posted call runs, and Cancel closes the sheet.
    bool ran = false;
    platform::postToMainThread(controller.get(), [&] { ran = true; });
    EXPECT_TRUE(runUntil([&] { return ran; }, 2000));
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());

    // Opened again once the drive answers, the sheet shows the status of the answer.
    latch->release();
    ASSERT_TRUE(driveAnswered());
    openSheet();
    ASSERT_TRUE(driveAnswered());
    QComboBox *devices = sheet->devicePopButton();
    const int slow = devices->findData(device->address());
    ASSERT_GE(slow, 0);
    controller->selectDVDDeviceWithIndex(slow);
    ASSERT_TRUE(driveAnswered());
    EXPECT_EQ(controller->burner()->device()->address(), device->address());
    EXPECT_EQ(controller->statusString(), "Ready to burn");
    EXPECT_TRUE(sheet->startButton()->isEnabled());
    saveGrab(*sheet, "burn-sheet-drive-answered");
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    DVDBurnDevice::removePseudoDrive(image);
}

TEST_F(BurnStart, CopiesAreAWholeNumberFromOneTo999)
{
    struct Row
    {
        const char *typed;
        const char *shown;
    };
    for (const Row &row : {Row{"0", "1"}, Row{"abc", "1"}, Row{"5000", "999"}, Row{"3", "3"}}) {
        SCOPED_TRACE(row.typed);
        sheet->burnDVDNumberTextField()->setText(QString::fromUtf8(row.typed));
        emit sheet->burnDVDNumberTextField()->editingFinished();
        EXPECT_EQ(sheet->burnDVDNumberTextField()->text(), QString::fromUtf8(row.shown));
    }
}

TEST_F(BurnStart, ALongNameIsRefusedWithTheSheetOpenAndNothingMade)
{
    addTitleWithoutMenus();
    openSheet();
    controller->setSelectedOutputFolder(output.path());
    chooseKind(1);
    // 11 characters of three bytes each: 33 bytes.
    sheet->dvdNameField()->setText(QString::fromUtf8("光光光光光光光光光光光"));
    QString seen;
    answerNextAlert("OK", &seen, 20000, "name-alert");
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    ASSERT_TRUE(waitForProductionEnd(*controller));
    EXPECT_TRUE(seen.startsWith("DVD Name is too long , the max length is 31 chars ."));
    EXPECT_TRUE(seen.contains("is too long"));
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(log->runs, 0);
    EXPECT_TRUE(QDir(output.path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                    .isEmpty());

    // 31 ASCII characters pass.
    const QString name(31, QChar('a'));
    sheet->dvdNameField()->setText(name);
    answerNextAlert("OK", &seen);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(log->runs, 1);
    EXPECT_EQ(controller->lastProductionRequest().output, output.filePath(name));
    EXPECT_EQ(controller->lastProductionRequest().name, name);
    // The run stopped at the conversion and said so.
    EXPECT_TRUE(seen.startsWith("The DVD folder could not be made.")) << seen.toStdString();
}

TEST_F(BurnStart, OutputsTakeTheFirstFreeNameAndTheUsersOwnTempFolderIsLeftAlone)
{
    addTitleWithoutMenus();
    // What the user already keeps in the output folder.
    QDir(output.path()).mkpath("My Disc");
    QDir(output.path()).mkpath("My Disc_1");
    QDir(output.path()).mkpath("temp/keep");
    controller->setSelectedOutputFolder(output.path());

    struct Row
    {
        int kind;
        const char *expected;
    };
    for (const Row &row :
         {Row{1, "My Disc_2"}, Row{2, "My Disc.dvdmedia"}, Row{3, "My Disc.iso"}}) {
        SCOPED_TRACE(row.expected);
        openSheet();
        controller->setSelectedOutputFolder(output.path());
        chooseKind(row.kind);
        sheet->tvStandardType()->button(0)->click();
        // An empty name is the default name.
        sheet->dvdNameField()->clear();
        answerNextAlert("OK");
        QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
        ASSERT_TRUE(waitForProductionEnd(*controller));
        const auto request = controller->lastProductionRequest();
        EXPECT_EQ(request.output, output.filePath(QString::fromUtf8(row.expected)));
        EXPECT_EQ(request.name, "My Disc");
        EXPECT_EQ(request.result.state, ProductionResult::State::Failed);
        // The production copy gets the standard of the sheet.
        EXPECT_EQ(log->format, 0);
        // The run worked in a folder of its own beside the user's "temp", and removed it.
        EXPECT_FALSE(log->workPath.isEmpty());
        EXPECT_FALSE(log->workPath.startsWith(output.filePath("temp") + "/"));
        EXPECT_FALSE(QFileInfo::exists(log->workPath));
    }
    QFile(output.filePath("My Disc.iso")).open(QIODevice::WriteOnly);
    openSheet();
    controller->setSelectedOutputFolder(output.path());
    chooseKind(3);
    sheet->dvdNameField()->clear();
    answerNextAlert("OK");
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    EXPECT_EQ(controller->lastProductionRequest().output, output.filePath("My Disc_1.iso"));
    EXPECT_TRUE(QFileInfo(output.filePath("temp/keep")).isDir());
    // Nothing of the runs is left beside what the user keeps.
    EXPECT_EQ(QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"My Disc", "My Disc.iso", "My Disc_1", "temp"}));
    EXPECT_EQ(QDir(output.filePath("temp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({"keep"}));
}

// A 16:9 page holds 12 title items with the play button counted; one more asks first.
TEST_F(BurnStart, AFullPageAsksBeforeTheSheetOpens)
{
    addTitleWithoutMenus();
    controller->dvd()->setNoMenu(false);
    const auto page = controller->dvd()->menus().first();
    auto title = controller->sourceController()->titleArray().first();
    // Title items copied from a template page that has them, each leading to the title.
    std::shared_ptr<DVDMenuItem> model;
    for (const auto &candidate : DVDLibraryResource::share()->menus())
        if (candidate->aspectType() == 1 && !DVDMenuExtention::titleItems(*candidate).isEmpty()) {
            model = DVDMenuExtention::titleItems(*candidate).first();
            break;
        }
    ASSERT_TRUE(model);
    const auto withTitles = [&](int count) {
        QList<std::shared_ptr<DVDMenuItem>> items;
        for (const auto &item : page->items())
            if (!DVDMenuExtention::titleItems(*page).contains(item))
                items << item;
        for (int i = 0; i < count; ++i) {
            auto item = model->copyItem();
            item->setJump(title);
            items << item;
        }
        page->setItems(items);
    };
    controller->tempDvdData()->setDvdShowPlayButton(true);
    withTitles(11);
    ASSERT_EQ(DVDMenuExtention::titleItems(*page).size(), 11);
    controller->burnButtonAction();
    EXPECT_TRUE(sheet->isVisible());
    sheet->reject();

    withTitles(12);
    QString seen;
    answerNextAlert("Cancel", &seen);
    controller->burnButtonAction();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.startsWith("One 16:9 DVD menu page only support max 12 video titles"));
    EXPECT_FALSE(sheet->isVisible());
    answerNextAlert("Continue Burn", &seen);
    controller->burnButtonAction();
    EXPECT_FALSE(sheet->isVisible()) << "the sheet waits for the answer";
    EXPECT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    sheet->reject();

    // The question offers its two answers and nothing else.
    controller->burnButtonAction();
    QMessageBox *question = nullptr;
    ASSERT_TRUE(runUntil([&] { return (question = visibleAlert()) != nullptr; }));
    QStringList buttons;
    for (const QPushButton *button : question->findChildren<QPushButton *>())
        if (button->isVisible())
            buttons << button->text();
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Cancel", "Continue Burn"}));
    EXPECT_TRUE(question->detailedText().isEmpty());
    saveGrab(*question, QStringLiteral("menu-page-limit-question"));
    answerNextAlert("Cancel");
    ASSERT_TRUE(runUntil([&] { return !visibleAlert(); }));
    EXPECT_FALSE(sheet->isVisible());
}

} // namespace

// A disc past its type: a folder or an image may still be made after the alert with the gauge's
// sizes; Cancel makes nothing.
TEST_F(BurnStart, ADiscOverItsTypeAsksBeforeAnImageIsMade)
{
    addTitleWithoutMenus();
    const qint64 overDvd5 = 5259LL * 1000 * 1000;
    // A rate no real disc takes carries a few seconds of video past a single-layer disc.
    controller->project()->setDvdBitrate(8000000);
    ASSERT_GT(controller->totalUsedSpace(), overDvd5);

    // The question is the disc's type, not this machine's free space.
    controller->productionStart()->setFreeSpaceQuery(
        [](const QString &) { return std::int64_t(1) << 50; });
    openSheet();
    controller->setSelectedOutputFolder(output.path());
    chooseKind(3);
    // An empty name is the default name.
    sheet->dvdNameField()->clear();
    QString seen;
    answerNextAlert("Cancel", &seen, 20000, "overfull-alert");
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
    EXPECT_TRUE(seen.contains("MB")) << seen.toStdString();
    EXPECT_TRUE(seen.contains("D5")) << seen.toStdString();
    EXPECT_EQ(log->runs, 0);
    EXPECT_TRUE(sheet->isVisible()) << "a cancelled start leaves the sheet up";
    EXPECT_EQ(QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());

    seen.clear();
    answerNextAlert("Continue", &seen);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    // The faked conversion stops the run, which says so.
    answerNextAlert("OK");
    ASSERT_TRUE(waitForProductionEnd(*controller));
    EXPECT_EQ(log->runs, 1);
    EXPECT_EQ(controller->lastProductionRequest().output, output.filePath("My Disc.iso"));
}

// Regression: a clip whose file was deleted after import was left out of the package, came back as
// an empty title, and the disc made from it carried a button that played nothing. Burn now names
// the titles and starts nothing.
TEST_F(BurnStart, ATitleWhoseClipFileIsGoneIsNamedAndNoRunBegins)
{
    QTemporaryDir media;
    ASSERT_TRUE(media.isValid());
    const QString clip = media.filePath("holiday.mp4");
    ASSERT_TRUE(QFile::copy(fixtures::MediaFixtures::shared().h264AacMp4(6), clip));
    const QString kept = media.filePath("kept.mp4");
    ASSERT_TRUE(QFile::copy(fixtures::MediaFixtures::shared().h264AacMp4(6), kept));
    bool done = false;
    controller->sourceController()->importFiles({clip, kept}, [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_TRUE(QFile::remove(clip));
    // Saved and opened again as the document does: the clip's file is in neither place now.
    ProjectContents contents{
        controller->dvd(), controller->tempDataArray(), controller->tempDvdData()};
    QString error;
    const auto snapshot = ProjectPackage::takeSnapshot(contents, QString(), &error);
    ASSERT_TRUE(snapshot) << error.toStdString();
    const QString package = media.filePath("Trip.dwproj");
    PackageWriteReport report;
    ASSERT_TRUE(ProjectPackage::writePackage(
        *snapshot, package, ProjectPackage::WriteMode::Replace, &report, &error));
    EXPECT_EQ(report.missing, QStringList({clip}));
    auto read = ProjectPackage::readPackage(package, &error);
    ASSERT_TRUE(read) << error.toStdString();
    controller->setProject(read->dvd, read->tempDataArray, read->tempDvdData);
    const auto titles = controller->sourceController()->titleArray();
    ASSERT_EQ(titles.size(), 2);
    ASSERT_TRUE(titles.first()->usedMenuItem()) << "the title is on the page";
    ASSERT_TRUE(titles.first()->mediaArray().first()->isOffline());

    for (const bool noMenu : {false, true}) {
        SCOPED_TRACE(noMenu ? "without menus" : "with menus");
        controller->dvd()->setNoMenu(noMenu);
        QString seen;
        answerNextAlert(
            "OK", &seen, 20000, noMenu ? QString() : QStringLiteral("missing-clip-alert"));
        controller->burnButtonAction();
        ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
        EXPECT_EQ(seen,
                  QStringLiteral("These titles have clips whose files are missing:\n%1: "
                                 "holiday.mp4\n\nFind the files or remove the titles, then try "
                                 "again.")
                      .arg(titles.first()->name()));
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(log->runs, 0);
        EXPECT_FALSE(controller->convertProgressWindowController()->isRunning());
    }

    // Removing the title leaves a disc that can be made.
    controller->dvd()->setNoMenu(true);
    controller->dvd()->setTitles({titles.last()});
    controller->changeCapacityValue();
    controller->burnButtonAction();
    EXPECT_TRUE(sheet->isVisible());
}

// Regression: a clip's file removed, replaced or changed while the project sat open got through
// Burn (only clips already offline were seen), and a replaced one put the other video on the disc.
// At Burn, and again at Start for a change made while the sheet stood, each clip's file is checked:
// the run refuses, naming the title and the clip, and the title list shows the clip offline.
TEST_F(BurnStart, AClipFileChangedWhileTheProjectSatOpenIsNamedAndNoRunBegins)
{
    const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
    const QString other = fixtures::MediaFixtures::shared().testsrc2SineMp4(6);
    ASSERT_FALSE(made.isEmpty() || other.isEmpty());
    // The stand-in still of an offline clip, as the installed program finds it.
    ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
    const QImage standIn = ApplicationImage::imageNamed(QStringLiteral("DefaultImage"));
    ASSERT_FALSE(standIn.isNull());
    controller->setSelectedOutputFolder(output.path());
    for (const bool atStart : {false, true}) {
        for (const app_testing::FileChangeCase &row : app_testing::fileChanges()) {
            const std::string when = atStart ? "while the sheet stood" : "before Burn";
            SCOPED_TRACE(row.name + (", " + when));
            QTemporaryDir media;
            ASSERT_TRUE(media.isValid());
            const QString clip = media.filePath("harbour.mp4");
            ASSERT_TRUE(QFile::copy(made, clip));
            controller->newDocumentProject();
            bool done = false;
            controller->sourceController()->importFiles({clip}, [&] { done = true; });
            ASSERT_TRUE(runUntil([&] { return done; }));
            controller->dvd()->setNoMenu(true);
            controller->changeCapacityValue();
            const auto titles = controller->sourceController()->titleArray();
            ASSERT_EQ(titles.size(), 1);
            const MediaDataRef imported = titles.first()->mediaArray().first();
            ASSERT_FALSE(imported->isOffline());
            const bool edited = controller->project()->isEdited();
            const int runsBefore = log->runs;

            if (atStart)
                openSheet();
            QString why;
            ASSERT_TRUE(app_testing::changeFile(clip, other, row.change, &why))
                << why.toStdString();
            QString seen;
            answerNextAlert("OK", &seen);
            if (atStart) {
                chooseKind(1);
                QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
            } else {
                controller->burnButtonAction();
            }
            if (row.harmless) {
                if (!atStart) {
                    // The sheet opened: nothing to say.
                    EXPECT_TRUE(sheet->isVisible());
                    sheet->reject();
                    continue;
                }
                ASSERT_TRUE(waitForProductionEnd(*controller));
                EXPECT_EQ(log->runs, runsBefore + 1);
                EXPECT_FALSE(imported->isOffline());
                continue;
            }
            ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
            EXPECT_EQ(seen,
                      QStringLiteral("These titles have clips whose files are missing:\n%1: "
                                     "harbour.mp4\n\nFind the files or remove the titles, then "
                                     "try again.")
                          .arg(titles.first()->name()));
            EXPECT_EQ(log->runs, runsBefore);
            EXPECT_FALSE(controller->convertProgressWindowController()->isRunning());
            // No disc, nor any part of one.
            EXPECT_EQ(QDir(output.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                      QStringList());
            // Offline in the window too, with the stand-in still, and no edit made by it.
            EXPECT_TRUE(imported->isOffline());
            EXPECT_EQ(imported->previewImage().cacheKey(), standIn.cacheKey());
            EXPECT_EQ(controller->project()->isEdited(), edited);
            if (atStart) {
                EXPECT_TRUE(sheet->isVisible());
                sheet->reject();
            }
            // The title's row shows the stand-in once it is drawn.
            const auto rowShowsStandIn = [&] {
                const QList<DVDTitleView *> rows
                    = controller->sourceController()->tableView()->titleRows();
                return rows.size() == 1 && rows.first()->isVisible()
                       && rows.first()->thumbnail().cacheKey() == standIn.cacheKey();
            };
            EXPECT_TRUE(runUntil(rowShowsStandIn));
            if (row.change == app_testing::FileChange::RenamedOver && atStart) {
                saveGrab(*controller->window(), QStringLiteral("burn-clip-renamed-over-offline"));
                saveGrab(*controller->sourceController()->tableView()->titleRows().first(),
                         QStringLiteral("burn-clip-renamed-over-offline-row"));
            }
        }
    }
    ApplicationImage::setResourcesFolder(QString());
}

// Regression: a new project whose page came from a damaged template held no place for titles,
// and Burn asked the person to import video although titles were there.
TEST_F(BurnStart, APageOfADamagedTemplateIsNamedInsteadOfAskingForVideo)
{
    app_testing::DamagedTemplates damaged({int(TitlePageEdits::kBlankTemplateIndex)});
    ASSERT_TRUE(damaged.isValid());
    controller->newDocumentProject();
    bool done = false;
    controller->sourceController()->importFiles({fixtures::MediaFixtures::shared().h264AacMp4(6)},
                                                [&] { done = true; });
    ASSERT_TRUE(runUntil([&] { return done; }));
    ASSERT_EQ(controller->sourceController()->titleArray().size(), 1);
    QString seen;
    answerNextAlert("OK", &seen, 20000, "damaged-template-alert");
    controller->burnButtonAction();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    EXPECT_TRUE(seen.startsWith(QStringLiteral("These menu templates could not be read:\n%1\n")
                                    .arg(damaged.names().first())))
        << qPrintable(seen);
    EXPECT_FALSE(seen.contains("Please import video"));
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(log->runs, 0);
}

const char kNoTemplatesChild[] = "DW_BURN_WITHOUT_TEMPLATES";

// Regression: with the template folder missing, Burn asked the person to import video although
// titles were there. The template library is read once per process, so the case runs in a child
// that never had the folder.
TEST(BurnStartWithoutTemplates, BurnSaysTheTemplatesAreMissingAndWhereTheyWereLookedFor)
{
    if (qEnvironmentVariableIsSet(kNoTemplatesChild)) {
        application();
        const QString resources = qEnvironmentVariable(kNoTemplatesChild);
        DVDLibraryExtention::install(resources);
        ScopedPanels panels;
        auto controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        bool done = false;
        controller->sourceController()->importFiles(
            {fixtures::MediaFixtures::shared().h264AacMp4(6)}, [&] { done = true; });
        ASSERT_TRUE(runUntil([&] { return done; }));
        ASSERT_EQ(controller->sourceController()->titleArray().size(), 1);
        QString seen;
        answerNextAlert("OK", &seen, 20000, "templates-missing-alert");
        controller->burnButtonAction();
        ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
        EXPECT_EQ(seen,
                  QStringLiteral("The menu templates are missing.\nThey were looked for in \"%1\".")
                      .arg(resources + "/menu_template_old"));
        EXPECT_FALSE(controller->burnSettingWindow()->isVisible());
        ControllerFunction::setMainWndController(nullptr);
        return;
    }
    application();
    QTemporaryDir resources;
    ASSERT_TRUE(resources.isValid());
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kNoTemplatesChild, resources.path());
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=BurnStartWithoutTemplates.*")});
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(child.waitForFinished(180000));
    const QByteArray output = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}
