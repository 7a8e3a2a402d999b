// The video editor sheet in the real main window, offscreen: it opens window-modal on an imported
// clip and plays it, keeps trims made by Add, a handle drag and a typed end, picks an audio track
// and a volume, turns and flips the picture, reads subtitles in their own encodings, and its close
// sequence runs once whatever closes it.

#include "Reelsmith/frames/LMPictureSettings.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/SourceViewController.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "app/videoeditor/View/COMVEPlayerDisplayView.h"
#include "app/videoeditor/View/COMVEProgressBarView.h"
#include "app/videoeditor/View/MenuPictureShowView.h"
#include "platform/StringTable.h"
#include "support/ShellTesting.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/FifoTrap.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStringEncoder>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace shell_testing;

namespace {

constexpr int64_t kSecond = 1000000;

class VideoEditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
        editor = ControllerFunction::com_videoEditController();
        ASSERT_TRUE(editor);
    }
    void TearDown() override
    {
        if (editor && editor->isVisible())
            editor->doneVideoEdit();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // A 20 s test picture with two tones (440 Hz on the first track, 1 kHz on the second),
    // imported as a title; its one clip.
    MediaDataRef importClip()
    {
        const QString path = dir.filePath("Test Source.mkv");
        QString error;
        const bool made
            = fixtures::runFfmpeg({"-f",        "lavfi",
                                   "-i",        "testsrc=size=160x120:rate=25:duration=20",
                                   "-f",        "lavfi",
                                   "-i",        "sine=frequency=440:duration=20",
                                   "-f",        "lavfi",
                                   "-i",        "sine=frequency=1000:duration=20",
                                   "-map",      "0:v",
                                   "-map",      "1:a",
                                   "-map",      "2:a",
                                   "-c:v",      "mpeg4",
                                   "-q:v",      "5",
                                   "-c:a",      "aac",
                                   "-shortest", dir.filePath("Test Source.mkv")},
                                  path,
                                  &error);
        EXPECT_TRUE(made) << error.toStdString();
        if (!made)
            return nullptr;
        SourceViewController *list = controller->sourceController();
        EXPECT_TRUE(list->importFiles({path}));
        EXPECT_TRUE(runUntil([&] { return !list->isImporting(); }));
        const auto titles = controller->project()->titles();
        if (titles.isEmpty() || titles.first()->mediaArray().isEmpty())
            return nullptr;
        return titles.first()->mediaArray().first();
    }

    // The editor has caught up with what the test did, as a person would see it: the picture at
    // the playhead is shown, and the controls' refresh that follows each change has run.
    bool caughtUp()
    {
        return runUntilFrameShown(*editor->player()) && runUntilPostedCallsHaveRun();
    }

    void grab(const QString &name)
    {
        QDir().mkpath("/tmp/shots/veditor");
        editor->grab().save("/tmp/shots/veditor/" + name + ".png");
    }

    ScopedPanels panels;
    QTemporaryDir dir;
    std::shared_ptr<MainWindowController> controller;
    COMVideoEditorWindowController *editor = nullptr;
};

TEST_F(VideoEditorWindow, TrimsByAddADragAndATypedEndAndTheCloseSequence)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    QSignalSpy titleChanged(controller->project(), &EditingProject::titleChanged);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    EXPECT_EQ(editor->windowModality(), Qt::WindowModal);
    EXPECT_EQ(editor->parentWidget()->window(), static_cast<QWidget *>(controller->window()));
    ASSERT_TRUE(runUntil([&] { return editor->player()->isPlay(); }));
    EXPECT_EQ(editor->rightEditSegment()->currentIndex(), 0);
    EXPECT_EQ(editor->playerProgressBarView()->selectedTrimIndex(), 10000);
    EXPECT_EQ(editor->selectedStartTime(), 0);

    editor->pause();
    COMVEProgressBarView *bar = editor->playerProgressBarView();
    ASSERT_TRUE(runUntil([&] { return std::llabs(bar->duration() - 20 * kSecond) < kSecond / 5; }));
    const auto addAt = [&](int64_t t) {
        editor->seek(t);
        // The seek lands on a frame near t, and its frame moves the playhead there; once it has,
        // the playhead is put exactly on t for the Add.
        ASSERT_TRUE(runUntil([&] {
            return runUntilFrameShown(*editor->player(), 200)
                   && std::llabs(bar->currentTime() - t) < kSecond / 2;
        }));
        // A seek can bring more than one frame (the ones decoded on the way to t), each moving
        // the playhead, and nothing tells the last: a loaded machine delivered one after the
        // playhead was put on t. The pause lets them land; the Add's result is checked below.
        runUntil([] { return false; }, 300);
        bar->setCurrentTime(t);
        QTest::mouseClick(editor->addTrimButton(), Qt::LeftButton);
    };
    addAt(2 * kSecond);
    addAt(8 * kSecond);
    ASSERT_EQ(editor->trimArray().size(), 2);
    EXPECT_EQ(bar->selectedTrimIndex(), 1) << "the added trim is selected";

    // The second trim's right handle from 9 s to 12 s.
    const QPoint handle = bar->rightHandlePoint(1);
    const int dx
        = bar->timeToWidgetPoint(12 * kSecond).x() - bar->timeToWidgetPoint(9 * kSecond).x();
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    QMouseEvent move(QEvent::MouseMove,
                     QPointF(handle + QPoint(dx, 0)),
                     bar->mapToGlobal(QPointF(handle + QPoint(dx, 0))),
                     Qt::NoButton,
                     Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, handle + QPoint(dx, 0));
    EXPECT_NEAR(editor->trimArray()[1]->stop(), 12.0, 0.15);
    EXPECT_FALSE(editor->player()->isPlay()) << "a handle drag pauses";

    // The first trim's end typed as 5 s.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->timeToWidgetPoint(int64_t(2.5 * kSecond)));
    EXPECT_EQ(bar->selectedTrimIndex(), 0);
    editor->trimEndFiled()->setFocus();
    editor->trimEndFiled()->setText("00:00:05.000");
    QTest::keyClick(editor->trimEndFiled(), Qt::Key_Return);
    const MovieTrimItemList trims = editor->trimArray();
    ASSERT_EQ(trims.size(), 2);
    EXPECT_NEAR(trims[0]->start(), 2.0, 0.05);
    EXPECT_NEAR(trims[0]->stop(), 5.0, 0.001);
    EXPECT_NEAR(trims[1]->start(), 8.0, 0.05);
    EXPECT_NEAR(clip->movie()->trimArrayDuration() / double(kSecond), 7.0, 0.2);
    EXPECT_GT(titleChanged.count(), 0) << "the list and the gauge follow the project";
    ASSERT_TRUE(caughtUp());
    grab("trims");

    // Closing during trim playback: off, playhead at 0, no selection for the next opening.
    editor->playTrimAction();
    EXPECT_TRUE(editor->isPlayTrim());
    controller->project()->setEdited(false);
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    EXPECT_FALSE(editor->isPlayTrim());
    EXPECT_FALSE(editor->media());
    EXPECT_EQ(bar->selectedTrimIndex(), 10000);
    EXPECT_TRUE(controller->project()->isEdited());
    EXPECT_EQ(clip->movie()->trimArray().size(), 2) << "closing keeps the edits";
}

