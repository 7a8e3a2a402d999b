/*
 * Holds one movie frame as a composition shows it: either its own RGBA conversion of a decoded
 * frame (m_avframeImage) or a shared reference to another image's buffer (m_referencedImage),
 * together with its placement sizes, picture settings and subtitle state. The decoding side calls
 * cache_frame_image_from_ffimage, which picks a conversion size from the placement and converts
 * into a reused RGBA buffer. getReferencedMovieImage hands out copies that share that buffer and
 * the subtitle cache rather than pixels. frameImage wraps the buffer as an imaging Image,
 * stretched back to the frame's size when it was converted smaller, and applyEffectOnImage
 * composes it with crop, turn, filters and subtitles. m_lock guards the fields, each LMFFImage's
 * lock guards its pixels, and each SubtitleCache has a lock of its own.
 */
#include "Reelsmith/frames/LMMovieImage.h"

#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMDataImage.h"
#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/imaging/Renderer.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libavutil/pixfmt.h>
}

namespace {

// One field of picture (every second line from line `field`) as a frame of half its height
// borrowing its planes; null when it cannot be made.
Reelsmith::detail::BorrowedFramePtr fieldOf(const AVFrame *picture, int field)
{
    // For field 1 of a 4:2:0 picture with a luma linesize of 1920, the view starts one row down
    // and steps 3840 bytes per row. Each chroma plane is offset and doubled by its own linesize,
    // so chroma row r of the view is chroma row 2r+field of the picture.
    auto view = Reelsmith::detail::makeBorrowedFrame();
    if (!view)
        return view;
    view->format = picture->format;
    view->width = picture->width;
    view->height = picture->height / 2;
    view->colorspace = picture->colorspace;
    view->color_range = picture->color_range;
    view->color_primaries = picture->color_primaries;
    view->color_trc = picture->color_trc;
    const int planes = av_pix_fmt_count_planes(AVPixelFormat(picture->format));
    for (int i = 0; i < planes && i < AV_NUM_DATA_POINTERS; ++i) {
        // Stepping by twice the linesize skips every line of the other field.
        view->data[i] = picture->data[i] + std::ptrdiff_t(field) * picture->linesize[i];
        view->linesize[i] = picture->linesize[i] * 2;
    }
    return view;
}

// An interlaced 4:2:0 picture converted at its own height goes field by field: its chroma lines
// alternate between the two fields, and converting the picture as one would spread the colour of
// each moment over the lines of the other (a coloured edge that moves would bleed into the other
// field, which a title keeping the fields shows). False when the picture is not such a one or a
// conversion fails; the caller then converts it whole.
bool convertFieldByField(LMFFImage &converter, const AVFrame *source, AVFrame *target)
{
    // Splitting is limited to vertical 2:1 chroma (log2_chroma_h == 1) in software pixels, with no
    // vertical resize so that each field lands on its own parity. The height must be a multiple of
    // 4 so that each field has whole chroma rows: 576 lines give fields of 288, each with 144
    // chroma rows.
    const AVPixFmtDescriptor *format = av_pix_fmt_desc_get(AVPixelFormat(source->format));
    if (!source->interlaced_frame || !format || format->log2_chroma_h != 1
        || (format->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM))
        || source->height != target->height || source->height % 4 != 0)
        return false;
    // If field 1 fails after field 0 was written, the caller's whole-frame conversion overwrites
    // the target.
    for (int field = 0; field < 2; ++field) {
        const auto from = fieldOf(source, field);
        const auto to = fieldOf(target, field);
        if (!from || !to || !converter.convertFrame(from.get(), to.get()))
            return false;
    }
    return true;
}

} // namespace

// m_cachedColorspaceImage is used only as a converter. It is kept across frames so that its scaler
// persists between conversions.
LMMovieImage::LMMovieImage()
    : m_subtitleCache(std::make_shared<SubtitleCache>())
    , m_cachedColorspaceImage(std::make_shared<LMFFImage>())
{}

