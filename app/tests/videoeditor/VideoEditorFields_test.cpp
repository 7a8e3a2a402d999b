// The video editor's window keys, its art and its number fields, offscreen in the real main
// window: the keys a control binds to and their notices, the pictures of the Play/Pause and
// Preview buttons and of the timeline (whose measures follow the art), crop and watermark fields
// in top-left coordinates over the clip's upward values (down to the cropped picture the engine
// makes), a typed value past a field's limit refused where it shows, and a text watermark whose
// size fields show the size it is drawn at.

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/SourceViewController.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/View/COMVEProgressBarView.h"
#include "app/videoeditor/View/LimitedNumberField.h"
#include "support/ShellTesting.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/MediaFixtures.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMetaProperty>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

constexpr int64_t kSecond = 1000000;

class VideoEditorFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        // The timeline takes its art when the editor is made, with the main window.
        ApplicationImage::setResourcesFolder(QStringLiteral(DW_BINARY_DIR "/resources"));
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
        ApplicationImage::setResourcesFolder(QString());
    }

    // A 320 x 240 test picture of 6 s, imported as a title and opened in the editor (paused).
    MediaDataRef openClip()
    {
        source = dir.filePath("Rows.mkv");
        QString error;
        const bool made = fixtures::runFfmpeg({"-f",
                                               "lavfi",
                                               "-i",
                                               "testsrc=size=320x240:rate=25:duration=6",
                                               "-c:v",
                                               "mpeg4",
                                               "-q:v",
                                               "2",
                                               "-g",
                                               "25",
                                               source},
                                              source,
                                              &error);
        EXPECT_TRUE(made) << error.toStdString();
        if (!made)
            return nullptr;
        SourceViewController *list = controller->sourceController();
        EXPECT_TRUE(list->importFiles({source}));
        EXPECT_TRUE(runUntil([&] { return !list->isImporting(); }));
        const auto titles = controller->project()->titles();
        if (titles.isEmpty() || titles.first()->mediaArray().isEmpty())
            return nullptr;
        const MediaDataRef clip = titles.first()->mediaArray().first();
        editor->updateWindowWithMedia(clip);
        EXPECT_TRUE(runUntil([&] { return editor->isVisible(); }));
        return clip;
    }

    LimitedNumberField *field(const char *name)
    {
        auto *found = editor->findChild<LimitedNumberField *>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }
    QString limitShown(const char *name)
    {
        auto *label = editor->findChild<QLabel *>(QString::fromUtf8(name) + "Limit");
        return label ? label->text() : QString();
    }
    // Types text into a field the way a person does, ending with Return; the refresh that
    // follows runs.
    void type(LimitedNumberField *target, const QString &text)
    {
        target->setFocus();
        target->selectAll();
        QTest::keyClicks(target, text);
        QTest::keyClick(target, Qt::Key_Return);
        ASSERT_TRUE(runUntilPostedCallsHaveRun());
    }
    // The picture at the playhead is shown and the controls' refresh after it has run: the
    // editor as a person sees it once it has caught up.
    bool caughtUp()
    {
        return runUntilFrameShown(*editor->player()) && runUntilPostedCallsHaveRun();
    }

    void grab(QWidget *widget, const QString &name)
    {
        QDir().mkpath("/tmp/shots/veditor");
        widget->grab().save("/tmp/shots/veditor/" + name + ".png");
    }

    ScopedPanels panels;
    QTemporaryDir dir;
    QString source;
    std::shared_ptr<MainWindowController> controller;
    COMVideoEditorWindowController *editor = nullptr;
};

