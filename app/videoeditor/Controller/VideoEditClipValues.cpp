/*
 * Edits one clip's values through two records: the clip movie held as given, and an engine movie
 * fetched from the clip on each call, so each value goes to whichever record keeps it. Setters
 * answer false without writing when the record they use is missing, and most getters answer a zero
 * value; setClip must come first, and a null clip clears the movie too. Crop and watermark fields
 * are turned between top-left field coordinates and the clip's upward ones by FieldCoordinates and
 * WatermarkRules, with each maximum worked out from the current values. A subtitle opens in two
 * stages: checkSubtitlePath reads, decodes and probes the file in a throwaway movie without
 * writing, then useSubtitleText stores the path and text and reopens the engine's subtitle.
 */
#include "app/videoeditor/Controller/VideoEditClipValues.h"

#include "Reelsmith/frames/LMPictureSettings.h"
#include "Reelsmith/media/LMFFMedia.h"
#include "Reelsmith/media/LMSubtitleSource.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/videoeditor/Controller/SubtitleEncodings.h"
#include "app/videoeditor/Controller/VideoEditTrimRules.h"
#include "app/videoeditor/Controller/WatermarkRules.h"
#include "app/videoeditor/View/FieldCoordinates.h"
#include "platform/ChosenFile.h"
#include "platform/ChosenPicture.h"

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <algorithm>

// Unreadable subtitle files and watermark pictures are warned here, and the probe's result is
// logged here at debug level; the audio track mend logs to the shell's category instead.
Q_LOGGING_CATEGORY(lcVideoEditSetting, "discwright.app.videoeditor.setting")

namespace {

// Text is laid out at the screen's resolution: points to pixels as the subtitle's drawing does.
double pixelsToPoints(int pixels)
{
    // A 72-point font's pixel size equals the screen's dots per inch, so 96 dpi turns 24 px into
    // 18 pt; with no usable pixel size (0 or -1) the pixel count is passed through unchanged.
    QFont inch;
    inch.setPointSizeF(72);
    const int dpi = QFontInfo(inch).pixelSize();
    return dpi > 0 ? pixels * 72.0 / dpi : double(pixels);
}

} // namespace

void VideoEditClipValues::setClip(const MediaDataRef &clip, const std::shared_ptr<VCMovie> &movie)
{
    // A null clip also drops the movie, so every m_movie check fails once the clip is gone; with a
    // clip, the movie is kept as passed in.
    m_clip = clip;
    m_movie = clip ? movie : nullptr;
}

std::shared_ptr<LMFFMovie> VideoEditClipValues::engineMovie() const
{
    // Asked of the clip on every call and never cached here, so the engine-side getters and
    // setters follow whatever engine movie the clip holds at that moment.
    return m_clip ? m_clip->ffmovie() : nullptr;
}

// --- Trims, audio track and volume ----------------------------------------------------------------

MovieTrimItemList VideoEditClipValues::trimArray() const
{
    // Trims live on the clip movie, not the engine movie, so they work even when the clip has no
    // engine movie.
    return m_movie ? m_movie->trimArray() : MovieTrimItemList{};
}

bool VideoEditClipValues::setTrimArray(const MovieTrimItemList &trims)
{
    if (!m_movie)
        return false;
    m_movie->setTrimArray(trims);
    return true;
}

bool VideoEditClipValues::needsAudioTrackMend() const
{
    // The rule maps the stored tag against the number of audio streams; any change means the tag
    // names no stream, and the comparison writes nothing.
    const auto movie = engineMovie();
    if (!movie || !m_clip)
        return false;
    const qint64 stored = m_clip->audioTreamTag();
    return VideoEditTrimRules::mendedAudioTrackTag(stored, movie->audioStreams().size()) != stored;
}

bool VideoEditClipValues::mendAudioTrackTag()
{
    if (!needsAudioTrackMend())
        return false;
    // needsAudioTrackMend has just proved both the clip and the engine movie present, so both are
    // used here without further checks.
    const auto movie = engineMovie();
    const qint64 stored = m_clip->audioTreamTag();
    const qint64 mended
        = VideoEditTrimRules::mendedAudioTrackTag(stored, movie->audioStreams().size());
    // Without the mend the menu would show no entry and the preview play no sound, while the
    // disc took whatever the engine made of the tag.
    qCInfo(Discwright::lcShell).noquote()
        << QStringLiteral("audio track %1 of \"%2\" names none of its %3 streams: all tracks")
               .arg(stored)
               .arg(QFileInfo(m_clip->path()).fileName())
               .arg(movie->audioStreams().size());
    // The engine's selected streams and the clip's stored tag both take the mended value, so what
    // the preview plays and what is stored agree.
    movie->setSelectAudioStreams(VideoEditTrimRules::audioStreamsForTag(int(mended)));
    m_clip->setAudioTreamTag(mended);
    return true;
}