// Each generated getter returns a copy taken under m_lock, and each setter assigns under it, so a
// value is never read half-written.
#define LM_GUARDED_PROPERTY(Type, getter, setter, member)                                          \
    Type LMMovieImage::getter() const                                                              \
    {                                                                                              \
        std::lock_guard guard(m_lock);                                                             \
        return member;                                                                             \
    }                                                                                              \
    void LMMovieImage::setter(const Type &value)                                                   \
    {                                                                                              \
        std::lock_guard guard(m_lock);                                                             \
        member = value;                                                                            \
    }

LM_GUARDED_PROPERTY(QSizeF, originSize, setOriginSize, m_originSize)
LM_GUARDED_PROPERTY(QSizeF, displaySize, setDisplaySize, m_displaySize)
LM_GUARDED_PROPERTY(QRectF, cropRect, setCropRect, m_cropRect)
LM_GUARDED_PROPERTY(QSizeF, outputSize, setOutputSize, m_outputSize)
LM_GUARDED_PROPERTY(int64_t, frameTime, setFrameTime, m_frameTime)
LM_GUARDED_PROPERTY(QString,
                    subtitleCurrentString,
                    setSubtitleCurrentString,
                    m_subtitleCurrentString)
LM_GUARDED_PROPERTY(LMPlacedImage, mediaSubtitleImage, setMediaSubtitleImage, m_mediaSubtitleImage)

LM_GUARDED_PROPERTY(int32_t, zoomType, setZoomType, m_settings.zoomType)
LM_GUARDED_PROPERTY(bool, hflip, setHflip, m_settings.hflip)
LM_GUARDED_PROPERTY(bool, vflip, setVflip, m_settings.vflip)
LM_GUARDED_PROPERTY(float, rotate, setRotate, m_settings.rotate)
LM_GUARDED_PROPERTY(float, saturation, setSaturation, m_settings.saturation)
LM_GUARDED_PROPERTY(float, brightness, setBrightness, m_settings.brightness)
LM_GUARDED_PROPERTY(float, contrast, setContrast, m_settings.contrast)
LM_GUARDED_PROPERTY(float, hue, setHue, m_settings.hue)
LM_GUARDED_PROPERTY(float, sharpness, setSharpness, m_settings.sharpness)
LM_GUARDED_PROPERTY(float,
                    sharpness_scale_factor,
                    setSharpness_scale_factor,
                    m_settings.sharpness_scale_factor)
LM_GUARDED_PROPERTY(QString, effectName, setEffectName, m_settings.effectName)
LM_GUARDED_PROPERTY(Reelsmith::imaging::Image, watermark, setWatermark, m_settings.watermark)
LM_GUARDED_PROPERTY(std::optional<QFont>, subtitleFont, setSubtitleFont, m_settings.subtitleFont)
LM_GUARDED_PROPERTY(QColor, subtitleColor, setSubtitleColor, m_settings.subtitleColor)
LM_GUARDED_PROPERTY(QColor,
                    subtitleBackgroundColor,
                    setSubtitleBackgroundColor,
                    m_settings.subtitleBackgroundColor)
LM_GUARDED_PROPERTY(double,
                    subtitleBackgroundRadius,
                    setSubtitleBackgroundRadius,
                    m_settings.subtitleBackgroundRadius)
LM_GUARDED_PROPERTY(std::optional<LMTextShadow>,
                    subtitleShadow,
                    setSubtitleShadow,
                    m_settings.subtitleShadow)
LM_GUARDED_PROPERTY(float, subtitlePosition, setSubtitlePosition, m_settings.subtitlePosition)

#undef LM_GUARDED_PROPERTY

LMPictureSettings LMMovieImage::pictureSettings() const
{
    std::lock_guard guard(m_lock);
    return m_settings;
}

void LMMovieImage::clearSubtitleCache()
{
    // A new cache rather than emptying the shared one: images handed out earlier keep what they
    // show, and the next image referring to this one shares the new cache.
    auto fresh = std::make_shared<SubtitleCache>();
    std::lock_guard guard(m_lock);
    m_subtitleCache = std::move(fresh);
}

std::shared_ptr<LMMovieImage::SubtitleCache> LMMovieImage::subtitleCache() const
{
    std::lock_guard guard(m_lock);
    return m_subtitleCache;
}