TEST_F(VideoEditorFields, TheWindowKeysAndTheirNotices)
{
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    const auto movie = clip->ffmovie();
    for (const char *key : {"playPauseImage",
                            "playPreviewImage",
                            "selectedTrimItem",
                            "validOriginVideoSize",
                            "validVideoOutputSize",
                            "cropRectX",
                            "cropRectY",
                            "cropRectWidth",
                            "cropRectHeight",
                            "maxCropRectX",
                            "maxCropRectY",
                            "maxCropRectWidth",
                            "maxCropRectHeight"}) {
        SCOPED_TRACE(key);
        const int index = editor->metaObject()->indexOfProperty(key);
        ASSERT_GE(index, 0);
        EXPECT_TRUE(editor->metaObject()->property(index).hasNotifySignal());
    }
    EXPECT_EQ(editor->validOriginVideoSize(), QSizeF(320, 240));
    EXPECT_EQ(editor->validVideoOutputSize(), movie->outputVideoSize());
    EXPECT_FALSE(editor->validVideoOutputSize().isEmpty());

    // The crop's parts are the clip's (y up), unclamped; the maxima follow the other parts.
    QSignalSpy cropNotices(editor, &COMVideoEditorWindowController::cropRectChanged);
    EXPECT_TRUE(editor->setProperty("cropRectX", 100.0f));
    EXPECT_EQ(cropNotices.count(), 1);
    EXPECT_FLOAT_EQ(editor->maxCropRectWidth(), 220.0f);
    EXPECT_FLOAT_EQ(editor->maxCropRectX(), 0.0f);
    editor->setCropRectY(30.0f);
    editor->setCropRectHeight(100.0f);
    EXPECT_EQ(movie->cropRect(), QRectF(100, 30, 320, 100)) << "the height keeps the origin";
    EXPECT_FLOAT_EQ(editor->property("maxCropRectY").toFloat(), 140.0f);
    EXPECT_FLOAT_EQ(editor->maxCropRectHeight(), 210.0f);
    editor->setCropRectWidth(5000.0f);
    EXPECT_FLOAT_EQ(editor->cropRectWidth(), 5000.0f) << "the setter does not clamp";
    EXPECT_LT(editor->maxCropRectWidth(), 5000.0f);
    editor->resetCrop();

    // The selected trim, and the buttons' pictures as the player and the trim playback go.
    EXPECT_EQ(editor->selectedTrimItem(), nullptr);
    editor->setTrimArray({MovieTrimItem::item(1, 1), MovieTrimItem::item(3, 1)});
    editor->playerProgressBarView()->setSelectedTrimIndex(1);
    EXPECT_EQ(editor->selectedTrimItem(), editor->trimArray()[1]);
    editor->playerProgressBarView()->setSelectedTrimIndex(10000);
    EXPECT_EQ(editor->property("selectedTrimItem").value<MovieTrimItemRef>(), nullptr);

    QSignalSpy status(editor, &COMVideoEditorWindowController::playerStatusChanged);
    editor->pause();
    ASSERT_TRUE(runUntil([&] { return !editor->player()->isPlay(); }));
    EXPECT_EQ(editor->playPauseImage(), ApplicationImage::imageNamed("video_edit_play"));
    editor->playOrPausePlayer();
    EXPECT_EQ(editor->playPauseImage(), ApplicationImage::imageNamed("video_edit_pause"));
    EXPECT_EQ(editor->playPreviewImage(), ApplicationImage::imageNamed("video_edit_preview"));
    editor->playTrimAction();
    EXPECT_EQ(editor->playPreviewImage(), ApplicationImage::imageNamed("video_edit_preview_stop"));
    EXPECT_GE(status.count(), 2);
    editor->playTrimAction();
}

