// bench chapter-tiles: the chapter sheet on a 20-minute 1920x1080 clip with a chapter every minute:
// the seconds the main thread is held by opening the sheet (a still per tile) and then by one added
// chapter (one new still), against the ffmpeg program making the same 20 stills.

#include "BenchClip.h"
#include "app/AppExtention/Convert/MarkerItem.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");
constexpr int kMinutes = 20;
constexpr int64_t kSecond = 1000000;

class BenchMainWindow : public MainWindowControllerInterface
{
public:
    std::shared_ptr<DVDLibrary> dvd() const override { return nullptr; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return {}; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_tempDvdData; }
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override {}
    ChapterEditorWindowController *chapterEditController() const override { return editor; }

    ChapterEditorWindowController *editor = nullptr;

private:
    std::shared_ptr<TempDvdData> m_tempDvdData = std::make_shared<TempDvdData>();
};

// 20 minutes of 1920x1080 at 25 frames a second, cheaply: 70 s of a small-bitrate test picture
// with a key frame every 11 s, repeated by stream copy, so that the chapter times fall between key
// frames as they would in a person's clip. Made once, kept in benchDir().
QString longClip(QString *error)
{
    const QString dir = bench::benchDir();
    const QString minute = QDir(dir).filePath(QStringLiteral("chapter_70s_1080p.mp4"));
    const QString path = QDir(dir).filePath(QStringLiteral("chapter_20min_1080p_v2.mp4"));
    if (QFile::exists(path))
        return path;
    QString output;
    if (!bench::runProgram(QStringLiteral("ffmpeg"),
                           {"-y",
                            "-v",
                            "error",
                            "-f",
                            "lavfi",
                            "-i",
                            "testsrc=size=1920x1080:rate=25:duration=70",
                            "-c:v",
                            "libx264",
                            "-preset",
                            "ultrafast",
                            "-g",
                            "275",
                            "-b:v",
                            "300k",
                            "-pix_fmt",
                            "yuv420p",
                            minute},
                           &output)
        || !bench::runProgram(QStringLiteral("ffmpeg"),
                              {"-y",
                               "-v",
                               "error",
                               "-stream_loop",
                               "17",
                               "-i",
                               minute,
                               "-t",
                               QString::number(kMinutes * 60),
                               "-c",
                               "copy",
                               path},
                              &output)) {
        *error = output;
        QFile::remove(path);
        return QString();
    }
    return path;
}

// The ffmpeg program making a 200-point still at each time, one run per still as a person would.
double referenceSeconds(const QString &clip, const QList<int64_t> &times)
{
    const QString out = QDir(bench::benchDir()).filePath(QStringLiteral("chapter_still.png"));
    QElapsedTimer clock;
    clock.start();
    for (const int64_t t : times) {
        QString output;
        bench::runProgram(QStringLiteral("ffmpeg"),
                          {"-y",
                           "-v",
                           "error",
                           "-ss",
                           QString::number(double(t) / kSecond),
                           "-i",
                           clip,
                           "-frames:v",
                           "1",
                           "-vf",
                           "scale=200:-2",
                           out},
                          &output);
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QApplication application(argc, argv);
    platform::StringTable::install(platform::StringTable::fromFile(
        kResourcesFolder + u'/' + platform::StringTable::fileName()));

    QString why;
    const QString path = longClip(&why);
    const MediaDataRef clip = path.isEmpty() ? nullptr : MediaData::mediaDataWithPath(path);
    if (!clip || !clip->movie()) {
        std::fprintf(stderr, "bench chapter-tiles: %s\n", qPrintable(why));
        return 1;
    }
    // A chapter every minute: markers at 1 to 19 minutes; the add makes the twentieth still.
    MarkerItemList markers;
    QList<int64_t> times;
    for (int minute = 1; minute < kMinutes; ++minute) {
        auto marker = std::make_shared<MarkerItem>();
        marker->setMarkOriginTime(int64_t(minute) * 60 * kSecond);
        markers.append(marker);
        times.append(int64_t(minute) * 60 * kSecond);
    }
    clip->setMarkerArray(markers);
    const int64_t added = 95 * kSecond;
    times.append(added);

    QWidget window;
    window.show();
    auto main = std::make_shared<BenchMainWindow>();
    ChapterEditorWindowController editor(*main, &window);
    main->editor = &editor;
    ControllerFunction::setMainWndController(main);

    QElapsedTimer clock;
    clock.start();
    // The bench's clip belongs to no project: the sheet writes it as it is.
    editor.updateChapterWindowWithMedia(clip, nullptr, MessageBoxAlerts::presenter());
    const double open = double(clock.nsecsElapsed()) / 1e9;
    editor.pause();
    editor.seek(added);
    QElapsedTimer wait;
    wait.start();
    while (!editor.addMarkButtonEnable() && wait.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    clock.restart();
    editor.addMarkButtonAction();
    const double add = double(clock.nsecsElapsed()) / 1e9;
    const int stills = editor.stillsMade();
    editor.doneVideoEdit();
    ControllerFunction::setMainWndController(nullptr);

    const double ours = open + add;
    const double reference = referenceSeconds(path, times);
    std::printf("bench chapter-tiles: ours %.2f s, reference %.2f s, ratio %.2f\n",
                ours,
                reference,
                ours / reference);
    std::fprintf(
        stderr, "bench chapter-tiles: open %.2f s, add %.2f s, %d stills\n", open, add, stills);
    return 0;
}