TEST_F(VideoEditorWindow, AudioTrackVolumeTurnsAndFlips)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    QComboBox *tracks = editor->audioTrackPopBtn();
    ASSERT_EQ(tracks->count(), 3);
    EXPECT_EQ(tracks->itemText(1), "Audio Track 2");
    EXPECT_EQ(tracks->itemText(2), "All Tracks");
    tracks->setCurrentIndex(1);
    emit tracks->activated(1);
    EXPECT_EQ(clip->audioTreamTag(), 1);
    emit tracks->activated(2);
    EXPECT_EQ(clip->audioTreamTag(), 99);

    struct Row
    {
        const char *typed;
        double volume;
    };
    for (const Row &row : {Row{"50", 0.5}, Row{"450", 3.0}, Row{"-20", 0.0}, Row{"loud", 0.0}}) {
        SCOPED_TRACE(row.typed);
        editor->volumeField()->setFocus();
        editor->volumeField()->setText(row.typed);
        QTest::keyClick(editor->volumeField(), Qt::Key_Return);
        EXPECT_DOUBLE_EQ(clip->ffmovie()->volume(), row.volume);
    }

    // A picture turned left, then flipped as seen on screen: the picture's vertical mirror.
    QPushButton *left = editor->findChild<QPushButton *>("Rotate Left");
    QPushButton *flip = editor->findChild<QPushButton *>("Flip Horizontal");
    ASSERT_TRUE(left && flip);
    QTest::mouseClick(left, Qt::LeftButton);
    EXPECT_FLOAT_EQ(clip->ffmovie()->rotate(), 90.0f);
    QTest::mouseClick(flip, Qt::LeftButton);
    EXPECT_TRUE(clip->ffmovie()->vflip());
    EXPECT_FALSE(clip->ffmovie()->hflip());
    editor->setCropRect(QRectF(0, 0, 80, 120));
    EXPECT_EQ(clip->ffmovie()->cropRect(), QRectF(0, 0, 80, 120));
    editor->resetEffect();
    EXPECT_FLOAT_EQ(clip->ffmovie()->rotate(), 90.0f) << "the colour reset leaves the turn";
    editor->resetCrop();
    EXPECT_EQ(clip->ffmovie()->cropRect(), QRectF(0, 0, 160, 120));
    EXPECT_EQ(clip->ffmovie()->zoomType(), 2);
    ASSERT_TRUE(caughtUp());
    grab("picture");
}

