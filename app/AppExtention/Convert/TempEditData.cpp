/*
 * Keeps a menu element's extra style in stored properties and pushes it onto that element through
 * the update methods. Loading and copying use decoderKey and copyToKey, which map alias keys to
 * stored properties through storedKeyForCoderKey, so nothing is pushed while a record is half
 * filled. Alias setters write one field and then call one or two update methods. Each update
 * method checks the thread affinity, returns when there is no element, writes the element, and
 * most then ask the record's project, held weakly, for a later redraw. joinProject binds the
 * affinity when a project takes the record, and updateAllEditToItem applies every setting once the
 * record is whole.
 */
#include "app/AppExtention/Convert/TempEditData.h"

#include "Reelsmith/LMFunctions.h"
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "platform/ClassRegistry.h"
#include "platform/KeyValue.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"

DW_REGISTER_CLASS(TempEditData)

namespace {

// 5.5 s of engine time, truncated.
qint64 defaultVideoImageTime()
{
    // The product is truncated to an integer. With a time base of 1000000 per second this gives
    // 5500000, the same value as the member's in-class initializer, which the constructor replaces
    // with this call.
    return qint64(5.5 * double(lm_default_time_base()));
}

} // namespace

// The shadow colour starts as valid black, so getMenuItemShadow's fallback colour applies only
// when a load or setter stores an invalid colour.
TempEditData::TempEditData()
    : m_dvdButtonShadowColor(Qt::black)
    , m_videoImageTime(defaultVideoImageTime())
{}

// Four of these names (buttonHasShadow, buttonShadowColor, buttonShadowBlursizeValue,
// titleUseImageFrom) are aliases that storedKeyForCoderKey redirects. The others are the stored
// properties' own names.
QStringList TempEditData::allCoderKeys() const
{
    // "currentMedia" comes first so that the element is known before anything else is set.
    return {QStringLiteral("currentMedia"),
            QStringLiteral("dvdbuttonUseType"),
            QStringLiteral("dvdbuttonLocalImage"),
            QStringLiteral("buttonHasShadow"),
            QStringLiteral("buttonShadowColor"),
            QStringLiteral("buttonShadowBlursizeValue"),
            QStringLiteral("dvdButtonShadowOffsetX"),
            QStringLiteral("dvdButtonShadowOffsetY"),
            QStringLiteral("dvdTitleUseType"),
            QStringLiteral("titleUseImageFrom"),
            QStringLiteral("videoImageTime"),
            QStringLiteral("videoImage"),
            QStringLiteral("localImage"),
            QStringLiteral("roundValue"),
            QStringLiteral("oldFrame"),
            QStringLiteral("frameTemplateBili"),
            QStringLiteral("dragKeepTitleFramePortion")};
}

// Only four keys are renamed. For example, "titleUseImageFrom" becomes "useImageFrom", while
// "roundValue" and any unknown key come back unchanged and so are handled as stored properties.
QString TempEditData::storedKeyForCoderKey(const QString &key)
{
    if (key == QLatin1String("buttonHasShadow"))
        return QStringLiteral("dvdButtonHasShadow");
    if (key == QLatin1String("buttonShadowColor"))
        return QStringLiteral("dvdButtonShadowColor");
    if (key == QLatin1String("buttonShadowBlursizeValue"))
        return QStringLiteral("dvdButtonShadowBlursizeValue");
    if (key == QLatin1String("titleUseImageFrom"))
        return QStringLiteral("useImageFrom");
    return key;
}

void TempEditData::decoderKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    const QString stored = storedKeyForCoderKey(key);
    // A key that is not an alias takes the base class's ordinary decoding path.
    if (stored == key) {
        CodingBase::decoderKey(coder, key);
        return;
    }
    // An alias key: its setter would push onto the element while the rest of the record is still
    // at its initial values (and, for a project opened in the background, off the main thread).
    if (!coder.containsValueForKey(key))
        return;
    const QVariant value = coder.decodeObjectForKey(key);
    // When decoding fails, the coder already carries the failure, and nothing is written.
    if (coder.failed())
        return;
    // Setting by stored name reaches the plain setter, such as setDvdButtonShadowColor, which
    // writes the field with no push. When setValueForKey reports false, the error names the alias
    // key as it appears in the archive.
    if (!platform::setValueForKey(this, value, stored))
        coder.failWithError(
            QStringLiteral("TempEditData cannot take the archived value for key \"%1\"").arg(key));
}