bool VideoEditClipValues::isNewAudioTrack(int tag) const
{
    // With no clip this is false, so selectAudioTrack writes nothing and answers false like every
    // other setter here.
    return m_clip && tag != m_clip->audioTreamTag();
}

bool VideoEditClipValues::selectAudioTrack(int tag)
{
    if (!isNewAudioTrack(tag))
        return false;
    // Without an engine movie only the stored tag changes and no stream selection is written; true
    // is still answered.
    if (const auto movie = engineMovie())
        movie->setSelectAudioStreams(VideoEditTrimRules::audioStreamsForTag(tag));
    m_clip->setAudioTreamTag(tag);
    return true;
}

float VideoEditClipValues::volume() const
{
    const auto movie = engineMovie();
    // The float cast narrows the engine's value; with no engine movie this answers 0 rather than
    // the unchanged factor 1.
    return movie ? float(movie->volume()) : 0.0f;
}

bool VideoEditClipValues::setVolume(float volume)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setVolume(volume);
    return true;
}

// --- Picture --------------------------------------------------------------------------------------

QRectF VideoEditClipValues::cropRect() const
{
    const auto movie = engineMovie();
    return movie ? movie->cropRect() : QRectF();
}

bool VideoEditClipValues::setCropRect(const QRectF &rect)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setCropRect(rect);
    return true;
}

QRectF VideoEditClipValues::maxCropRect() const
{
    const auto movie = engineMovie();
    // The origin is at zero and the size is the source video's: a 1920x1080 source gives (0, 0,
    // 1920, 1080).
    return movie ? QRectF(QPointF(0, 0), movie->videoSize()) : QRectF();
}

bool VideoEditClipValues::setCropRectX(float x)
{
    // Each single-part setter reads the current crop, changes one part and writes the whole
    // rectangle back: moveLeft and moveTop keep the size, setWidth and setHeight keep the origin.
    // With no engine movie the read crop is empty and setCropRect answers false.
    QRectF rect = cropRect();
    rect.moveLeft(double(x));
    return setCropRect(rect);
}

bool VideoEditClipValues::setCropRectY(float y)
{
    QRectF rect = cropRect();
    rect.moveTop(double(y));
    return setCropRect(rect);
}

bool VideoEditClipValues::setCropRectWidth(float width)
{
    QRectF rect = cropRect();
    rect.setWidth(double(width));
    return setCropRect(rect);
}

bool VideoEditClipValues::setCropRectHeight(float height)
{
    QRectF rect = cropRect();
    rect.setHeight(double(height));
    return setCropRect(rect);
}

float VideoEditClipValues::maxCropRectX() const
{
    const QRectF max = maxCropRect();
    // The frame's right edge less the crop's width: a 1920-wide frame with a 1280-wide crop lets x
    // go up to 640.
    return float(max.x() + max.width() - float(cropRect().width()));
}

float VideoEditClipValues::maxCropRectY() const
{
    const QRectF max = maxCropRect();
    // Same rule along y: a 1080-high frame and a 720-high crop give a largest y of 360.
    return float(max.y() + max.height() - float(cropRect().height()));
}

float VideoEditClipValues::maxCropRectWidth() const
{
    const QRectF max = maxCropRect();
    // The frame's right edge less the crop's x: a crop starting at 600 in a 1920-wide frame may be
    // up to 1320 wide.
    return float(max.x() + max.width() - float(cropRect().x()));
}

float VideoEditClipValues::maxCropRectHeight() const
{
    const QRectF max = maxCropRect();
    // The frame's top less the crop's y, as the origin stays: y 200 in a 1080-high frame allows a
    // height of 880.
    return float(max.y() + max.height() - float(cropRect().y()));
}

QSizeF VideoEditClipValues::validOriginVideoSize() const
{
    const auto movie = engineMovie();
    return movie ? movie->videoSize() : QSizeF();
}

