/*
 * Implements the styled menu text: its archiving, including archives of an older form and name,
 * and its drawing. Decoding runs through initWithCoder and decoderKey, and the gradient passes
 * through the archive as a list of maps. textSourceImage builds the picture in layers: a rounded
 * backdrop, then the letters in a colour, gradient or picture fill, then an outline. size,
 * textPath and the outline width all go through drawingFont, so the measured picture and the drawn
 * letters agree on one pixel size. flushOtherEffectTextWithSelfAttributes copies a style to
 * another text and refits that text's item.
 */
#include "app/AppExtention/EffectTextImage.h"

#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/RectGeometry.h"
#include "platform/ClassRegistry.h"
#include "platform/KeyedUnarchiver.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

DW_REGISTER_CLASS(EffectTextImage)

namespace {

// Archives of the text view that came before this record read as this record.
const bool registeredOldName = [] {
    // Runs once while this file's statics are initialised; the bool only gives the call a place to
    // run.
    platform::ClassRegistry::instance().registerAlias(QStringLiteral("VideoEditTextView"),
                                                      QStringLiteral("EffectTextImage"));
    return true;
}();

// The number and flag keys whose null value decoderKey turns away; images, colours, the font and
// the text go straight to the base decoding.
const QStringList kScalarKeys{QStringLiteral("backgroundType"),
                              QStringLiteral("backgroundRadius"),
                              QStringLiteral("alignment"),
                              QStringLiteral("textFillType"),
                              QStringLiteral("hasOutline"),
                              QStringLiteral("outlineWidth")};

} // namespace

EffectTextImage::EffectTextImage()
    : m_backgroundColor(Qt::red)
    , m_textString(QStringLiteral("Add Text Here"))
    , m_textColor(Qt::white)
{
    m_textFont.setPointSizeF(60);
}

QStringList EffectTextImage::allCoderKeys() const
{
    // The property textGradient reads and writes through textGradientObject, so the gradient is
    // archived as its list of maps.
    return {QStringLiteral("backgroundType"),
            QStringLiteral("backgroundImage"),
            QStringLiteral("backgroundColor"),
            QStringLiteral("backgroundRadius"),
            QStringLiteral("textFont"),
            QStringLiteral("textString"),
            QStringLiteral("alignment"),
            QStringLiteral("textFillType"),
            QStringLiteral("textImage"),
            QStringLiteral("textGradient"),
            QStringLiteral("textColor"),
            QStringLiteral("textOutlineColor"),
            QStringLiteral("hasOutline"),
            QStringLiteral("outlineWidth")};
}

void EffectTextImage::initWithCoder(platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    // Only an archive holding "backFilletValue" is of the old form; a current one stops after the
    // base decoding. Each other old key is read only when present, so a missing one keeps what the
    // base decoding or the constructor left.
    if (!coder.containsValueForKey(QStringLiteral("backFilletValue")))
        return;
    if (coder.containsValueForKey(QStringLiteral("string")))
        m_textString = coder.decodeObjectForKey(QStringLiteral("string")).toString();
    m_backgroundRadius = float(coder.decodeDoubleForKey(QStringLiteral("backFilletValue")));
    if (coder.containsValueForKey(QStringLiteral("outlineColor")))
        m_textOutlineColor
            = coder.decodeObjectForKey(QStringLiteral("outlineColor")).value<QColor>();
    if (coder.containsValueForKey(QStringLiteral("backgroundType")))
        m_backgroundType = coder.decodeIntegerForKey(QStringLiteral("backgroundType"));
    if (coder.containsValueForKey(QStringLiteral("hasOutline")))
        m_hasOutline = coder.decodeBoolForKey(QStringLiteral("hasOutline"));
    if (coder.containsValueForKey(QStringLiteral("outlineWidth")))
        m_outlineWidth = float(coder.decodeDoubleForKey(QStringLiteral("outlineWidth")));
}