TEST_F(VideoEditorWindow, SubtitlesInTheirOwnEncodingsAndAFileThatDoesNotOpen)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    const QString text = QString::fromUtf8("1\n00:00:01,000 --> 00:00:03,000\n日本語の字幕\n");
    const auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QStringEncoder sjis("Shift_JIS");
    QStringEncoder gb("GB18030");
    struct Row
    {
        const char *name;
        QString path;
        quint64 chosen;
    };
    const Row rows[] = {
        {"UTF-8, Automatic", write("plain.srt", text.toUtf8()), SubtitleEncodings::kAutomatic},
        {"UTF-8 with BOM, Automatic",
         write("bom.srt", "\xEF\xBB\xBF" + text.toUtf8()),
         SubtitleEncodings::kAutomatic},
        {"Shift JIS chosen", write("sjis.srt", sjis.encode(text)), SubtitleEncodings::kShiftJIS},
        {"GB 18030 chosen", write("gb.srt", gb.encode(text)), SubtitleEncodings::kGB18030},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        editor->setSubtitleEncoding(row.chosen);
        editor->setSubtitleFileChooser([&](QWidget *) { return row.path; });
        emit editor->subtitlePathButton()->activated(0);
        EXPECT_EQ(clip->movie()->subtitlePath(), row.path);
        EXPECT_EQ(clip->movie()->subtitleContent(), text);
        EXPECT_TRUE(clip->ffmovie()->hasSubtitle());
    }

    // Shift JIS under Automatic reads as ISO Latin 1.
    editor->setSubtitleEncoding(SubtitleEncodings::kAutomatic);
    const QByteArray sjisBytes = QStringEncoder("Shift_JIS").encode(text);
    EXPECT_TRUE(editor->openSubtitlePath(write("auto.srt", sjisBytes)));
    EXPECT_EQ(clip->movie()->subtitleContent(), QString::fromLatin1(sjisBytes));

    // A file that is not subtitles keeps what was there, and says so.
    editor->setSubtitleEncoding(SubtitleEncodings::kShiftJIS);
    ASSERT_TRUE(editor->openSubtitlePath(rows[2].path));
    struct Failing
    {
        const char *name;
        QString path;
    };
    fixtures::FifoTrap fifo(dir.filePath("fifo.srt"));
    ASSERT_TRUE(fifo.isValid());
    // Subtitles the engine would open, with a megabyte of random bytes after them.
    QByteArray random = text.toUtf8();
    QRandomGenerator generator(11);
    for (int i = 0; i < (1 << 20); ++i)
        random.append(char(generator.bounded(256)));
    // Good subtitles, but more of them than a subtitle file holds.
    QByteArray many;
    for (int event = 1; many.size() <= SubtitleEncodings::kMaxSubtitleFileBytes; ++event)
        many += QByteArray::number(event) + "\n00:00:01,000 --> 00:00:03,000\nA line of text\n\n";
    for (const Failing &row :
         {Failing{"not subtitles", write("garbage.srt", "not a subtitle at all")},
          Failing{"missing", dir.filePath("missing.srt")},
          Failing{"a FIFO", fifo.path()},
          Failing{"subtitles followed by random bytes", write("random.srt", random)},
          Failing{"larger than a subtitle file gets", write("huge.srt", many)}}) {
        SCOPED_TRACE(row.name);
        QString seen;
        answerNextAlert("OK", &seen);
        EXPECT_FALSE(editor->openSubtitlePath(row.path));
        runUntil([&] { return !seen.isEmpty(); }, 15000);
        EXPECT_TRUE(seen.contains(QFileInfo(row.path).fileName())) << seen.toStdString();
        EXPECT_EQ(clip->movie()->subtitlePath(), rows[2].path);
        EXPECT_EQ(clip->movie()->subtitleContent(), text);
        EXPECT_TRUE(clip->ffmovie()->hasSubtitle());
    }
    EXPECT_FALSE(fifo.sprung()) << "the window waited on a FIFO";
    for (QMessageBox *box : editor->findChildren<QMessageBox *>())
        box->close();

    editor->rightEditSegment()->setCurrentIndex(1);
    EXPECT_EQ(editor->rightTabView()->currentIndex(), 1);
    ASSERT_TRUE(caughtUp());
    grab("subtitle");
}

// The subtitle file pop-up, through the main window's panel: it lists every file opened (the
// same file twice when opened twice), choosing an entry reads that file again, a cancelled panel
// changes nothing, the list is shared by the clips edited after, and a clip whose file came
// another way shows that file without it joining the list. The panel offers the subtitle kinds
// alone, the watermark's the picture kinds, one file each.
TEST_F(VideoEditorWindow, TheSubtitlePopUpListsEachFileOpenedAndOpensAChoice)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    editor->rightEditSegment()->setCurrentIndex(1);
    QComboBox *popUp = editor->subtitlePathButton();
    ASSERT_TRUE(popUp);
    const auto write = [&](const QString &name, const QString &line) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("1\n00:00:01,000 --> 00:00:03,000\n" + line + "\n").toUtf8());
        return file.fileName();
    };
    const QString first = write("first.srt", "First");
    const QString second = write("second.srt", "Second");
    const auto titles = [&] {
        QStringList shown;
        for (int i = 0; i < popUp->count(); ++i)
            shown << popUp->itemText(i);
        return shown;
    };
    const auto choose = [&](int index) { emit popUp->activated(index); };
    const QString load = platform::localizedString("Load Subtitle");
    using Entry = COMVideoEditorWindowController::SubtitlePathEntry;
    EXPECT_EQ(editor->subtitlePaths(),
              (QList<Entry>{Entry{COMVideoEditorWindowController::kLoadSubtitleAction, load}}));
    EXPECT_EQ(titles(), (QStringList{load}));

    struct Step
    {
        const char *name;
        QStringList answer; // the panel's; empty: cancelled
        QStringList listed;
        QString shown;
        QString path;
    };
    const Step steps[] = {
        {"cancelled with no file", {}, {load}, load, QString()},
        {"the first file", {first}, {load, "first.srt"}, "first.srt", first},
        {"the second file", {second}, {load, "first.srt", "second.srt"}, "second.srt", second},
        {"the first again: listed twice, the first entry shown",
         {first},
         {load, "first.srt", "second.srt", "first.srt"},
         "first.srt",
         first},
        {"cancelled with a file",
         {},
         {load, "first.srt", "second.srt", "first.srt"},
         "first.srt",
         first},
        {"a file of another kind cannot be chosen",
         {dir.filePath("notes.txt")},
         {load, "first.srt", "second.srt", "first.srt"},
         "first.srt",
         first},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.name);
        if (!step.answer.isEmpty())
            panels.panel->files << step.answer;
        choose(0);
        EXPECT_EQ(panels.panel->titles.last(), load);
        EXPECT_EQ(panels.panel->kinds.last(), OpenPanel::Kind::Subtitles);
        EXPECT_EQ(panels.panel->suffixes.last(), (QStringList{"srt", "ass", "smi", "sami"}));
        EXPECT_EQ(titles(), step.listed);
        EXPECT_EQ(popUp->currentText(), step.shown);
        EXPECT_EQ(clip->movie()->subtitlePath(), step.path);
    }
    EXPECT_EQ(popUp->currentIndex(), 1) << "the first entry with the clip's file";
    EXPECT_EQ(editor->subtitlePaths().last(), (Entry{first, "first.srt"}));

    // Choosing an entry opens its file: the text comes from it.
    choose(2);
    EXPECT_EQ(clip->movie()->subtitlePath(), second);
    EXPECT_TRUE(clip->movie()->subtitleContent().contains("Second"));
    EXPECT_EQ(popUp->currentText(), "second.srt");
    choose(3);
    EXPECT_EQ(clip->movie()->subtitlePath(), first);
    EXPECT_TRUE(clip->movie()->subtitleContent().contains("First"));
    EXPECT_EQ(popUp->currentIndex(), 1);
    ASSERT_TRUE(caughtUp());
    grab("subtitle-popup");
    popUp->showPopup();
    ASSERT_TRUE(runUntil([&] { return popUp->view()->window()->isVisible(); }));
    ASSERT_TRUE(runUntilLayoutSettled(*popUp->view()->window()));
    QDir().mkpath("/tmp/shots/veditor");
    popUp->view()->window()->grab().save("/tmp/shots/veditor/subtitle-popup-open.png");
    popUp->hidePopup();
    editor->doneVideoEdit();
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));

    // Another clip: the same list, nothing of its own shown. A file opened another way is shown
    // after the list and does not join it.
    const QString copy = dir.filePath("Copy.mkv");
    ASSERT_TRUE(QFile::copy(dir.filePath("Test Source.mkv"), copy));
    SourceViewController *list = controller->sourceController();
    ASSERT_TRUE(list->importFiles({copy}));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    const auto titleList = controller->project()->titles();
    ASSERT_EQ(titleList.size(), 2);
    const MediaDataRef other = titleList.last()->mediaArray().value(0);
    ASSERT_TRUE(other);
    ASSERT_NE(other, clip);
    editor->updateWindowWithMedia(other);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    EXPECT_EQ(titles(), (QStringList{load, "first.srt", "second.srt", "first.srt"}));
    EXPECT_EQ(popUp->currentIndex(), 0);
    const QString third = write("third.srt", "Third");
    ASSERT_TRUE(editor->openSubtitlePath(third));
    // The pop-up is filled again by the refresh the new subtitle asks for.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_EQ(titles(), (QStringList{load, "first.srt", "second.srt", "first.srt", "third.srt"}));
    EXPECT_EQ(popUp->currentText(), "third.srt");
    EXPECT_EQ(editor->subtitlePaths().size(), 4);
    choose(4);
    EXPECT_EQ(other->movie()->subtitlePath(), third);
    choose(2);
    EXPECT_EQ(other->movie()->subtitlePath(), second);
    EXPECT_EQ(titles(), (QStringList{load, "first.srt", "second.srt", "first.srt"}));

    // The watermark picture: one file of the kinds pictures come in.
    QImage white(40, 30, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    panels.panel->files << QStringList{picture, first};
    QTest::mouseClick(editor->findChild<QPushButton *>("watermarkChooseButton"), Qt::LeftButton);
    EXPECT_EQ(panels.panel->suffixes.last(), OpenPanel::imageSuffixes());
    EXPECT_TRUE(panels.panel->suffixes.last().contains("png"));
    EXPECT_FALSE(panels.panel->suffixes.last().contains("srt"));
    EXPECT_EQ(other->movie()->watermarkImagePath(), picture);
}