QSizeF VideoEditClipValues::validVideoOutputSize() const
{
    const auto movie = engineMovie();
    return movie ? movie->outputVideoSize() : QSizeF();
}

QRectF VideoEditClipValues::cropFields() const
{
    // The crop's upward y is turned into a top-left y against the source frame height, not the
    // output size.
    return FieldCoordinates::cropFields(cropRect(), validOriginVideoSize());
}

// X, Y and Width take their maxima from the keys (the same numbers both ways up); the height keeps
// its top, so its maximum runs down to the frame's bottom.
double VideoEditClipValues::cropFieldLimit(int field) const
{
    // Any field number other than X, Y and Width falls to the height's limit, which
    // FieldCoordinates computes in top-left terms.
    switch (field) {
    case FieldCoordinates::CropX:
        return maxCropRectX();
    case FieldCoordinates::CropY:
        return maxCropRectY();
    case FieldCoordinates::CropWidth:
        return maxCropRectWidth();
    default:
        return FieldCoordinates::cropFieldMaximum(
            FieldCoordinates::CropHeight, cropRect(), validOriginVideoSize());
    }
}

// Const and returning the new rectangle, so nothing is written here; storing it takes a separate
// setCropRect call.
QRectF VideoEditClipValues::cropWithField(int field, double value) const
{
    // Y and Height move the edges the person sees: a new height keeps the top, so y and height
    // are written together.
    return FieldCoordinates::cropWithField(
        FieldCoordinates::CropField(field), value, cropRect(), validOriginVideoSize());
}

int VideoEditClipValues::zoomType() const
{
    const auto movie = engineMovie();
    // Zoom type is the engine movie's; with no engine movie 0 is answered, not the reset value
    // kResetZoomType.
    return movie ? movie->zoomType() : 0;
}

bool VideoEditClipValues::setZoomType(int type)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setZoomType(type);
    return true;
}

QString VideoEditClipValues::effectName() const
{
    const auto movie = engineMovie();
    return movie ? movie->effectName() : QString();
}

bool VideoEditClipValues::setEffectName(const QString &name)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setEffectName(name);
    return true;
}

// One getter and setter per value the engine movie keeps as it is given.
#define DW_ENGINE_VALUE(Type, ArgType, getter, setter, zero)                                       \
    Type VideoEditClipValues::getter() const                                                       \
    {                                                                                              \
        const auto movie = engineMovie();                                                          \
        return movie ? movie->getter() : zero;                                                     \
    }                                                                                              \
    bool VideoEditClipValues::setter(ArgType value)                                                \
    {                                                                                              \
        const auto movie = engineMovie();                                                          \
        if (!movie)                                                                                \
            return false;                                                                          \
        movie->setter(value);                                                                      \
        return true;                                                                               \
    }

// Each expansion defines a getter and a setter; the last argument is what the getter answers when
// the clip has no engine movie.
DW_ENGINE_VALUE(bool, bool, hflip, setHflip, false)
DW_ENGINE_VALUE(bool, bool, vflip, setVflip, false)
DW_ENGINE_VALUE(float, float, rotate, setRotate, 0.0f)
DW_ENGINE_VALUE(float, float, saturation, setSaturation, 0.0f)
DW_ENGINE_VALUE(float, float, brightness, setBrightness, 0.0f)
DW_ENGINE_VALUE(float, float, contrast, setContrast, 0.0f)
DW_ENGINE_VALUE(float, float, hue, setHue, 0.0f)
DW_ENGINE_VALUE(float, float, sharpness, setSharpness, 0.0f)
DW_ENGINE_VALUE(float, float, subtitlePosition, setSubtitlePosition, 0.0f)
#undef DW_ENGINE_VALUE

// --- Subtitle file --------------------------------------------------------------------------------

QString VideoEditClipValues::subtitlePath() const
{
    // The subtitle path and encoding are the clip movie's, so they can be read and set without an
    // engine movie.
    return m_movie ? m_movie->subtitlePath() : QString();
}

quint64 VideoEditClipValues::subtitleEncoding() const
{
    return m_movie ? m_movie->subtitleEncoding() : 0;
}

bool VideoEditClipValues::setSubtitleEncoding(quint64 encoding)
{
    if (!m_movie)
        return false;
    m_movie->setSubtitleEncoding(encoding);
    return true;
}