// The buttons show the art, not text (Add, Delete, Reset and Done keep their text), and the
// timeline measures itself from its art: the strip's height and the handles' sizes.
TEST_F(VideoEditorFields, TheArtDrawsTheButtonsAndSetsTheTimeline)
{
    for (const char *name : {"video_edit_play",
                             "video_edit_pause",
                             "video_edit_preview",
                             "video_edit_preview_stop",
                             "ve_playProgressBack",
                             "ve_playProgressBtn",
                             "ve_trim_left",
                             "ve_trim_right",
                             "ve_trim_select",
                             "ve_trim_not_select"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ApplicationImage::imageNamed(name).isNull());
    }
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    editor->pause();
    editor->setTrimArray({MovieTrimItem::item(1, 1.5), MovieTrimItem::item(3.5, 1.5)});
    editor->playerProgressBarView()->setSelectedTrimIndex(1);
    editor->flushProgressTimeLabel();
    editor->seek(int64_t(4.2 * kSecond));
    ASSERT_TRUE(caughtUp());

    for (const char *name : {"playPauseButton", "playTrimButton"}) {
        SCOPED_TRACE(name);
        auto *button = editor->findChild<QPushButton *>(name);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->icon().isNull());
        EXPECT_TRUE(button->text().isEmpty());
        EXPECT_FALSE(button->toolTip().isEmpty());
    }
    for (QPushButton *button : {editor->addTrimButton(),
                                editor->deleteTrimButton(),
                                editor->doneButton(),
                                editor->findChild<QPushButton *>("resetTrimButton")}) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->text().isEmpty());
    }

    COMVEProgressBarView *bar = editor->playerProgressBarView();
    const auto layout = bar->layout();
    const QImage back = ApplicationImage::imageNamed("ve_playProgressBack");
    const QImage left = ApplicationImage::imageNamed("ve_trim_left");
    EXPECT_DOUBLE_EQ(layout.stripHeight, back.height());
    EXPECT_EQ(layout.leftHandleSize, QSizeF(left.size()));
    EXPECT_EQ(layout.rightHandleSize, QSizeF(ApplicationImage::imageNamed("ve_trim_right").size()));
    // The left handle hangs under the strip (the measures run y up, so its upper edge is the
    // rectangle's larger y), its right edge on the trim's start.
    const float xs = layout.timeToPoint(editor->trimArray()[0]->startTime());
    const QRectF handle = layout.leftTrimButtonRect(xs);
    EXPECT_FLOAT_EQ(float(handle.right()), xs);
    EXPECT_DOUBLE_EQ(handle.bottom(), layout.middleY() - back.height() / 2.0);
    EXPECT_DOUBLE_EQ(handle.height(), left.height());
    EXPECT_GE(bar->height(), 2 * (1.5 * back.height() + 7) + 10) << "room for the knob";
    // Pressing the handle's point starts a handle drag of that trim.
    const QPoint at = bar->leftHandlePoint(0);
    QTest::mousePress(bar, Qt::LeftButton, {}, at);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, at);
    EXPECT_EQ(bar->selectedTrimIndex(), 0);

    grab(bar, "timeline-art");
    grab(editor, "art-picture-page");
    editor->rightEditSegment()->setCurrentIndex(1);
    ASSERT_TRUE(caughtUp());
    grab(editor, "art-watermark-page");
}

