// The menu style records: their archives, their pushes onto the menu element, and the element's
// way back to its record.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "support/AppFakes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace app_testing;

// The record's keys as a top-level archive, the way a record's own file holds them.
QByteArray archiveKeys(const CodingBase &record, const QStringList &skip = {})
{
    // Each key that is not in skip is written through the record's own encoderKey, in the order
    // allCoderKeys lists them. Leaving a name out gives an archive that lacks that key entirely,
    // which is how MissingKeysKeepInitialValues builds its partial input.
    platform::KeyedArchiver coder;
    for (const QString &key : record.allCoderKeys()) {
        if (!skip.contains(key))
            record.encoderKey(coder, key);
    }
    QString error;
    const QByteArray data = coder.encodedData(&error);
    // EXPECT rather than ASSERT: a failed encode is reported with the archiver's error text, and
    // the empty data is still returned to the caller.
    EXPECT_FALSE(data.isEmpty()) << qPrintable(error);
    return data;
}

// Decodes into a record the caller already made, through initWithCoder, so any key absent from
// data leaves that field as the record held it. An ASSERT failing in this void helper ends only
// the helper, not the calling test.
void loadKeys(CodingBase &record, const QByteArray &data)
{
    platform::KeyedUnarchiver coder;
    QString error;
    ASSERT_TRUE(coder.openData(data, &error)) << qPrintable(error);
    record.initWithCoder(coder);
    // Checked after initWithCoder, so a decode error raised inside the record shows up here with
    // the coder's lastError.
    ASSERT_FALSE(coder.failed()) << qPrintable(coder.lastError());
}

// A solid fill of one colour. The tests read its size, and sometimes its shape: a 400×100 picture
// is 4:1 wide, and that ratio decides the frame fits below.
QImage picture(int width, int height, QColor color = Qt::green)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

TEST(TempDvdData, FreshRecordArchivesItsInitialLook)
{
    application();
    // The whole list is compared, so the order of the keys counts as well as which keys there are.
    const QStringList expectedKeys = {"showPlayButton",
                                      "borderColor",
                                      "borderWidth",
                                      "useFill",
                                      "fillColor",
                                      "hasWarning",
                                      "warningMedia",
                                      "useBackMusicLengthAsPageDuration"};
    TempDvdData fresh;
    EXPECT_EQ(fresh.allCoderKeys(), expectedKeys);

    platform::KeyedUnarchiver coder;
    // The fresh record is archived with every key and then read back key by key, which checks what
    // the archive holds rather than what the getters return.
    ASSERT_TRUE(coder.openData(archiveKeys(fresh)));
    EXPECT_TRUE(coder.decodeBoolForKey("showPlayButton"));
    EXPECT_EQ(coder.decodeDoubleForKey("borderWidth"), 0.0);
    EXPECT_TRUE(coder.decodeBoolForKey("useFill"));
    const QColor fill = coder.decodeObjectForKey("fillColor").value<QColor>();
    // The colour channels are held to 1e-6 and the alpha only to 1e-3: red at a quarter alpha.
    EXPECT_NEAR(fill.redF(), 1.0, 1e-6);
    EXPECT_NEAR(fill.greenF(), 0.0, 1e-6);
    EXPECT_NEAR(fill.blueF(), 0.0, 1e-6);
    EXPECT_NEAR(fill.alphaF(), 0.25, 1e-3);
    EXPECT_EQ(coder.decodeObjectForKey("borderColor").value<QColor>(), QColor(0, 0, 255));
    EXPECT_FALSE(coder.decodeBoolForKey("hasWarning"));
    // No warning media is archived as an invalid QVariant.
    EXPECT_FALSE(coder.decodeObjectForKey("warningMedia").isValid());
    EXPECT_TRUE(coder.decodeBoolForKey("useBackMusicLengthAsPageDuration"));
}

TEST(TempDvdData, AliasesOnlyForward)
{
    // Each dvd- or Dvd-named setter is checked through the plain getter for the same state.
    TempDvdData record;
    record.setDvdBorderWidth(3.5);
    record.setDvdBorderUseFill(false);
    record.setUseBackMusicLengthDuration(false);
    record.setDvdHasWarningMedia(true);
    EXPECT_EQ(record.borderWidth(), 3.5);
    EXPECT_FALSE(record.useFill());
    EXPECT_FALSE(record.useBackMusicLengthAsPageDuration());
    EXPECT_TRUE(record.hasWarning());
}