VideoEditClipValues::SubtitleOpening VideoEditClipValues::openSubtitlePath(const QString &path)
{
    // The check runs first and writes nothing; only an Opened answer leads to the write, so a
    // refused file leaves the clip's path, text and subtitle as they were.
    QString text;
    const SubtitleOpening opening = checkSubtitlePath(path, &text);
    if (opening == SubtitleOpening::Opened)
        useSubtitleText(path, text);
    return opening;
}

VideoEditClipValues::SubtitleOpening VideoEditClipValues::checkSubtitlePath(const QString &path,
                                                                            QString *text) const
{
    // Requires the same pair as useSubtitleText, the clip movie and the engine movie, so a file
    // that passes the check is not then refused by the write for a missing movie.
    const auto clip = m_movie;
    const auto movie = engineMovie();
    if (!clip || !movie || path.isEmpty())
        return SubtitleOpening::NoClip;
    // Read whole on the main thread, so only a regular file within the bound: a FIFO would hold
    // the window for ever, a huge file for seconds and gigabytes.
    QByteArray bytes;
    const platform::ChosenFileStatus status
        = platform::readChosenFile(path, SubtitleEncodings::kMaxSubtitleFileBytes, &bytes);
    std::optional<QString> read;
    // Any status other than Opened is logged with its problem and leaves read empty, which later
    // ends as Refused.
    if (status == platform::ChosenFileStatus::Opened)
        read = SubtitleEncodings::readSubtitleText(bytes, clip->subtitleEncoding());
    else
        qCWarning(lcVideoEditSetting)
            << "subtitle file" << path << platform::chosenFileProblem(status);
    // The new text must open as subtitles before it replaces the old ones: a probe movie reads
    // it from a UTF-8 copy with the file's extension.
    bool opens = false;
    if (read) {
        // QTemporaryDir removes itself and the copy when this block ends; if the directory or the
        // file cannot be made, opens stays false and the file is Refused.
        QTemporaryDir probeDir;
        const QString probePath
            = probeDir.filePath("open-Subtitle-Path." + QFileInfo(path).suffix());
        QFile probe(probePath);
        if (probeDir.isValid() && probe.open(QIODevice::WriteOnly)) {
            // The decoded text, not the original bytes, is written out as UTF-8, whatever encoding
            // the chain used to read it.
            probe.write(read->toUtf8());
            probe.close();
            // The movie outlives nothing that points at it: the media goes first.
            LMFFMovie probeMovie;
            auto media = LMFFMedia::mediaWithSource(LMSubtitleSource::mediaWithPath(probePath));
            probeMovie.setSubtitle(media);
            // A media the movie does not accept as a subtitle leaves subtitle() empty, which is
            // the refusal.
            opens = bool(probeMovie.subtitle());
            probeMovie.setSubtitle(nullptr);
        }
    }
    qCDebug(lcVideoEditSetting, "subtitle %d", opens ? 1 : 0);
    if (!opens)
        return SubtitleOpening::Refused;
    // text may be null when only the answer is wanted; read always holds a value here, since opens
    // can only become true inside the if (read) block.
    if (text)
        *text = *read;
    return SubtitleOpening::Opened;
}

bool VideoEditClipValues::useSubtitleText(const QString &path, const QString &text)
{
    const auto clip = m_movie;
    const auto movie = engineMovie();
    if (!clip || !movie)
        return false;
    // The path and text are written as given, with no check of the file; they are meant to be what
    // checkSubtitlePath handed back.
    clip->setSubtitlePath(path);
    clip->setSubtitleContent(text);
    // Dropping the engine's subtitle before the reopen means hasSubtitle afterwards reflects only
    // the new content, not the one it replaces.
    movie->setSubtitle(nullptr);
    clip->openSubtitleContentIfNeeded();
    // When the new content does not open, the stored content is emptied but the new path stays,
    // and true is still answered.
    if (!movie->hasSubtitle())
        clip->setSubtitleContent(QString());
    return true;
}

// --- Subtitle look --------------------------------------------------------------------------------

QFont VideoEditClipValues::subtitleFont() const
{
    const auto movie = engineMovie();
    // A font set on the engine movie wins; otherwise the default drawn font for the clip movie's
    // output height is built.
    const auto font = movie ? movie->subtitleFont() : std::nullopt;
    if (font)
        return *font;
    const double height = m_movie ? m_movie->videoOutputSize().height() : 0.0;
    // Written as !(height > 0) so that a missing clip movie, a zero height or NaN all give a plain
    // QFont.
    if (!(height > 0))
        return QFont();
    QFont drawn = LMDefaultSubtitleFont(height);
    // The default font is sized in pixels; on a 96 dpi screen a 36 px default becomes 27 pt.
    drawn.setPointSizeF(pixelsToPoints(drawn.pixelSize()));
    return drawn;
}

