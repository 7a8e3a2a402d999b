// The record of production work folders: what a run killed before its end left in the person's
// folders goes at the next start or at the next run into the same folder, and nothing without
// the program's marker is ever removed.

#include "app/production/WorkFolder.h"
#include "app/production/WorkFolderLock.h"
#include "app/production/WorkFolderRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <iostream>
#include <signal.h>

using namespace Discwright;

namespace {

const char *const holderOutputVariable = "DW_WORK_FOLDER_HOLDER_OUTPUT";

class WorkFolderRecordTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid() && m_dir.isValid());
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "work-folder-record-test";
            static char *argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QSettings().clear();
    }

    QString folder(const QString &name, bool marked)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(QDir().mkpath(path + "/dvd-flow.dir"));
        QFile big(path + "/dvd-flow.dir/VTS_01_1.VOB");
        EXPECT_TRUE(big.open(QIODevice::WriteOnly));
        if (marked) {
            EXPECT_TRUE(WorkFolderRecord::record(path));
        }
        return path;
    }

    // A note as a process that is gone left it: a finished child's process id.
    static void noteOfADeadRun(const QString &path)
    {
        QProcess child;
        child.start("sleep", {"0.1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        const qint64 pid = child.processId();
        ASSERT_TRUE(child.waitForFinished(10000));
        QSettings settings;
        QStringList notes = settings.value("ProductionWorkFolders").toStringList();
        notes.append(QStringLiteral("%1:%2").arg(pid).arg(path));
        settings.setValue("ProductionWorkFolders", notes);
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_dir;
};

TEST_F(WorkFolderRecordTest, ARunNotesItsFolderUntilItsEnd)
{
    const QString work = folder("out/temp", true);
    EXPECT_TRUE(QFileInfo(work + "/" + WorkFolderRecord::markerName()).isFile());
    EXPECT_EQ(WorkFolderRecord::recorded(), QStringList({QDir::cleanPath(work)}));
    // A live run's folder is no leftover, neither at a start nor for a run beside it.
    EXPECT_EQ(WorkFolderRecord::removeRecordedLeftovers(), 0);
    EXPECT_EQ(WorkFolderRecord::removeMarkedLeftovers(m_dir.filePath("out/temp")), 0);
    EXPECT_TRUE(QFileInfo(work).isDir());
    WorkFolderRecord::clear(work);
    EXPECT_TRUE(WorkFolderRecord::recorded().isEmpty());
}

// Regression: a production killed by SIGTERM left its work files in the output folder, and a later
// successful run left them there too.
TEST_F(WorkFolderRecordTest, AStartRemovesTheMarkedFoldersOfRunsThatAreGone)
{
    const QString killed = folder("first/temp", true);
    WorkFolderRecord::clear(killed);
    noteOfADeadRun(killed);
    // Noted, but the person's own folder now: no marker, so it stays.
    const QString own = folder("second/temp", false);
    noteOfADeadRun(own);

    EXPECT_EQ(WorkFolderRecord::removeRecordedLeftovers(), 1);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo(own + "/dvd-flow.dir").isDir());
    EXPECT_TRUE(WorkFolderRecord::recorded().isEmpty());
}

TEST_F(WorkFolderRecordTest, ARunIntoTheSameFolderRemovesMarkedLeftoversOnly)
{
    const QString leftover = folder("out/temp", true);
    const QString second = folder("out/temp-2", true);
    // Killed runs whose notes were lost (a settings file reset, another machine).
    WorkFolderRecord::clear(leftover);
    WorkFolderRecord::clear(second);
    const QString own = folder("out/temp-1", false);
    const QString other = folder("out/temporary", true);
    WorkFolderRecord::clear(other);

    EXPECT_EQ(WorkFolderRecord::removeMarkedLeftovers(m_dir.filePath("out/temp")), 2);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_TRUE(QFileInfo(other).isDir()) << "not a name the run would take";
}

TEST_F(WorkFolderRecordTest, AFolderHeldByALiveRunIsNoLeftoverWhateverTheNotesSay)
{
    WorkFolderLock hold;
    const QString output = m_dir.filePath("out");
    const QString held = WorkFolderRecord::makeRecorded(output + "/temp", "unused", "dir", hold);
    ASSERT_EQ(held, QDir::cleanPath(output + "/temp")) << "the plain name while it is free";
    EXPECT_TRUE(WorkFolderLock::isHeld(held + "/" + WorkFolderRecord::markerName()));
    // As another user's process sees it: no note of the run at all.
    QSettings().clear();
    EXPECT_EQ(WorkFolderRecord::removeRecordedLeftovers(), 0);
    EXPECT_EQ(WorkFolderRecord::removeMarkedLeftovers(output + "/temp"), 0);
    EXPECT_TRUE(QFileInfo(held + "/" + WorkFolderRecord::markerName()).isFile());

    WorkFolderLock second;
    const QString beside
        = WorkFolderRecord::makeRecorded(output + "/temp", "unused", "dir", second);
    EXPECT_EQ(beside, QDir::cleanPath(output + "/temp-1"));
    EXPECT_TRUE(QFileInfo(held).isDir());

    // Once its run is gone (the lock goes with its process), it is a leftover like any other.
    hold.release();
    EXPECT_FALSE(WorkFolderLock::isHeld(held + "/" + WorkFolderRecord::markerName()));
    EXPECT_EQ(WorkFolderRecord::removeMarkedLeftovers(output + "/temp"), 1);
    EXPECT_FALSE(QFileInfo::exists(held));
    EXPECT_TRUE(QFileInfo(beside).isDir()) << "still held by the second run";
}

// The child: a run of another program instance, with its own HOME, TMPDIR and settings, making its
// work folder in the shared output folder. It says "made <path>" and holds the folder until a line
// comes on its standard input, then ends its run as a run does (the folder removed, the note
// dropped, the lock let go) and says "ended".
TEST_F(WorkFolderRecordTest, Holder)
{
    const QString output = qEnvironmentVariable(holderOutputVariable);
    if (output.isEmpty())
        GTEST_SKIP() << "started by TwoInstancesIntoOneOutputFolder only";
    WorkFolderLock hold;
    QString error;
    const QString made
        = WorkFolderRecord::makeRecorded(output + "/temp", "unused", "dir", hold, &error);
    ASSERT_FALSE(made.isEmpty()) << error.toStdString();
    std::printf("made %s\n", qPrintable(made));
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    EXPECT_TRUE(WorkFolder::removeItem(made));
    WorkFolderRecord::clear(made);
    hold.release();
    std::printf("ended\n");
    std::fflush(stdout);
}

// Regression: a second instance (other HOME and TMPDIR, so other settings) deleted the first run's
// live "temp", because it trusted only the runs its own settings noted; the first run then failed
// and its clean-up deleted the second run's folder of the same name.
TEST_F(WorkFolderRecordTest, TwoInstancesIntoOneOutputFolder)
{
    const QString output = m_dir.filePath("shared output");
    ASSERT_TRUE(QDir().mkpath(output));
    QTemporaryDir otherHome;
    ASSERT_TRUE(otherHome.isValid());
    ASSERT_TRUE(QDir(otherHome.path()).mkpath("tmp"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(holderOutputVariable, output);
    environment.insert("HOME", otherHome.path());
    environment.insert("TMPDIR", otherHome.path() + "/tmp");
    environment.insert("XDG_CONFIG_HOME", otherHome.path() + "/config");
    // Starts a holder; answers the folder it made, once it says so.
    const auto startHolder = [&](QProcess &holder) {
        holder.setProcessEnvironment(environment);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(),
                     {"--gtest_filter=WorkFolderRecordTest.Holder"});
        EXPECT_TRUE(holder.waitForStarted(30000));
        const QRegularExpression made("^made (.*)$", QRegularExpression::MultilineOption);
        QString said;
        QElapsedTimer clock;
        clock.start();
        while (!made.match(said).hasMatch() && holder.state() == QProcess::Running
               && clock.elapsed() < 60000) {
            holder.waitForReadyRead(200);
            said += QString::fromUtf8(holder.readAllStandardOutput());
        }
        return made.match(said).captured(1).toStdString();
    };

    QProcess first;
    const QString firstFolder = QDir::cleanPath(output + "/temp");
    ASSERT_EQ(startHolder(first), firstFolder.toStdString());

    // This process is the second instance: its settings know nothing of the first run.
    WorkFolderLock hold;
    QString error;
    const QString second
        = WorkFolderRecord::makeRecorded(output + "/temp", "unused", "dir", hold, &error);
    EXPECT_EQ(second.toStdString(), QDir::cleanPath(output + "/temp-1").toStdString())
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(firstFolder + "/" + WorkFolderRecord::markerName()).isFile())
        << "the first run's live folder was removed";

    // The first run ends: it removes its own folder and nothing else.
    first.write("end\n");
    ASSERT_TRUE(first.waitForFinished(30000));
    EXPECT_TRUE(first.readAllStandardOutput().contains("ended"));
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(firstFolder));
    EXPECT_TRUE(QFileInfo(second + "/" + WorkFolderRecord::markerName()).isFile());

    // A run killed where it stood leaves its folder unheld: the next run there removes it.
    QProcess killed;
    ASSERT_EQ(startHolder(killed), firstFolder.toStdString());
    ::kill(pid_t(killed.processId()), SIGKILL);
    ASSERT_TRUE(killed.waitForFinished(30000));
    EXPECT_TRUE(QFileInfo(firstFolder).isDir());
    WorkFolderLock third;
    EXPECT_EQ(
        WorkFolderRecord::makeRecorded(output + "/temp", "unused", "dir", third).toStdString(),
        firstFolder.toStdString());
    EXPECT_TRUE(QFileInfo(second).isDir());
}

} // namespace