// Y typed as 30 with a height of 120 takes the picture's rows 30 to 149 from the top; the clip
// keeps the upward y of 90, and the cropped picture the engine makes is those rows.
TEST_F(VideoEditorFields, CropFieldsSpeakTopLeftDownToTheCroppedPicture)
{
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    editor->pause();
    const auto movie = clip->ffmovie();
    ASSERT_TRUE(runUntil([&] { return limitShown("cropRectHeight") == "at most 240"; }));
    type(field("cropRectHeight"), "120");
    EXPECT_EQ(movie->cropRect(), QRectF(0, 120, 320, 120)) << "a new height keeps the top row";
    type(field("cropRectY"), "30");
    EXPECT_EQ(movie->cropRect(), QRectF(0, 90, 320, 120));
    EXPECT_FLOAT_EQ(editor->cropRectY(), 90.0f) << "the key keeps the upward value";
    EXPECT_FLOAT_EQ(editor->maxCropRectY(), 120.0f);
    ASSERT_TRUE(runUntil([&] { return limitShown("cropRectHeight") == "at most 210"; }))
        << limitShown("cropRectHeight").toStdString();
    EXPECT_EQ(limitShown("cropRectY"), "at most 120");
    // Written through the key, shown from the top.
    editor->setCropRectY(0.0f);
    field("cropRectX")->setFocus();
    ASSERT_TRUE(runUntil([&] { return field("cropRectY")->value() == 120.0; }))
        << field("cropRectY")->value() << " focus " << field("cropRectY")->hasFocus() << " refused "
        << field("cropRectY")->isRefused() << " " << editor->cropRectY();
    type(field("cropRectY"), "30");

    // The output frame the engine makes, with the crop stretched over it, brought back to the
    // crop's size: against the source's rows, the right ones and the upward ones.
    editor->setZoomType(1);
    QImage frame;
    ASSERT_TRUE(fixtures::ffmpegFrameAt(source, 2.0, &frame));
    const QImage cropped = movie->thumbnailAtTimeSize(2 * kSecond, QSizeF(320, 120));
    ASSERT_FALSE(cropped.isNull());
    const QImage shown = cropped.scaled(320, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_RGBA8888);
    shown.save("/tmp/shots/veditor/engine-crop.png");
    frame.save("/tmp/shots/veditor/engine-crop-source.png");
    const double right = fixtures::psnr(shown, frame.copy(0, 30, 320, 120));
    const double upward = fixtures::psnr(shown, frame.copy(0, 90, 320, 120));
    EXPECT_GT(right, 22.0) << "upward rows give " << upward << " dB";
    EXPECT_GT(right, upward + 6.0) << right << " dB against " << upward << " dB";
}

// Typing X = 200 while the crop is still the whole width is refused where it shows: the text
// stays, marked, with the limit beside it; nothing is written and nothing is reset.
TEST_F(VideoEditorFields, ACropFieldRefusesAValuePastItsLimitInsteadOfResettingIt)
{
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    editor->pause();
    const auto movie = clip->ffmovie();
    LimitedNumberField *x = field("cropRectX");
    ASSERT_TRUE(runUntil([&] { return limitShown("cropRectX") == "at most 0"; }));
    type(x, "200");
    EXPECT_EQ(movie->cropRect(), QRectF(0, 0, 320, 240));
    EXPECT_EQ(x->textField()->text(), "200");
    EXPECT_TRUE(x->isRefused());
    EXPECT_TRUE(x->textField()->hasSelectedText());
    EXPECT_TRUE(x->toolTip().contains("0")) << x->toolTip().toStdString();
    // Focus elsewhere and a refresh: the typed text is still there.
    field("cropRectWidth")->setFocus();
    editor->setCropRect(movie->cropRect());
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_EQ(x->textField()->text(), "200");

    type(field("cropRectWidth"), "100");
    EXPECT_EQ(movie->cropRect(), QRectF(0, 0, 100, 240));
    ASSERT_TRUE(runUntil([&] { return limitShown("cropRectX") == "at most 220"; }));
    type(x, "200");
    EXPECT_FALSE(x->isRefused());
    EXPECT_EQ(movie->cropRect(), QRectF(200, 0, 100, 240));
    type(field("cropRectWidth"), "121");
    EXPECT_TRUE(field("cropRectWidth")->isRefused());
    EXPECT_EQ(movie->cropRect(), QRectF(200, 0, 100, 240));
    // The arrows step within the limit.
    type(field("cropRectWidth"), "110");
    EXPECT_FALSE(field("cropRectWidth")->isRefused());
    field("cropRectWidth")->stepBy(30);
    EXPECT_EQ(movie->cropRect(), QRectF(200, 0, 120, 240));
    grab(editor, "crop-refused");
}

