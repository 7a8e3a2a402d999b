// bench editor-preview: the video editor's preview of a 1920x1080 25 fps H.264 clip with a crop,
// colour changes and a subtitle. (1) Free-running, the preview's own path: the engine decodes the
// next frame, the edits are composed and drawn into 960x540 at that size; the frames per second
// against the clip's 25, and the PSNR of a shown frame against the full-size picture scaled down
// by averaging, beside the full-size picture scaled by the painter. (2) The editor sheet playing
// for 10 s: the share of the 0.05 s ticks that found a new frame.

#include "BenchClip.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/View/COMVEPreviewComposer.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cmath>
#include <cstdio>

namespace {

const QString kResourcesFolder = QStringLiteral(DW_BINARY_DIR "/resources");
constexpr QSize kShown(960, 540);
constexpr int kFrames = 250;

class BenchMainWindow : public MainWindowControllerInterface
{
public:
    std::shared_ptr<DVDLibrary> dvd() const override { return nullptr; }
    QList<std::shared_ptr<TempEditData>> tempDataArray() const override { return {}; }
    std::shared_ptr<TempDvdData> tempDvdData() const override { return m_tempDvdData; }
    QString pathForResourcePath(const QString &) const override { return {}; }
    MenuEditControllerInterface *menuEditController() const override { return nullptr; }
    void changeCapacityValue() override {}

private:
    std::shared_ptr<TempDvdData> m_tempDvdData = std::make_shared<TempDvdData>();
};

// The clip's edits: a centred crop, warmer colours and a subtitle over the whole clip.
bool editClip(const MediaDataRef &clip, QString *why)
{
    const auto movie = clip->ffmovie();
    movie->setCropRect(QRectF(160, 90, 1600, 900));
    movie->setSaturation(0.7f);
    movie->setBrightness(0.6f);
    const QString srt = QDir(bench::benchDir()).filePath(QStringLiteral("editor_preview.srt"));
    QFile file(srt);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = QStringLiteral("cannot write %1").arg(srt);
        return false;
    }
    file.write("1\n00:00:00,000 --> 00:00:12,000\nA subtitle over the whole clip\n");
    file.close();
    if (!movie->openSubtitle(srt)) {
        *why = QStringLiteral("the subtitle does not open");
        return false;
    }
    return true;
}

double psnr(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGBA8888);
    const QImage y = b.convertToFormat(QImage::Format_RGBA8888);
    if (x.size() != y.size() || x.isNull())
        return 0.0;
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 4; ++i) {
            if (i % 4 == 3)
                continue;
            const double d = double(p[i]) - double(q[i]);
            sum += d * d;
        }
    }
    const double mse = sum / (double(x.width()) * x.height() * 3.0);
    return mse <= 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// Each shown pixel the mean of the 2x2 full-size pixels it covers.
QImage halved(const QImage &full)
{
    const QImage source = full.convertToFormat(QImage::Format_RGBA8888);
    QImage out(source.width() / 2, source.height() / 2, QImage::Format_RGBA8888);
    for (int y = 0; y < out.height(); ++y) {
        const uchar *a = source.constScanLine(2 * y);
        const uchar *b = source.constScanLine(2 * y + 1);
        uchar *o = out.scanLine(y);
        for (int x = 0; x < out.width() * 4; ++x) {
            const int c = (x / 4) * 8 + x % 4;
            o[x] = uchar((a[c] + a[c + 4] + b[c] + b[c + 4] + 2) / 4);
        }
    }
    return out;
}

QImage shownPicture(const LMMovieImage &frame)
{
    return COMVEPreviewComposer::compose(frame.currentEffectImage(), frame.outputSize(), kShown);
}

struct FreeRunning
{
    double fps = 0;
    double oursDb = 0;
    double paintedDb = 0;
};

FreeRunning freeRunning(const MediaDataRef &clip)
{
    const auto movie = clip->ffmovie();
    movie->seek(0);
    std::shared_ptr<LMMovieImage> frame;
    const auto decode = [&](int64_t t) {
        movie->decodeImageAtTimeActionWaitUntilDone(
            t, [&](const std::shared_ptr<LMMovieImage> &image) { frame = image; }, true);
    };
    FreeRunning figures;
    QElapsedTimer clock;
    clock.start();
    int shown = 0;
    for (int i = 0; i < kFrames; ++i) {
        decode(int64_t(i) * 40000);
        if (frame && !shownPicture(*frame).isNull())
            ++shown;
    }
    figures.fps = shown / (double(clock.nsecsElapsed()) / 1e9);

    decode(2 * 1000000);
    if (!frame)
        return figures;
    const QSizeF size = frame->outputSize();
    const QImage full = Reelsmith::imaging::renderToImage(frame->currentEffectImage(),
                                                          QRect(QPoint(0, 0), size.toSize()));
    const QImage truth = halved(full.scaled(kShown * 2));
    figures.oursDb = psnr(shownPicture(*frame), truth);
    figures.paintedDb
        = psnr(full.scaled(kShown, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), truth);
    return figures;
}

// The sheet playing the clip for 10 s; the share of 0.05 s ticks that found a new frame.
double tickShare(BenchMainWindow &main, const MediaDataRef &clip)
{
    QWidget window;
    window.resize(1600, 900);
    window.show();
    COMVideoEditorWindowController editor(main, &window);
    editor.resize(1600, 900);
    editor.updateWindowWithMedia(clip);
    QElapsedTimer warm;
    warm.start();
    while (editor.player()->currentFrameImage().isNull() && warm.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    int ticks = 0;
    int fresh = 0;
    const int64_t startTime = editor.player()->currentTime();
    // A frame is told apart by its time in the clip: the composed picture is a new object at
    // every call, so its address says nothing (and a freed one may come back at the same place).
    const auto shownFrameTime = [&] {
        const auto image = editor.player()->currentMovieImage();
        return image ? image->frameTime() : INT64_MIN;
    };
    int64_t last = shownFrameTime();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        const int64_t now = shownFrameTime();
        if (now != INT64_MIN && now != last)
            ++fresh;
        last = now;
    });
    QElapsedTimer clock;
    clock.start();
    ticker.start(50);
    while (clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    std::fprintf(stderr,
                 "bench editor-preview: %.1f s played, %d of %d ticks with a new frame\n",
                 double(editor.player()->currentTime() - startTime) / 1e6,
                 fresh,
                 ticks);
    editor.doneVideoEdit();
    return ticks > 0 ? double(fresh) / ticks : 0.0;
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
    const QString path = bench::fullHdClip(&why);
    const MediaDataRef clip = path.isEmpty() ? nullptr : MediaData::mediaDataWithPath(path);
    if (!clip || !clip->ffmovie() || !editClip(clip, &why)) {
        std::fprintf(stderr, "bench editor-preview: %s\n", qPrintable(why));
        return 1;
    }
    const FreeRunning figures = freeRunning(clip);
    BenchMainWindow main;
    const double share = tickShare(main, clip);
    std::printf("bench editor-preview: ours %.1f fps, reference 25.0 fps, ratio %.2f, quality %.2f "
                "vs %.2f dB\n",
                figures.fps,
                figures.fps / 25.0,
                figures.oursDb,
                figures.paintedDb);
    std::printf("bench editor-preview ticks: ours %.2f share, reference 1.00 share, ratio %.2f\n",
                share,
                share);
    return 0;
}
