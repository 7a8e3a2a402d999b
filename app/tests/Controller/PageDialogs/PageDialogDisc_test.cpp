// The page and disc dialogs reach the disc: music trimmed and faded through its sheet plays in the
// menu's video, a warning video imported through its sheet becomes the last title and plays
// before the menu, and the first title plays at insert; read back with lsdvd, ffprobe and the
// author file the production writes.

#include "Platterkit/authoring/DVDAuthorXML.h"
#include "Platterkit/subpicture/DVDMenuImageGenerator.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/DVDMenuImageGeneratorCustomImage.h"
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "app/production/ProductionDiscModel.h"
#include "support/PageDialogSheet.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace page_dialog_testing;
using namespace shell_testing;

namespace {

// What ffmpeg's volumedetect finds as the mean volume (dB) of seconds from start of file.
double meanVolume(const QString &file, double start, double seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-hide_banner",
                  "-ss",
                  QString::number(start),
                  "-t",
                  QString::number(seconds),
                  "-i",
                  file,
                  "-vn",
                  "-af",
                  "volumedetect",
                  "-f",
                  "null",
                  "-"});
    if (!ffmpeg.waitForFinished(60000))
        return 0;
    const QString log = QString::fromUtf8(ffmpeg.readAllStandardError());
    const auto match = QRegularExpression(QStringLiteral("mean_volume: (-?[0-9.]+) dB")).match(log);
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// ffprobe's answer for one entry ("format=duration", "stream=codec_name").
QString probe(const QString &file, const QString &entry, const QString &streams = QString())
{
    QStringList args{"-v", "error", "-show_entries", entry, "-of", "default=nw=1:nk=1"};
    if (!streams.isEmpty())
        args << "-select_streams" << streams;
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), args << file);
    ffprobe.waitForFinished(60000);
    return QString::fromUtf8(ffprobe.readAllStandardOutput()).trimmed();
}

class PageDialogDisc : public PageDialogTest
{
protected:
    void trigger(const char *name)
    {
        QAction *command = controller->menuAction(QString::fromUtf8(name));
        ASSERT_TRUE(runUntil([&] { return command->isEnabled(); }));
        command->trigger();
    }
    void type(QLineEdit *field, const QString &text)
    {
        field->setText(text);
        emit field->editingFinished();
    }
};

