// The burner with a drive whose answers are held, as a real drive holds them for seconds: whoever
// waits, it is never the main thread, and a cancel never waits for the drive.

#include "Platterkit/burn/DVDBurn.h"
#include "Platterkit/burn/DVDBurnAnswerLatch.h"
#include "platform/MainThread.h"
#include "testsupport/EventLoop.h"
#include "testsupport/WaitUntil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <thread>

namespace {

using fixtures::application;

constexpr int kBurnLimitMs = 60000;

class DVDBurnHeldAnswers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        ASSERT_TRUE(m_dir.isValid());
        m_latch = std::make_shared<DVDBurnAnswerLatch>();
        DVDBurnDevice::PseudoDriveOptions options;
        options.answerLatch = m_latch;
        m_drive = DVDBurnDevice::addPseudoDrive(path("blank.disc"), options);
    }

    void TearDown() override
    {
        m_latch->release();
        DVDBurnDevice::removePseudoDrive(path("blank.disc"));
    }

    QString path(const char *name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QString makeImage(const char *name, qint64 bytes)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(bytes));
        return file.fileName();
    }

    // Whether a call posted to the main thread now runs within timeoutMs.
    static bool mainThreadRuns(int timeoutMs = 2000)
    {
        auto ran = std::make_shared<bool>(false);
        platform::postToMainThread(QCoreApplication::instance(), [ran] { *ran = true; });
        return fixtures::spinUntil([&] { return *ran; }, timeoutMs);
    }

    bool answersWaiting() const
    {
        return fixtures::waitUntil([&] { return m_latch->waiting() > 0; }, 5000);
    }

    QTemporaryDir m_dir;
    std::shared_ptr<DVDBurnAnswerLatch> m_latch;
    DVDBurnDeviceRef m_drive;
};

} // namespace

TEST_F(DVDBurnHeldAnswers, AScanAndATakingAnswerLaterWhileTheMainThreadRuns)
{
    DVDBurn burner;
    QObject receiver;
    m_latch->hold();
    struct Answer
    {
        bool listed = false;
        bool valid = false;
    };
    std::optional<Answer> answer;
    const DVDBurnDeviceRef drive = m_drive;
    burner.whenDone(
        &receiver,
        [&burner, drive] {
            Answer found;
            for (const DVDBurnDeviceRef &device : burner.devices())
                found.listed = found.listed || device->address() == drive->address();
            burner.setDevice(drive);
            found.valid = burner.isValid();
            return found;
        },
        [&answer](Answer found) { answer = found; });
    ASSERT_TRUE(answersWaiting());
    EXPECT_TRUE(mainThreadRuns());
    EXPECT_FALSE(answer.has_value());
    // The scan passes, then the taking waits in its turn.
    m_latch->release();
    ASSERT_TRUE(fixtures::spinUntil([&] { return answer.has_value(); }, 10000));
    EXPECT_TRUE(answer->listed);
    EXPECT_TRUE(answer->valid);
}

TEST_F(DVDBurnHeldAnswers, AnAnswerForAReceiverThatWentIsDropped)
{
    DVDBurn burner;
    auto receiver = std::make_unique<QObject>();
    m_latch->hold();
    bool delivered = false;
    burner.whenDone(
        receiver.get(),
        [&burner] { return burner.devices().size(); },
        [&delivered](qsizetype) { delivered = true; });
    ASSERT_TRUE(answersWaiting());
    receiver.reset();
    m_latch->release();
    EXPECT_TRUE(fixtures::spinUntilPostedCallsHaveRun());
    // Asked after the dropped answer, so its own answer comes after it.
    EXPECT_FALSE(burner.devices().isEmpty());
    EXPECT_TRUE(fixtures::spinUntilPostedCallsHaveRun());
    EXPECT_FALSE(delivered);
}

TEST_F(DVDBurnHeldAnswers, AProductionThreadWaitsForTheDriveAndNeverForTheMainThread)
{
    const QString image = makeImage("disc.iso", 64 * 2048);
    DVDBurn burner;
    burner.setDevice(m_drive);
    ASSERT_TRUE(burner.isValid());
    m_latch->hold();
    std::atomic<int> started = -1;
    std::thread production([&] {
        burner.prepareForBurn();
        started = burner.burnISOPath(image) ? 1 : 0;
        fixtures::waitUntil([&] { return burner.isFinished() || burner.isFailed(); }, kBurnLimitMs);
    });
    ASSERT_TRUE(answersWaiting());
    // The production thread waits at the drive; the main thread is free meanwhile.
    EXPECT_TRUE(mainThreadRuns());
    EXPECT_EQ(started, -1);
    m_latch->release();
    // No event loop runs while this thread waits: nothing of the burn needs the main thread.
    const bool ended = fixtures::waitUntil(
        [&] { return started != -1 && (burner.isFinished() || burner.isFailed()); }, kBurnLimitMs);
    production.join();
    ASSERT_TRUE(ended);
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(burner.isFinished()) << qPrintable(burner.lastError());
    EXPECT_EQ(QFileInfo(path("blank.disc")).size(), 64 * 2048);
}

TEST_F(DVDBurnHeldAnswers, CancelReturnsAtOnceWhileTheDriveHoldsItsAnswers)
{
    DVDBurn burner;
    burner.setDevice(m_drive);
    ASSERT_TRUE(burner.isValid());
    // A new burn takes the drive afresh; the drive holds that answer.
    m_latch->hold();
    std::thread production([&] { burner.prepareForBurn(); });
    ASSERT_TRUE(answersWaiting());
    QElapsedTimer cancelling;
    cancelling.start();
    burner.cancel();
    EXPECT_LT(cancelling.elapsed(), 1000);
    EXPECT_TRUE(mainThreadRuns());
    m_latch->release();
    production.join();
    EXPECT_TRUE(burner.isDeviceFree());
    EXPECT_TRUE(burner.isValid());
}

TEST_F(DVDBurnHeldAnswers, ASlowDriveTakesItsDelayForEachAnswer)
{
    m_latch->setDelayMs(300);
    DVDBurn burner;
    QElapsedTimer taking;
    taking.start();
    burner.setDevice(m_drive);
    // Taking the drive and learning its disc: two answers.
    EXPECT_GE(taking.elapsed(), 600);
    EXPECT_TRUE(burner.isValid());
}