QImage LMMovieImage::subtitleImage() const
{
    // The cache pointer is taken under m_lock and its fields under the cache's own lock. A
    // concurrent clearSubtitleCache therefore leaves this call reading the previous cache.
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->lock);
    return cache->image;
}

void LMMovieImage::setSubtitleImage(const QImage &image)
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->lock);
    cache->image = image;
}

QString LMMovieImage::subtitleImageString() const
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->lock);
    return cache->key;
}

void LMMovieImage::setSubtitleImageString(const QString &text)
{
    const std::shared_ptr<SubtitleCache> cache = subtitleCache();
    std::lock_guard guard(cache->lock);
    cache->key = text;
}

std::shared_ptr<LMMovieImage> LMMovieImage::getReferencedMovieImage() const
{
    // The new image shares this one's pixel buffer by pointer; it does not hold a copy of the
    // pixels.
    auto image = std::make_shared<LMMovieImage>();
    image->loadReferencedMovieImage(*this);
    return image;
}

void LMMovieImage::loadReferencedMovieImage(const LMMovieImage &source)
{
    // Without this check, scoped_lock would lock the same non-recursive mutex twice.
    if (&source == this)
        return;
    // scoped_lock takes both mutexes without deadlock, whichever order two threads pass the images
    // in.
    std::scoped_lock guard(m_lock, source.m_lock);
    // A reference to a reference points at the buffer that actually holds the pixels, never at the
    // intermediate image.
    m_referencedImage = source.m_avframeImage ? source.m_avframeImage : source.m_referencedImage;
    m_originSize = source.m_originSize;
    m_displaySize = source.m_displaySize;
    m_cropRect = source.m_cropRect;
    m_outputSize = source.m_outputSize;
    m_frameTime = source.m_frameTime;
    m_subtitleCache = source.m_subtitleCache;
    m_mediaSubtitleImage = source.m_mediaSubtitleImage;
    m_subtitleCurrentString = source.m_subtitleCurrentString;
    m_settings = source.m_settings;
    m_framePixelSize = source.m_framePixelSize;
}

std::shared_ptr<LMFFImage> LMMovieImage::originFFImage() const
{
    std::lock_guard guard(m_lock);
    return m_avframeImage ? m_avframeImage : m_referencedImage;
}

void LMMovieImage::alloc_cached_frame_image_buffer(int32_t w, int32_t h, int32_t format)
{
    std::lock_guard guard(m_lock);
    // A buffer of the right format is kept whatever its size. Callers that need an exact size
    // reset a mismatched buffer before calling.
    if (m_avframeImage && m_avframeImage->getFrame()
        && m_avframeImage->getFrame()->format == format)
        return;
    m_avframeImage.reset();
    if (w < 1 || h < 1)
        return;
    auto image = LMFFImage::imageWithEmptyFrame();
    AVFrame *frame = image->getFrame();
    if (!frame)
        return;
    frame->width = w;
    frame->height = h;
    frame->format = format;
    // Rows are aligned to 32 bytes. On failure m_avframeImage stays null, so originFFImage falls
    // back to any reference.
    if (av_frame_get_buffer(frame, 32) < 0 || !frame->data[0])
        return;
    m_avframeImage = std::move(image);
}

