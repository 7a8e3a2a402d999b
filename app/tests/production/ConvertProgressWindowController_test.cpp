// The three production modes run headless: the progress window's controller strings the real
// steps together (dvdauthor, mkisofs, libburn on pseudo-drives) while a scripted presenter stands
// in for the window, its alerts and the file viewer.

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/tools/DVDFSMake.h"
#include "Platterkit/tools/DVDImageMake.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/production/ConvertProgressWindowController.h"
#include "support/ProductionFixtures.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace production_fixtures;
using State = ProductionResult::State;

namespace {

// The wording the tests expect when the drive holds a disc that is not blank. It is compared for
// exact equality with the presenter's alert updates and with discReadiness, so its spacing and
// apostrophe must stay exactly as they are.
const QString notBlank = QStringLiteral("The DVD isn’t blank DVD ,  please insert a blank DVD .");

// Gives an empty array when the file cannot be opened, so a missing image or drive file compares
// as empty instead of stopping the test here.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden entries are listed too, without "." and "..", so a leftover dot-file still breaks the
// checks that a folder is empty or holds only the expected names.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// One controller per test, wired to a recording presenter and to a conversion factory that hands
// out prepared PAL titles. Every pseudo-drive made through burnerFor is removed again in TearDown.
class ConvertProgressTest : public ::testing::Test
{
protected:
    // The application and its shipped strings come first because the alert, status and button
    // texts are compared with the shipped wording. A missing tool skips the test before any titles
    // are prepared.
    void SetUp() override
    {
        fixtures::application();
        installShippedStrings();
        const QString missing = missingTool({"ffmpeg", "dvdauthor", "mkisofs", "lsdvd", "isoinfo"});
        if (!missing.isEmpty())
            GTEST_SKIP() << qPrintable(missing) << " is missing";
        ASSERT_TRUE(m_dir.isValid());
        QString error;
        // On failure palTitles fills error, and the empty list stops the test with that message.
        m_titles = palTitles(&error);
        ASSERT_FALSE(m_titles.isEmpty()) << qPrintable(error);
        m_controller.setPresenter(m_presenter);
        // out/temp is also the folder where the first test puts the user's own file, to show the
        // controller neither uses nor removes it.
        m_controller.setTempWorkPath(path(QStringLiteral("out/temp")));
        m_controller.setWorkflowTiming({100, 5000, 1000});
        // Called on the production thread.
        m_controller.setConversionFactory([this] {
            // A fresh conversion is built for each run from the delay and failure set at that
            // moment, so a table-driven test can change m_conversionDelayMs or m_conversionFailure
            // between rows.
            auto conversion = std::make_shared<PreparedConversion>(m_titles, m_conversionDelayMs);
            if (!m_conversionFailure.isEmpty())
                conversion->failAfterFirst(m_conversionFailure);
            // The factory runs on the production thread while the cancel timer reads m_conversion
            // on the test's thread, so both sides take this lock.
            QMutexLocker locker(&m_conversionLock);
            m_conversion = conversion;
            return conversion;
        });
        // Every sample also notes which sub-step was running.
        m_presenter->onProgress = [this](double) {
            // The window's clip stills wait while a run has the machine.
            m_stillsHeldThroughout = m_stillsHeldThroughout && ClipPreviewMaker::shared().isHeld();
            // Between runs there is no workflow, and the sample is then noted with an empty task.
            const auto workflow = m_controller.workflow();
            const auto task = workflow ? workflow->task() : nullptr;
            // Each progress call adds one entry. The ISO test reads this list at the same index as
            // the presenter's samples. Any task that is not imaging, authoring or burning counts
            // as "convert".
            m_sampleTasks << (dynamic_cast<DVDImageMake *>(task.get()) ? QStringLiteral("image")
                              : dynamic_cast<DVDFSMake *>(task.get())  ? QStringLiteral("author")
                              : dynamic_cast<DVDBurn *>(task.get())    ? QStringLiteral("burn")
                              : task                                   ? QStringLiteral("convert")
                                                                       : QString());
        };
    }

    // Drives are removed even when a test stopped early on a failed assertion, because burnerFor
    // notes the file before it makes the drive.
    void TearDown() override
    {
        for (const QString &drive : m_drives)
            DVDBurnDevice::removePseudoDrive(drive);
    }

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // EXPECT rather than ASSERT keeps the burner returned, so the test can still go on and report
    // what the run did with an invalid device.
    std::shared_ptr<DVDBurn> burnerFor(const QString &file,
                                       const DVDBurnDevice::PseudoDriveOptions &options)
    {
        m_drives << file;
        auto burner = std::make_shared<DVDBurn>();
        burner->setDevice(DVDBurnDevice::addPseudoDrive(file, options));
        EXPECT_TRUE(burner->isValid());
        return burner;
    }