TEST_F(PageDialogDisc, MusicWarningAndFirstPlayReachTheDisc)
{
    ASSERT_TRUE(importClip(6));
    ASSERT_TRUE(controller->tempDvdData()->useBackMusicLengthDuration());

    // Music: 15 s trimmed to 2.0-12.5 s with the pop-ups' 3 s fades.
    trigger("openBackgroundMusicMAction:");
    BackgroundMusicWindowController &music = *editor().musicEditController();
    ASSERT_TRUE(music.isOpen());
    ASSERT_TRUE(music.createMusicMovieWithPath(tone(15)));
    music.useBox()->click();
    type(music.field("trimStart"), "00:00:02.000");
    type(music.field("trimStop"), "00:00:12.500");
    QTest::mouseClick(music.button("applyButton"), Qt::LeftButton);
    ASSERT_DOUBLE_EQ(page()->duration(), 10.5);

    // A 3 s warning video.
    trigger("showWarningVideoWindow:");
    WarningViewWindowController &warning = *editor().warningVideoController();
    ASSERT_TRUE(warning.isOpen());
    ASSERT_TRUE(warning.createMediaWithPath(silentVideo(3)));
    ASSERT_TRUE(runUntil([&] { return !warning.isImporting(); }));
    ASSERT_TRUE(warning.warningData()) << warning.lastRefusal().toStdString();
    warning.useBox()->click();
    QTest::mouseClick(warning.button("doneButton"), Qt::LeftButton);

    // Without first play, the warning's end calls the root menu.
    {
        const auto disc = Discwright::ProductionDiscModel::getDVDObj(*controller);
        ASSERT_TRUE(disc);
        const QString author = DVDAuthorXML(*disc).authorContent();
        EXPECT_TRUE(author.contains("g5=93; call menu entry root;")) << author.toStdString();
    }

    // The first title plays at insert; a 4-point red outline without fill.
    trigger("openSettingWindowMAction:");
    SettingWindowController &settings = *editor().settingController();
    ASSERT_TRUE(settings.isOpen());
    settings.checkBox("autoPlayWhenInsert")->click();
    settings.borderColorChangedAction(QColor(Qt::red));
    type(settings.borderWidthField(), "4");
    // Without the fill, so that the ring stands alone.
    settings.checkBox("useFillColor")->click();
    QTest::mouseClick(settings.doneButton(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(controller->tempDvdData()->dvdBorderWidth(), 4.0);
    EXPECT_EQ(controller->tempDvdData()->dvdBorderColor().rgb(), QColor(Qt::red).rgb());

    // The author file the production writes for this disc.
    const auto disc = Discwright::ProductionDiscModel::getDVDObj(*controller);
    ASSERT_TRUE(disc);
    const QString author = DVDAuthorXML(*disc).authorContent();
    EXPECT_TRUE(author.contains("if (g5 != 93) jump title 2;")) << author.toStdString();
    EXPECT_TRUE(author.contains("g4=1;jump title 1;"));
    EXPECT_TRUE(author.contains("g5=93; jump title 1;"));

    // The highlight layer spumux gets for the production copy's page: rings 4 pixels wide in red.
    {
        namespace layers = DVDMenuImageGeneratorCustomImage;
        const TempDvdDataRef drawn = layers::getMenuItemImageDrawData(disc.get());
        ASSERT_TRUE(drawn);
        const QSize size = disc->dvdVideoSize();
        QImage layer(size, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter context(&layer);
        context.translate(0, size.height());
        context.scale(1, -1);
        const DVDMenuImageGenerator generator(disc->menus().first(), disc);
        layers::drawLayer(
            generator, "menu_highlight", layers::BorderStyle::fromTempDvdData(*drawn), context);
        context.end();
        // Runs of painted pixels along each row: a ring's side is one run of its width.
        QMap<int, int> runs;
        int red = 0;
        for (int y = 0; y < layer.height(); ++y) {
            int run = 0;
            for (int x = 0; x <= layer.width(); ++x) {
                const QColor colour = x < layer.width() ? layer.pixelColor(x, y) : QColor();
                if (colour.isValid() && colour.alpha() != 0) {
                    ++run;
                    red += colour.red() > 200 && colour.green() < 50 && colour.blue() < 50;
                } else if (run > 0) {
                    ++runs[run];
                    run = 0;
                }
            }
        }
        ASSERT_FALSE(runs.isEmpty()) << "the page has buttons";
        int commonest = 0;
        for (auto it = runs.cbegin(); it != runs.cend(); ++it)
            if (it.value() > runs.value(commonest))
                commonest = it.key();
        EXPECT_EQ(commonest, 4);
        EXPECT_GT(red, 0);
    }

    // With the play button off, the page's author entry has one button fewer.
    {
        const qsizetype buttons = author.count(QStringLiteral("<button"));
        trigger("openSettingWindowMAction:");
        ASSERT_TRUE(settings.isOpen());
        ASSERT_TRUE(settings.checkBox("showPlayBtn")->isChecked());
        settings.checkBox("showPlayBtn")->click();
        QTest::mouseClick(settings.doneButton(), Qt::LeftButton);
        const auto without = Discwright::ProductionDiscModel::getDVDObj(*controller);
        EXPECT_EQ(DVDAuthorXML(*without).authorContent().count(QStringLiteral("<button")),
                  buttons - 1);
    }

    const testing_support::DiscInfo info = burnToFolder();
    ASSERT_TRUE(info.ok) << info.error.toStdString();
    ASSERT_EQ(info.titles.size(), 2);
    EXPECT_NEAR(info.titles.last().lengthSeconds, 3.0, 0.5) << "the warning is the last title";

    // The menu's video lasts as long as the kept music, with AC-3 sound faded in.
    const QString menuVob = QDir(discFolder()).filePath("VIDEO_TS/VTS_01_0.VOB");
    ASSERT_TRUE(QFileInfo::exists(menuVob));
    EXPECT_NEAR(probe(menuVob, "format=duration").toDouble(), 10.5, 0.6);
    EXPECT_TRUE(probe(menuVob, "stream=codec_name", "a").contains("ac3"));
    const double start = meanVolume(menuVob, 0.0, 0.5);
    const double middle = meanVolume(menuVob, 4.0, 1.0);
    EXPECT_LT(start, middle - 10.0) << start << " dB at the start, " << middle << " dB at 4-5 s";
}

} // namespace