TEST(TempDvdData, SavedFileReadsBack)
{
    QTemporaryDir dir;
    TempDvdData record;
    record.setBorderWidth(2.0);
    record.setShowPlayButton(false);
    record.setFillColor(QColor(10, 20, 30, 40));
    const QString path = dir.filePath("dvd.data");
    // lastError carries the reason when the write fails.
    ASSERT_TRUE(record.writeToFileAtomically(path)) << qPrintable(record.lastError());
    TempDvdData loaded;
    ASSERT_TRUE(loaded.loadWithContentsOfFile(path)) << qPrintable(loaded.lastError());
    EXPECT_EQ(loaded.borderWidth(), 2.0);
    EXPECT_FALSE(loaded.showPlayButton());
    // The fill colour survives the file exactly, alpha 40 included.
    EXPECT_EQ(loaded.fillColor(), QColor(10, 20, 30, 40));
}

TEST(TempEditData, KeyListInArchiveOrder)
{
    const QStringList expected = {"currentMedia",
                                  "dvdbuttonUseType",
                                  "dvdbuttonLocalImage",
                                  "buttonHasShadow",
                                  "buttonShadowColor",
                                  "buttonShadowBlursizeValue",
                                  "dvdButtonShadowOffsetX",
                                  "dvdButtonShadowOffsetY",
                                  "dvdTitleUseType",
                                  "titleUseImageFrom",
                                  "videoImageTime",
                                  "videoImage",
                                  "localImage",
                                  "roundValue",
                                  "oldFrame",
                                  "frameTemplateBili",
                                  "dragKeepTitleFramePortion"};
    // A default-made record lists its keys in this fixed order, and the key-order tests depend on
    // it.
    EXPECT_EQ(TempEditData().allCoderKeys(), expected);
}

TEST(TempEditData, MissingKeysKeepInitialValues)
{
    application();
    TempEditData written;
    written.setRoundValue(0.4);
    written.setVideoImageTime(1000);
    written.setDvdTitleUseType(2);
    // roundValue and videoImageTime are left out of the archive, while dvdTitleUseType 2 goes in.
    const QByteArray data = archiveKeys(written, {"roundValue", "videoImageTime"});

    TempEditData loaded;
    loadKeys(loaded, data);
    // The keys that were left out keep the fresh record's values, 0.1 and 5500000, not the written
    // 0.4 and 1000. The archived title type does arrive.
    EXPECT_DOUBLE_EQ(loaded.roundValue(), 0.1);
    EXPECT_EQ(loaded.videoImageTime(), 5500000);
    EXPECT_EQ(loaded.dvdTitleUseType(), 2);
    // These fields were archived from the fresh values of the written record, so they show those
    // values: shadow on, blur 5, template ratio 1.
    EXPECT_TRUE(loaded.buttonHasShadow());
    EXPECT_FLOAT_EQ(loaded.dvdButtonShadowBlursizeValue(), 5.0f);
    EXPECT_DOUBLE_EQ(loaded.frameTemplateBili(), 1.0);
}

TEST(TempEditData, RoundValueFollowsWidthUnlessFramed)
{
    auto item = makeTitleSlot(QRectF(0, 0, 200, 100));
    TempEditData record;
    record.setCurrentMedia(item);
    record.setTitleRoundValue(0.2);
    // On the 200×100 slot the push of 0.2 gives 20.0, that is 0.2 × 100.
    EXPECT_DOUBLE_EQ(item->roundValue(), 20.0);

    item->setUseFrame(true);
    record.setTitleRoundValue(0.2);
    // Once the slot uses a frame, the same push sets the radius to 0.
    EXPECT_DOUBLE_EQ(item->roundValue(), 0.0);
}