QSize LMMovieImage::convertedSize(const QSize &frame, const QSize &surface) const
{
    // Called under m_lock, so it reads the fields directly. Without a surface to draw on, the
    // frame's own size is kept.
    if (surface.width() < 1 || surface.height() < 1)
        return frame;
    if (m_outputSize.width() >= 1 && m_outputSize.height() >= 1) {
        // The frame at the scale each of its axes is drawn at: the placement's own, then the
        // output stretched onto the surface.
        QSizeF beforeTurn(1, 1);
        if (m_displaySize.width() > 0 && m_displaySize.height() > 0)
            beforeTurn = QSizeF(m_displaySize.width() / frame.width(),
                                m_displaySize.height() / frame.height());
        const QSizeF placed = Reelsmith::detail::frameScaleOnOutput(
            QSizeF(frame), m_cropRect, beforeTurn, QRectF(QPointF(0, 0), m_outputSize), m_settings);
        if (!placed.isEmpty()) {
            const double across = surface.width() / m_outputSize.width();
            const double down = surface.height() / m_outputSize.height();
            // A rotation rounding to an odd number of quarter turns (90 or 270 degrees) swaps
            // which surface scale applies to which frame axis.
            const bool turned = std::lround(m_settings.rotate / 90.0) % 2 != 0;
            const QSizeF drawn = turned ? QSizeF(placed.width() * down, placed.height() * across)
                                        : QSizeF(placed.width() * across, placed.height() * down);
            // Never fewer pixels than drawn (nor more than the frame has), so that the resample
            // left to the composition shrinks by at most two pixels. An even count: libswscale
            // writes an odd width of RGBA several times slower.
            const auto side = [](int pixels, double scale) {
                // The -0.01 absorbs rounding noise: 1920 x 0.25 computed as 480.0000001 gives 480,
                // not 481. An odd result is bumped up, so 1000 x 0.2505 = 250.5 becomes 251, then
                // 252, and the result is clamped to between 1 and the frame's pixels.
                const int drawn = int(std::ceil(pixels * scale - 0.01));
                return std::clamp(drawn + (drawn & 1), 1, pixels);
            };
            const QSize converted(side(frame.width(), drawn.width()),
                                  side(frame.height(), drawn.height()));
            // Above half the frame's pixels the smaller conversion costs more than it saves:
            // libswscale converts at the same size several times faster than it resizes.
            if (2 * int64_t(converted.width()) * converted.height()
                > int64_t(frame.width()) * frame.height())
                return frame;
            return converted;
        }
    }
    // A placement without two scales: as many pixels as the part shown needs at the surface,
    // whichever way it is turned.
    const QSizeF shown = m_cropRect.isValid() ? m_cropRect.size() : QSizeF(frame);
    const bool turned = std::lround(m_settings.rotate) % 180 != 0;
    const QSize wanted = turned ? surface.transposed() : surface;
    // The larger of the two axis scales wins, so neither axis is converted below what the surface
    // shows. For example, a 1920 x 1080 crop on a 480 x 270 surface gives 0.25 and a 480 x 270
    // conversion.
    const double scale = std::max(wanted.width() / std::max(shown.width(), 1.0),
                                  wanted.height() / std::max(shown.height(), 1.0));
    // Below half the frame's size the smaller conversion pays; above it the frame stays.
    if (scale < 0.5)
        return QSize(std::max(1, int(std::ceil(frame.width() * scale))),
                     std::max(1, int(std::ceil(frame.height() * scale))));
    return frame;
}

void LMMovieImage::cache_frame_image_from_ffimage(const LMFFImage &image,
                                                  const QSize &surface,
                                                  bool sharpResize)
{
    const AVFrame *source = image.getFrame();
    QSize size;
    bool resized = false;
    {
        // The size is chosen and a buffer that no longer fits is dropped under m_lock. Allocation
        // then takes the lock itself, and the conversion runs under the buffer's lock, so the
        // object lock is never held while pixels are converted.
        std::lock_guard guard(m_lock);
        // Dropping the reference makes this image show its own conversion from now on.
        m_referencedImage.reset();
        if (!source || !source->data[0] || source->width == 0 || source->height == 0)
            return;
        const QSize frame(source->width, source->height);
        size = convertedSize(frame, surface);
        resized = size != frame;
        // The size is recorded only when the frame was converted smaller; frameImage uses it to
        // stretch the result back.
        m_framePixelSize = resized ? frame : QSize();
        // A referenced image handed out earlier keeps showing the buffer it refers to; the buffer
        // is reused only while its size and format fit.
        if (m_avframeImage) {
            const AVFrame *held = m_avframeImage->getFrame();
            if (!held || held->width != size.width() || held->height != size.height()
                || held->format != AV_PIX_FMT_RGBA)
                m_avframeImage.reset();
        }
    }
    alloc_cached_frame_image_buffer(size.width(), size.height(), AV_PIX_FMT_RGBA);
    std::shared_ptr<LMFFImage> buffer = originFFImage();
    if (!buffer || !buffer->getFrame())
        return;
    // A resize, or a high-definition frame, lies on the decoding thread's path to every picture
    // for a millisecond or more: two slice threads share it.
    constexpr int64_t kHighDefinition = 1280 * 720;
    // 1280 x 720 = 921600 pixels: an unresized 1280 x 720 frame gets two slice threads, and an
    // unresized 720 x 576 frame gets one.
    const bool costly = resized || int64_t(source->width) * source->height >= kHighDefinition;
    m_cachedColorspaceImage->setScalerOptions(costly ? 2 : 1, sharpResize);
    // Holding the buffer's lock keeps readers of frameImage, which hand this lock to
    // Image::fromBuffer, from seeing a half-written picture.
    std::lock_guard bufferGuard(buffer->lock());
    if (!convertFieldByField(*m_cachedColorspaceImage, source, buffer->getFrame()))
        m_cachedColorspaceImage->convertFrame(source, buffer->getFrame());
}