// Regression: with no font set the size field showed 9, the toolkit's default, while the text is
// drawn at a size made for the frame; a font sized in pixels showed -1. The field shows the
// points the text is drawn at, and a size typed from there keeps the family.
TEST_F(VideoEditorWindow, TheSubtitleSizeFieldShowsTheSizeTheTextIsDrawnAt)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    clip->movie()->setVideoOutputSize(QSizeF(720, 576));
    editor->flushMovieAttribute();
    auto *field = editor->findChild<QSpinBox *>("subtitleFontSize");
    ASSERT_TRUE(field);
    QFont inch;
    inch.setPointSizeF(72);
    const double dpi = QFontInfo(inch).pixelSize();
    ASSERT_GT(dpi, 0);
    const QFont drawn = LMDefaultSubtitleFont(576);
    EXPECT_EQ(editor->subtitleFontSize(), int(drawn.pixelSize() * 72.0 / dpi));
    runUntil([&] { return field->value() == editor->subtitleFontSize(); }, 2000);
    EXPECT_EQ(field->value(), editor->subtitleFontSize());
    EXPECT_NEAR(QFontInfo(editor->subtitleFont()).pixelSize(), drawn.pixelSize(), 1);
    EXPECT_EQ(editor->subtitleColor(), QColor(Qt::white)) << "the colour the text is drawn in";
    EXPECT_FALSE(clip->ffmovie()->subtitleColor().isValid()) << "shown, not stored";

    QFont pixels(drawn.family());
    pixels.setPixelSize(40);
    clip->ffmovie()->setSubtitleFont(pixels);
    editor->flushMovieAttribute();
    EXPECT_EQ(editor->subtitleFontSize(), int(40 * 72.0 / dpi));
    runUntil([&] { return field->value() == editor->subtitleFontSize(); }, 2000);
    EXPECT_EQ(field->value(), editor->subtitleFontSize());

    editor->setSubtitleFontSize(24);
    EXPECT_EQ(editor->subtitleFontSize(), 24);
    EXPECT_EQ(editor->subtitleFontName(), drawn.family());
}