bool VideoEditClipValues::setSubtitleFont(const QFont &font)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setSubtitleFont(font);
    return true;
}

bool VideoEditClipValues::setSubtitleFontName(const QString &name)
{
    // A family missing from the font database writes nothing and answers false, before any engine
    // movie is looked for.
    if (!QFontDatabase::hasFamily(name))
        return false;
    QFont font = subtitleFont();
    font.setFamily(name);
    return setSubtitleFont(font);
}

int VideoEditClipValues::subtitleFontSize() const
{
    // A font sized in pixels answers -1 for its points.
    const QFont font = subtitleFont();
    // On a 96 dpi screen a 25 px font gives 18.75 pt, which the int cast truncates to 18.
    return int(font.pointSizeF() > 0 ? font.pointSizeF() : pixelsToPoints(font.pixelSize()));
}

bool VideoEditClipValues::setSubtitleFontSize(int size)
{
    // Sizes under 1 are refused before the current font is even read.
    if (size < 1)
        return false;
    QFont font = subtitleFont();
    // Setting a point size turns a pixel-sized font (such as the drawn default) into a point-sized
    // one.
    font.setPointSize(size);
    return setSubtitleFont(font);
}

QColor VideoEditClipValues::subtitleColor() const
{
    const auto movie = engineMovie();
    const QColor colour = movie ? movie->subtitleColor() : QColor();
    // An invalid colour with an engine movie means unset, so the default drawn colour is answered;
    // with no engine movie the invalid QColor itself is answered.
    return colour.isValid() || !movie ? colour : LMDefaultSubtitleColor();
}

bool VideoEditClipValues::setSubtitleColor(const QColor &color)
{
    const auto movie = engineMovie();
    if (!movie)
        return false;
    movie->setSubtitleColor(color);
    return true;
}

// One getter and setter per value the clip movie keeps as it is given.
#define DW_CLIP_VALUE(Type, ArgType, getter, setter, zero)                                         \
    Type VideoEditClipValues::getter() const                                                       \
    {                                                                                              \
        return m_movie ? m_movie->getter() : zero;                                                 \
    }                                                                                              \
    bool VideoEditClipValues::setter(ArgType value)                                                \
    {                                                                                              \
        if (!m_movie)                                                                              \
            return false;                                                                          \
        m_movie->setter(value);                                                                    \
        return true;                                                                               \
    }

// Like the engine macro but on the clip movie, so these values work without an engine movie; the
// shadow ones reach the drawing only through handShadowToMovie.
DW_CLIP_VALUE(bool, bool, useSubtitleShadow, setUseSubtitleShadow, false)
DW_CLIP_VALUE(QColor, const QColor &, subtitleShadowColor, setSubtitleShadowColor, QColor())
DW_CLIP_VALUE(float, float, subtitleShadowWidth, setSubtitleShadowWidth, 0.0f)
DW_CLIP_VALUE(float, float, subtitleShadowOffsetX, setSubtitleShadowOffsetX, 0.0f)
DW_CLIP_VALUE(float, float, subtitleShadowOffsetY, setSubtitleShadowOffsetY, 0.0f)
DW_CLIP_VALUE(bool, bool, enableWatermark, setEnableWatermark, false)
DW_CLIP_VALUE(int, int, watermarkType, setWatermarkType, 0)
DW_CLIP_VALUE(QString, const QString &, watermarkText, setWatermarkText, QString())
DW_CLIP_VALUE(QColor, const QColor &, watermarkTextColor, setWatermarkTextColor, QColor())
DW_CLIP_VALUE(QFont, const QFont &, watermarkTextFont, setWatermarkTextFont, QFont())
DW_CLIP_VALUE(float, float, watermarkOpacity, setWatermarkOpacity, 0.0f)
#undef DW_CLIP_VALUE

QImage VideoEditClipValues::watermarkImage() const
{
    return m_movie ? m_movie->watermarkImage() : QImage();
}