// Converts at the source's full size, always into a freshly allocated buffer, with no resize and
// no field splitting. Clearing m_framePixelSize means no stretch is applied later.
void LMMovieImage::cache_frame_image_to_new_rgb_data(const LMFFImage &image)
{
    const AVFrame *source = image.getFrame();
    {
        std::lock_guard guard(m_lock);
        m_referencedImage.reset();
        m_framePixelSize = QSize();
        if (!source || !source->data[0])
            return;
        m_avframeImage.reset();
    }
    alloc_cached_frame_image_buffer(source->width, source->height, AV_PIX_FMT_RGBA);
    std::shared_ptr<LMFFImage> buffer = originFFImage();
    if (buffer && buffer->getFrame())
        m_cachedColorspaceImage->convertFrame(source, buffer->getFrame());
}

// Turns a reference into a picture of this image's own: the referenced frame's pixels are copied
// into a buffer of the same size and format.
void LMMovieImage::cache_data_image_from_referenced()
{
    std::shared_ptr<LMFFImage> referenced;
    {
        std::lock_guard guard(m_lock);
        referenced = std::move(m_referencedImage);
        m_referencedImage.reset();
        if (!referenced || !referenced->getFrame())
            return;
        const AVFrame *frame = referenced->getFrame();
        if (m_avframeImage) {
            const AVFrame *held = m_avframeImage->getFrame();
            if (!held || held->width != frame->width || held->height != frame->height
                || held->format != frame->format)
                m_avframeImage.reset();
        }
    }
    const AVFrame *frame = referenced->getFrame();
    // A held buffer that passed the size and format check is reused; only when none remains is one
    // allocated.
    if (!originFFImage())
        alloc_cached_frame_image_buffer(frame->width, frame->height, frame->format);
    std::shared_ptr<LMFFImage> buffer = originFFImage();
    // Nothing is copied without a buffer of this image's own, and a frame is never copied onto
    // itself.
    if (!buffer || buffer == referenced || !buffer->getFrame())
        return;
    // The source's lock keeps its pixels steady while they are copied.
    std::lock_guard referencedGuard(referenced->lock());
    av_frame_copy(buffer->getFrame(), frame);
}

QImage LMMovieImage::currentCIImage() const
{
    std::shared_ptr<LMFFImage> image = originFFImage();
    if (!image)
        return {};
    std::lock_guard guard(image->lock());
    // An RGBA frame is shown without a copy; otherwise the packed YUV copy is converted to RGBA.
    // The result is a null image when the frame has neither.
    if (std::shared_ptr<LMDataImage> rgba = image->get_rgba_image())
        return rgba->ciimage();
    return image->get_yuv_ciimage();
}