TEST(TempEditData, ButtonUseTypeSwitchesWhatTheButtonShows)
{
    auto button = makeButton("play", QRectF(100, 100, 200, 100));
    auto text = std::make_shared<FakeText>(QSize(80, 40));
    button->setTextSource(text);
    TempEditData record;
    record.setCurrentMedia(button);

    // The text mode makes the button a text item and turns its static picture off.
    record.setButtonUseType(TempEditData::kButtonUsesText);
    EXPECT_TRUE(button->isTextItem());
    EXPECT_FALSE(button->useStaticImage());

    // The picture is set before the type switch, so the local-image mode has something to show
    // when it is chosen.
    record.setDvdbuttonLocalImage(picture(400, 100));
    record.setButtonUseType(TempEditData::kButtonUsesLocalImage);
    EXPECT_FALSE(button->isTextItem());
    EXPECT_TRUE(button->useStaticImage());
    EXPECT_EQ(button->menuStaticImage().size(), QSize(400, 100));
    // The width stays at 200 and the height becomes 200 × 100 / 400 = 50, centred in the old
    // frame: y = 100 + (100 − 50) / 2 = 125.
    EXPECT_EQ(button->frame(), QRectF(100, 125, 200, 50));

    // Type 0 turns static display off but does not clear the picture.
    record.setButtonUseType(0);
    EXPECT_FALSE(button->useStaticImage());
    EXPECT_FALSE(button->menuStaticImage().isNull()) << "the static picture is left as it was";
}