    // Calls the controller's cancel, as the window's button does, as soon as when() holds. The
    // caller deletes the timer after the run.
    QTimer *cancelWhen(std::function<bool()> when)
    {
        // The timer has the controller as its parent, and it polls every 5 ms.
        auto *timer = new QTimer(&m_controller);
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, when] {
            // The condition is only tried while a workflow runs, so a condition that already holds
            // before the run cannot cancel the next one.
            if (!m_controller.workflow() || !when())
                return;
            m_controller.cancel();
            // After its first cancel the timer stops, so cancel is called once per run.
            timer->stop();
        });
        timer->start();
        return timer;
    }

    // The bar as the presenter saw it: at most 0.99 and never falling within one bar.
    void expectSteadyBar(size_t from = 0, size_t to = SIZE_MAX)
    {
        // The range is clamped to the recorded samples, and the first sample in it is compared
        // with nothing. For example, 0.1, 0.5 and then 0.4 fails at the third sample, and any
        // sample above 0.99 fails on its own.
        const auto &samples = m_presenter->samples;
        for (size_t i = from; i < std::min(to, samples.size()); ++i) {
            SCOPED_TRACE(i);
            EXPECT_GE(samples[i].progress, 0.0);
            EXPECT_LE(samples[i].progress, 0.99);
            if (i > from) {
                EXPECT_GE(samples[i].progress, samples[i - 1].progress);
            }
        }
    }

    QTemporaryDir m_dir;
    QList<PreparedTitle> m_titles;
    std::shared_ptr<RecordingPresenter> m_presenter = std::make_shared<RecordingPresenter>();
    ConvertProgressWindowController m_controller;
    QMutex m_conversionLock;
    std::shared_ptr<PreparedConversion> m_conversion;
    int m_conversionDelayMs = 0;
    QString m_conversionFailure;
    QStringList m_drives;
    QStringList m_sampleTasks;
    bool m_stillsHeldThroughout = true;
};

} // namespace