Reelsmith::imaging::Image LMMovieImage::frameImage() const
{
    std::shared_ptr<LMFFImage> image;
    QSize framePixels;
    {
        // The image pointer and recorded size are taken together under m_lock, so they belong to
        // the same conversion.
        std::lock_guard guard(m_lock);
        image = m_avframeImage ? m_avframeImage : m_referencedImage;
        framePixels = m_framePixelSize;
    }
    if (!image)
        return {};
    std::shared_ptr<LMDataImage> rgba;
    {
        std::lock_guard guard(image->lock());
        rgba = image->get_rgba_image();
    }
    // Example: a 1920 x 1080 frame converted at 960 x 540 is scaled by 2 on each axis, so the
    // composition still works in the frame's own pixels.
    if (rgba && rgba->isImageValid() && framePixels.isValid()) {
        // Converted smaller than the frame: stretched back over the frame's own pixels.
        auto holder
            = std::make_shared<std::pair<std::shared_ptr<LMFFImage>, std::shared_ptr<LMDataImage>>>(
                image, rgba);
        // The holder keeps the frame and its record alive as long as the Image lives. The buffer's
        // lock is passed so that reads of the pixels can be serialised with later conversions into
        // the same buffer.
        return Reelsmith::imaging::Image::fromBuffer(rgba->bytes(),
                                                     rgba->width,
                                                     rgba->height,
                                                     rgba->bytes_per_row,
                                                     holder,
                                                     rgba->alpha == LMAlphaType::Straight,
                                                     &image->lock())
            .scaled(double(framePixels.width()) / rgba->width,
                    double(framePixels.height()) / rgba->height);
    }
    if (rgba && rgba->isImageValid()) {
        // The record keeps the frame's buffer alive; the image keeps the frame (and its lock).
        auto holder
            = std::make_shared<std::pair<std::shared_ptr<LMFFImage>, std::shared_ptr<LMDataImage>>>(
                image, rgba);
        return Reelsmith::imaging::Image::fromBuffer(rgba->bytes(),
                                                     rgba->width,
                                                     rgba->height,
                                                     rgba->bytes_per_row,
                                                     holder,
                                                     rgba->alpha == LMAlphaType::Straight,
                                                     &image->lock());
    }
    // A frame with no RGBA record, for example a referenced YUV frame, falls back to a converted
    // copy.
    return Reelsmith::imaging::Image::fromQImage(currentCIImage());
}

Reelsmith::imaging::Image LMMovieImage::currentEffectImage() const
{
    return applyEffectOnImage(frameImage());
}

Reelsmith::imaging::Image
LMMovieImage::applyEffectOnImage(const Reelsmith::imaging::Image &picture) const
{
    using Reelsmith::imaging::Image;
    if (picture.isNull())
        return {};
    LMPictureSettings settings;
    Reelsmith::detail::CompositionSteps steps;
    QSizeF displaySize;
    LMPlacedImage mediaSubtitle;
    {
        // The settings and placement are snapshotted under m_lock, and composition then runs
        // without holding it.
        std::lock_guard guard(m_lock);
        settings = m_settings;
        steps.cropRect = m_cropRect;
        steps.outputRect = QRectF(QPointF(0, 0), m_outputSize);
        displaySize = m_displaySize;
        mediaSubtitle = m_mediaSubtitleImage;
    }
    steps.frame = picture;
    if (!mediaSubtitle.isNull())
        steps.mediaSubtitle = Image::fromQImage(mediaSubtitle.image)
                                  .translated(mediaSubtitle.origin.x(), mediaSubtitle.origin.y());
    // The display size scales the frame itself, so its extent comes from the frame: a subtitle
    // picture reaching outside the frame must not shrink the picture.
    const Reelsmith::imaging::Extent e = picture.extent();
    // Example: a display size of 960 x 540 over a 1920 x 1080 extent gives a scale of 0.5 on each
    // axis before turning.
    if (!e.isEmpty() && !e.isInfinite() && displaySize.width() > 0)
        steps.scaleBeforeTurn
            = QSizeF(displaySize.width() / e.width(), displaySize.height() / e.height());
    steps.textSubtitle = currentSubtitleImage();
    return Reelsmith::detail::composePicture(
        steps, settings, Reelsmith::detail::effectFilters(settings));
}

