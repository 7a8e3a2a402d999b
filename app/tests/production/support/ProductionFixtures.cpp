/*
 * Builds and runs what the production tests need. It makes real MPEG streams for PAL and NTSC
 * titles once per process and standard, then builds a disc model whose titles report those
 * streams' chapter lengths. PreparedConversion stands in for encoding by copying the prepared
 * streams into the work folder, and a presenter records every window, alert and progress call.
 * SlowToolFolder writes wrapper scripts that delay named tools. prepare feeds palTitles and
 * ntscTitles, whose results go both to discOf and to PreparedConversion, and runToEnd drives a
 * controller until its finished signal; blocking work goes through apart, on a fresh thread joined
 * before it returns.
 */
#include "ProductionFixtures.h"

#include "Platterkit/model/DVDChapterVideo.h"
#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/DVDLibraryExtention.h"
#include "platform/StringTable.h"
#include "support/AppFakes.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/EventLoop.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>
#include <mutex>
#include <optional>
#include <thread>

namespace production_fixtures {

// isoinfo on the calling thread.
QString isoVolumeNameHere(const QString &image);

namespace {

// A chapter with a fixed length in seconds and no titles; StreamTitle adds these up to answer its
// own duration.
class StreamChapter : public QObject, public DVDChapterVideo
{
public:
    explicit StreamChapter(double seconds)
        : m_seconds(seconds)
    {}
    ObjectList titles() const override { return {}; }
    double duration() const override { return m_seconds; }

private:
    double m_seconds = 0.0;
};

} // namespace

// Each entry of chapterSeconds becomes one chapter, in the same order; warning is kept for the
// title to report.
StreamTitle::StreamTitle(const QList<double> &chapterSeconds, bool warning)
    : m_warning(warning)
{
    for (double seconds : chapterSeconds)
        m_chapters.append(std::make_shared<StreamChapter>(seconds));
}

// The title's length is the sum of its chapters, e.g. {1.0, 1.0, 1.0} gives 3.0; a title with no
// chapters gives 0.0.
double StreamTitle::duration() const
{
    double total = 0.0;
    for (const ObjectRef &chapter : m_chapters)
        total += platform::conformsTo<DVDChapterVideo>(chapter)->duration();
    return total;
}

// Makes the streams once per program and standard.
QList<PreparedTitle> prepare(bool pal, const QList<QList<double>> &chapters, QString *error)
{
    // The lock serialises callers, so two tests asking for the same standard at once build its
    // streams only once; the folder, the results and the failures live for the whole process.
    static std::mutex lock;
    // Removed when the program ends: test programs run by the hundred.
    static QTemporaryDir folder;
    static QMap<bool, QList<PreparedTitle>> made;
    static QMap<bool, QString> failures;
    std::lock_guard guard(lock);
    // A standard is built at most once: after a success or a failure, later calls get the stored
    // outcome, even if they pass a different chapter list.
    if (!made.contains(pal) && !failures.contains(pal)) {
        apart([&] {
            QList<PreparedTitle> titles;
            for (qsizetype i = 0; i < chapters.size(); ++i) {
                // A title's stream is as long as its chapters together: PAL's first title {1.0,
                // 1.0, 1.0} becomes a 3-second pal-0.mpg.
                double seconds = 0.0;
                for (double chapter : chapters[i])
                    seconds += chapter;
                const QString path
                    = folder.filePath(QStringLiteral("%1-%2.mpg").arg(pal ? "pal" : "ntsc").arg(i));
                QString failure;
                if (!testing_support::makeDvdStream(path, pal, pal, seconds, &failure)) {
                    // The first failure stops the loop and is remembered for this standard, so a
                    // partial list is never stored in made.
                    failures.insert(pal, failure);
                    break;
                }
                titles.append({path, chapters[i]});
            }
            if (!failures.contains(pal))
                made.insert(pal, titles);
        });
    }
    // error receives the stored failure, or an empty string after a success; after a failure the
    // returned list is empty.
    if (error)
        *error = failures.value(pal);
    return made.value(pal);
}

QList<PreparedTitle> palTitles(QString *error)
{
    // Two PAL titles: three 1-second chapters (3 s in all), then one 2-second chapter.
    return prepare(true, {{1.0, 1.0, 1.0}, {2.0}}, error);
}

QList<PreparedTitle> ntscTitles(QString *error)
{
    // Two NTSC titles of one chapter each, 2 s and then 1 s.
    return prepare(false, {{2.0}, {1.0}}, error);
}

// A menu-less disc with one StreamTitle per prepared title in the same order, so title i's
// duration matches stream i.
std::shared_ptr<DVDLibrary> discOf(const QList<PreparedTitle> &titles, bool pal, bool warningLast)
{
    auto dvd = std::make_shared<DVDLibrary>();
    dvd->setFormat(pal ? 1 : 0);
    dvd->setAspectType(pal ? 1 : 0);
    dvd->setNoMenu(true);
    dvd->setDvdBitrate(4000);
    ObjectList list;
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // With warningLast and three titles only i == 2 is flagged; an empty list flags none.
        const bool warning = warningLast && i == titles.size() - 1;
        list.append(std::make_shared<StreamTitle>(titles[i].chapterSeconds, warning));
    }
    dvd->setTitles(list);
    return dvd;
}