// The watermark's place from the top, and a text watermark's size fields showing the size it
// is drawn at, read-only.
TEST_F(VideoEditorFields, WatermarkPlaceFromTheTopAndTheTextSizeAsDrawn)
{
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    editor->pause();
    const auto vc = clip->movie();
    vc->setVideoOutputSize(QSizeF(720, 576));
    editor->resetWatermark();
    editor->setEnableWatermark(true);
    editor->rightEditSegment()->setCurrentIndex(1);
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    const double height = vc->realWatermarkRect().height();
    ASSERT_NEAR(height, 172.8, 1e-3);
    // At the clip's corner 0, 0 the field shows its top 576 - 172.8 rows down.
    ASSERT_TRUE(runUntil([&] { return qRound(field("watermarkPointY")->value()) == 403; }));
    type(field("watermarkPointY"), "16");
    EXPECT_NEAR(editor->watermarkPointY(), 576 - 16 - height, 1e-3);
    EXPECT_NEAR(vc->watermarkPoint().y(), 576 - 16 - height, 1e-3);
    // A new height keeps the lower-left corner, where the clip keeps the mark: the top moves.
    const double corner = 576 - 16 - height;
    type(field("watermarkImageDisplayHeight"), "100");
    EXPECT_NEAR(vc->watermarkImageDisplaySize().height(), 100, 1e-3);
    EXPECT_NEAR(vc->watermarkPoint().y(), corner, 1e-3);
    EXPECT_EQ(qRound(field("watermarkPointY")->value()), qRound(576 - corner - 100));
    type(field("watermarkPointY"), "500");
    EXPECT_TRUE(field("watermarkPointY")->isRefused()) << "past 476 the mark leaves the frame";
    EXPECT_NEAR(vc->watermarkPoint().y(), corner, 1e-3);

    editor->setWatermarkType(1);
    editor->setWatermarkText("Mark");
    const QSizeF drawn = vc->watermarkTextDisplaySize();
    ASSERT_GT(drawn.width(), 0.0);
    field("watermarkPointX")->setFocus();
    ASSERT_TRUE(runUntil([&] {
        return qRound(field("watermarkImageDisplayWidth")->value()) == qRound(drawn.width());
    }));
    EXPECT_EQ(qRound(field("watermarkImageDisplayHeight")->value()), qRound(drawn.height()));
    EXPECT_TRUE(field("watermarkImageDisplayWidth")->isReadOnly());
    EXPECT_TRUE(field("watermarkImageDisplayHeight")->isReadOnly());
    EXPECT_TRUE(limitShown("watermarkImageDisplayWidth").isEmpty()) << "nothing to type, no limit";
    const QSizeF pictureSize = vc->watermarkImageDisplaySize();
    type(field("watermarkImageDisplayWidth"), "50");
    EXPECT_EQ(vc->watermarkTextDisplaySize(), drawn);
    EXPECT_EQ(vc->watermarkImageDisplaySize(), pictureSize);
    // The text's top stays at 16 only if its own height is kept: the Y field uses it.
    type(field("watermarkPointY"), "20");
    EXPECT_NEAR(vc->watermarkPoint().y(), 576 - 20 - drawn.height(), 1e-3);
    grab(editor, "watermark-text-fields");

    editor->setWatermarkType(0);
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_FALSE(field("watermarkImageDisplayWidth")->isReadOnly());
    EXPECT_FALSE(limitShown("watermarkImageDisplayWidth").isEmpty());
}