// A watermark picture that is a FIFO, or a link to one, is refused at once through the panel and
// through the well, and the picture in use stays.
TEST_F(VideoEditorWindow, AFifoAsTheWatermarkPictureIsRefusedWithoutWaiting)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    const auto movie = clip->movie();
    QImage white(40, 30, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    ASSERT_TRUE(editor->choosewatermarkImagePath(picture));

    fixtures::FifoTrap fifo(dir.filePath("fifo.png"));
    ASSERT_TRUE(fifo.isValid());
    const QString link = dir.filePath("link.png");
    ASSERT_TRUE(QFile::link(fifo.path(), link));
    for (const QString &path : {fifo.path(), link}) {
        SCOPED_TRACE(qPrintable(path));
        QString seen;
        answerNextAlert("OK", &seen);
        editor->setWatermarkFileChooser([&](QWidget *) { return path; });
        QTest::mouseClick(editor->findChild<QPushButton *>("watermarkChooseButton"),
                          Qt::LeftButton);
        runUntil([&] { return !seen.isEmpty(); }, 15000);
        EXPECT_TRUE(seen.contains(QFileInfo(path).fileName())) << seen.toStdString();
        EXPECT_EQ(movie->watermarkImagePath(), picture);
        EXPECT_FALSE(editor->watermarkImageWell()->takeFirstImage({path}));
        EXPECT_EQ(movie->watermarkImagePath(), picture);
    }
    EXPECT_FALSE(fifo.sprung()) << "the window waited on a FIFO";
}

TEST_F(VideoEditorWindow, ClosingWithAnotherWindowInFrontStillEndsTheSheet)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    // A colour or font panel in front of the sheet takes the focus; the close still runs.
    QDialog panel(editor);
    panel.show();
    panel.activateWindow();
    controller->project()->setEdited(false);
    editor->reject();
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    EXPECT_FALSE(editor->media());
    EXPECT_TRUE(controller->project()->isEdited());
}

// Each close re-made the still of every title of the project and left every one of their clips'
// decoders open: the editor's memory and its close grew with the project, not with the clip.
TEST_F(VideoEditorWindow, ClosingRemakesOnlyTheEditedClipsStillsAndLeavesNoDecodersOpen)
{
    const QString source = dir.filePath("Source.mp4");
    QString error;
    ASSERT_TRUE(fixtures::runFfmpeg({"-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=160x120:rate=25:duration=8",
                                     "-c:v",
                                     "mpeg4",
                                     "-q:v",
                                     "5",
                                     source},
                                    source,
                                    &error))
        << error.toStdString();
    QStringList links;
    for (int i = 0; i < 4; ++i) {
        links << dir.filePath(QStringLiteral("Link %1.mp4").arg(i));
        ASSERT_EQ(::link(QFile::encodeName(source).constData(),
                         QFile::encodeName(links.last()).constData()),
                  0);
    }
    SourceViewController *list = controller->sourceController();
    ASSERT_TRUE(list->importFiles(links));
    ASSERT_TRUE(runUntil([&] { return !list->isImporting(); }));
    const auto titles = controller->project()->titles();
    ASSERT_EQ(titles.size(), 4);

    // The still of each title's element, and the engines settled.
    const auto stillOf = [&](const DVDTitleDataRef &title) {
        for (const TempEditDataRef &record : controller->tempDataArray()) {
            if (record && record->currentMedia() && record->currentMedia()->jump() == title)
                return record->titleVideoImage();
        }
        return QImage();
    };
    const auto settle = [&] {
        for (const auto &title : titles)
            title->mediaArray().first()->ffmovie()->flushOperation();
    };
    QList<qint64> before;
    for (const auto &title : titles)
        before << stillOf(title).cacheKey();
    settle();
    const int decoders = LMFFMediaStream::openDecoderCount();

    const MediaDataRef clip = titles[1]->mediaArray().first();
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible() && editor->player()->isPlay(); }));
    // Away from the neutral 0.5: a close on edits that came out as they went in re-makes nothing.
    clip->ffmovie()->setHue(0.3f);
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    settle();

    ASSERT_FALSE(stillOf(titles[1]).isNull());
    EXPECT_NE(stillOf(titles[1]).cacheKey(), before[1]) << "the edited clip's still is re-made";
    // The others' stills were never made: each gets one, behind the window.
    const RecordContextRef project = controller->project()->recordContext();
    const auto allMade = [&] {
        for (const auto &title : titles) {
            if (stillOf(title).isNull())
                return false;
        }
        return !TitleStillRefresh::isMakingMissingStills(*project);
    };
    ASSERT_TRUE(runUntil(allMade, 60000));
    settle();
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decoders);

    // Now that every still is there, an edit of one clip re-makes that clip's still alone.
    before.clear();
    for (const auto &title : titles)
        before << stillOf(title).cacheKey();
    const MediaDataRef third = titles[2]->mediaArray().first();
    editor->updateWindowWithMedia(third);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible() && editor->player()->isPlay(); }));
    third->ffmovie()->setHue(0.3f);
    QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    settle();
    EXPECT_FALSE(TitleStillRefresh::isMakingMissingStills(*project)) << "none is missing";
    EXPECT_NE(stillOf(titles[2]).cacheKey(), before[2]) << "the edited clip's still is re-made";
    for (const int other : {0, 1, 3})
        EXPECT_EQ(stillOf(titles[other]).cacheKey(), before[other]) << "title " << other;
    EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decoders);
}