void EffectTextImage::decoderKey(platform::KeyedUnarchiver &coder, const QString &key)
{
    // Looks at a scalar key's value first only when the archive holds it: a decode that did not
    // fail yet gave no value is logged and skipped, so the field keeps its previous value.
    // Anything else, a failed decode included, goes to the base decoding.
    if (kScalarKeys.contains(key) && coder.containsValueForKey(key)) {
        const QVariant value = coder.decodeObjectForKey(key);
        if (!coder.failed() && !value.isValid()) {
            setNilValueForKey(key);
            return;
        }
    }
    CodingBase::decoderKey(coder, key);
}

void EffectTextImage::setNilValueForKey(const QString &key)
{
    qCWarning(Discwright::lcRecords).noquote() << QStringLiteral(" setNilValueForKey %1").arg(key);
}

QVariantList EffectTextImage::textGradientObject() const
{
    QVariantList list;
    // Example: stops (0, red) and (1, blue) become two maps, {"location": 0, "color": red} and
    // {"location": 1, "color": blue}.
    for (const QGradientStop &stop : m_textGradient)
        list << QVariantMap{{QStringLiteral("location"), stop.first},
                            {QStringLiteral("color"), stop.second}};
    return list;
}

void EffectTextImage::setTextGradientObject(const QVariantList &stops)
{
    // All stops are replaced; an entry that is not a map reads as an empty one, giving location 0
    // and an invalid colour.
    m_textGradient.clear();
    for (const QVariant &entry : stops) {
        const QVariantMap stop = entry.toMap();
        m_textGradient << QGradientStop(stop.value(QStringLiteral("location")).toDouble(),
                                        stop.value(QStringLiteral("color")).value<QColor>());
    }
}

QFont EffectTextImage::drawingFont() const
{
    QFont font = m_textFont;
    // Example: a 60 pt font is drawn at 60 px; a font sized in pixels keeps its pixel size; 0.3 pt
    // rounds to 0 and is held at 1.
    const double points
        = m_textFont.pointSizeF() > 0 ? m_textFont.pointSizeF() : double(m_textFont.pixelSize());
    font.setPixelSize(std::max(1, int(std::lround(points))));
    return font;
}

QSizeF EffectTextImage::size() const
{
    // An empty text still yields 1 x 1, so the picture never has a zero side.
    if (m_textString.isEmpty())
        return {1, 1};
    const QFontMetricsF metrics(drawingFont());
    return {std::max(1.0, metrics.horizontalAdvance(m_textString)),
            std::max(1.0, metrics.height())};
}

float EffectTextImage::cornerRadius(QSizeF size, float backgroundRadius)
{
    // Example: a 200 x 50 text with radius 0.5 gets 50 x 0.5 x 0.5 = 12.5; a value of 1 rounds the
    // short sides fully.
    return float(std::min(size.width(), size.height()) * backgroundRadius * 0.5);
}

QPainterPath EffectTextImage::textPath() const
{
    QPainterPath path;
    if (m_textString.isEmpty())
        return path;
    const QFont font = drawingFont();
    // The picture is y down: the baseline sits one ascent below the top.
    path.addText(QPointF(0, QFontMetricsF(font).ascent()), font, m_textString);
    return path;
}

void EffectTextImage::drawTextStringImage(QImage &image, bool outline) const
{
    const QPainterPath path = textPath();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!outline) {
        painter.fillPath(path, m_textColor);
        return;
    }
    // Example: outlineWidth 50 on a 60 px font gives 50 x 60 x 0.01 x 0.1 = 3 px. A zero width or
    // an outline colour never chosen draws nothing.
    const float width = float(m_outlineWidth * drawingFont().pixelSize() * 0.01 * 0.1);
    if (width <= 0 || !m_textOutlineColor.isValid())
        return;
    // A stroked outline: the letter shapes traced, not filled.
    painter.strokePath(path, QPen(m_textOutlineColor, width));
}