void TempEditData::copyToKey(QObject *other, const QString &key) const
{
    // The copy names the same element until its caller gives it one of its own, so pushing here
    // would restyle the original element with half-copied values.
    const QString stored = storedKeyForCoderKey(key);
    // For "buttonShadowColor" the value is read from and written to "dvdButtonShadowColor" on both
    // objects, so the copy's plain setter runs rather than the alias setter.
    platform::copyValueForKey(this, other, stored);
}

// --- Aliases ---------------------------------------------------------------------------------

void TempEditData::setButtonUseType(qint64 type)
{
    m_dvdbuttonUseType = type;
    // The use type decides both text versus picture and which picture is shown, so both pushes
    // run. Only the image push asks for a redraw, and one redraw covers both changes.
    updateItemDisplayType();
    updateItemImage();
}

void TempEditData::setButtonLocalImage(const QImage &image)
{
    m_dvdbuttonLocalImage = image;
    updateItemImage();
}

void TempEditData::setButtonHasShadow(bool has)
{
    m_dvdButtonHasShadow = has;
    updateItemShadow();
}

void TempEditData::setButtonShadowColor(const QColor &color)
{
    m_dvdButtonShadowColor = color;
    updateItemShadow();
}

void TempEditData::setButtonShadowBlursizeValue(double radius)
{
    // The value is narrowed to float, the stored property's type, so some precision can be lost
    // (0.1 is kept as 0.100000001).
    m_dvdButtonShadowBlursizeValue = float(radius);
    updateItemShadow();
}

void TempEditData::setButtonShadowOffsetX(double offset)
{
    m_dvdButtonShadowOffsetX = float(offset);
    updateItemShadow();
}

void TempEditData::setButtonShadowOffsetY(double offset)
{
    m_dvdButtonShadowOffsetY = float(offset);
    updateItemShadow();
}

void TempEditData::setTitleFrameTemplateBili(double proportion)
{
    m_frameTemplateBili = proportion;
    // The proportion itself is not written to the element here. The image push re-applies the
    // picture, which for buttons also refits the frame, and then redraws.
    updateItemImage();
}

void TempEditData::setTitleUseType(qint64 type)
{
    m_dvdTitleUseType = type;
    updateItemDisplayType();
    updateItemImage();
}

void TempEditData::setTitleFrameProportion(bool keep)
{
    m_dragKeepTitleFramePortion = keep;
    updateItemRound();
}

void TempEditData::setTitleRoundValue(double fraction)
{
    m_roundValue = fraction;
    updateItemRound();
}

void TempEditData::setTitleUseImageFrom(qint64 source)
{
    m_useImageFrom = source;
    updateItemImage();
}

void TempEditData::setTitleVideoImageTime(qint64 timeUs)
{
    m_videoImageTime = timeUs;
    // Only the time is stored. The still picture in m_videoImage is not regenerated here, so the
    // push re-applies the picture already held.
    updateItemImage();
}

void TempEditData::setTitleVideoImage(const QImage &image)
{
    m_videoImage = image;
    updateItemImage();
}

void TempEditData::setTitleLocalImage(const QImage &image)
{
    m_localImage = image;
    updateItemImage();
}

// --- Pushes ----------------------------------------------------------------------------------

std::optional<DLShadow> TempEditData::getMenuItemShadow() const
{
    // When the shadow is off this returns nothing, and updateItemShadow then writes a
    // default-constructed DLShadow over the old one.
    if (!buttonHasShadow())
        return std::nullopt;
    DLShadow shadow;
    shadow.color = m_dvdButtonShadowColor.isValid() ? m_dvdButtonShadowColor : QColor(0, 0, 0, 85);
    // The blur radius and offsets are read through the double-returning aliases, widened from the
    // stored floats.
    shadow.blurRadius = buttonShadowBlursizeValue();
    shadow.offset = QPointF(buttonShadowOffsetX(), buttonShadowOffsetY());
    return shadow;
}