TEST_F(ConvertProgressTest, FolderModeWritesRevealsAndKeepsTheUsersOwnTempFolder)
{
    // The user's own "temp" in the output folder is neither used nor removed.
    ASSERT_TRUE(QDir().mkpath(path(QStringLiteral("out/temp"))));
    // The file sits in the controller's own temp work path. The run must leave it as it was, and
    // it must add nothing beside it.
    QFile own(path(QStringLiteral("out/temp/notes.txt")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("mine");
    own.close();

    const QString destination = path(QStringLiteral("out/Holiday"));
    const ProductionResult result = runToEnd(
        m_controller, [&] { return m_controller.burnMedia(discOf(m_titles), destination); });
    ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);
    EXPECT_TRUE(readDiscApart(destination).ok);
    // The finished folder is shown in the file viewer exactly once, and the user is asked for a
    // rating once.
    EXPECT_EQ(m_presenter->revealed, QStringList{destination});
    EXPECT_EQ(m_presenter->ratings, 1);
    EXPECT_EQ(m_presenter->opened, 1);
    EXPECT_EQ(m_presenter->closed, 1);
    EXPECT_EQ(m_presenter->statuses, QStringList{QStringLiteral("Convert Video ...")});
    EXPECT_TRUE(m_presenter->alerts.empty());
    EXPECT_EQ(readAll(own.fileName()), QByteArray("mine"));
    // Only the result and the user's folder remain in out, so no work files are left behind.
    EXPECT_EQ(entries(path(QStringLiteral("out"))),
              (QStringList{QStringLiteral("Holiday"), QStringLiteral("temp")}));
    EXPECT_EQ(entries(path(QStringLiteral("out/temp"))), QStringList{QStringLiteral("notes.txt")});
    // The controller lets go of its workflow once the run is over.
    EXPECT_EQ(m_controller.workflow(), nullptr);
    expectSteadyBar();
    EXPECT_FALSE(m_presenter->samples.empty());
    // The clip stills were held at every progress sample and are released once the run ends.
    EXPECT_TRUE(m_stillsHeldThroughout);
    EXPECT_FALSE(ClipPreviewMaker::shared().isHeld());
}

TEST_F(ConvertProgressTest, IsoModeStandsAtNineTenthsWhenImagingStartsAndNeverPassesTheTop)
{
    // mkisofs starts late enough for the bar to be sampled while it runs.
    SlowToolFolder tools;
    tools.install(QStringLiteral("mkisofs"), 0.7);
    const QString destination = path(QStringLiteral("out/Summer.iso"));
    const ProductionResult result = runToEnd(m_controller, [&] {
        return m_controller.burnIsoName(discOf(m_titles), destination, QStringLiteral("Summer"));
    });
    ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);
    EXPECT_EQ(isoVolumeName(destination), QStringLiteral("Summer"));
    EXPECT_EQ(readDiscApart(destination).titles.size(), 2);
    EXPECT_EQ(m_presenter->revealed, QStringList{destination});

    // An index of at least 1 means at least one sample came before imaging, so the jump to nine
    // tenths can be seen.
    const qsizetype firstImaging = m_sampleTasks.indexOf(QStringLiteral("image"));
    ASSERT_GE(firstImaging, 1) << qPrintable(m_sampleTasks.join(u','));
    // Nine tenths is where imaging starts, within 0.005. Conversion and authoring before it stay
    // at or below that mark.
    EXPECT_NEAR(m_presenter->samples[size_t(firstImaging)].progress, 0.9, 0.005);
    for (qsizetype i = 0; i < firstImaging; ++i)
        EXPECT_LE(m_presenter->samples[size_t(i)].progress, 0.9);
    expectSteadyBar();
    // About every 0.2 s. A tick that a busy machine delays is followed by an early one, so the
    // typical gap is what tells the timer's period.
    const auto &samples = m_presenter->samples;
    std::vector<double> gaps;
    // Counting starts at i = 2, so the gap between the first two samples is left out.
    for (size_t i = 2; i < samples.size(); ++i)
        gaps.push_back(double(samples[i].elapsedMs - samples[i - 1].elapsedMs));
    ASSERT_FALSE(gaps.empty());
    // The median gap is taken with nth_element. For example, gaps of 150, 400, 190, 210 and 50 ms
    // sort to 50, 150, 190, 210, 400. The middle one is 190, which is within 200 ± 100.
    std::nth_element(gaps.begin(), gaps.begin() + qsizetype(gaps.size() / 2), gaps.end());
    EXPECT_NEAR(gaps[gaps.size() / 2], 200.0, 100.0);
    // Only the image is left in out, with no temp folder beside it.
    EXPECT_EQ(entries(path(QStringLiteral("out"))), QStringList{QStringLiteral("Summer.iso")});
}

