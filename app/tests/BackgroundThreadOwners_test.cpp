// Who may own a thread in the application: the job runner, the title import's helpers (which the
// import's own job owns and joins) and the production run with its workers. Everything else
// starts its background work as a job, so that a window never joins one and an exit waits for
// all of them. The engine libraries keep their own queues and are not read here.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Source files, relative to the tree, that may own a thread, and why.
const QSet<QString> &allowedOwners()
{
    static const QSet<QString> files{
        // The runner itself.
        QStringLiteral("app/AppExtention/Function/JobRunner.h"),
        QStringLiteral("app/AppExtention/Function/JobRunner.cpp"),
        // Helpers that read files side by side inside the import's job.
        QStringLiteral("app/AppExtention/TitleImport.cpp"),
        // The production run waits for a person's answers; its window owns and joins it.
        QStringLiteral("app/production/ConvertProgressWindowController.h"),
        QStringLiteral("app/production/ConvertProgressWindowController.cpp"),
        // The production run's encoders, joined before the run goes on.
        QStringLiteral("app/production/MakeDVDVideo.cpp"),
        // The quit's last resort: it must run while the main thread is stuck, so it cannot be a
        // job that the main thread would have to join.
        QStringLiteral("app/AppExtention/Function/QuitWatchdog.h"),
        QStringLiteral("app/AppExtention/Function/QuitWatchdog.cpp"),
    };
    return files;
}

// What a line says without its line comment.
QString codeOf(const QString &line)
{
    const qsizetype comment = line.indexOf(QStringLiteral("//"));
    return comment < 0 ? line : line.left(comment);
}

TEST(BackgroundThreadOwners, NoThreadIsStartedOrDetachedOutsideTheRunnerAndTheProductionRun)
{
    // A thread object (not its static helpers), another library's pool, or a thread let go.
    const QRegularExpression owner(QStringLiteral(
        R"(std::j?thread(?!::)|QThreadPool|QtConcurrent|new\s+QThread|public\s+QThread|)"
        R"(QThread::create|pthread_create|\.detach\s*\(\))"));
    ASSERT_TRUE(owner.isValid());
    QStringList found;
    int scanned = 0;
    for (const QString &folder : {QStringLiteral("app"), QStringLiteral("platform")}) {
        const QString root = QStringLiteral(DW_SOURCE_DIR "/") + folder;
        QDirIterator files(root,
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = path.mid(qsizetype(sizeof(DW_SOURCE_DIR)));
            if (relative.contains(QStringLiteral("/tests/")) || allowedOwners().contains(relative))
                continue;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(path);
            ++scanned;
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            for (qsizetype i = 0; i < lines.size(); ++i) {
                if (owner.match(codeOf(lines[i])).hasMatch())
                    found << QStringLiteral("%1:%2: %3")
                                 .arg(relative)
                                 .arg(i + 1)
                                 .arg(lines[i].trimmed());
            }
        }
    }
    EXPECT_GT(scanned, 100);
    EXPECT_TRUE(found.isEmpty()) << qPrintable(found.join(u'\n'));
}

TEST(BackgroundThreadOwners, EveryAllowedOwnerStillExists)
{
    // A file renamed or gone would leave its exemption covering nothing, or a new file.
    for (const QString &relative : allowedOwners())
        EXPECT_TRUE(QFile::exists(QStringLiteral(DW_SOURCE_DIR "/") + relative))
            << qPrintable(relative);
}

} // namespace
