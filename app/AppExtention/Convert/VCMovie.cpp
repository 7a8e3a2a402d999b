/*
 * Wraps an engine movie and adds a list of kept segments, a watermark, subtitle text and a
 * subtitle shadow. Calls that reach the engine go through movie() and do nothing, or return an
 * empty value, when there is none. The watermark geometry is stored under a lock as fractions of
 * the output size and converted to pixels when read. forceUpdateWatermarkImage renders the
 * watermark into a cache, watermark() applies the opacity, and the helper hands the result to the
 * engine, either at once or through a 1 ms single-shot timer on the main thread that merges
 * repeated requests. validVCMovies splits the clip into one VCMovie per kept segment; the pieces
 * share the engine and the seam.
 */
#include "app/AppExtention/Convert/VCMovie.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/frames/LMBitmapImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/Double2LMFFTimeTransformer.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "platform/Assert.h"
#include "platform/GeometryText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QSaveFile>
#include <QThread>
#include <QTimer>
#include <cmath>

namespace {

bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    // Without an application object this returns false. The destructor then takes the deleteLater
    // path, and updateMovieWatermarkImage's assertion fails.
    return app && QThread::currentThread() == app->thread();
}

// W' and H': the output size in single precision, raised to at least 1.
QSizeF divisorSize(QSizeF size)
{
    // This guards the pixel-to-fraction setters against division by zero. For example, with a 0×0
    // output, a point of (40, 30) is stored unchanged as (40, 30).
    return QSizeF(std::max(1.0f, float(size.width())), std::max(1.0f, float(size.height())));
}

} // namespace

// The coalescing single-shot timer of the deferred hand-over. It lives on the main thread; the
// owner pointer is cleared under the lock when the clip goes, so a late timeout does nothing.
struct VCMovie::HandOverTimer
{
    // Taken by both the timeout and the destructor, so neither can see the owner pointer change
    // while the other is using it.
    std::mutex lock;
    VCMovie *owner = nullptr;
    // Owned through this state and deleted by the clip's destructor, not by a Qt parent.
    QTimer *timer = nullptr;
};

VCMovie::VCMovie()
    : VCMovie(nullptr)
{}

VCMovie::VCMovie(std::shared_ptr<LMFFMovie> movie)
    : LMSegmentMovie(std::move(movie))
{
    // resetSubtitleShadow sends the shadow to the engine only when a movie is present, so the
    // null-movie constructor only sets the fields.
    resetWatermark();
    resetSubtitleShadow();
}

VCMovie::~VCMovie()
{
    if (!m_handOverTimer)
        return;
    QTimer *timer = nullptr;
    {
        // The timeout calls the helper while holding this lock, so the destructor waits for a
        // running hand-over to finish. Any timeout that fires afterwards finds a null owner.
        std::lock_guard guard(m_handOverTimer->lock);
        m_handOverTimer->owner = nullptr;
        timer = std::exchange(m_handOverTimer->timer, nullptr);
    }
    if (!timer)
        return;
    // A QObject must be deleted on the thread it lives on, and this timer was created on the main
    // thread, so other threads defer the deletion.
    if (onMainThread())
        delete timer;
    else
        timer->deleteLater();
}

std::shared_ptr<VCMovie> VCMovie::movieWithSource(const std::shared_ptr<LMMediaSource> &source)
{
    LMFFMovie::initialize();
    const auto segment
        = LMSegmentMovie::movieWithSource(source, [](std::shared_ptr<LMFFMovie> movie) {
              return std::static_pointer_cast<LMSegmentMovie>(
                  std::make_shared<VCMovie>(std::move(movie)));
          });
    return std::dynamic_pointer_cast<VCMovie>(segment);
}

std::shared_ptr<VCMovie> VCMovie::movieWithEmptyFFMovie()
{
    LMFFMovie::initialize();
    auto movie = std::make_shared<LMFFMovie>();
    // Opened with no media at all, and then trimmed to a fixed empty length.
    movie->openMedias({});
    auto clip = std::make_shared<VCMovie>(std::move(movie));
    clip->setTrimStart(0);
    clip->setTrimStop(kEmptyMovieDurationUs);
    return clip;
}

QList<std::shared_ptr<VCMovie>>
VCMovie::moviesFromTrimMovies(const QList<std::shared_ptr<VCMovie>> &movies)
{
    QList<std::shared_ptr<VCMovie>> pieces;
    for (const auto &movie : movies) {
        // Null entries are skipped. Each movie contributes one piece per kept segment, or a single
        // piece when it has none.
        if (movie)
            pieces.append(movie->validVCMovies());
    }
    return pieces;
}