// Regression: every close decoded the clip's stills again on the main thread, edited or not, with
// a decoder context per core; as a thousand-title project's editor ended, that was its peak. A
// close re-makes them only when the clip's edits differ from what the sheet found, trims compared
// by their times, not by which objects hold them. The title's still is a stand-in of one colour
// before the sheet opens, which any still made from the clip replaces.
TEST_F(VideoEditorWindow, ClosingRemakesTheStillsOnlyWhenTheClipsEditsDifferFromTheOpening)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    const DVDTitleDataRef title = clip->superData();
    ASSERT_TRUE(title);
    const auto recordOf = [&]() -> TempEditDataRef {
        for (const TempEditDataRef &record : controller->tempDataArray()) {
            if (record && record->currentMedia() && record->currentMedia()->jump() == title)
                return record;
        }
        return nullptr;
    };
    ASSERT_TRUE(recordOf());
    clip->movie()->setTrimArray({MovieTrimItem::item(2.0, 6.0), MovieTrimItem::item(10.0, 4.0)});
    const float hue = clip->ffmovie()->hue();

    struct Row
    {
        const char *name;
        std::function<void()> edit;
        bool remade;
    };
    const std::vector<Row> rows = {
        {"no edit", [] {}, false},
        {"a hue changed and set back",
         [&] {
             clip->ffmovie()->setHue(hue + 0.25f);
             clip->ffmovie()->setHue(hue);
         },
         false},
        {"a hue changed", [&] { clip->ffmovie()->setHue(hue + 0.2f); }, true},
        {"the trims given again as new items of the same times",
         [&] {
             MovieTrimItemList copies;
             for (const MovieTrimItemRef &trim : editor->trimArray())
                 copies << MovieTrimItem::item(trim->start(), trim->duration());
             editor->setTrimArray(copies);
         },
         false},
        {"a trim's start moved in place",
         [&] {
             const MovieTrimItemList trims = editor->trimArray();
             ASSERT_FALSE(trims.isEmpty());
             trims.first()->setStart(trims.first()->start() + 1.0);
         },
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QImage standIn(160, 120, QImage::Format_RGB32);
        standIn.fill(Qt::magenta);
        recordOf()->setTitleVideoImage(standIn);
        clip->ffmovie()->flushOperation();
        const int decoders = LMFFMediaStream::openDecoderCount();
        editor->updateWindowWithMedia(clip);
        ASSERT_TRUE(runUntil([&] { return editor->isVisible() && editor->player()->isPlay(); }));
        row.edit();
        QTest::mouseClick(editor->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
        clip->ffmovie()->flushOperation();
        EXPECT_EQ(LMFFMediaStream::openDecoderCount(), decoders)
            << "the clip's decoders are let go";
        const QImage still = recordOf()->titleVideoImage();
        ASSERT_FALSE(still.isNull());
        EXPECT_EQ(still.cacheKey() != standIn.cacheKey(), row.remade);
        if (row.remade) {
            EXPECT_NE(still.pixelColor(still.width() / 2, still.height() / 2), QColor(Qt::magenta));
        }
    }
}

// Regression: the stills a page asked for went on being decoded behind the sheet, each beside the
// editor's player: a project of a thousand titles held a second clip's decoders for as long as the
// editor was open.
TEST_F(VideoEditorWindow, TheSheetHoldsTheBackgroundStillsFromItsOpeningToItsEnd)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    ClipPreviewMaker &maker = ClipPreviewMaker::shared();
    ASSERT_TRUE(runUntil([&] { return maker.pendingCount() == 0; }));
    auto waiting = std::make_shared<MediaData>();
    waiting->loadWithPath(clip->path(), QImage(), MediaData::PreviewTiming::WhenAsked);
    ASSERT_TRUE(waiting->isPreviewPending());

    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible() && editor->player()->isPlay(); }));
    EXPECT_TRUE(maker.isHeld());
    // A view behind the sheet asks; nothing is decoded for it while the sheet is up.
    QObject row;
    bool answered = false;
    const quint64 made = maker.picturesMade();
    maker.request(waiting, &row, [&] { answered = true; });
    // A still starts within the request or within what it posted, and is counted as it starts:
    // once what was posted has run, a still that was going to start has.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_FALSE(maker.isMaking());
    EXPECT_EQ(maker.picturesMade(), made);
    EXPECT_FALSE(answered);
    // The sheet opened again on its clip holds once.
    editor->updateWindowWithMedia(clip);
    editor->reject();
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    EXPECT_FALSE(maker.isHeld());
    ASSERT_TRUE(runUntil([&] { return answered; }));
    EXPECT_FALSE(waiting->isPreviewPending());
}

} // namespace

namespace {

// The watermark's controls write the clip at once: its reset place, a point past the frame held
// inside with the size keeping a pixel, a picture chosen and dropped, the font chooser editing
// the watermark's own font (not the subtitles'), and the subtitles' look with its shadow.
TEST_F(VideoEditorWindow, WatermarkAndSubtitleLook)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    const auto movie = clip->movie();
    movie->setVideoOutputSize(QSizeF(720, 576));

    editor->resetWatermark();
    EXPECT_FLOAT_EQ(editor->watermarkImageDisplayWidth(), 216.0f);
    EXPECT_FLOAT_EQ(editor->watermarkImageDisplayHeight(), 172.8f);
    EXPECT_FLOAT_EQ(editor->watermarkPointX(), 0.0f);
    EXPECT_FALSE(editor->enableWatermark());