// A 4:3 logo typed 320 x 240 is stored and drawn so, round stays round; a size past the frame
// is stored as the maximum the field shows, and the field shows it; and a refused value typed
// in one clip's editor is gone when the editor opens again.
TEST_F(VideoEditorFields, APictureWatermarkTakesTheSizeTypedAndLeavesNoStaleEntry)
{
    const MediaDataRef clip = openClip();
    ASSERT_TRUE(clip);
    editor->pause();
    const auto vc = clip->movie();
    vc->setVideoOutputSize(QSizeF(720, 576));
    editor->resetWatermark();
    editor->setEnableWatermark(true);
    // A white disc on a transparent 400 x 300 picture.
    QImage logo(400, 300, QImage::Format_ARGB32_Premultiplied);
    logo.fill(Qt::transparent);
    {
        QPainter painter(&logo);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QPointF(200, 150), 140, 140);
    }
    const QString logoPath = dir.filePath("logo.png");
    ASSERT_TRUE(logo.save(logoPath));
    ASSERT_TRUE(editor->choosewatermarkImagePath(logoPath));
    editor->rightEditSegment()->setCurrentIndex(1);
    // The corner at the frame's lower left: the whole height is offered.
    ASSERT_TRUE(runUntil([&] {
        return limitShown("watermarkImageDisplayHeight") == "at most 576";
    })) << limitShown("watermarkImageDisplayHeight").toStdString();
    EXPECT_EQ(limitShown("watermarkImageDisplayWidth"), "at most 720");

    type(field("watermarkImageDisplayWidth"), "320");
    type(field("watermarkImageDisplayHeight"), "240");
    EXPECT_FALSE(field("watermarkImageDisplayWidth")->isRefused());
    EXPECT_FALSE(field("watermarkImageDisplayHeight")->isRefused());
    EXPECT_NEAR(vc->watermarkImageDisplaySize().width(), 320, 1e-3);
    EXPECT_NEAR(vc->watermarkImageDisplaySize().height(), 240, 1e-3);
    EXPECT_EQ(qRound(field("watermarkImageDisplayWidth")->value()), 320);
    EXPECT_EQ(qRound(field("watermarkImageDisplayHeight")->value()), 240);
    // Drawn at that size: the disc is as wide as it is high.
    vc->setWatermarkCacheImage(QImage());
    vc->forceUpdateWatermarkImage();
    const QImage drawn = vc->watermarkCacheImage();
    ASSERT_EQ(drawn.size(), QSize(320, 240));
    QRect disc;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            if (qAlpha(drawn.pixel(x, y)) > 128)
                disc |= QRect(x, y, 1, 1);
        }
    }
    EXPECT_NEAR(double(disc.width()) / std::max(1, disc.height()), 1.0, 0.03)
        << disc.width() << " x " << disc.height();
    grab(editor, "watermark-picture-320x240");

    // Past the frame: the maximum is stored, and shown, not refused.
    type(field("watermarkImageDisplayHeight"), "700");
    EXPECT_FALSE(field("watermarkImageDisplayHeight")->isRefused());
    EXPECT_NEAR(vc->watermarkImageDisplaySize().height(), 576, 1e-3);
    EXPECT_TRUE(
        runUntil([&] { return qRound(field("watermarkImageDisplayHeight")->value()) == 576; }));
    EXPECT_EQ(field("watermarkImageDisplayHeight")->textField()->text(), "576");
    type(field("watermarkImageDisplayHeight"), "240");
    EXPECT_NEAR(vc->watermarkImageDisplaySize().height(), 240, 1e-3);

    // A place past the frame is refused where it shows, for this clip's editor only.
    type(field("watermarkPointY"), "900");
    ASSERT_TRUE(field("watermarkPointY")->isRefused());
    const QPointF kept = vc->watermarkPoint();
    editor->doneVideoEdit();
    ASSERT_TRUE(runUntil([&] { return !editor->isVisible(); }));
    editor->updateWindowWithMedia(clip);
    ASSERT_TRUE(runUntil([&] { return editor->isVisible(); }));
    editor->pause();
    editor->rightEditSegment()->setCurrentIndex(1);
    ASSERT_TRUE(runUntilPostedCallsHaveRun());
    EXPECT_FALSE(field("watermarkPointY")->isRefused());
    EXPECT_EQ(vc->watermarkPoint(), kept);
    EXPECT_EQ(qRound(field("watermarkPointY")->value()), qRound(576 - kept.y() - 240));
    EXPECT_NE(field("watermarkPointY")->textField()->text(), "900");
    grab(editor, "watermark-next-editor");
}

} // namespace