// --- Kept segments ------------------------------------------------------------------------

MovieTrimItemList VCMovie::trimArray() const
{
    return m_trimArray;
}

void VCMovie::setTrimArray(const MovieTrimItemList &trims)
{
    m_trimArray = trims;
}

MovieTrimItemList VCMovie::validTrimArray() const
{
    MovieTrimItemList trims;
    // Null trims are dropped first. The bases are then set cumulatively on the items shared with
    // m_trimArray; for example, durations of 2 s and 3 s get bases 0 and 2 s.
    for (const auto &trim : m_trimArray) {
        if (trim)
            trims.append(trim);
    }
    int64_t base = 0;
    for (const auto &trim : trims) {
        trim->setBase(base);
        base += trim->durationTime();
    }
    // When no valid trim exists, a single item is built from trimStart and trimStop, with its
    // length clamped at 0 (a start of 1.0 and a stop of 0.5 give a length of 0). Its fades are
    // converted with the same transformer.
    if (trims.isEmpty()) {
        const double start = Double2LMFFTimeTransformer::transformedValue(trimStart());
        trims.append(MovieTrimItem::item(
            start,
            std::max(0.0, Double2LMFFTimeTransformer::transformedValue(trimStop()) - start),
            Double2LMFFTimeTransformer::transformedValue(fadeIn()),
            Double2LMFFTimeTransformer::transformedValue(fadeOut())));
    }
    return trims;
}

int64_t VCMovie::trimArrayDuration() const
{
    const MovieTrimItemList trims = validTrimArray();
    // validTrimArray never returns an empty list, so last() is always valid. Durations of 2 s and
    // 3 s give 2 s + 3 s = 5 s.
    return trims.last()->base() + trims.last()->durationTime();
}

QList<std::shared_ptr<VCMovie>> VCMovie::validVCMovies()
{
    // The watermark is handed to the shared engine first when the engine has none, so the pieces
    // built on that engine draw it too.
    updateMovieWatermarkImageIfNeeded();
    QList<std::shared_ptr<VCMovie>> pieces;
    for (const auto &trim : validTrimArray()) {
        auto piece = std::make_shared<VCMovie>(movie());
        // The seam is shared, so watermarkHandOverCount counts hand-overs made through any piece.
        piece->m_engineSeam = m_engineSeam;
        // The movie's subtitle was opened from a file that is gone: a run that decodes the piece
        // with decoders of its own opens the subtitle again from this text.
        piece->m_subtitleContent = m_subtitleContent;
        piece->m_subtitlePath = m_subtitlePath;
        piece->m_subtitleEncoding = m_subtitleEncoding;
        piece->setTrimStart(trim->startTime());
        // start + length rather than the truncated stop, so that the pieces add up exactly to
        // the timeline places (base) and to trimArrayDuration.
        piece->setTrimStop(trim->startTime() + trim->durationTime());
        // The fades are converted back to the double form that the fade setters take.
        piece->setFadeIn(Double2LMFFTimeTransformer::reverseTransformedValue(trim->fadeIn()));
        piece->setFadeOut(Double2LMFFTimeTransformer::reverseTransformedValue(trim->fadeOut()));
        pieces.append(std::move(piece));
    }
    return pieces;
}

bool VCMovie::hasAudio() const
{
    const auto engine = movie();
    return engine && engine->hasAudio();
}

bool VCMovie::hasVideo() const
{
    const auto engine = movie();
    return engine && engine->hasVideo();
}

void VCMovie::decodeImageAtTimeActionWaitUntilDone(int64_t t,
                                                   const MovieImageAction &action,
                                                   bool wait)
{
    const auto engine = movie();
    // With no engine the action still runs, with a null image, so a caller waiting on the action
    // is answered.
    if (!engine) {
        if (action)
            action(nullptr);
        return;
    }
    engine->decodeImageAtTimeActionWaitUntilDone(t, action, wait);
}

bool VCMovie::drawImageAtTimeToBitmap(int64_t t, LMBitmapImage &bitmap)
{
    const auto engine = movie();
    if (!engine)
        return false;
    bool drawn = false;
    // Converted from the decoder's format no larger than the bitmap shows it.
    engine->decodeImageAtTimeActionWaitUntilDone(
        t,
        [&](const std::shared_ptr<LMMovieImage> &image) {
            // The lambda captures drawn by reference. That is only valid because wait is true, so
            // the action runs before this method returns.
            drawn = image && image->drawToBitmapImage(bitmap);
        },
        true,
        bitmap.size().toSize());
    return drawn;
}

