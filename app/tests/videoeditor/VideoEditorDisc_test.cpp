// What the video editor sets reaches the disc: several clips edited through the sheet are burned
// to one DVD folder, read back with lsdvd, each title taken out with libdvdread and its pictures
// and sound decoded by the ffmpeg program: kept segments, the audio track (one or all) and the
// volume, a turn, a flip and a crop (and the cropped title's picture on the menu), a picture
// watermark at half opacity and burned-in subtitles read from UTF-8, Shift JIS and GB 18030.

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/subpicture/DVDMenuMake.h"
#include "Reelsmith/frames/LMPictureSettings.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/MediaFixtures.h"
#include "testsupport/ProbeFixtures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace shell_testing;

namespace {

// Drives the main window and the video editor sheet the way a user would, then burns a DVD folder
// and checks what reached it with external tools. The fixture builds a fresh project and main
// window controller for each test, registers that controller globally and reaches the editor sheet
// through it. Each test makes source clips from ffmpeg's lavfi inputs in a temporary folder,
// imports copies of them, changes each one between opening the sheet and pressing Done, then
// presses Burn, fills in the burn sheet and waits for the production to end. Each burned title is
// then extracted and compared by pixel colour, by PSNR against the source, and by band-limited
// sound levels.
constexpr int64_t kSecond = 1000000;

class VideoEditorDisc : public ::testing::Test
{
protected:
    // The application object must exist before any widget is made, and the resources folder must
    // be set before the controller loads its pictures. The controller is registered globally so
    // that ControllerFunction can hand back the editor sheet that belongs to it.
    void SetUp() override
    {
        application();
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        editor = ControllerFunction::com_videoEditController();
        // A fatal assertion here stops the test before any step dereferences a null editor.
        ASSERT_TRUE(editor);
    }
    // Undoes SetUp in reverse order. The global pointer is cleared before the controller is
    // released, so no global lookup can reach a destroyed controller.
    void TearDown() override
    {
        // A failed assertion inside edit can leave the sheet open; it is closed here so that it
        // does not outlive its controller.
        if (editor && editor->isVisible())
            editor->doneVideoEdit();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
        ApplicationImage::setResourcesFolder(QString());
    }

    // Runs ffmpeg with args and the output path appended as its last argument, inside the
    // temporary folder. A failed run is recorded as a non-fatal failure that prints ffmpeg's error
    // text. The path is returned either way, so later steps fail on a missing file instead of the
    // test stopping here.
    QString make(const QString &name, const QStringList &args)
    {
        const QString path = dir.filePath(name);
        QString error;
        EXPECT_TRUE(fixtures::runFfmpeg(args + QStringList{path}, path, &error))
            << error.toStdString();
        return path;
    }
    // A 160x120 picture (lavfi video) with a 440 Hz tone, seconds long.
    QString pictureClip(const QString &name, const QString &video, int seconds)
    {
        // The same number gives the tone's duration and the output limit set with -t, so picture
        // and sound end together.
        const QString length = QString::number(seconds);
        return make(name,
                    {"-f",
                     "lavfi",
                     "-i",
                     video,
                     "-f",
                     "lavfi",
                     "-i",
                     "sine=frequency=440:duration=" + length,
                     "-c:v",
                     "mpeg4",
                     "-q:v",
                     "3",
                     "-g",
                     "25",
                     "-c:a",
                     "aac",
                     "-t",
                     length});
    }
    // Imports a copy of path (a file already in the list is not taken again) as a new title; its
    // clip.
    MediaDataRef import(const QString &source)
    {
        // The running counter makes each copy's name unique, for example copy1-tones.mkv and then
        // copy2-tones.mkv, so importing one source several times gives several titles.
        const QString path
            = dir.filePath(QStringLiteral("copy%1-").arg(++copies) + QFileInfo(source).fileName());
        EXPECT_TRUE(QFile::copy(source, path)) << path.toStdString();
        SourceViewController *list = controller->sourceController();
        // The title count before the click is what the wait below compares against; a grown count
        // shows the import made a new title.
        const qsizetype before = controller->project()->titles().size();
        // Nothing selected: Add Video makes a new title.
        list->clearSelection();
        // Right after a sheet closes the window may still be busy.
        EXPECT_TRUE(runUntil([&] { return controller->addVideoButton()->isEnabled(); }));
        // The queued path answers the file panel that the Add Video click opens.
        panels.panel->files << QStringList{path};
        QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
        EXPECT_TRUE(runUntil(
            [&] { return !list->isImporting() && controller->project()->titles().size() > before; },
            8000))
            << path.toStdString();
        // Returns the first clip of the newest title. It returns null if the import made no title
        // or the title has no clip, which is what callers check with ASSERT_TRUE.
        const auto titles = controller->project()->titles();
        return titles.isEmpty() || titles.last()->mediaArray().isEmpty()
                   ? nullptr
                   : titles.last()->mediaArray().first();
    }
    // Opens the sheet on clip, runs edit, presses Done.
    void edit(const MediaDataRef &clip, const std::function<void()> &work)
    {
        // Loads clip into the sheet and waits until the sheet is shown. Because work is a lambda,
        // a fatal assertion inside it only leaves the lambda, so Done is still pressed and the
        // sheet still closes.
        editor->updateWindowWithMedia(clip);
        ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
        editor->pause();
        work();
        QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
        // The next import or the Burn step would start while the sheet is still open if this wait
        // were skipped.
        ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    }
    // Types the volume the way a user does. The field gets focus, takes the text, and Return
    // commits it.
    void typeVolume(const char *typed)
    {
        editor->volumeField()->setFocus();
        editor->volumeField()->setText(typed);
        QTest::keyClick(editor->volumeField(), Qt::Key_Return);
    }