bool VideoEditClipValues::handShadowToMovie()
{
    const auto clip = m_movie;
    const auto movie = engineMovie();
    if (!clip || !movie)
        return false;
    // With the shadow on, the clip's colour, width and both offsets go through the attribute
    // table's subtitleShadow key; with it off, the engine's shadow is cleared directly.
    if (clip->useSubtitleShadow())
        MovieAttributeKeyTable::setEngineValue(
            *clip,
            QStringLiteral("subtitleShadow"),
            MovieAttributeKeyTable::shadowValue(
                clip->subtitleShadowColor(),
                clip->subtitleShadowWidth(),
                QPointF(clip->subtitleShadowOffsetX(), clip->subtitleShadowOffsetY())));
    else
        movie->setSubtitleShadow(std::nullopt);
    return true;
}

// --- Watermark ------------------------------------------------------------------------------------

float VideoEditClipValues::watermarkPointX() const
{
    return m_movie ? float(m_movie->watermarkPoint().x()) : 0.0f;
}

float VideoEditClipValues::watermarkPointY() const
{
    return m_movie ? float(m_movie->watermarkPoint().y()) : 0.0f;
}

bool VideoEditClipValues::setWatermarkPointX(float x)
{
    if (!m_movie)
        return false;
    // The new x is held inside the watermark frame's width by WatermarkRules::heldPoint; the
    // stored y is kept as it is.
    const QSizeF frame = m_movie->maxWatermarkRect().size();
    m_movie->setWatermarkPoint(
        QPointF(WatermarkRules::heldPoint(x, frame.width()), m_movie->watermarkPoint().y()));
    return true;
}

bool VideoEditClipValues::setWatermarkPointY(float y)
{
    if (!m_movie)
        return false;
    // The new y is held inside the frame's height; the stored x is kept.
    const QSizeF frame = m_movie->maxWatermarkRect().size();
    m_movie->setWatermarkPoint(
        QPointF(m_movie->watermarkPoint().x(), WatermarkRules::heldPoint(y, frame.height())));
    return true;
}

float VideoEditClipValues::watermarkImageDisplayWidth() const
{
    return m_movie ? float(m_movie->watermarkImageDisplaySize().width()) : 0.0f;
}

float VideoEditClipValues::watermarkImageDisplayHeight() const
{
    return m_movie ? float(m_movie->watermarkImageDisplaySize().height()) : 0.0f;
}

bool VideoEditClipValues::setWatermarkImageDisplayWidth(float width)
{
    if (!m_movie)
        return false;
    // Clamped between 1 and the room past the corner: with 500 pixels of room, 800 becomes 500 and
    // 0 becomes 1. The stored height is kept.
    const double w = std::clamp(double(width), 1.0, double(maxWatermarkImageDisplayWidth()));
    m_movie->setWatermarkImageDisplaySize(QSizeF(w, m_movie->watermarkImageDisplaySize().height()));
    return true;
}

bool VideoEditClipValues::setWatermarkImageDisplayHeight(float height)
{
    if (!m_movie)
        return false;
    // The same clamp along y, with the room above the corner as the upper bound; the stored width
    // is kept.
    const double h = std::clamp(double(height), 1.0, double(maxWatermarkImageDisplayHeight()));
    m_movie->setWatermarkImageDisplaySize(QSizeF(m_movie->watermarkImageDisplaySize().width(), h));
    return true;
}

float VideoEditClipValues::maxWatermarkPointX() const
{
    if (!m_movie)
        return 0.0f;
    const QRectF max = m_movie->maxWatermarkRect();
    // The frame's right edge less the drawn watermark's width: a frame from 0 to 1920 and a
    // 200-wide mark give 1720.
    return float(max.x() + max.width() - m_movie->realWatermarkRect().width());
}

float VideoEditClipValues::maxWatermarkPointY() const
{
    if (!m_movie)
        return 0.0f;
    const QRectF max = m_movie->maxWatermarkRect();
    // The frame's top less the drawn height, so the whole drawn mark stays inside the frame.
    return float(max.y() + max.height() - m_movie->realWatermarkRect().height());
}

// From the watermark's lower-left corner, which a new size keeps, to the frame's right and top
// edges; the corner held inside the frame, and a side of at least a pixel.
float VideoEditClipValues::maxWatermarkImageDisplayWidth() const
{
    if (!m_movie)
        return 0.0f;
    const QRectF max = m_movie->maxWatermarkRect();
    // The room runs from the corner's x to the frame's right edge, as WatermarkRules::sizeRoom
    // measures it.
    return float(WatermarkRules::sizeRoom(max.x() + max.width(), m_movie->watermarkPoint().x()));
}