void VCMovie::setExportMovie(bool exportMovie)
{
    if (const auto engine = movie())
        engine->setExportMovie(exportMovie);
}

void VCMovie::setCurrentTime(int64_t t)
{
    if (const auto engine = movie())
        engine->setCurrentTime(t);
}

void VCMovie::flushOperation()
{
    if (const auto engine = movie())
        engine->flushOperation();
}

// --- Watermark geometry ------------------------------------------------------------------------

QRectF VCMovie::watermarkRect() const
{
    std::lock_guard guard(m_geometryLock);
    return m_watermarkRect;
}

void VCMovie::setWatermarkRect(const QRectF &rect)
{
    std::lock_guard guard(m_geometryLock);
    m_watermarkRect = rect;
}

QSizeF VCMovie::watermarkTextSize() const
{
    std::lock_guard guard(m_geometryLock);
    return m_watermarkTextSize;
}

void VCMovie::setWatermarkTextSize(const QSizeF &size)
{
    std::lock_guard guard(m_geometryLock);
    m_watermarkTextSize = size;
}

QString VCMovie::watermarkRectString() const
{
    return platform::stringFromRect(watermarkRect());
}

void VCMovie::setWatermarkRectString(const QString &text)
{
    setWatermarkRect(platform::rectFromString(text));
}

QString VCMovie::watermarkTextSizeString() const
{
    return platform::stringFromSize(watermarkTextSize());
}

void VCMovie::setWatermarkTextSizeString(const QString &text)
{
    setWatermarkTextSize(platform::sizeFromString(text));
}

QSizeF VCMovie::videoOutputSize() const
{
    const auto engine = movie();
    return engine ? engine->outputVideoSize() : QSizeF();
}

void VCMovie::setVideoOutputSize(const QSizeF &size)
{
    if (const auto engine = movie())
        engine->setOutputVideoSize(size);
    // Clearing the cache makes the next watermark() render again at the new size.
    m_watermarkCacheImage = QImage();
    // The watermark was placed for the old size.
    if (const auto engine = movie())
        engine->setWatermark(Reelsmith::imaging::Image());
}

QRectF VCMovie::maxWatermarkRect() const
{
    return QRectF(QPointF(0, 0), videoOutputSize());
}

QPointF VCMovie::watermarkPoint() const
{
    const QSizeF size = videoOutputSize();
    const QRectF rect = watermarkRect();
    // For example, a rect x of 0.5 on an output 1920 wide gives 960 pixels.
    return QPointF(rect.x() * size.width(), rect.y() * size.height());
}

void VCMovie::setWatermarkPoint(QPointF point)
{
    const QSizeF divisor = divisorSize(videoOutputSize());
    QRectF rect = watermarkRect();
    // For example, a point x of 960 on an output 1920 wide is stored as 0.5.
    rect.moveTo(point.x() / divisor.width(), point.y() / divisor.height());
    setWatermarkRect(rect);
}

QSizeF VCMovie::watermarkImageDisplaySize() const
{
    const QSizeF size = videoOutputSize();
    const QRectF rect = watermarkRect();
    return QSizeF(rect.width() * size.width(), rect.height() * size.height());
}

void VCMovie::setWatermarkImageDisplaySize(QSizeF size)
{
    const QSizeF divisor = divisorSize(videoOutputSize());
    QRectF rect = watermarkRect();
    rect.setSize(QSizeF(size.width() / divisor.width(), size.height() / divisor.height()));
    setWatermarkRect(rect);
}

QSizeF VCMovie::watermarkTextDisplaySize() const
{
    const QSizeF size = videoOutputSize();
    const QSizeF text = watermarkTextSize();
    return QSizeF(text.width() * size.width(), text.height() * size.height());
}

void VCMovie::setWatermarkTextDisplaySize(QSizeF size)
{
    const QSizeF divisor = divisorSize(videoOutputSize());
    setWatermarkTextSize(QSizeF(size.width() / divisor.width(), size.height() / divisor.height()));
}

QRectF VCMovie::realWatermarkRect() const
{
    // Type 1 takes the text size, and any other type takes the image size.
    return QRectF(watermarkPoint(),
                  m_watermarkType == 1 ? watermarkTextDisplaySize() : watermarkImageDisplaySize());
}