    // Holds the answers queued for file and folder panels: files for Add Video, directories for
    // the burn sheet's folder chooser.
    ScopedPanels panels;
    // Holds the generated sources, their imported copies, the subtitle files and the extracted
    // title streams.
    QTemporaryDir dir;
    // The burn sheet is pointed here, and the DVD folder is created inside it under the name typed
    // as the disc name.
    QTemporaryDir output;
    int copies = 0;
    std::shared_ptr<MainWindowController> controller;
    COMVideoEditorWindowController *editor = nullptr;
};

// Mean loudness in dB of the whole file, read from volumedetect's report in ffmpeg's output. When
// the report is absent the result is NaN, so every comparison with it fails.
double meanVolume(const QString &path)
{
    QString out;
    fixtures::runTool("ffmpeg", {"-i", path, "-af", "volumedetect", "-f", "null", "-"}, &out);
    const auto match = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

// The level (dB, mean) of the file's sound within 60 Hz of hz: three band-pass passes, so that a
// tone an octave away lies some 60 dB down.
double toneLevel(const QString &path, int hz)
{
    // A 60 Hz wide band around hz, passed three times. For 440 Hz the band spans 410 to 470 Hz, so
    // the 1 kHz tone on the other track falls well outside it.
    const QString band = QStringLiteral("bandpass=f=%1:width_type=h:w=60").arg(hz);
    QString out;
    fixtures::runTool("ffmpeg",
                      {"-i",
                       path,
                       "-vn",
                       "-af",
                       QStringList{band, band, band, "volumedetect"}.join(','),
                       "-f",
                       "null",
                       "-"},
                      &out);
    const auto match = QRegularExpression("mean_volume: (-?[0-9.]+) dB").match(out);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

// The 4:3 picture inside the 16:9 disc frame (720 x 576, pillarboxed), at the source's size.
QImage pictureArea(const QImage &frame, QSize source)
{
    // A 4:3 picture 576 rows high is 768 pixels wide in square pixels; the 16:9 frame is 1024
    // wide, so the picture takes 768/1024 of its 720 stored columns, which is 540. That leaves
    // (720 - 540) / 2 = 90 columns of bar on each side.
    return frame.copy(90, 0, 540, 576)
        .scaled(source, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// True only when every channel differs from want by strictly less than slack. With the default of
// 60, a red of (200, 40, 30) is near Qt::red (255, 0, 0).
bool near(const QColor &c, const QColor &want, int slack = 60)
{
    return std::abs(c.red() - want.red()) < slack && std::abs(c.green() - want.green()) < slack
           && std::abs(c.blue() - want.blue()) < slack;
}

TEST_F(VideoEditorDisc, EditedTitlesOnOneDisc)
{
    // Without these programs nothing can be burned or read back, so the test is skipped instead of
    // failed.
    if (!fixtures::haveTools({"lsdvd", "dvdauthor", "spumux", "ffmpeg"}))
        GTEST_SKIP() << "the authoring tools are missing";
    // Two tones on two tracks (440 Hz, 1 kHz) under a counting test picture.
    const QString tones
        = make("tones.mkv", {"-f",   "lavfi", "-i",   "testsrc=size=160x120:rate=25:duration=14",
                             "-f",   "lavfi", "-i",   "sine=frequency=440:duration=14",
                             "-f",   "lavfi", "-i",   "sine=frequency=1000:duration=14",
                             "-map", "0:v",   "-map", "1:a",
                             "-map", "2:a",   "-c:v", "mpeg4",
                             "-q:v", "2",     "-g",   "25",
                             "-c:a", "aac"});
    // An 80-wide red half stacked left of an 80-wide blue half gives a 160x120 picture: red on the
    // left and blue on the right.
    const QString halves = pictureClip(
        "halves.mkv",
        "color=c=red:s=80x120:r=25:d=6[l];color=c=blue:s=80x120:r=25:d=6[r];[l][r]hstack[out0]",
        6);
    const QString black = pictureClip("black.mkv", "color=c=black:s=160x120:r=25:d=6", 6);
    QImage white(64, 64, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    // One text in three encodings.
    const QString text = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n日本語の字幕\n");
    // The file is closed when it goes out of scope at the end of the lambda, so the bytes are on
    // disk before the size check and the imports read it.
    const auto writeSubtitle = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    const QString srt = writeSubtitle("one.srt", text.toUtf8());
    const QString sjisSrt = writeSubtitle("sjis.srt", QStringEncoder("Shift_JIS").encode(text));
    const QString gbSrt = writeSubtitle("gb.srt", QStringEncoder("GB18030").encode(text));
    // Equal sizes would suggest the encoder wrote the same bytes as UTF-8, which would leave the
    // encoding choice untested.
    ASSERT_NE(QFile(sjisSrt).size(), QFile(srt).size()) << "the encodings differ from UTF-8";

    // 1: kept [2,5] and [8,12], the second track.
    const MediaDataRef kept = import(tones);
    ASSERT_TRUE(kept);
    edit(kept, [&] {
        // Each item is a start and a length in seconds: (2, 3) keeps 2 to 5 s and (8, 4) keeps 8
        // to 12 s. Together they make the 7 s title checked after the burn.
        editor->setTrimArray({MovieTrimItem::item(2, 3), MovieTrimItem::item(8, 4)});
        editor->audioTrackPopBtn()->setCurrentIndex(1);
        // setCurrentIndex does not emit activated, because that signal only follows user
        // interaction. The test emits it itself so that the sheet applies the choice. Index 1 is
        // the second track.
        emit editor->audioTrackPopBtn()->activated(1);
    });
    // 2 and 3: two seconds of both tracks, at 50 and at 100.
    const MediaDataRef half = import(tones);
    const MediaDataRef full = import(tones);
    ASSERT_TRUE(half && full);
    // Titles 2 and 3 differ only in the typed volume, so the gap in their mean loudness measures
    // the volume setting alone.
    for (const auto &[clip, volume] : {std::pair{half, "50"}, std::pair{full, "100"}}) {
        edit(clip, [&] {
            editor->setTrimArray({MovieTrimItem::item(1, 2)});
            // All Tracks is the combo box's last entry, so its index is the item count minus one.
            const int all = editor->audioTrackPopBtn()->count() - 1;
            editor->audioTrackPopBtn()->setCurrentIndex(all);
            emit editor->audioTrackPopBtn()->activated(all);
            typeVolume(volume);
        });
    }
    // 4, 5, 6: red | blue cropped to its left half, flipped, turned left. The cropped one is
    // fourth, so that its item has the page's last free place (the later ones are stacked).
    const MediaDataRef cropped = import(halves);
    const MediaDataRef flipped = import(halves);
    const MediaDataRef turned = import(halves);
    ASSERT_TRUE(turned && flipped && cropped);
    // The cropped clip's title as the menu page draws it (the canvas's time); null without an
    // item.
    const auto menuStill = [&] {
        // Finds the menu item that leads to the cropped clip's title, and the page it sits on. The
        // maximum time asks for the picture the item shows at the end of the canvas's time.
        const auto [item, page]
            = TitlePageEdits::itemLeadingTo(*controller->dvd(), cropped->superData());
        return item ? item->imageAtTime(std::numeric_limits<qint64>::max()) : QImage();
    };
    // Counts pixels near blue inside area; bottom() and right() are the last row and column, so
    // both ends are included. Returns that count as a share of all the area's pixels, from 0.0 to
    // 1.0.
    const auto blueShare = [](const QImage &picture, const QRect &area) {
        int blue = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                blue += near(picture.pixelColor(x, y), Qt::blue) ? 1 : 0;
        return double(blue) / (double(area.width()) * area.height());
    };
    {
        SCOPED_TRACE("menu picture before the crop");
        const QImage before = menuStill();
        ASSERT_FALSE(before.isNull());
        // Nothing in the test reads the saved pictures back; a failure leaves them to be looked
        // at.
        QDir().mkpath("/tmp/shots/veditor");
        before.save("/tmp/shots/veditor/menu-picture-before-crop.png");
        // Before the crop half the picture is blue. A share above 0.2 leaves room for scaling and
        // blending at the edge between red and blue.
        EXPECT_GT(blueShare(before, before.rect()), 0.2) << "red and blue";
    }
    edit(turned, [&] {
        editor->setTrimArray({MovieTrimItem::item(1, 2)});
        // The buttons are found by object name. A null result would only show up as a later colour
        // failure, not here.
        QTest::mouseClick(editor->findChild<QPushButton *>("Rotate Left"), Qt::LeftButton);
    });
    edit(flipped, [&] {
        editor->setTrimArray({MovieTrimItem::item(1, 2)});
        QTest::mouseClick(editor->findChild<QPushButton *>("Flip Horizontal"), Qt::LeftButton);
    });
    edit(cropped, [&] {
        editor->setTrimArray({MovieTrimItem::item(1, 2)});
        // The crop keeps the left 80 of the 160 columns, which is the red half only. The menu
        // picture must follow the new crop with no blue left in it.
        editor->setCropRect(QRectF(0, 0, 80, 120));
    });
    {
        SCOPED_TRACE("menu picture after the crop");
        const QImage after = menuStill();
        ASSERT_FALSE(after.isNull());
        after.save("/tmp/shots/veditor/menu-picture-after-crop.png");
        EXPECT_TRUE(near(after.pixelColor(after.rect().center()), Qt::red))
            << after.pixelColor(after.rect().center()).name().toStdString();
        EXPECT_EQ(blueShare(after, after.rect()), 0.0);
    }
    // 7: black with a white picture watermark at its reset place, half opaque; 8: black with a
    // large white subtitle half-way up the frame.
    const MediaDataRef marked = import(black);
    ASSERT_TRUE(marked);
    edit(marked, [&] {
        // The watermark is reset first so that it starts from its reset place, the bottom-left
        // corner checked after the burn, whatever an earlier clip left behind.
        editor->resetWatermark();
        editor->setEnableWatermark(true);
        ASSERT_TRUE(editor->choosewatermarkImagePath(picture));
        editor->setWatermarkOpacity(0.5f);
    });
    const MediaDataRef subtitled = import(black);
    ASSERT_TRUE(subtitled);
    edit(subtitled, [&] {
        ASSERT_TRUE(editor->openSubtitlePath(srt));
        editor->setSubtitleFontSize(48);
        editor->setSubtitleColor(Qt::white);
        editor->setSubtitlePosition(0.5f);
    });
    // The movie keeps the file's text decoded, so it must equal the QString the file was written
    // from.
    EXPECT_EQ(subtitled->movie()->subtitleContent(), text);
    // 9 and 10: the same text in Shift JIS and in GB 18030, each encoding chosen in the sheet.
    for (const auto &[file, encoding] : {std::pair{sjisSrt, SubtitleEncodings::kShiftJIS},
                                         std::pair{gbSrt, SubtitleEncodings::kGB18030}}) {
        SCOPED_TRACE(file.toStdString());
        const MediaDataRef clip = import(black);
        ASSERT_TRUE(clip);
        edit(clip, [&] {
            QComboBox *encodings = editor->subtitleEncodingPopBtn();
            // The entries carry their encoding as a qulonglong, so findData has to look it up with
            // that same type; with another type no entry would match.
            const int index = encodings->findData(QVariant::fromValue<qulonglong>(encoding));
            ASSERT_GE(index, 0);
            encodings->setCurrentIndex(index);
            // The encoding is chosen and applied before the file is opened, so the file's bytes
            // are read with it.
            emit encodings->activated(index);
            ASSERT_TRUE(editor->openSubtitlePath(file));
            editor->setSubtitleFontSize(48);
            editor->setSubtitleColor(Qt::white);
            editor->setSubtitlePosition(0.5f);
        });
        EXPECT_EQ(clip->movie()->subtitleContent(), text);
    }
    // 1 trimmed clip, 2 at two volumes, 3 turned, flipped or cropped, 1 watermarked, and 3 with
    // subtitles make 10 titles.
    ASSERT_EQ(controller->project()->titles().size(), 10);

    // One production; ten title items are more than a page shows well, which is asked first.
    QString asked;
    // The queued answer presses Continue Burn on the alert about too many title items. asked
    // receives the alert's text, which is printed if the burn sheet never appears.
    answerNextAlert("Continue Burn", &asked);
    ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); })) << asked.toStdString();
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Edits");
    // The queued folder answers the panel that Choose Folder opens; the disc folder Edits is
    // created inside it.
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(sheet->startButton()->isEnabled());
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    // Only a finished production with the Done state goes on. Otherwise the recorded reason is
    // printed and the test stops.
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    const QString folder = output.filePath("Edits");
    const testing_support::DiscInfo disc = testing_support::readDisc(folder);
    ASSERT_TRUE(disc.ok) << disc.error.toStdString();
    ASSERT_EQ(disc.titles.size(), 10);
    // The two kept segments last 3 s and 4 s, which makes 7 s in all.
    EXPECT_NEAR(disc.titles[0].lengthSeconds, 7.0, 0.1);
    QStringList streams;
    // Disc titles are numbered from 1, so title n's stream sits at index n - 1 of streams.
    for (int n = 1; n <= 10; ++n) {
        streams << dir.filePath(QStringLiteral("title%1.vob").arg(n));
        ASSERT_TRUE(testing_support::extractTitleStream(folder, n, streams.last())) << n;
    }
    const auto frameAt = [&](int title, double seconds) {
        QImage frame;
        EXPECT_TRUE(fixtures::ffmpegFrameAt(streams[title - 1], seconds, &frame))
            << "title " << title << " at " << seconds;
        // Scaling every decoded frame to 720x576 keeps the pixel positions used below the same
        // whatever size the decoder reports.
        return frame.scaled(720, 576);
    };
    // The source's picture brought to the disc's picture area and back the way the title's is,
    // so that only what the disc did to it counts.
    const auto sourceAt = [&](double seconds) {
        QImage frame;
        EXPECT_TRUE(fixtures::ffmpegFrameAt(tones, seconds, &frame));
        // The frame takes the same two scaling steps as pictureArea gives a disc frame, into
        // 540x576 and back to 160x120, so both lose the same detail in resampling.
        return frame.scaled(540, 576, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    };

    // Title 1 starts with the source's 2.0 s; its 3.0 s is the source's 8.0 s.
    {
        SCOPED_TRACE("kept segments");
        // 0.02 s is a little past the start, so the first frame is read. Its PSNR against the
        // source at 2.0 s must be high and also beat the source at 1.6 s and at 2.4 s. The
        // counting test picture changes over time, which pins the start to 2.0 s and not to a
        // nearby moment.
        const QImage first = pictureArea(frameAt(1, 0.02), QSize(160, 120));
        const double at2 = fixtures::psnr(first, sourceAt(2.0));
        EXPECT_GE(at2, 30.0);
        EXPECT_GT(at2, fixtures::psnr(first, sourceAt(1.6)));
        EXPECT_GT(at2, fixtures::psnr(first, sourceAt(2.4)));
        // 3.02 s is just past the 3 s first segment, so this frame must match the second segment's
        // start at 8.0 s better than 7.6 s, a moment that was cut out.
        const QImage joined = pictureArea(frameAt(1, 3.02), QSize(160, 120));
        const double at8 = fixtures::psnr(joined, sourceAt(8.0));
        EXPECT_GE(at8, 30.0);
        EXPECT_GT(at8, fixtures::psnr(joined, sourceAt(7.6)));
    }
    // The second track alone on title 1 (nothing beside 1 kHz); both tracks on titles 2 and 3.
    {
        SCOPED_TRACE("tracks and volume");
        // Title 1 kept only the second track, so nothing loud is expected beside 1 kHz. Title 3
        // plays both tracks at full volume, so the 440 Hz tone must stand out beside 1 kHz.
        EXPECT_LT(fixtures::loudestBesideTone(streams[0], 1000, 0.5, 2.0), -40.0);
        EXPECT_GT(fixtures::loudestBesideTone(streams[2], 1000, 0.5, 1.0), -30.0);
        const double alone440 = toneLevel(streams[0], 440);
        const double alone1k = toneLevel(streams[0], 1000);
        const double both440 = toneLevel(streams[2], 440);
        const double both1k = toneLevel(streams[2], 1000);
        EXPECT_GT(alone1k, -35.0);
        // A gap of more than 30 dB between the bands shows that the 440 Hz track is not mixed into
        // title 1.
        EXPECT_LT(alone440, alone1k - 30.0) << "Audio Track 2 sounds 1 kHz alone";
        EXPECT_GT(both440, -35.0) << "All Tracks sounds 440 Hz";
        EXPECT_GT(both1k, -35.0) << "All Tracks sounds 1 kHz";
        EXPECT_NEAR(both440, both1k, 3.0) << "the two tracks equally loud";
        // Title 2 is at 50 and title 3 at 100. Halving the amplitude lowers the level by 20 times
        // log10(0.5), about 6.02 dB.
        const double drop = meanVolume(streams[2]) - meanVolume(streams[1]);
        EXPECT_NEAR(drop, 6.0, 0.5);
    }
    // Turned left: blue above red; flipped: blue left of red; cropped: red between black bars.
    {
        SCOPED_TRACE("turn, flip, crop");
        // Turned left, the right-hand blue goes up and the left-hand red goes down. Rows 150 and
        // 430 lie above and below the middle row, 288.
        const QImage up = frameAt(6, 1.0);
        EXPECT_TRUE(near(up.pixelColor(360, 150), Qt::blue))
            << up.pixelColor(360, 150).name().toStdString();
        EXPECT_TRUE(near(up.pixelColor(360, 430), Qt::red))
            << up.pixelColor(360, 430).name().toStdString();
        const QImage mirrored = frameAt(5, 1.0);
        EXPECT_TRUE(near(mirrored.pixelColor(250, 288), Qt::blue));
        EXPECT_TRUE(near(mirrored.pixelColor(470, 288), Qt::red));
        // The cropped 80x120 picture is narrower than the 4:3 area, so columns 60 and 660 fall on
        // the black bars beside it, and column 360 on the red.
        const QImage halfPicture = frameAt(4, 1.0);
        EXPECT_TRUE(near(halfPicture.pixelColor(360, 288), Qt::red));
        EXPECT_TRUE(near(halfPicture.pixelColor(60, 288), Qt::black, 30));
        EXPECT_TRUE(near(halfPicture.pixelColor(660, 288), Qt::black, 30));
    }
    // The cropped title's picture on the disc's menu turned red as well.
    {
        SCOPED_TRACE("menu picture");
        const auto [item, page]
            = TitlePageEdits::itemLeadingTo(*controller->dvd(), cropped->superData());
        ASSERT_TRUE(item && page);
        // The cropped title's picture is looked for on the disc's first menu page, so the item
        // must sit there.
        ASSERT_EQ(page, controller->dvd()->menus().first()) << "on the first page";
        // The later titles are stacked at a corner of it; its middle shows.
        for (const DVDMenuItemRef &other : DVDMenuExtention::titleItems(*page)) {
            if (other != item && other->frame().contains(item->frame().center()))
                ADD_FAILURE() << "another title covers the cropped title's middle";
        }
        const QSizeF picture(720, 576);
        // VTS_01_0.VOB holds the title set's menu, so its first picture is the menu page as
        // burned.
        const QImage first = testing_support::firstPictureOfStream(
            QDir(folder).filePath(QStringLiteral("VIDEO_TS/VTS_01_0.VOB")), picture.toSize());
        ASSERT_FALSE(first.isNull());
        first.save("/tmp/shots/veditor/disc-menu.png");
        // Maps the item's frame from the page's menu size onto the 720x576 picture.
        const QRectF onDisc
            = DVDMenuMake::scaleRectMenuSizeFitSize(item->frame(), page->menuSize(), picture);
        // Menu space is y up; the picture's rows go down.
        const QRect area(int(onDisc.x()),
                         int(picture.height() - onDisc.y() - onDisc.height()),
                         int(onDisc.width()),
                         int(onDisc.height()));
        // An eighth is cut from each side, so the check stays clear of the item's edges. A 160x120
        // area keeps its middle 120x90.
        const QRect inner = area.adjusted(
            area.width() / 8, area.height() / 8, -area.width() / 8, -area.height() / 8);
        EXPECT_TRUE(near(first.pixelColor(inner.center()), Qt::red))
            << first.pixelColor(inner.center()).name().toStdString();
        EXPECT_LT(blueShare(first, inner), 0.02);
    }
    // The watermark: the bottom-left 216 x 172 of the frame mid grey (white at half opacity over
    // black), the rest black; the subtitle from 1 to 3 s only.
    {
        SCOPED_TRACE("watermark and subtitle");
        const QImage at2 = frameAt(7, 2.0);
        QDir().mkpath("/tmp/shots/veditor");
        at2.save("/tmp/shots/veditor/disc-watermark.png");
        frameAt(8, 2.0).save("/tmp/shots/veditor/disc-subtitle.png");
        // The mark covers the bottom-left 216 columns and 172 rows, from row 576 - 172 = 404 down
        // to the bottom. (100, 500) and (200, 415) lie inside it; (240, 500) lies to its right and
        // (100, 380) above it.
        EXPECT_TRUE(near(at2.pixelColor(100, 500), QColor(128, 128, 128), 30))
            << at2.pixelColor(100, 500).name().toStdString();
        EXPECT_TRUE(near(at2.pixelColor(200, 415), QColor(128, 128, 128), 30));
        EXPECT_TRUE(near(at2.pixelColor(240, 500), Qt::black, 30));
        EXPECT_TRUE(near(at2.pixelColor(100, 380), Qt::black, 30));
        // Counts pixels brighter than grey 160 in columns 230 to 719 and rows 100 to 299. That
        // region lies right of and above the watermark, so only subtitle text can light it.
        const auto brightInMiddle = [](const QImage &frame) {
            int bright = 0;
            for (int y = 100; y < 300; ++y)
                for (int x = 230; x < 720; ++x)
                    bright += qGray(frame.pixel(x, y)) > 160 ? 1 : 0;
            return bright;
        };
        EXPECT_EQ(brightInMiddle(at2), 0);
        EXPECT_GT(brightInMiddle(frameAt(8, 2.0)), 100);
        // The cue ends at 3 s, so nothing may be left in the region at 4.5 s.
        EXPECT_EQ(brightInMiddle(frameAt(8, 4.5)), 0);

        // The Shift JIS and GB 18030 titles show what the UTF-8 one shows, from 1 to 3 s only.
        const QRect middle(230, 100, 490, 200);
        const QImage utf8 = frameAt(8, 2.0).copy(middle);
        for (int title : {9, 10}) {
            SCOPED_TRACE(title);
            const QImage shown = frameAt(title, 2.0);
            shown.save(QStringLiteral("/tmp/shots/veditor/disc-subtitle-%1.png").arg(title));
            // 1.2 s and 2.8 s lie just inside the cue's 1 to 3 s. The PSNR check below then shows
            // that the text drawn is the same as the UTF-8 title's.
            EXPECT_GT(brightInMiddle(frameAt(title, 1.2)), 100);
            EXPECT_GT(brightInMiddle(frameAt(title, 2.8)), 100);
            EXPECT_GE(fixtures::psnr(shown.copy(middle), utf8), 30.0);
            EXPECT_EQ(brightInMiddle(frameAt(title, 4.5)), 0);
        }
    }
}

// A subtitle on a clip that also has a watermark: the title shows the text as well as the mark.
// The crop and the watermark typed in the fields, top-left: on the disc the crop's top row is
// the source's row 15 (not the row 45 an upward Y gives), and a watermark placed at 20, 16 lies
// at the frame's top-left corner (not its bottom-left).
TEST_F(VideoEditorDisc, FieldsTypedFromTheTopLeftLandThereOnTheDisc)
{
    if (!fixtures::haveTools({"lsdvd", "dvdauthor", "spumux", "ffmpeg"}))
        GTEST_SKIP() << "the authoring tools are missing";
    const QString rows = pictureClip("rows.mkv", "testsrc=size=160x120:rate=25:duration=6", 6);
    const QString black = pictureClip("black.mkv", "color=c=black:s=160x120:r=25:d=6", 6);
    QImage white(64, 64, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    // selectAll makes the typed digits replace the value instead of adding to it, and Return
    // commits it. A fatal assertion here only leaves the lambda, not the test.
    const auto typeInto = [&](const char *name, const char *text) {
        auto *field = editor->findChild<QAbstractSpinBox *>(name);
        ASSERT_TRUE(field) << name;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // The refresh that follows the edit has run.
        ASSERT_TRUE(runUntilPostedCallsHaveRun());
    };
    const MediaDataRef cropped = import(rows);
    ASSERT_TRUE(cropped);
    edit(cropped, [&] {
        // Height goes in first, so the Y of 15 that follows, with 60 rows, fits inside the 120-row
        // source (15 + 60 = 75).
        typeInto("cropRectHeight", "60");
        typeInto("cropRectY", "15");
        editor->setZoomType(1);
        // The stored rectangle counts Y upward from the bottom: 120 - 15 - 60 = 45. The disc must
        // still show the rows typed from the top, 15 to 74.
        EXPECT_EQ(cropped->ffmovie()->cropRect(), QRectF(0, 45, 160, 60));
    });
    const MediaDataRef marked = import(black);
    ASSERT_TRUE(marked);
    edit(marked, [&] {
        editor->resetWatermark();
        editor->setEnableWatermark(true);
        ASSERT_TRUE(editor->choosewatermarkImagePath(picture));
        editor->rightEditSegment()->setCurrentIndex(1);
        // Any posted work that follows the switch to the other segment has run before the
        // watermark fields are typed into.
        ASSERT_TRUE(runUntilPostedCallsHaveRun());
        // 20, 16 are counted from the frame's top-left corner, which the checks after the burn
        // hold the mark to.
        typeInto("watermarkPointX", "20");
        typeInto("watermarkPointY", "16");
    });
    ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Corners");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    // Extracts the numbered title from the Corners folder and decodes one frame, scaled to
    // 720x576. A failed extraction or decode is recorded and yields a frame the pixel checks then
    // fail on.
    const auto frameOf = [&](int title, double seconds) {
        const QString stream = dir.filePath(QStringLiteral("corner%1.vob").arg(title));
        EXPECT_TRUE(testing_support::extractTitleStream(output.filePath("Corners"), title, stream));
        QImage frame;
        EXPECT_TRUE(fixtures::ffmpegFrameAt(stream, seconds, &frame));
        return frame.scaled(720, 576);
    };
    QDir().mkpath("/tmp/shots/veditor");
    {
        SCOPED_TRACE("the crop's top row");
        const QImage onDisc = frameOf(1, 2.0);
        onDisc.save("/tmp/shots/veditor/disc-crop-top-left.png");
        QImage source;
        ASSERT_TRUE(fixtures::ffmpegFrameAt(rows, 2.0, &source));
        // Stretched over the whole frame: back to the crop's size, against both readings.
        const QImage back = onDisc.scaled(160, 60, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGBA8888);
        const double fromTop = fixtures::psnr(back, source.copy(0, 15, 160, 60));
        const double upward = fixtures::psnr(back, source.copy(0, 45, 160, 60));
        EXPECT_GT(fromTop, upward + 3.0) << fromTop << " dB against " << upward << " dB";
        EXPECT_GT(fromTop, 18.0);
    }
    {
        SCOPED_TRACE("the watermark's corner");
        const QImage onDisc = frameOf(2, 2.0);
        onDisc.save("/tmp/shots/veditor/disc-watermark-top-left.png");
        // (30, 26) lies just inside a corner at 20, 16 and (10, 8) just outside it. (100, 500) is
        // the corner the mark would sit in if Y were counted upward.
        EXPECT_GT(qGray(onDisc.pixel(100, 100)), 200) << "inside the mark near the top-left";
        EXPECT_GT(qGray(onDisc.pixel(30, 26)), 160) << "the mark's corner at 20, 16";
        EXPECT_LT(qGray(onDisc.pixel(10, 8)), 60) << "left of and above the mark";
        EXPECT_LT(qGray(onDisc.pixel(100, 500)), 60) << "the bottom-left stays black";
        EXPECT_LT(qGray(onDisc.pixel(100, 200)), 60) << "below the mark's 173 rows";
    }
}

TEST_F(VideoEditorDisc, ASubtitleUnderAWatermarkIsBurnedIn)
{
    // A black clip with a default-opacity white watermark and one white 48-point cue from 1 s to 3
    // s.
    const QString black = pictureClip("black.mkv", "color=c=black:s=160x120:r=25:d=6", 6);
    const QString srt = dir.filePath("one.srt");
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:03,000\nWWWWWW\n");
    }
    QImage white(64, 64, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    const MediaDataRef clip = import(black);
    ASSERT_TRUE(clip);
    edit(clip, [&] {
        editor->resetWatermark();
        editor->setEnableWatermark(true);
        ASSERT_TRUE(editor->choosewatermarkImagePath(picture));
        ASSERT_TRUE(editor->openSubtitlePath(srt));
        editor->setSubtitleFontSize(48);
        editor->setSubtitleColor(Qt::white);
        editor->setSubtitlePosition(0.5f);
    });
    ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Text");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    const QString stream = dir.filePath("title1.vob");
    ASSERT_TRUE(testing_support::extractTitleStream(output.filePath("Text"), 1, stream));
    QImage frame;
    ASSERT_TRUE(fixtures::ffmpegFrameAt(stream, 2.0, &frame));
    frame = frame.scaled(720, 576);
    // Counts bright pixels in the same region as brightInMiddle in the first test, which stays
    // dark under a watermark alone. At 2 s, inside the cue, more than 100 bright pixels show that
    // the text was burned in along with the mark.
    int bright = 0;
    for (int y = 100; y < 300; ++y)
        for (int x = 230; x < 720; ++x)
            bright += qGray(frame.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_GT(bright, 100);
}

// Regression: subtitles whose look was never set reached the disc in the toolkit's default font
// (about 8 pixels high) and in black, invisible over a dark picture. Unset, the text is white and
// as tall as the default font's letters at a line of a fourteenth of the frame, in its lower fifth.
TEST_F(VideoEditorDisc, SubtitlesWithNoLookSetAreWhiteAndReadable)
{
    if (!fixtures::haveTools({"lsdvd", "dvdauthor", "spumux", "ffmpeg"}))
        GTEST_SKIP() << "the authoring tools are missing";
    const QString black = pictureClip("black.mkv", "color=c=black:s=160x120:r=25:d=6", 6);
    const QString srt = dir.filePath("plain.srt");
    {
        QFile file(srt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1\n00:00:01,000 --> 00:00:03,000\nHHHHHH\n");
    }
    const MediaDataRef clip = import(black);
    ASSERT_TRUE(clip);
    // Only a subtitle file is opened; colour and font are left unset, so the burn has to fall back
    // on its own defaults.
    edit(clip, [&] { ASSERT_TRUE(editor->openSubtitlePath(srt)); });
    // An invalid colour and an empty font confirm that the clip carries no look of its own.
    EXPECT_FALSE(clip->ffmovie()->subtitleColor().isValid()) << "no look was set";
    EXPECT_FALSE(clip->ffmovie()->subtitleFont().has_value());
    ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Plain");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    const QString stream = dir.filePath("title1.vob");
    ASSERT_TRUE(testing_support::extractTitleStream(output.filePath("Plain"), 1, stream));
    QImage frame;
    ASSERT_TRUE(fixtures::ffmpegFrameAt(stream, 2.0, &frame));
    // Converting to RGB32 gives every pixelColor call below the same pixel format.
    frame = frame.scaled(720, 576).convertToFormat(QImage::Format_RGB32);
    QDir().mkpath("/tmp/shots/veditor");
    frame.save("/tmp/shots/veditor/disc-default-subtitle.png");

    // The rows holding the letters, and their colour.
    int top = frame.height(), bottom = -1, bright = 0;
    double red = 0, green = 0, blue = 0;
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x) {
            const QColor c = frame.pixelColor(x, y);
            if (qGray(c.rgb()) <= 160)
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            ++bright;
            red += c.red();
            green += c.green();
            blue += c.blue();
        }
    ASSERT_GT(bright, 200) << "the text is not bright on the disc";
    // Capital H stands as tall as the font's cap height.
    const QFont drawn = LMDefaultSubtitleFont(576);
    const double capHeight = QFontMetricsF(drawn).tightBoundingRect("HHHHHH").height();
    const int letters = bottom - top + 1;
    EXPECT_NEAR(letters, capHeight, 4.0) << top << ".." << bottom;
    EXPECT_GE(letters, 20) << "large enough to read";
    // 576 * 4 / 5 in integers is 460, so no bright row may lie above row 460.
    EXPECT_GE(top, 576 * 4 / 5) << "in the lower fifth";
    // Each channel's average over the bright pixels must be above 200 for the text to count as
    // white; black or coloured text fails at least one of them.
    EXPECT_GT(red / bright, 200.0);
    EXPECT_GT(green / bright, 200.0);
    EXPECT_GT(blue / bright, 200.0);
    int brightAt5 = 0;
    QImage later;
    ASSERT_TRUE(fixtures::ffmpegFrameAt(stream, 4.5, &later));
    later = later.scaled(720, 576);
    // The whole frame is scanned at 4.5 s, past the cue's end at 3 s, so any bright pixel left
    // shows the text outlasting its cue.
    for (int y = 0; y < later.height(); ++y)
        for (int x = 0; x < later.width(); ++x)
            brightAt5 += qGray(later.pixel(x, y)) > 160 ? 1 : 0;
    EXPECT_EQ(brightAt5, 0) << "the text ends with its cue";
}

// Regression: a clip whose tracks are in two languages kept only its default track open, so the
// sheet offered "Audio Track 1" and "All Tracks" alone and the second language never reached the
// disc. Imported, the clip plays its default language alone; with "Audio Track 2" chosen, the
// other one alone; and the sheet lists both tracks.
TEST_F(VideoEditorDisc, TheSecondLanguageOfAClipReachesTheDisc)
{
    if (!fixtures::haveTools({"lsdvd", "dvdauthor", "spumux", "ffmpeg", "ffprobe"}))
        GTEST_SKIP() << "the authoring tools are missing";
    // English 440 Hz (marked default) and German 880 Hz.
    const QString languages = make("languages.mkv",
                                   {"-f",
                                    "lavfi",
                                    "-i",
                                    "testsrc=size=160x120:rate=25:duration=6",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=440:duration=6",
                                    "-f",
                                    "lavfi",
                                    "-i",
                                    "sine=frequency=880:duration=6",
                                    "-map",
                                    "0:v",
                                    "-map",
                                    "1:a",
                                    "-map",
                                    "2:a",
                                    "-c:v",
                                    "mpeg4",
                                    "-q:v",
                                    "3",
                                    "-g",
                                    "25",
                                    "-c:a",
                                    "aac",
                                    "-metadata:s:a:0",
                                    "language=eng",
                                    "-metadata:s:a:1",
                                    "language=ger",
                                    "-disposition:a:0",
                                    "default",
                                    "-disposition:a:1",
                                    "0"});
    const MediaDataRef imported = import(languages);
    const MediaDataRef second = import(languages);
    ASSERT_TRUE(imported && second);
    // A fresh import carries track tag 0, the default language, and the movie must have both audio
    // streams open.
    EXPECT_EQ(imported->audioTreamTag(), 0) << "a new clip starts on its default language";
    EXPECT_EQ(imported->ffmovie()->audioStreams().size(), 2);
    edit(second, [&] {
        QComboBox *tracks = editor->audioTrackPopBtn();
        // Three entries, one for each track and then All Tracks, show that both languages were
        // opened.
        ASSERT_EQ(tracks->count(), 3);
        EXPECT_EQ(tracks->itemText(0), "Audio Track 1");
        EXPECT_EQ(tracks->itemText(1), "Audio Track 2");
        EXPECT_EQ(tracks->itemText(2), "All Tracks");
        EXPECT_EQ(tracks->currentIndex(), 0) << "the default language is the one chosen";
        // The popup is shown only long enough to grab its window as a picture, then hidden before
        // the choice is made.
        tracks->showPopup();
        QDir().mkpath(DW_BINARY_DIR "/shots/engine");
        tracks->view()->window()->grab().save(DW_BINARY_DIR "/shots/engine/audio-tracks.png");
        tracks->hidePopup();
        tracks->setCurrentIndex(1);
        // As with the first test's track choice, activated is emitted by hand so the sheet applies
        // index 1.
        emit tracks->activated(1);
    });
    EXPECT_EQ(second->audioTreamTag(), 1);

    ASSERT_TRUE(runUntil([&] { return controller->burnButton()->isEnabled(); }));
    QTest::mouseClick(controller->burnButton(), Qt::LeftButton);
    BurnSettingWindow *sheet = controller->burnSettingWindow();
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    sheet->burnType()->button(1)->click();
    sheet->tvStandardType()->button(1)->click();
    sheet->dvdNameField()->setText("Languages");
    panels.panel->directories << output.path();
    QTest::mouseClick(sheet->chooseFolderButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForProductionEnd(*controller));
    ASSERT_EQ(controller->lastProductionRequest().result.state, ProductionResult::State::Done)
        << controller->lastProductionRequest().result.reason.toStdString();
    const QString folder = output.filePath("Languages");
    const testing_support::DiscInfo disc = testing_support::readDisc(folder);
    ASSERT_TRUE(disc.ok) << disc.error.toStdString();
    ASSERT_EQ(disc.titles.size(), 2);
    // Title 1 sounds English alone, title 2 German alone, each on the title's one audio stream.
    const struct
    {
        int title;
        int heard;
        int silent;
    } rows[] = {{1, 440, 880}, {2, 880, 440}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << "title " << row.title);
        const QString stream = dir.filePath(QStringLiteral("language%1.vob").arg(row.title));
        ASSERT_TRUE(testing_support::extractTitleStream(folder, row.title, stream));
        int audioStreams = 0;
        // Counts the audio entries in ffprobe's stream list. Exactly one shows that the chosen
        // track was written alone and not as a second stream.
        for (const QJsonValue &entry :
             fixtures::ffprobeStreamsAndFormat(stream).value("streams").toArray())
            audioStreams += entry.toObject().value("codec_type").toString() == "audio" ? 1 : 0;
        EXPECT_EQ(audioStreams, 1);
        const double heard = toneLevel(stream, row.heard);
        const double silent = toneLevel(stream, row.silent);
        EXPECT_GT(heard, -35.0);
        // The silent tone must be more than 30 dB below the heard one. For title 1, a level of -20
        // dB at 440 Hz means 880 Hz must be under -50 dB.
        EXPECT_LT(silent, heard - 30.0) << "the other language is not mixed in";
    }
}

} // namespace