QImage EffectTextImage::textSourceImage() const
{
    const QSizeF s = size();
    // Rounded up so fractional widths do not clip the letters: 120.4 x 70.2 becomes 121 x 71.
    const QSize pixels(int(std::ceil(s.width())), int(std::ceil(s.height())));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QRectF whole(QPointF(0, 0), QSizeF(pixels));
    {
        const float r = cornerRadius(s, m_backgroundRadius);
        QPainterPath backdrop;
        backdrop.addRoundedRect(whole, r, r);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipPath(backdrop);
        // BackgroundNone, or a picture backdrop without an image, leaves the backdrop transparent.
        if (m_backgroundType == BackgroundColor)
            painter.fillPath(backdrop, m_backgroundColor);
        else if (m_backgroundType == BackgroundPicture && !m_backgroundImage.isNull())
            painter.drawImage(whole, m_backgroundImage);
    }
    // A gradient or picture fill is drawn on its own layer: the letters first, then source-in
    // replaces their colour. Drawing straight onto image would paint the fill over the backdrop as
    // well.
    if (m_textFillType == FillGradient || m_textFillType == FillPicture) {
        QImage letters(pixels, QImage::Format_ARGB32_Premultiplied);
        letters.fill(Qt::transparent);
        drawTextStringImage(letters, false);
        {
            // Source-in keeps the fill only where the letters are.
            QPainter painter(&letters);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            if (m_textFillType == FillPicture) {
                // A missing picture or empty gradient composited source-in leaves the letters
                // fully transparent.
                if (m_textImage.isNull())
                    painter.fillRect(whole, Qt::transparent);
                else
                    painter.drawImage(whole, m_textImage);
            } else if (m_textGradient.isEmpty()) {
                painter.fillRect(whole, Qt::transparent);
            } else {
                // The start colour at the top.
                QLinearGradient gradient(whole.topLeft(), whole.bottomLeft());
                gradient.setStops(m_textGradient);
                painter.fillRect(whole, gradient);
            }
        }
        QPainter painter(&image);
        painter.drawImage(QPointF(0, 0), letters);
    } else {
        drawTextStringImage(image, false);
    }
    // The outline goes last, over whichever fill was drawn.
    if (m_hasOutline)
        drawTextStringImage(image, true);
    return image;
}

ObjectRef EffectTextImage::copyTextResource() const
{
    return std::static_pointer_cast<QObject>(copy());
}

void EffectTextImage::updaeDVDPageItemFrameWhenSizeChanged(EffectTextImage &text)
{
    // A text without an item, or whose item is not a DVDMenuItem, is left alone.
    const auto item = std::dynamic_pointer_cast<DVDMenuItem>(text.menuItem());
    if (!item)
        return;
    // Keeps the item's centre and takes the text's current size, so a longer text grows equally on
    // both sides.
    item->setFrame(
        Discwright::RectGeometry::rectForCenterSize(item->frame().center(), text.size()));
}

void EffectTextImage::flushOtherEffectTextWithSelfAttributes(EffectTextImage &other) const
{
    // The text string is not copied. The item is resized last, because the font and other fields
    // just set change size().
    other.setBackgroundType(m_backgroundType);
    other.setBackgroundImage(m_backgroundImage);
    other.setBackgroundColor(m_backgroundColor);
    other.setBackgroundRadius(m_backgroundRadius);
    other.setTextFont(m_textFont);
    other.setAlignment(m_alignment);
    other.setTextFillType(m_textFillType);
    other.setTextImage(m_textImage);
    other.setTextGradient(m_textGradient);
    other.setTextColor(m_textColor);
    other.setTextOutlineColor(m_textOutlineColor);
    other.setHasOutline(m_hasOutline);
    other.setOutlineWidth(m_outlineWidth);
    updaeDVDPageItemFrameWhenSizeChanged(other);
}