// --- Watermark image ---------------------------------------------------------------------------

void VCMovie::resetWatermark()
{
    m_enableWatermark = false;
    m_watermarkType = 0;
    m_watermarkText = QString();
    m_watermarkTextFont = QFont();
    // The default text is 80 points and white. The default image rect is 0.3 × 0.3 of the output,
    // at its origin.
    m_watermarkTextFont.setPointSizeF(80.0);
    m_watermarkTextColor = QColor(Qt::white);
    m_watermarkImagePath = QString();
    m_watermarkImage = QImage();
    m_watermarkCacheImage = QImage();
    m_watermarkCacheOrigin = QPointF();
    setWatermarkRect(QRectF(0, 0, 0.3, 0.3));
    setWatermarkTextSize(QSizeF(0, 0));
    m_watermarkOpacity = 1.0f;
}

QString VCMovie::watermarkDrawnText() const
{
    // A null text becomes an empty string before it is measured and drawn.
    return m_watermarkText.isNull() ? QStringLiteral("") : m_watermarkText;
}

void VCMovie::forceUpdateWatermarkImage()
{
    if (!m_enableWatermark)
        return;
    // Any nonzero type is drawn as text.
    const bool isText = m_watermarkType != 0;
    const QRectF box = realWatermarkRect();
    // Only the part inside the output frame is rendered. For example, a box at x −100 that is 300
    // wide on a 1920-wide frame is visible from 0 to 200, so the cache is 200 wide and the target
    // x is −100.
    const QRectF visible = box.intersected(maxWatermarkRect());
    if (visible.width() <= 0 || visible.height() <= 0) {
        m_watermarkCacheImage = QImage();
        return;
    }
    QImage cache(int(std::ceil(visible.width())),
                 int(std::ceil(visible.height())),
                 QImage::Format_RGBA8888_Premultiplied);
    cache.fill(Qt::transparent);
    // The box in the cache's own rows (y down), relative to the visible part, so a box that
    // sticks out of the frame shows the part of its content that lies inside.
    const QRectF target(box.x() - visible.x(),
                        (visible.y() + visible.height()) - (box.y() + box.height()),
                        box.width(),
                        box.height());
    QPainter painter(&cache);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (!isText && !m_watermarkImage.isNull()) {
        // Source composition copies the image's pixels, alpha included, onto the transparent cache
        // instead of blending them.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, m_watermarkImage);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (isText) {
        const QString text = watermarkDrawnText();
        const QSizeF natural = QFontMetricsF(m_watermarkTextFont).size(0, text);
        // The text is laid out at its natural size and then scaled to fill the box. For example, a
        // natural size of 400×100 drawn into a 200×100 target scales by 0.5 and 1. Text of a pixel
        // or less leaves the cache transparent.
        if (natural.width() > 1 && natural.height() > 1) {
            painter.translate(target.topLeft());
            painter.scale(target.width() / natural.width(), target.height() / natural.height());
            painter.setFont(m_watermarkTextFont);
            painter.setPen(m_watermarkTextColor);
            painter.drawText(QRectF(QPointF(0, 0), natural), Qt::AlignLeft | Qt::AlignTop, text);
        }
    }
    painter.end();
    // The watermark is drawn premultiplied and stored as straight RGBA8888.
    m_watermarkCacheImage = cache.convertToFormat(QImage::Format_RGBA8888);
    m_watermarkCacheOrigin = visible.topLeft();
}

void VCMovie::updateWatermarkImage()
{
    // The watermark is rendered only when no cache is held, whereas forceUpdateWatermarkImage
    // rebuilds it regardless.
    if (m_watermarkCacheImage.isNull())
        forceUpdateWatermarkImage();
}

LMPlacedImage VCMovie::watermark()
{
    updateWatermarkImage();
    if (m_watermarkCacheImage.isNull())
        return LMPlacedImage();
    // The cache with its alpha multiplied by the opacity ("source in" a constant white of that
    // alpha); straight alpha, so the colours stay.
    QImage image = m_watermarkCacheImage.convertToFormat(QImage::Format_RGBA8888);
    // For example, an alpha of 200 at opacity 0.5 becomes 100. At full opacity the loop is
    // skipped.
    const float opacity = std::clamp(m_watermarkOpacity, 0.0f, 1.0f);
    if (opacity < 1.0f) {
        for (int y = 0; y < image.height(); ++y) {
            uchar *row = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x)
                row[4 * x + 3] = uchar(std::lround(row[4 * x + 3] * opacity));
        }
    }
    return LMPlacedImage{image, m_watermarkCacheOrigin};
}