    // A picture through the panel, shown in the well; the drop takes the first that loads.
    QImage white(40, 30, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    const QString picture = dir.filePath("white.png");
    ASSERT_TRUE(white.save(picture));
    QTest::mouseClick(editor->findChild<QCheckBox *>("enableWatermark"), Qt::LeftButton);
    EXPECT_TRUE(editor->enableWatermark());
    editor->setWatermarkFileChooser([&](QWidget *) { return picture; });
    QTest::mouseClick(editor->findChild<QPushButton *>("watermarkChooseButton"), Qt::LeftButton);
    EXPECT_EQ(movie->watermarkImagePath(), picture);
    ASSERT_TRUE(runUntil([&] { return !movie->movieWatermark().isNull(); }));
    ASSERT_TRUE(runUntil([&] { return !editor->watermarkImageWell()->showImage().isNull(); }));
    const QString other = dir.filePath("other.png");
    ASSERT_TRUE(white.scaled(10, 10).save(other));
    EXPECT_FALSE(editor->watermarkImageWell()->takeFirstImage({dir.filePath("none.png")}));
    EXPECT_EQ(movie->watermarkImagePath(), picture) << "nothing loads: nothing changes";
    EXPECT_TRUE(
        editor->watermarkImageWell()->takeFirstImage({dir.filePath("none.png"), other, picture}));
    EXPECT_EQ(movie->watermarkImagePath(), other);

    // Past the frame: the point is held inside, the size keeps a pixel.
    editor->setWatermarkPointX(800.0f);
    EXPECT_FLOAT_EQ(editor->watermarkPointX(), 719.0f);
    editor->setWatermarkImageDisplayWidth(50.0f);
    EXPECT_NEAR(editor->watermarkImageDisplayWidth(), 1.0, 1e-3);
    editor->setWatermarkPointX(100.0f);
    editor->setWatermarkImageDisplayWidth(-3.0f);
    EXPECT_NEAR(editor->watermarkImageDisplayWidth(), 1.0, 1e-3);
    editor->setWatermarkImageDisplayWidth(5000.0f);
    EXPECT_NEAR(editor->watermarkImageDisplayWidth(), 620.0, 1e-3);
    EXPECT_NEAR(editor->maxWatermarkPointX(), 100.0, 1e-3);
    editor->setWatermarkPointX(300.0f);
    EXPECT_FLOAT_EQ(editor->watermarkPointX(), 300.0f) << "past the maximum, inside the frame";
    auto *xField = editor->findChild<QDoubleSpinBox *>("watermarkPointX");
    ASSERT_TRUE(xField);

    // A text watermark: its font from the chooser; the subtitle font stays.
    const QFont subtitleFontBefore = editor->subtitleFont();
    editor->setWatermarkType(1);
    editor->setWatermarkText("Mark");
    const QSizeF before = movie->watermarkTextDisplaySize();
    EXPECT_GT(before.width(), 0.0);
    editor->rightEditSegment()->setCurrentIndex(1);
    QTest::mouseClick(editor->findChild<QPushButton *>("watermarkFontButton"), Qt::LeftButton);
    auto *chooser = editor->findChild<QFontDialog *>("fontChooser");
    ASSERT_TRUE(chooser);
    EXPECT_TRUE(chooser->isVisible());
    QFont bigger = movie->watermarkTextFont();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    chooser->setCurrentFont(bigger);
    chooser->accept();
    EXPECT_DOUBLE_EQ(movie->watermarkTextFont().pointSizeF(), bigger.pointSizeF());
    EXPECT_GT(movie->watermarkTextDisplaySize().width(), before.width() * 1.5);
    EXPECT_EQ(editor->subtitleFont(), subtitleFontBefore);
    EXPECT_NEAR(
        editor->maxWatermarkPointX(), 720.0 - movie->watermarkTextDisplaySize().width(), 1e-3)
        << "a text watermark's maximum uses the text's width";

    // The subtitles' look.
    ASSERT_TRUE(runUntil([&] { return !editor->findChild<QFontDialog *>("fontChooser"); }));
    editor->setSubtitleFontSize(24);
    EXPECT_EQ(editor->subtitleFontSize(), 24);
    EXPECT_EQ(editor->subtitleFontName(), subtitleFontBefore.family());
    QTest::mouseClick(editor->findChild<QPushButton *>("subtitleFontButton"), Qt::LeftButton);
    chooser = editor->findChild<QFontDialog *>("fontChooser");
    ASSERT_TRUE(chooser);
    QFont subtitle = editor->subtitleFont();
    subtitle.setPointSize(31);
    chooser->setCurrentFont(subtitle);
    chooser->accept();
    EXPECT_EQ(editor->subtitleFontSize(), 31);
    EXPECT_DOUBLE_EQ(movie->watermarkTextFont().pointSizeF(), bigger.pointSizeF());
    editor->setSubtitleColor(Qt::yellow);
    EXPECT_EQ(clip->ffmovie()->subtitleColor(), QColor(Qt::yellow));
    editor->setSubtitlePosition(0.2f);
    EXPECT_FLOAT_EQ(clip->ffmovie()->subtitlePosition(), 0.2f);
    editor->setSubtitleShadowWidth(3.0f);
    ASSERT_TRUE(clip->ffmovie()->subtitleShadow());
    EXPECT_DOUBLE_EQ(clip->ffmovie()->subtitleShadow()->blurRadius, 3.0);
    editor->setUseSubtitleShadow(false);
    EXPECT_FALSE(clip->ffmovie()->subtitleShadow());
    EXPECT_FLOAT_EQ(movie->subtitleShadowWidth(), 3.0f) << "the clip keeps the shadow's parts";
    editor->setUseSubtitleShadow(true);
    auto *widthPop = editor->findChild<QComboBox *>("subtitleShadowWidthPopBtn");
    ASSERT_TRUE(widthPop);
    ASSERT_TRUE(runUntil([&] { return widthPop->currentText() == "3"; }));

    editor->setWatermarkType(0);
    editor->resetWatermark();
    editor->setEnableWatermark(true);
    editor->choosewatermarkImagePath(picture);
    // Both pages as a person sees them with trims, the watermark and a subtitle at 2 s.
    QFile srt(dir.filePath("look.srt"));
    ASSERT_TRUE(srt.open(QIODevice::WriteOnly));
    srt.write("1\n00:00:01,000 --> 00:00:03,000\nA subtitle line\n");
    srt.close();
    ASSERT_TRUE(editor->openSubtitlePath(srt.fileName()));
    editor->setTrimArray({MovieTrimItem::item(2, 3), MovieTrimItem::item(8, 4)});
    editor->pause();
    editor->seek(2 * kSecond + kSecond / 2);
    ASSERT_TRUE(caughtUp());
    grab("watermark-and-subtitle");
    editor->rightEditSegment()->setCurrentIndex(0);
    ASSERT_TRUE(caughtUp());
    grab("picture-with-trims");
}

} // namespace