PreparedConversion::PreparedConversion(QList<PreparedTitle> titles, int delayMs)
    : m_titles(std::move(titles))
    , m_delayMs(delayMs)
{}

// Copies each prepared stream to titleN.dvd in workPath and counts each copy in m_written for
// progress(). After each copy it waits delayMs in 10 ms steps, so a cancel set during the wait
// ends it within about 10 ms.
void PreparedConversion::makeDVDVideo(const std::shared_ptr<DVDLibrary> &, const QString &workPath)
{
    m_started = true;
    bool ok = true;
    for (qsizetype i = 0; i < m_titles.size() && !m_cancelled; ++i) {
        // m_dropLast leaves the final title unwritten without marking a failure, so the run can
        // still succeed one title short.
        if (m_dropLast && i == m_titles.size() - 1)
            break;
        const QString target = QDir(workPath).filePath(QStringLiteral("title%1.dvd").arg(i));
        // QFile::copy does not overwrite, so a work folder that already holds titleN.dvd fails
        // here.
        if (!QFile::copy(m_titles[i].stream, target)) {
            m_failure = QStringLiteral("cannot write %1").arg(target);
            ok = false;
            break;
        }
        ++m_written;
        for (int waited = 0; waited < m_delayMs && !m_cancelled; waited += 10)
            QThread::msleep(10);
        // A failure set while waiting ends the run as failed after the current title.
        if (!m_failure.isEmpty()) {
            ok = false;
            break;
        }
    }
    // A cancelled run never reports success, even if every title was copied.
    m_succeeded = ok && !m_cancelled;
}

double PreparedConversion::progress() const
{
    // The fraction of titles copied, e.g. 1 of 2 gives 0.5; the max with 1 keeps an empty list at
    // 0 rather than dividing by zero.
    return double(m_written.load()) / double(std::max<qsizetype>(1, m_titles.size()));
}

void RecordingPresenter::openProgressWindow()
{
    ++opened;
    // Each opening restarts the clock that stamps progress samples.
    m_clock.start();
}

void RecordingPresenter::closeProgressWindow()
{
    ++closed;
}

void RecordingPresenter::showProgress(double progress)
{
    // A sample holds the milliseconds since the window last opened (0 if it never did) and the
    // value; onProgress sees it after it is recorded.
    samples.push_back({m_clock.isValid() ? m_clock.elapsed() : 0, progress});
    if (onProgress)
        onProgress(progress);
}

void RecordingPresenter::openAlert(const ProductionAlert &alert,
                                   const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper)
{
    alerts.push_back(alert);
    // The alert is answered at once, with answerAlert's choice or the default return, so the
    // helper's alertDidEnd runs inside this call.
    helper->alertDidEnd(answerAlert ? answerAlert(alert)
                                    : BurnDVDWorkflowAlertHelper::DefaultReturn);
}

void RecordingPresenter::beginAlert(const ProductionAlert &alert,
                                    const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper)
{
    begun.push_back(alert);
    // A begun alert also records its first text and button state as an update, so updates holds
    // the initial state followed by later changes.
    updateAlert(helper, alert.informativeText, alert.defaultButtonEnabled);
}

void RecordingPresenter::updateAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &helper,
                                     const QString &informativeText,
                                     bool defaultButtonEnabled)
{
    const Update update{informativeText, defaultButtonEnabled};
    updates.push_back(update);
    if (onUpdate)
        onUpdate(helper, update);
}

void RecordingPresenter::dismissAlert(const std::shared_ptr<BurnDVDWorkflowAlertHelper> &)
{
    ++dismissed;
}

void RecordingPresenter::clearRecords()
{
    // Only the records are reset; onProgress, onUpdate and answerAlert stay as they were set.
    opened = closed = ratings = dismissed = 0;
    statuses.clear();
    revealed.clear();
    alerts.clear();
    begun.clear();
    updates.clear();
    samples.clear();
}

QStringList RecordingPresenter::alertMessages() const
{
    QStringList messages;
    for (const ProductionAlert &alert : alerts)
        messages << alert.message;
    return messages;
}

SlowToolFolder::SlowToolFolder()
{
    // Whether the variable was set, and its value, are kept so the destructor can restore it or
    // unset it; while this object lives, the variable names its temporary folder.
    m_hadPrevious = qEnvironmentVariableIsSet("DISCWRIGHT_TOOLS_DIR");
    m_previous = qgetenv("DISCWRIGHT_TOOLS_DIR");
    qputenv("DISCWRIGHT_TOOLS_DIR", QFile::encodeName(m_folder.path()));
}

SlowToolFolder::~SlowToolFolder()
{
    if (m_hadPrevious)
        qputenv("DISCWRIGHT_TOOLS_DIR", m_previous);
    else
        qunsetenv("DISCWRIGHT_TOOLS_DIR");
}