bool LMMovieImage::drawToBitmapImage(LMBitmapImage &bitmap, int threads) const
{
    Reelsmith::imaging::Image picture = currentEffectImage();
    if (picture.isNull())
        return false;
    if (bitmap.is_context_empty())
        bitmap.create_cg_context_ref();
    QImage *surface = bitmap.get_cg_context_ref();
    if (!surface)
        surface = bitmap.get_bitmap_rep();
    // Rendering writes RGBA bytes directly, so only a 32-bit RGBA surface is accepted; anything
    // else returns false and the surface is left untouched.
    if (!surface || surface->isNull() || surface->depth() != 32
        || LMBitmapImage::pixelFormatOfImage(*surface) != AV_PIX_FMT_RGBA)
        return false;
    const QSizeF output = outputSize();
    // Example: an output of 1920 x 1080 on a 960 x 540 surface scales the composed picture by 0.5
    // on each axis.
    if (output.width() > 0 && output.height() > 0
        && (surface->width() != output.width() || surface->height() != output.height()))
        picture = picture.scaled(surface->width() / output.width(),
                                 surface->height() / output.height());
    return Reelsmith::imaging::render(picture,
                                      QRect(0, 0, surface->width(), surface->height()),
                                      surface->bits(),
                                      surface->bytesPerLine(),
                                      threads);
}

QRectF LMMovieImage::pictureRectOnOutput() const
{
    // Uses the stored origin size rather than a frame's extent, so the rect is known even without
    // a decoded frame.
    std::lock_guard guard(m_lock);
    const QRectF output(QPointF(0, 0), m_outputSize);
    if (output.isEmpty())
        return {};
    // The display size scales the whole frame, as applyEffectOnImage does with the frame's extent.
    QSizeF beforeTurn(1, 1);
    if (m_displaySize.width() > 0 && m_displaySize.height() > 0 && m_originSize.width() > 0
        && m_originSize.height() > 0)
        beforeTurn = QSizeF(m_displaySize.width() / m_originSize.width(),
                            m_displaySize.height() / m_originSize.height());
    return Reelsmith::detail::pictureRectOnOutput(
        m_originSize, m_cropRect, beforeTurn, output, m_settings);
}

bool LMMovieImage::hasEffects() const
{
    {
        std::lock_guard guard(m_lock);
        // The field checks under m_lock come first, then the subtitle picture under the cache's
        // lock, and finally the filter list.
        if (!m_settings.watermark.isNull() || !m_mediaSubtitleImage.isNull()
            || !m_subtitleCurrentString.isEmpty() || m_settings.rotate != 0 || m_settings.hflip
            || m_settings.vflip)
            return true;
    }
    if (!subtitleImage().isNull())
        return true;
    return !effectFilter().isEmpty();
}

Reelsmith::detail::FilterList LMMovieImage::colorFilter() const
{
    return Reelsmith::detail::colorFilters(pictureSettings());
}

Reelsmith::detail::FilterList LMMovieImage::effectFilter() const
{
    return Reelsmith::detail::effectFilters(pictureSettings());
}

Reelsmith::imaging::Image LMMovieImage::currentSubtitleImage() const
{
    QString text;
    LMPictureSettings style;
    QSizeF output;
    std::shared_ptr<SubtitleCache> cache;
    {
        // Everything is copied under m_lock, and only the cache's own lock is held while
        // rendering.
        std::lock_guard guard(m_lock);
        text = m_subtitleCurrentString;
        style = m_settings;
        output = m_outputSize;
        cache = m_subtitleCache;
    }
    std::lock_guard cacheGuard(cache->lock);
    if (text.isEmpty()) {
        // A picture set from outside has no key; it lies in output coordinates as it is.
        if (text.isNull() && cache->key.isNull() && !cache->image.isNull())
            return Reelsmith::imaging::Image::fromQImage(cache->image);
        return {};
    }
    // A new text re-renders the picture and replaces the key, so every image sharing the cache
    // sees the new picture.
    if (text != cache->key) {
        // Rendered under the cache's lock: frames of one movie drawn at once render it once.
        cache->key = text;
        cache->image = Reelsmith::detail::renderSubtitle(text, style, output, true);
    }
    // The cached picture is placed again at every call, so only the rendering of the text is
    // shared between calls.
    return Reelsmith::detail::placeSubtitle(cache->image, output, style.subtitlePosition);
}
