#include "app/production/SegmentsMovie.h"

#include "Reelsmith/frames/LMFFImage.h"
#include "Reelsmith/frames/LMMovieImage.h"
#include "Reelsmith/imaging/Renderer.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/production/KeptTitlePictures.h"

#include <algorithm>
#include <cmath>

extern "C" {
#include <libavutil/frame.h>
}

namespace {

// The part of a frame's output that its clip's picture covers, in whole output pixels. The bars an
// output frame puts around a picture of another shape (an upright phone clip in a wide output) are
// no part of a menu element's picture: the element cuts the clip's picture to its own shape, as the
// editor's still of the clip (which has no bars) shows it, whatever the clip's shape. The whole
// output when the placement leaves nothing to tell apart.
QRectF pictureArea(const LMMovieImage &frame)
{
    const QRectF output(QPointF(0, 0), frame.outputSize());
    const QRectF placed = frame.pictureRectOnOutput();
    // Inward to whole pixels: a column the picture only partly covers is partly black.
    const double left = std::ceil(placed.left() - 0.01);
    const double top = std::ceil(placed.top() - 0.01);
    const double right = std::floor(placed.right() + 0.01);
    const double bottom = std::floor(placed.bottom() + 0.01);
    if (right - left < 1 || bottom - top < 1)
        return output;
    return QRectF(left, top, right - left, bottom - top).intersected(output);
}

// The scale a strip picture of that area is drawn at: 1 without a size to fill, else the scale at
// which the area just covers fill (as a menu element shows it, cut to its own shape).
double stripScale(const QSizeF &area, const QSize &fill)
{
    if (fill.width() < 1 || fill.height() < 1 || area.width() < 1 || area.height() < 1)
        return 1.0;
    return std::max(fill.width() / area.width(), fill.height() / area.height());
}

// The surface a clip's whole output is stretched onto for a strip picture that fills fill: the
// decoder converts a frame no larger than that needs. Empty without an output size.
QSize decodeSurface(const LMFFMovie &engine, const QSize &fill)
{
    const QSizeF output = engine.outputVideoSize();
    if (output.width() < 1 || output.height() < 1)
        return {};
    const auto image = engine.cachedMovieImage();
    const QRectF area = image ? pictureArea(*image) : QRectF(QPointF(0, 0), output);
    const double scale = stripScale(area.size(), fill);
    return QSizeF(std::max(1.0, output.width() * scale), std::max(1.0, output.height() * scale))
        .toSize();
}

// The strip's picture of a decoded frame: the clip's picture with its edits, without the output's
// bars, as a straight-alpha RGBA image. Without a size to fill, the whole picture at its size in
// the output; with one, exactly fill's size: the picture scaled to cover it and cut to its centre,
// the part a menu element of that size shows. The element then draws it pixel for pixel, and the
// picture is resampled once, here, from a frame decoded at about that scale. Null without a frame.
QImage stripPicture(const LMMovieImage &frame, const QSize &fill)
{
    Reelsmith::imaging::Image edited = frame.currentEffectImage();
    const QRectF area = pictureArea(frame);
    if (edited.isNull() || area.isEmpty())
        return QImage();
    const bool fills = fill.width() >= 1 && fill.height() >= 1;
    const double scale = stripScale(area.size(), fill);
    const QSize size
        = fills ? fill
                : QSize(std::max(1, qRound(area.width())), std::max(1, qRound(area.height())));
    // The part of the area shown, centred in it, in output units.
    const QSizeF shown = fills ? QSizeF(size.width() / scale, size.height() / scale) : area.size();
    edited = edited.translated(-(area.x() + (area.width() - shown.width()) / 2.0),
                               -(area.y() + (area.height() - shown.height()) / 2.0));
    if (scale != 1.0)
        edited = edited.scaled(scale, scale);
    // On the calling thread alone: a page element's picture is small, and the caller is a title
    // job's picture thread (or a page element's) beside the job's own busy threads. Handed out in
    // bands over the renderer's threads, the hand-overs cost about as much CPU as the drawing,
    // and the title's picture waited for band threads that were waiting for a core.
    return Reelsmith::imaging::renderToImage(edited, QRect(QPoint(0, 0), size), 1)
        .convertToFormat(QImage::Format_RGBA8888);
}

// Title records make their strips through the records' interface.
const bool makerInstalled = [] {
    ClipStrip::setMaker([](const VCMovieList &movies) -> std::shared_ptr<ClipStrip> {
        return SegmentsMovie::movieWithMovies(movies);
    });
    return true;
}();

} // namespace