// Writes a shell wrapper named after tool that touches tool.started, sleeps delaySeconds, then
// execs the tool from /usr/bin with the same arguments. The mark is removed first, so started()
// reports only runs after this install.
void SlowToolFolder::install(const QString &tool, double delaySeconds)
{
    const QString real = QStringLiteral("/usr/bin/") + tool;
    const QString mark = m_folder.filePath(tool + QStringLiteral(".started"));
    QFile::remove(mark);
    // dvdauthor and spumux get an environment of VIDEO_FORMAT alone: absolute paths only.
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "/usr/bin/touch '%1'\n"
                                          "/bin/sleep %2\n"
                                          "exec '%3' \"$@\"\n")
                               .arg(mark)
                               .arg(delaySeconds)
                               .arg(real);
    QFile file(m_folder.filePath(tool));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(script.toUtf8());
    file.close();
    // Owner execute permission lets the script be run as the tool itself.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

bool SlowToolFolder::started(const QString &tool) const
{
    return QFile::exists(m_folder.filePath(tool + QStringLiteral(".started")));
}

// Runs isoinfo on a separate thread joined before returning; the name is empty when isoinfo fails
// or prints no volume id.
QString isoVolumeName(const QString &image)
{
    QString name;
    apart([&] { name = isoVolumeNameHere(image); });
    return name;
}

testing_support::DiscInfo readDiscApart(const QString &path)
{
    testing_support::DiscInfo info;
    apart([&] { info = testing_support::readDisc(path); });
    return info;
}

// The connection is made before start() is called, so a run that ends inside start() is still
// caught; the event loop then spins until a result arrives or timeoutMs passes.
ProductionResult runToEnd(ConvertProgressWindowController &controller,
                          const std::function<bool()> &start,
                          int timeoutMs)
{
    std::optional<ProductionResult> result;
    const QMetaObject::Connection connection
        = QObject::connect(&controller,
                           &ConvertProgressWindowController::finished,
                           &controller,
                           [&result](const ProductionResult &ended) { result = ended; });
    const bool started = start();
    if (started)
        fixtures::spinUntil([&result] { return result.has_value(); }, timeoutMs);
    // Disconnecting keeps a later finished signal from writing to result after it is gone.
    QObject::disconnect(connection);
    // A refused start and a timeout both become Failed results with their own message and 0 as the
    // third field.
    if (!started)
        return {ProductionResult::State::Failed, QStringLiteral("the run did not start"), 0};
    if (!result)
        return {ProductionResult::State::Failed, QStringLiteral("the run did not end in time"), 0};
    return *result;
}

// Blocks until work ends on its own thread, so anything work captures by reference outlives it.
void apart(const std::function<void()> &work)
{
    std::thread thread(work);
    thread.join();
}

QString isoVolumeNameHere(const QString &image)
{
    QProcess isoinfo;
    isoinfo.start(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), image});
    // A run that takes longer than 30 seconds or exits non-zero gives an empty name.
    if (!isoinfo.waitForFinished(30000) || isoinfo.exitCode() != 0)
        return {};
    const QString text = QString::fromUtf8(isoinfo.readAllStandardOutput());
    // Multiline mode lets ^ and $ find the "Volume id:" line anywhere in the output; the first
    // such line wins and its value is trimmed.
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^Volume id: ?(.*)$"),
                                                             QRegularExpression::MultilineOption)
                                              .match(text);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

void ShippedApplication::SetUp()
{
    app_testing::application();
    // The library hooks use the build's resources; the shipped strings are loaded only when
    // m_withStrings is set.
    DVDLibraryExtention::install(QStringLiteral(DW_BINARY_DIR "/resources"));
    if (m_withStrings)
        installShippedStrings();
}

void installShippedStrings()
{
    platform::StringTable::install(platform::StringTable::fromFile(
        QStringLiteral(DW_BINARY_DIR "/resources/Localizable.plist")));
}

// Returns the first listed tool that cannot be found on PATH, or an empty string when all of them
// are found.
QString missingTool(std::initializer_list<const char *> tools)
{
    for (const char *tool : tools) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QString::fromLatin1(tool);
    }
    return QString();
}

void expectDiscTitles(const testing_support::DiscInfo &disc, bool pal, const QList<double> &lengths)
{
    // ASSERT stops here on a count mismatch, before the loop indexes titles that may not exist.
    ASSERT_EQ(disc.titles.size(), lengths.size());
    for (qsizetype i = 0; i < lengths.size(); ++i) {
        // Labels each failure below with the title's index.
        SCOPED_TRACE(i);
        EXPECT_EQ(disc.titles[i].format, pal ? QStringLiteral("PAL") : QStringLiteral("NTSC"));
        EXPECT_EQ(disc.titles[i].aspect, pal ? QStringLiteral("16/9") : QStringLiteral("4/3"));
        EXPECT_EQ(disc.titles[i].width, 720);
        EXPECT_EQ(disc.titles[i].height, pal ? 576 : 480);
        // A length may be off by 0.04 s: 2.0 accepts 1.96 to 2.04.
        EXPECT_NEAR(disc.titles[i].lengthSeconds, lengths[i], 0.04);
    }
}

} // namespace production_fixtures