void VCMovie::updateMovieWatermarkImageHelper()
{
    const auto engine = movie();
    if (!engine)
        return;
    const LMPlacedImage placed = watermark();
    // An empty watermark clears the engine's watermark. Otherwise the image is placed at the cache
    // origin.
    engine->setWatermark(placed.isNull() ? Reelsmith::imaging::Image()
                                         : Reelsmith::imaging::Image::fromQImage(placed.image)
                                               .translated(placed.origin.x(), placed.origin.y()));
    // The count is kept on the seam, under the seam's lock, because the pieces share it.
    std::lock_guard guard(m_engineSeam->lock);
    ++m_engineSeam->handOvers;
}

void VCMovie::updateMovieWatermarkImage()
{
    DW_ASSERT(onMainThread(), return );
    if (!m_handOverTimer) {
        // The timer is created on the first request. The lambda holds the state weakly, so the
        // timer does not keep that state alive after the clip drops it.
        m_handOverTimer = std::make_shared<HandOverTimer>();
        m_handOverTimer->owner = this;
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        // Each call restarts the 1 ms timer, so several requests made before it fires produce a
        // single hand-over.
        timer->setInterval(1);
        std::weak_ptr<HandOverTimer> state = m_handOverTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [state] {
            const auto shared = state.lock();
            if (!shared)
                return;
            // The lock is held while the helper runs, so the destructor cannot clear the owner in
            // the middle of a hand-over.
            std::lock_guard guard(shared->lock);
            if (shared->owner)
                shared->owner->updateMovieWatermarkImageHelper();
        });
        m_handOverTimer->timer = timer;
    }
    // Restarting a pending timer cancels its earlier request.
    m_handOverTimer->timer->start();
}

void VCMovie::updateMovieWatermarkImageIfNeeded()
{
    const auto engine = movie();
    if (!engine || !m_enableWatermark)
        return;
    // The watermark is handed over only when the engine has none, so an existing watermark is not
    // replaced.
    if (engine->watermark().isNull())
        updateMovieWatermarkImageHelper();
}

Reelsmith::imaging::Image VCMovie::movieWatermark() const
{
    const auto engine = movie();
    return engine ? engine->watermark() : Reelsmith::imaging::Image();
}

int VCMovie::watermarkHandOverCount() const
{
    std::lock_guard guard(m_engineSeam->lock);
    return m_engineSeam->handOvers;
}

// --- Subtitles ---------------------------------------------------------------------------------

void VCMovie::openSubtitleContent()
{
    const auto engine = movie();
    if (!engine)
        return;
    // The temp file keeps the suffix of the original subtitle path. Any leftover file is removed
    // first, and the file is removed again once the engine has been given the path.
    const QString path = FileManagerExtention::tempFilePath(QStringLiteral("open-Subtitle-Path"),
                                                            QFileInfo(m_subtitlePath).suffix());
    if (path.isEmpty())
        return;
    QFile::remove(path);
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(m_subtitleContent.toUtf8());
        // When the commit fails the subtitle is not opened, but the temp path is still removed.
        if (file.commit())
            engine->openSubtitle(path);
    }
    QFile::remove(path);
}

void VCMovie::openSubtitleContentIfNeeded()
{
    const auto engine = movie();
    // The subtitle is opened only when the engine has none and both the text and the original path
    // are known.
    if (engine && !engine->subtitle() && !m_subtitleContent.isEmpty() && !m_subtitlePath.isEmpty())
        openSubtitleContent();
}

void VCMovie::resetSubtitleShadow()
{
    m_useSubtitleShadow = true;
    m_subtitleShadowColor = QColor(Qt::black);
    m_subtitleShadowWidth = 2.0f;
    m_subtitleShadowOffsetX = 0.5f;
    m_subtitleShadowOffsetY = 0.5f;
    // Without an engine only the fields are reset; the shadow reaches the engine only through this
    // call when a movie is present.
    if (movie()) {
        MovieAttributeKeyTable::setEngineValue(
            *this,
            QStringLiteral("subtitleShadow"),
            MovieAttributeKeyTable::shadowValue(
                m_subtitleShadowColor,
                m_subtitleShadowWidth,
                QPointF(m_subtitleShadowOffsetX, m_subtitleShadowOffsetY)));
    }
}