namespace {

// "First⏎Second" typed into the text watermark used to become "FirstSecond": its field was one
// line. Return starts a line, Tab inserts a tab, and the text is taken when the field lets go.
TEST_F(VideoEditorWindow, TheWatermarkTextKeepsItsLineBreaksAndTabs)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    const auto movie = clip->movie();
    editor->setEnableWatermark(true);
    editor->setWatermarkType(1);
    editor->setWatermarkText("One");
    const QSizeF oneLine = movie->watermarkTextDisplaySize();
    editor->rightEditSegment()->setCurrentIndex(1);
    // The refresh that the page's change asks for has filled the field.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());

    auto *field = editor->findChild<QPlainTextEdit *>("watermarkText");
    ASSERT_TRUE(field);
    ASSERT_TRUE(field->isVisible());
    editor->activateWindow();
    field->setFocus(Qt::MouseFocusReason);
    field->selectAll();
    QTest::keyClicks(field, "First");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "Second");
    QTest::keyClick(field, Qt::Key_Tab);
    QTest::keyClicks(field, "x");
    EXPECT_TRUE(field->hasFocus()) << "Tab stays in the field";
    EXPECT_EQ(editor->watermarkText(), "One") << "taken when the field lets go, not at each key";

    editor->volumeField()->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(editor->watermarkText(), "First\nSecond\tx");
    EXPECT_EQ(movie->watermarkText(), "First\nSecond\tx");
    EXPECT_GT(movie->watermarkTextDisplaySize().height(), oneLine.height() * 1.5)
        << "two lines are drawn";
    EXPECT_EQ(field->toPlainText(), "First\nSecond\tx") << "the refresh keeps the breaks";
    ASSERT_TRUE(caughtUp());
    grab("watermark-text-lines");

    // A close while the field is being edited takes its text too.
    field->setFocus(Qt::MouseFocusReason);
    field->moveCursor(QTextCursor::End);
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "Third");
    editor->doneVideoEdit();
    EXPECT_EQ(movie->watermarkText(), "First\nSecond\tx\nThird");
}

// Each mouse move of a handle drag used to reload the title list, recompute the gauge and redraw
// the canvas through the project's title change; the moves of one turn of the loop now make one.
TEST_F(VideoEditorWindow, AHandleDragNotesTheTitleOncePerTurnOfTheLoop)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    editor->pause();
    COMVEProgressBarView *bar = editor->playerProgressBarView();
    ASSERT_TRUE(runUntil([&] { return std::llabs(bar->duration() - 20 * kSecond) < kSecond / 5; }));
    editor->seek(2 * kSecond);
    // As in the trims' test: the seek's frame has moved the playhead before it is put on 2 s.
    ASSERT_TRUE(runUntilFrameShown(*editor->player()));
    bar->setCurrentTime(2 * kSecond);
    QTest::mouseClick(editor->addTrimButton(), Qt::LeftButton);
    ASSERT_EQ(editor->trimArray().size(), 1);
    // The Add's own note of the title, posted for the end of its turn, comes before the count.
    ASSERT_TRUE(runUntilPostedCallsHaveRun());

    QSignalSpy titleChanged(controller->project(), &EditingProject::titleChanged);
    const QPoint handle = bar->rightHandlePoint(0);
    QTest::mousePress(bar, Qt::LeftButton, {}, handle);
    for (int step = 1; step <= 20; ++step) {
        const QPointF to(handle + QPoint(step * 2, 0));
        QMouseEvent move(
            QEvent::MouseMove, to, bar->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(bar, &move);
    }
    const double draggedTo = editor->trimArray()[0]->stop();
    EXPECT_EQ(titleChanged.count(), 0) << "nothing before the loop turns";
    QCoreApplication::processEvents();
    EXPECT_EQ(titleChanged.count(), 1);

    // A later turn's move is a later note; the release ends the drag where it was.
    const QPointF last(handle + QPoint(44, 0));
    QMouseEvent move(
        QEvent::MouseMove, last, bar->mapToGlobal(last), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(bar, &move);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, last.toPoint());
    QCoreApplication::processEvents();
    EXPECT_EQ(titleChanged.count(), 2);
    EXPECT_GT(editor->trimArray()[0]->stop(), draggedTo);

    // The close notes at once what is still waiting.
    editor->setTrimArray({});
    editor->doneVideoEdit();
    EXPECT_EQ(titleChanged.count(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(titleChanged.count(), 3) << "no second note for the same change";
}

// A stored audio track that names no stream of the clip left the menu without a current entry
// and the preview silent, while the disc took whatever the engine made of it.
TEST_F(VideoEditorWindow, AStoredAudioTrackThatNamesNoStreamBecomesAllTracks)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->ffmovie()->audioStreams().size(), 2);
    struct Row
    {
        qint64 stored;
        qint64 opened;
        int menuIndex;
    };
    for (const Row &row : {Row{5, 99, 2}, Row{-1, 99, 2}, Row{2, 99, 2}, Row{1, 1, 1}}) {
        SCOPED_TRACE(row.stored);
        clip->setAudioTreamTag(row.stored);
        if (row.stored == 1)
            clip->ffmovie()->setSelectAudioStreams(QSet<int>{1});
        editor->updateWindowWithMedia(clip);
        ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
        EXPECT_EQ(clip->audioTreamTag(), row.opened);
        EXPECT_EQ(editor->audioTrackPopBtn()->currentIndex(), row.menuIndex);
        if (row.opened == 99)
            EXPECT_FALSE(clip->ffmovie()->selectAudioStreams().has_value()) << "every track";
        else
            EXPECT_EQ(clip->ffmovie()->selectAudioStreams(), std::optional<QSet<int>>({1}));
        editor->doneVideoEdit();
        ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    }
}

} // namespace