float VideoEditClipValues::maxWatermarkImageDisplayHeight() const
{
    if (!m_movie)
        return 0.0f;
    const QRectF max = m_movie->maxWatermarkRect();
    return float(WatermarkRules::sizeRoom(max.y() + max.height(), m_movie->watermarkPoint().y()));
}

QRectF VideoEditClipValues::realWatermarkRect() const
{
    return m_movie ? m_movie->realWatermarkRect() : QRectF();
}

std::array<double, 4> VideoEditClipValues::watermarkFields() const
{
    // A text watermark is drawn at the size its text measures, which the width and height show.
    const QRectF real = realWatermarkRect();
    // Only Y is turned to top-left, using the drawn height and the output height; X is shown as
    // stored.
    const double fieldY = FieldCoordinates::watermarkFieldY(
        watermarkPointY(), real.height(), validVideoOutputSize().height());
    return {double(watermarkPointX()), fieldY, real.width(), real.height()};
}

double VideoEditClipValues::watermarkFieldLimit(int field) const
{
    // Fields are numbered 0 X, 1 Y, 2 width, 3 height, as in watermarkFields; any other number
    // takes the height's limit.
    switch (field) {
    case 0:
        return maxWatermarkPointX();
    case 1:
        // Y's limit is in top-left terms, worked out from the drawn height and the output frame
        // height.
        return FieldCoordinates::watermarkFieldYMaximum(realWatermarkRect().height(),
                                                        validVideoOutputSize().height());
    case 2:
        return maxWatermarkImageDisplayWidth();
    default:
        // What the setter clamps to: the field offers what is stored as typed.
        return maxWatermarkImageDisplayHeight();
    }
}

bool VideoEditClipValues::commitWatermarkField(int field, double value)
{
    if (!m_movie)
        return false;
    // Y is turned back from top-left to the clip's upward corner before the held setter runs;
    // numbers outside 0 to 3 answer false.
    switch (field) {
    case 0:
        return setWatermarkPointX(float(value));
    case 1:
        return setWatermarkPointY(float(FieldCoordinates::watermarkPointY(
            value, realWatermarkRect().height(), validVideoOutputSize().height())));
    case 2:
        // A text watermark (type 1) is refused before the setter runs, so nothing is written.
        return watermarkType() != 1 && setWatermarkImageDisplayWidth(float(value));
    case 3:
        // The lower-left corner stays, as the clip keeps it: the mark grows up from it, so a
        // mark in its first place (the frame's lower-left corner) takes any height the frame
        // has, and the maximum the field shows is the one the setter keeps.
        return watermarkType() != 1 && setWatermarkImageDisplayHeight(float(value));
    }
    return false;
}

bool VideoEditClipValues::resetWatermark()
{
    if (!m_movie)
        return false;
    m_movie->resetWatermark();
    return true;
}

bool VideoEditClipValues::setWatermarkPicture(const QString &path)
{
    if (!m_movie)
        return false;
    QString problem;
    // Read in the orientation it is shown in; on failure nothing is stored, and on success both
    // the path and the image are written.
    const QImage picture
        = platform::readChosenPicture(path, platform::PictureOrientation::AsShown, &problem);
    if (picture.isNull()) {
        qCWarning(lcVideoEditSetting) << "watermark picture" << path << problem;
        return false;
    }
    m_movie->setWatermarkImagePath(path);
    m_movie->setWatermarkImage(picture);
    return true;
}

bool VideoEditClipValues::measureWatermarkText()
{
    if (!m_movie)
        return false;
    // With flags 0 a newline in the text starts a new line, so the measured height grows with each
    // line.
    const QSizeF natural
        = QFontMetricsF(m_movie->watermarkTextFont()).size(0, m_movie->watermarkText());
    m_movie->setWatermarkTextDisplaySize(natural);
    return true;
}

bool VideoEditClipValues::renderWatermark()
{
    if (!m_movie)
        return false;
    // Clearing the cached image first means updateMovieWatermarkImage cannot reuse the earlier
    // rendering.
    m_movie->setWatermarkCacheImage(QImage());
    m_movie->updateMovieWatermarkImage();
    return true;
}

void VideoEditClipValues::showWatermarkIfNeeded()
{
    // With no clip movie this does nothing, and it has no answer to report.
    if (m_movie)
        m_movie->updateMovieWatermarkImageIfNeeded();
}