TEST(TempEditData, TitlePictureSource)
{
    auto title = makeTitleSlot();
    TempEditData record;
    record.setCurrentMedia(title);
    record.setVideoImage(picture(16, 9, Qt::red));
    record.setLocalImage(picture(4, 3, Qt::blue));

    struct Row
    {
        const char *name;
        qint64 source;
        QSize shown;
        bool useStatic;
    };
    // The rows run in order on one record and one slot. The moving row expects the 16×9 still
    // again, not the 4×3 picture the row before it left, with static display off.
    const Row rows[] = {{"still from the video", 1, QSize(16, 9), true},
                        {"local picture", 2, QSize(4, 3), true},
                        {"moving picture", 0, QSize(16, 9), false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        record.setTitleUseImageFrom(row.source);
        EXPECT_EQ(title->menuStaticImage().size(), row.shown);
        EXPECT_EQ(title->useStaticImage(), row.useStatic);
    }
    // A title with no text source does not take the text mode. The same push after a source is
    // given does.
    record.setTitleUseType(TempEditData::kTitleUsesText);
    EXPECT_FALSE(title->isTextItem()) << "a title without a text source never shows text";
    title->setTextSource(std::make_shared<FakeText>());
    record.setTitleUseType(TempEditData::kTitleUsesText);
    EXPECT_TRUE(title->isTextItem());
}

// Every push is aimed at a static text item, and none of them changes it: it stays text, gets no
// picture and keeps its frame.
TEST(TempEditData, StaticItemIgnoresPushes)
{
    auto label = makeStaticText();
    const QRectF frame = label->frame();
    TempEditData record;
    record.setCurrentMedia(label);
    record.setDvdbuttonLocalImage(picture(400, 100));
    record.setButtonUseType(TempEditData::kButtonUsesLocalImage);
    record.setTitleUseType(1);
    record.setTitleLocalImage(picture(4, 3));
    record.setTitleUseImageFrom(2);
    EXPECT_TRUE(label->isTextItem());
    EXPECT_FALSE(label->useStaticImage());
    EXPECT_TRUE(label->menuStaticImage().isNull());
    EXPECT_EQ(label->frame(), frame);
}

TEST(TempEditData, ShadowPush)
{
    auto button = makeButton("next");
    TempEditData record;
    record.setCurrentMedia(button);
    // The offsets and blur are pushed one by one. The colour stays black because no colour has
    // been set.
    record.setButtonShadowOffsetX(3);
    record.setButtonShadowOffsetY(-3);
    record.setButtonShadowBlursizeValue(7);
    EXPECT_EQ(button->shadow().offset, QPointF(3, -3));
    EXPECT_DOUBLE_EQ(button->shadow().blurRadius, 7.0);
    EXPECT_EQ(button->shadow().color, QColor(Qt::black));

    // An invalid QColor leaves the shadow visible. Only setButtonHasShadow(false) hides it.
    record.setButtonShadowColor(QColor());
    EXPECT_TRUE(button->shadow().isVisible()) << "an unset colour keeps the usual shadow";

    record.setButtonHasShadow(false);
    EXPECT_FALSE(button->shadow().isVisible());
}

TEST(FindTempEditData, AdjustRectKeepsWidthAndCentre)
{
    struct Row
    {
        const char *name;
        QRectF rect;
        QSizeF size;
        QRectF expected;
    };
    // The width is kept and the height becomes width × picture height / picture width, centred on
    // the old middle. Tall: 100 × 100 / 50 = 200, y = (100 − 200) / 2 = −50. Zero width: divided
    // by 1, 10 × 2 = 20, y = (10 − 20) / 2 = −5.
    const Row rows[] = {
        {"wide picture", QRectF(100, 100, 200, 100), QSizeF(400, 100), QRectF(100, 125, 200, 50)},
        {"tall picture", QRectF(0, 0, 100, 100), QSizeF(50, 100), QRectF(0, -50, 100, 200)},
        {"zero width divides by one", QRectF(0, 0, 10, 10), QSizeF(0, 2), QRectF(0, -5, 10, 20)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(FindTempEditData::adjustRectFitSize(row.rect, row.size), row.expected);
    }
}

TEST(FindTempEditData, AutoFitFollowsWhatTheItemShows)
{
    auto label = makeStaticText(QRectF(0, 0, 100, 10));
    label->setTextSource(std::make_shared<FakeText>(QSize(50, 50)));
    // The label fits the shape of its text source: 50×50 on a width of 100 gives a height of 100,
    // centred on the 10-high frame, so y = (10 − 100) / 2 = −45.
    FindTempEditData::updateItemFrameAutoFit(*label);
    EXPECT_EQ(label->frame(), QRectF(0, -45, 100, 100));

    // A button whose template picture is missing keeps its frame rather than flattening.
    auto button = makeButton("pre", QRectF(10, 10, 80, 40));
    FindTempEditData::updateItemFrameAutoFit(*button);
    EXPECT_EQ(button->frame(), QRectF(10, 10, 80, 40));

    // A decoration is left as it was.
    auto decoration = makeDecoration();
    const QRectF frame = decoration->frame();
    FindTempEditData::updateItemFrameAutoFit(*decoration);
    EXPECT_EQ(decoration->frame(), frame);
}

TEST(FindTempEditData, LaterRecordWins)
{
    ProjectOwner owner;
    auto item = makeTitleSlot();
    auto other = makeTitleSlot();
    auto first = std::make_shared<TempEditData>();
    auto second = std::make_shared<TempEditData>();
    auto unrelated = std::make_shared<TempEditData>();
    first->setCurrentMedia(item);
    second->setCurrentMedia(item);
    unrelated->setCurrentMedia(other);
    // The records are read back through the project's record context, the same path the
    // application takes.
    owner.setTempDataArray({first, second, unrelated});
    const TempEditDataList records = owner.project()->recordContext()->styleRecords();
    // Two records name the same item, and the later one in the list is returned.
    EXPECT_EQ(FindTempEditData::getEditData(*item, records), second);
    EXPECT_EQ(FindTempEditData::getEditData(*other, records), unrelated);
    // An equal element is not the same element.
    EXPECT_EQ(FindTempEditData::getEditData(*makeTitleSlot(), records), nullptr);
}

TEST(FindTempEditData, NoProjectNoRecord)
{
    application();
    // An empty list gives nullptr.
    EXPECT_EQ(FindTempEditData::getEditData(*makeTitleSlot(), {}), nullptr);
    // A project that is gone answers no records.
    RecordContextRef context;
    {
        // The owner and its project end at the closing brace. Only the context outlives them.
        ProjectOwner owner;
        auto slot = makeTitleSlot();
        auto record = std::make_shared<TempEditData>();
        record->setCurrentMedia(slot);
        owner.addTempEditData(record);
        context = owner.project()->recordContext();
        ASSERT_EQ(FindTempEditData::getEditData(*slot, context->styleRecords()), record);
    }
    // Once the project is gone, the context it handed out reports no records and no disc.
    EXPECT_TRUE(context->styleRecords().isEmpty());
    EXPECT_FALSE(context->disc());
}

TEST(TempEditData, ProjectArchiveSharesElementsWithThePages)
{
    ProjectOwner owner;
    auto dvd = std::make_shared<DVDLibrary>();
    auto page = std::make_shared<DVDMenu>();
    page->setMenuSize(QSizeF(640, 480));
    auto slot = makeTitleSlot();
    auto play = makeButton("play");
    page->setItems({slot, play});
    dvd->setMenus({page});

    auto early = std::make_shared<TempEditData>();
    early->setCurrentMedia(slot);
    early->setRoundValue(0.3);
    auto late = std::make_shared<TempEditData>();
    late->setCurrentMedia(slot);
    late->setRoundValue(0.4);
    auto forPlay = std::make_shared<TempEditData>();
    forPlay->setCurrentMedia(play);

    // The disc and the records go into one archive. Each record's currentMedia then decodes to the
    // very element that is on the page, not to a copy.
    QVariantMap project;
    project["dvd"] = QVariant::fromValue(ObjectRef(dvd));
    project["tempDataArray"] = QVariantList{QVariant::fromValue(ObjectRef(early)),
                                            QVariant::fromValue(ObjectRef(late)),
                                            QVariant::fromValue(ObjectRef(forPlay))};
    QString error;
    const QByteArray data = platform::KeyedArchiver::archivedData(project, &error);
    ASSERT_FALSE(data.isEmpty()) << qPrintable(error);

    const QVariantMap read = platform::KeyedUnarchiver::unarchive(data, &error).toMap();
    ASSERT_FALSE(read.isEmpty()) << qPrintable(error);
    const auto readDvd = platform::objectCast<DVDLibrary>(platform::objectFromVariant(read["dvd"]));
    ASSERT_TRUE(readDvd);
    TempEditDataList records;
    for (const QVariant &value : read["tempDataArray"].toList())
        records.append(platform::objectCast<TempEditData>(platform::objectFromVariant(value)));
    ASSERT_EQ(records.size(), 3);
    const auto items = readDvd->menus().at(0)->items();
    // Identity, not equality: the records point at the page's own items.
    EXPECT_EQ(records[0]->currentMedia(), items[0]);
    EXPECT_EQ(records[1]->currentMedia(), items[0]);
    EXPECT_EQ(records[2]->currentMedia(), items[1]);

    owner.setTempDataArray(records);
    const TempEditDataList kept = owner.project()->recordContext()->styleRecords();
    // Of the two records for the slot, the later one wins, with round value 0.4.
    EXPECT_EQ(FindTempEditData::getEditData(*items[0], kept), records[1]);
    EXPECT_DOUBLE_EQ(FindTempEditData::getEditData(*items[0], kept)->roundValue(), 0.4);
    EXPECT_EQ(FindTempEditData::getEditData(*items[1], kept), records[2]);
}

// Copying used to run the alias setters in key order on the element the record names, while the
// copy still held initial values: the original element lost its shadow offset and its picture.
TEST(TempEditData, CopyLeavesTheOriginalElementAlone)
{
    auto title = makeTitleSlot();
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(title);
    record->setButtonShadowOffsetX(3);
    record->setButtonShadowOffsetY(-3);
    record->setTitleVideoImage(picture(32, 18));
    record->setTitleUseImageFrom(TempEditData::kImageFromVideoImage);
    // The pushes reached the title before the copy, so the checks after the copy show that copying
    // did not undo them.
    ASSERT_EQ(title->shadow().offset, QPointF(3, -3));
    ASSERT_FALSE(title->menuStaticImage().isNull());

    const auto copy
        = platform::objectCast<TempEditData>(std::static_pointer_cast<QObject>(record->copy()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(title->shadow().offset, QPointF(3, -3));
    EXPECT_EQ(title->menuStaticImage().size(), QSize(32, 18));
    EXPECT_TRUE(title->useStaticImage());

    // The copy still names the original element and holds the same values.
    EXPECT_EQ(copy->currentMedia(), title);
    EXPECT_FLOAT_EQ(copy->dvdButtonShadowOffsetY(), -3.0f);
    EXPECT_EQ(copy->useImageFrom(), TempEditData::kImageFromVideoImage);
    EXPECT_EQ(copy->videoImage().size(), QSize(32, 18));
    EXPECT_TRUE(copy->buttonHasShadow());

    // The caller gives the copy its own element and pushes once.
    auto other = makeTitleSlot();
    // The copy is moved to another element first, and then one updateAllEditToItem applies all its
    // values there.
    copy->setCurrentMedia(other);
    copy->updateAllEditToItem();
    EXPECT_EQ(other->shadow().offset, QPointF(3, -3));
    EXPECT_EQ(other->menuStaticImage().size(), QSize(32, 18));
}

// Loading used to push shadow and picture as the alias keys arrived, onto an element still at its
// loaded state, and to redraw the canvas from the loader's thread. A record asks its project for a
// redraw, and a loading record has none yet; once the project has it, its pushes redraw on the
// main thread, once however many there were.
TEST(TempEditData, LoadingPushesNothingAndRedrawsOnlyOnTheMainThread)
{
    ProjectOwner owner;
    auto title = makeTitleSlot(QRectF(0, 0, 200, 100));
    auto record = std::make_shared<TempEditData>();
    record->setCurrentMedia(title);
    // These values are set on a record that belongs to no project, so nothing is redrawn while
    // they are set.
    record->setDvdButtonShadowOffsetX(4);
    record->setDvdButtonShadowOffsetY(-2);
    record->setDvdButtonShadowColor(QColor(Qt::darkRed));
    record->setVideoImage(picture(20, 10));
    record->setUseImageFrom(TempEditData::kImageFromVideoImage);
    record->setRoundValue(0.2);
    QString error;
    const QByteArray data
        = platform::KeyedArchiver::archivedData(QVariant::fromValue(ObjectRef(record)), &error);
    ASSERT_FALSE(data.isEmpty()) << qPrintable(error);
    // Events left over from setup are drained and the counter reset, so only redraws caused by
    // what follows are counted.
    drainEvents();
    owner.redraws = 0;

    TempEditDataRef loaded;
    std::thread loader([&] {
        loaded = platform::objectCast<TempEditData>(
            platform::objectFromVariant(platform::KeyedUnarchiver::unarchive(data)));
        ASSERT_TRUE(loaded);
        const DVDMenuItemRef element = loaded->currentMedia();
        // Nothing pushed yet: the element is as it was archived (shadow and radius are not).
        EXPECT_FALSE(element->shadow().isVisible());
        EXPECT_FALSE(element->useStaticImage());
        // The push runs on the loader thread, for a record with no project.
        loaded->updateAllEditToItem();
    });
    loader.join();
    ASSERT_TRUE(loaded);
    // Nothing was queued by the loader thread's push or by the loading itself.
    EXPECT_EQ(owner.redraws, 0) << "no redraw before the main loop turns";

    const DVDMenuItemRef element = loaded->currentMedia();
    EXPECT_EQ(element->shadow().offset, QPointF(4, -2));
    EXPECT_EQ(element->shadow().color, QColor(Qt::darkRed));
    EXPECT_EQ(element->menuStaticImage().size(), QSize(20, 10));
    EXPECT_TRUE(element->useStaticImage());
    // 0.2 on the 200×100 slot gives 20 once more.
    EXPECT_DOUBLE_EQ(element->roundValue(), 20.0);
    drainEvents();
    EXPECT_EQ(owner.redraws, 0) << "a record of no project asks no redraw";

    // Adding the record to the project may cause its own redraws, so the queue is drained and the
    // counter reset first.
    owner.addTempEditData(loaded);
    drainEvents();
    owner.redraws = 0;
    // The push only queues a redraw. The redraw happens once the main loop runs.
    loaded->updateAllEditToItem();
    EXPECT_EQ(owner.redraws, 0) << "no redraw before the main loop turns";
    ASSERT_TRUE(runUntil([&] { return owner.redraws > 0; }));
    drainEvents();
    // Every field pushed by updateAllEditToItem ends in one redraw.
    EXPECT_EQ(owner.redraws, 1) << "the pushes of one record collapse into one redraw";

    // Asked from another thread, the redraw still runs on the main thread, once.
    owner.redraws = 0;
    const RecordContextRef context = owner.project()->recordContext();
    // Five requests come from another thread, and the main thread runs one redraw.
    std::thread asker([&] {
        for (int i = 0; i < 5; ++i)
            context->redrawLater();
    });
    asker.join();
    ASSERT_TRUE(runUntil([&] { return owner.redraws > 0; }));
    drainEvents();
    EXPECT_EQ(owner.redraws, 1);
    EXPECT_EQ(owner.redrawsOffMainThread, 0);
}

} // namespace