QImage SegmentsMovie::keptPicture(int64_t t, const QSize &fill, bool *early) const
{
    if (fill.width() < 1 || fill.height() < 1 || t < 0)
        return QImage();
    int64_t base = 0;
    const VCMovieRef clip = get_cur_movie_at_time(t, &base);
    const auto engine = clip ? clip->movie() : nullptr;
    if (!engine)
        return QImage();
    const auto store = Discwright::KeptTitlePictures::forMovie(engine.get());
    if (!store)
        return QImage();
    // Only the stretch the strip plays of this clip is wanted; the page loops over the strip.
    return store->take(engine.get(),
                       clip->trimStart() + (t - base),
                       fill,
                       clip->trimDuration() - (t - base),
                       early);
}

QImage SegmentsMovie::slotPicture(const LMMovieImage &frame, const QSize &fill)
{
    return stripPicture(frame, fill);
}

QImage SegmentsMovie::slotPictureOfFrame(const LMFFMovie &movie,
                                         const AVFrame *frame,
                                         const QSize &fill,
                                         LMMovieImage &scratch)
{
    const auto settings = movie.cachedMovieImage();
    if (!settings || !frame || !frame->data[0])
        return QImage();
    scratch.loadReferencedMovieImage(*settings);
    scratch.setOriginSize(QSizeF(frame->width, frame->height));
    // The decoder's frame is only read: the image converts it into a buffer of its own.
    const auto image = LMFFImage::imageWithFrame(const_cast<AVFrame *>(frame));
    if (!image)
        return QImage();
    scratch.cache_frame_image_from_ffimage(*image, decodeSurface(movie, fill), false);
    return stripPicture(scratch, fill);
}

std::shared_ptr<SegmentsMovie> SegmentsMovie::movieWithMovies(const VCMovieList &movies)
{
    return std::make_shared<SegmentsMovie>(movies);
}

SegmentsMovie::SegmentsMovie(VCMovieList movies)
    : m_vcmovies(std::move(movies))
{}

int64_t SegmentsMovie::duration() const
{
    int64_t total = 0;
    for (const auto &movie : m_vcmovies)
        total += movie->trimDuration();
    return total;
}

VCMovieRef SegmentsMovie::get_cur_movie_at_time(int64_t t, int64_t *baseTime) const
{
    int64_t start = 0;
    for (const auto &movie : m_vcmovies) {
        if (start + movie->trimDuration() > t) {
            if (baseTime)
                *baseTime = start;
            return movie;
        }
        start += movie->trimDuration();
    }
    if (baseTime)
        *baseTime = start;
    return nullptr;
}

QImage SegmentsMovie::ciImageAtTime(int64_t t, const QSize &fill)
{
    if (m_vcmovies.isEmpty())
        return QImage();
    bool early = false;
    if (QImage kept = keptPicture(t, fill, &early); !kept.isNull() || early) {
        // The decoder stays where it was: a picture decoded after kept ones starts with a seek.
        m_lastTime = t;
        m_curMovie.reset();
        m_lastPicture = QImage();
        return kept;
    }
    const int64_t previous = m_lastTime;
    m_lastTime = t;
    // The same time again is the same picture. A strip shorter than a frame (a title picture
    // whose time lies at its clip's end) is asked for one time over and over: seeking for it
    // would decode the clip's whole last GOP for every frame of the page.
    if (t == previous && m_frameImage && m_curMovie) {
        if (m_lastPicture.isNull() || fill != m_lastFill) {
            m_lastPicture = stripPicture(*m_frameImage, fill);
            m_lastFill = fill;
        }
        return m_lastPicture;
    }
    m_lastPicture = QImage();
    int64_t local = t - m_movieBaseTime;
    const bool keep
        = t > previous && m_curMovie && local >= 0 && local < m_curMovie->trimDuration();
    if (!keep) {
        int64_t base = t;
        const VCMovieRef found = get_cur_movie_at_time(t, &base);
        // Past the end (or before the start) no clip holds t: the last frame decoded stays.
        if (!found)
            return m_frameImage ? stripPicture(*m_frameImage, fill) : QImage();
        m_curMovie = found;
        m_movieBaseTime = base;
        local = t - base;
        if (const auto engine = m_curMovie->movie()) {
            engine->setCurrentTime(local + m_curMovie->trimStart());
            ++m_seeks;
        }
    }
    if (const auto engine = m_curMovie->movie()) {
        // Decoded no larger than the picture needs: a title picture is a fraction of a frame. The
        // cheap resize: a page draws several such pictures for every frame.
        engine->decodeImageAtTimeActionWaitUntilDone(
            local + m_curMovie->trimStart(),
            [this](const std::shared_ptr<LMMovieImage> &image) { m_frameImage = image; },
            true,
            decodeSurface(*engine, fill),
            false);
    }
    return m_frameImage ? stripPicture(*m_frameImage, fill) : QImage();
}