void TempEditData::setCurrentMedia(const std::shared_ptr<DVDMenuItem> &item)
{
    // Only the pointer is replaced here and nothing is pushed, so a caller that sets an element
    // follows with updateAllEditToItem.
    DW_ASSERT_AFFINITY(m_affinity);
    m_currentMedia = item;
}

void TempEditData::joinProject(const std::shared_ptr<RecordContext> &context)
{
    // The bind happens on the calling thread, which the assertion requires to be the main thread.
    // A record filled on the loader's thread can therefore only be written from the main thread
    // once it joins a project, and a null context releases that binding.
    DW_ASSERT_MAIN_THREAD(return );
    m_context = context;
    if (context)
        m_affinity.bindToCurrentThread();
    else
        m_affinity.release();
}

void TempEditData::redrawLater() const
{
    // The context is weak, so a record of a project that is gone, or of none at all, requests no
    // redraw.
    if (const std::shared_ptr<RecordContext> context = m_context.lock())
        context->redrawItemLater(m_currentMedia);
}

void TempEditData::updateItemShadow()
{
    DW_ASSERT_AFFINITY(m_affinity);
    if (!m_currentMedia)
        return;
    m_currentMedia->setShadow(getMenuItemShadow().value_or(DLShadow{}));
    redrawLater();
}

void TempEditData::updateItemDisplayType()
{
    DW_ASSERT_AFFINITY(m_affinity);
    DVDMenuItem *item = m_currentMedia.get();
    // A missing or static element is left untouched and no redraw is asked for.
    if (!item || item->isStaticItem())
        return;
    if (item->isButtonItem())
        item->useTextSource(buttonUseType() == kButtonUsesText);
    else
        item->useTextSource(titleUseType() == kTitleUsesText);
}

void TempEditData::updateItemRound()
{
    DW_ASSERT_AFFINITY(m_affinity);
    DVDMenuItem *item = m_currentMedia.get();
    if (!item)
        return;
    // For example, titleRoundValue 0.1 on an element 200 wide gives a radius of 0.1 × 200 × 0.5 =
    // 10. While the element uses a frame template the radius is 0.
    item->setRoundValue(item->useFrame() ? 0.0 : titleRoundValue() * item->frame().width() * 0.5);
    redrawLater();
}

void TempEditData::updateItemImage()
{
    DW_ASSERT_AFFINITY(m_affinity);
    DVDMenuItem *item = m_currentMedia.get();
    if (!item)
        return;
    if (item->isButtonItem()) {
        // Type 2 shows the local image as a static picture, and any other type turns the static
        // picture off. The frame refit runs in both cases.
        if (buttonUseType() == kButtonUsesLocalImage) {
            item->setUseStaticImage(true);
            item->setMenuStaticImage(buttonLocalImage());
        } else {
            item->setUseStaticImage(false);
        }
        FindTempEditData::updateItemFrameAutoFit(*item);
    } else if (!item->isStaticItem()) {
        // The local image is chosen for source 2 and the video still for any other source, and it
        // is written even when the source is the movie. For a useImageFrom value outside 0 to 2,
        // the use-static flag keeps its previous value.
        item->setMenuStaticImage(titleUseImageFrom() == kImageFromLocalImage ? titleLocalImage()
                                                                             : titleVideoImage());
        if (titleUseImageFrom() == kImageFromMovie)
            item->setUseStaticImage(false);
        else if (titleUseImageFrom() == kImageFromVideoImage
                 || titleUseImageFrom() == kImageFromLocalImage)
            item->setUseStaticImage(true);
    }
    // The redraw is requested for every element that is present, including a static title item
    // whose picture was left alone.
    redrawLater();
}

void TempEditData::updateAllEditToItem()
{
    // Each push checks for the element on its own, so with no element all four return at once.
    // With an element, up to three redraw requests go to the project.
    updateItemShadow();
    updateItemDisplayType();
    updateItemImage();
    updateItemRound();
}