TEST_F(ConvertProgressTest, ACancelAnywhereLeavesNoResultAndNoWorkFile)
{
    struct Row
    {
        const char *name;
        int mode; // 0 folder, 1 image, 2 disc
        const char *slowTool;
        const char *cancelIn; // the sub-step running when the cancel comes
    };
    // Each row cancels during a different sub-step, covering all three modes.
    const std::vector<Row> rows = {
        {"in the titles", 0, nullptr, "convert"},
        {"in dvdauthor", 0, "dvdauthor", "author"},
        {"in mkisofs", 1, "mkisofs", "image"},
        {"in the burn", 2, nullptr, "burn"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        SlowToolFolder tools;
        if (row.slowTool)
            tools.install(QString::fromUtf8(row.slowTool), 1.5);
        // Only the row that cancels during title conversion slows the conversion itself, by 1500
        // ms. In the other rows conversion runs straight away, so the cancel lands in the slowed
        // tool or the burn.
        m_conversionDelayMs = row.mode == 0 && !row.slowTool ? 1500 : 0;
        // Records are cleared for each row so its checks see only its own run.
        // m_stillsHeldThroughout is not cleared and is checked once, after all the rows.
        m_presenter->clearRecords();
        m_sampleTasks.clear();
        std::shared_ptr<DVDBurn> burner;
        // Only disc mode burns, so only disc mode needs a pseudo-drive, made with default options.
        if (row.mode == 2)
            burner = burnerFor(path(QStringLiteral("drive.disc")), {});
        const QString step = QString::fromUtf8(row.cancelIn);
        // Conversion counts as running once the prepared conversion has started, and the burn once
        // the drive has received bytes. Authoring or imaging counts once the slowed tool has
        // started.
        QTimer *canceller = cancelWhen([&] {
            if (step == QStringLiteral("convert")) {
                QMutexLocker locker(&m_conversionLock);
                return m_conversion && m_conversion->started();
            }
            if (step == QStringLiteral("burn"))
                return burner && burner->burnFileSize() > 0;
            return row.slowTool && tools.started(QString::fromUtf8(row.slowTool));
        });

        // Disc mode has no destination of its own. The path is still checked to show that nothing
        // was made there.
        const QString destination
            = path(row.mode == 1 ? QStringLiteral("out/x.iso") : QStringLiteral("out/x"));
        ProductionResult result;
        if (row.mode == 2)
            result = runToEnd(m_controller, [&] {
                return m_controller.burnDvdName(discOf(m_titles), burner, QString());
            });
        else if (row.mode == 1)
            result = runToEnd(m_controller, [&] {
                return m_controller.burnIsoName(discOf(m_titles), destination, QString());
            });
        else
            result = runToEnd(m_controller, [&] {
                return m_controller.burnMedia(discOf(m_titles), destination);
            });
        // The timer is deleted before the next row, so it cannot cancel that row's run.
        delete canceller;
        EXPECT_EQ(result.state, State::Cancelled) << qPrintable(result.reason);
        EXPECT_TRUE(m_controller.isCancelled());
        EXPECT_FALSE(QFileInfo::exists(destination));
        EXPECT_TRUE(m_presenter->revealed.isEmpty());
        EXPECT_TRUE(entries(path(QStringLiteral("out"))).isEmpty())
            << qPrintable(entries(path(QStringLiteral("out"))).join(u','));
        if (row.mode == 2) {
            // The burn stopped, and the user hears that it did not finish.
            EXPECT_EQ(m_presenter->alertMessages(), QStringList{QStringLiteral("DVD Burn Failed")});
            // A stopped burn leads to no request for a rating.
            EXPECT_EQ(m_presenter->ratings, 0);
            QFile::remove(path(QStringLiteral("drive.disc")));
        } else {
            EXPECT_TRUE(m_presenter->alerts.empty());
        }
        expectSteadyBar();
        EXPECT_FALSE(ClipPreviewMaker::shared().isHeld());
    }
    EXPECT_TRUE(m_stillsHeldThroughout);
}

TEST_F(ConvertProgressTest, TwoCopiesOnAWriteOnceDriveWaitForTheNextBlankDisc)
{
    const QString drive = path(QStringLiteral("drive.disc"));
    // The second option set to true makes the drive ask for a new disc between copies, which this
    // test depends on.
    const auto burner = burnerFor(drive, {0, true});
    m_controller.setBurnDVDTimes(2);
    QByteArray image;
    int notBlankSeen = 0;
    m_presenter->onUpdate = [&](const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
                                const RecordingPresenter::Update &update) {
        // The image is caught at the first update, while the temp folder still exists, so both
        // discs can be compared with it after the run.
        if (image.isEmpty())
            image = readAll(m_controller.tempWorkPath() + QStringLiteral("/dvd.iso"));
        // After the second "not blank" update, renaming the drive's file stands in for taking the
        // disc out. The later updates then see room to burn.
        if (update.text == notBlank && ++notBlankSeen == 2) {
            // The user takes the first disc out.
            EXPECT_TRUE(QFile::rename(drive, path(QStringLiteral("disc1"))));
        }
        // The Burn button is only pressed once the update enables it.
        if (update.enabled)
            helper->alertDidEnd(BurnDVDWorkflowAlertHelper::DefaultReturn);
    };

    const ProductionResult result = runToEnd(m_controller, [&] {
        return m_controller.burnDvdName(discOf(m_titles), burner, QStringLiteral("Copies"));
    });
    ASSERT_EQ(result.state, State::Done) << qPrintable(result.reason);
    EXPECT_EQ(result.discsBurned, 2);

    ASSERT_FALSE(image.isEmpty());
    // Both copies are byte for byte the image that was made once in the temp folder.
    EXPECT_EQ(readAll(path(QStringLiteral("disc1"))), image);
    EXPECT_EQ(readAll(drive), image);
    EXPECT_EQ(isoVolumeName(drive), QStringLiteral("Copies"));
    ASSERT_EQ(m_presenter->begun.size(), 1u);
    EXPECT_EQ(m_presenter->begun[0].message, QStringLiteral("Burn DVD"));
    EXPECT_EQ(m_presenter->begun[0].defaultButton, QStringLiteral("Burn"));
    EXPECT_EQ(m_presenter->begun[0].alternateButton, QStringLiteral("Cancel"));
    // Refreshed once a second: not blank until the disc is taken out, then ready.
    QStringList texts;
    for (const auto &update : m_presenter->updates)
        texts << update.text;
    ASSERT_GE(texts.size(), 3);
    // The alert is refreshed while it waits. The disc reads as not blank twice, then as ready, and
    // only that last update enables the button.
    EXPECT_EQ(texts.mid(0, 2), (QStringList{notBlank, notBlank}));
    EXPECT_EQ(texts.last(), QStringLiteral("Ready to Burn"));
    EXPECT_TRUE(m_presenter->updates.back().enabled);
    for (size_t i = 0; i + 1 < m_presenter->updates.size(); ++i)
        EXPECT_FALSE(m_presenter->updates[i].enabled);
    EXPECT_EQ(
        m_presenter->alertMessages(),
        (QStringList{QStringLiteral("DVD Burn Success"), QStringLiteral("DVD Burn Success")}));
    EXPECT_EQ(m_presenter->statuses,
              (QStringList{QStringLiteral("Convert Video ..."), QStringLiteral("Burn DVD ...")}));
    EXPECT_TRUE(m_presenter->revealed.isEmpty());
    // Burning to disc leaves no files in out.
    EXPECT_TRUE(entries(path(QStringLiteral("out"))).isEmpty());
}

TEST_F(ConvertProgressTest, ADriveSmallerThanTheImageBurnsNothing)
{
    const QString drive = path(QStringLiteral("drive.disc"));
    // Far too small for the image of two titles.
    const auto burner = burnerFor(drive, {64 * 2048, false});
    // Two copies are asked for, but the space check fails before the first burn, so discsBurned
    // stays 0.
    m_controller.setBurnDVDTimes(2);
    const ProductionResult result = runToEnd(m_controller, [&] {
        return m_controller.burnDvdName(discOf(m_titles), burner, QString());
    });
    EXPECT_EQ(result.state, State::Failed);
    EXPECT_EQ(result.reason, QStringLiteral("DVD Disc space is not enough."));
    EXPECT_EQ(result.discsBurned, 0);
    ASSERT_EQ(m_presenter->alerts.size(), 1u);
    EXPECT_EQ(m_presenter->alerts[0].message, QStringLiteral("DVD Disc space is not enough."));
    EXPECT_EQ(m_presenter->alerts[0].informativeText,
              QStringLiteral("you can remove some video and try again."));
    EXPECT_TRUE(m_presenter->begun.empty()) << "no copies are asked for";
    // Nothing was written, so the drive's file was never created.
    EXPECT_FALSE(QFileInfo::exists(drive));
    EXPECT_EQ(m_presenter->ratings, 0);
}

TEST_F(ConvertProgressTest, DecliningACopyAsksToBeSureAndNoAsksForTheCopyAgain)
{
    const QString drive = path(QStringLiteral("drive.disc"));
    const auto burner = burnerFor(drive, {0, true});
    m_controller.setBurnDVDTimes(3);
    // Every request for the next copy is answered with Cancel, which brings up the confirmation.
    m_presenter->onUpdate = [](const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
                               const RecordingPresenter::Update &) {
        helper->alertDidEnd(BurnDVDWorkflowAlertHelper::AlternateReturn);
    };
    int confirmations = 0;
    // Only the stop confirmation is scripted. Any other alert gets the default answer.
    m_presenter->answerAlert = [&](const ProductionAlert &alert) -> qint64 {
        if (alert.message != QStringLiteral("Are you sure stop burning DVD ?"))
            return BurnDVDWorkflowAlertHelper::DefaultReturn;
        EXPECT_EQ(alert.defaultButton, QStringLiteral("YES"));
        EXPECT_EQ(alert.alternateButton, QStringLiteral("NO"));
        // "NO" the first time, "YES" the second.
        return ++confirmations == 1 ? BurnDVDWorkflowAlertHelper::AlternateReturn
                                    : BurnDVDWorkflowAlertHelper::DefaultReturn;
    };
    const ProductionResult result = runToEnd(m_controller, [&] {
        return m_controller.burnDvdName(discOf(m_titles), burner, QString());
    });
    // The first disc is burned. The second copy is asked for, and the first "NO" brings the same
    // request back. The second "YES" ends the run as cancelled with one disc burned.
    EXPECT_EQ(result.state, State::Cancelled);
    EXPECT_EQ(result.discsBurned, 1);
    EXPECT_EQ(confirmations, 2);
    EXPECT_EQ(m_presenter->begun.size(), 2u) << "the same copy asked for again";
    EXPECT_EQ(m_presenter->alertMessages(),
              (QStringList{QStringLiteral("DVD Burn Success"),
                           QStringLiteral("Are you sure stop burning DVD ?"),
                           QStringLiteral("Are you sure stop burning DVD ?")}));
}

TEST_F(ConvertProgressTest, ACancelWhileWaitingForTheNextDiscClosesTheAlert)
{
    const auto burner = burnerFor(path(QStringLiteral("drive.disc")), {0, true});
    m_controller.setBurnDVDTimes(2);
    // Cancelling from inside the first update ends the run while the alert for the next disc is
    // open.
    m_presenter->onUpdate = [this](const std::shared_ptr<BurnDVDWorkflowAlertHelper> &,
                                   const RecordingPresenter::Update &) { m_controller.cancel(); };
    const ProductionResult result = runToEnd(m_controller, [&] {
        return m_controller.burnDvdName(discOf(m_titles), burner, QString());
    });
    EXPECT_EQ(result.state, State::Cancelled);
    EXPECT_EQ(result.discsBurned, 1);
    EXPECT_EQ(m_presenter->begun.size(), 1u);
    // The open alert is closed once, by the controller rather than by a button.
    EXPECT_EQ(m_presenter->dismissed, 1);
    // No confirmation is asked for a cancel.
    EXPECT_EQ(m_presenter->alertMessages(), QStringList{QStringLiteral("DVD Burn Success")});
    EXPECT_TRUE(entries(path(QStringLiteral("out"))).isEmpty());
}

TEST_F(ConvertProgressTest, AFailedFolderRunTellsTheUserWhy)
{
    // The prepared conversion fails after its first title with this reason. That happens before
    // any imaging, so the user gets the alert for the folder step even in ISO mode.
    m_conversionFailure = QStringLiteral("the disk is full");
    const QString destination = path(QStringLiteral("out/x.iso"));
    const ProductionResult result = runToEnd(
        m_controller, [&] { return m_controller.burnIsoName(discOf(m_titles), destination, {}); });
    EXPECT_EQ(result.state, State::Failed);
    // The tool's reason reaches both the result and the alert's informative text.
    EXPECT_TRUE(result.reason.contains(QStringLiteral("the disk is full")));
    ASSERT_EQ(m_presenter->alerts.size(), 1u);
    EXPECT_EQ(m_presenter->alerts[0].message, QStringLiteral("The DVD folder could not be made."));
    EXPECT_TRUE(m_presenter->alerts[0].informativeText.contains(QStringLiteral("disk is full")));
    EXPECT_TRUE(m_presenter->revealed.isEmpty());
    // No part of the image or the work folder is left in out.
    EXPECT_TRUE(entries(path(QStringLiteral("out"))).isEmpty());
    EXPECT_TRUE(m_stillsHeldThroughout);
    EXPECT_FALSE(ClipPreviewMaker::shared().isHeld());
}

// discReadiness is a static function, so this test needs neither the fixture nor any tool.
TEST(ConvertProgressDiscReadiness, NamesWhatIsWrongWithTheDisc)
{
    installShippedStrings();
    struct Row
    {
        const char *name;
        bool present;
        bool blank;
        qint64 writable;
        QString text;
        bool ready;
    };
    // The image is 1000 bytes. The rows test writable space just at that size and just above it.
    const qint64 image = 1000;
    // A disc exactly the size of the image is not enough. Writable space must be strictly greater:
    // 1000 is refused and 1001 is ready.
    const std::vector<Row> rows = {
        {"no disc", false, false, 0, QStringLiteral("Please insert other blank DVD ."), false},
        {"not blank", true, false, 5000, notBlank, false},
        {"exactly the image's size",
         true,
         true,
         1000,
         QStringLiteral("The DVD space not enough , please insert other DVD ."),
         false},
        {"room to spare", true, true, 1001, QStringLiteral("Ready to Burn"), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto readiness = ConvertProgressWindowController::discReadiness(
            row.present, row.blank, row.writable, image);
        EXPECT_EQ(readiness.text, row.text);
        EXPECT_EQ(readiness.ready, row.ready);
    }
}
