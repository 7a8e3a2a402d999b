#include "app/AppExtention/Convert/DVDTitleData.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "Platterkit/render/MenuBitmap.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipPreviewMaker.h"
#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/Convert/ThumbnailCopyCache.h"
#include "platform/ClassRegistry.h"
#include "platform/MainThread.h"

#include <QFileInfo>
#include <QPaintDevice>
#include <QPainter>
#include <limits>

DW_REGISTER_CLASS(DVDTitleData)

DVDTitleData::DVDTitleData() = default;

DVDTitleData::~DVDTitleData() = default;

QStringList DVDTitleData::allCoderKeys() const
{
    return {QStringLiteral("name"), QStringLiteral("mediaArray")};
}

void DVDTitleData::initWithCoder(platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    const auto self = weak_from_this().lock();
    MediaDataList medias;
    for (const auto &media : m_mediaArray) {
        if (!media)
            continue;
        media->setSuperData(self);
        // A clip whose media is missing stays, offline, so that its edits survive the next save
        // and the shell can say which files are gone.
        medias.append(media);
    }
    m_mediaArray = medias;
}

MediaDataList DVDTitleData::offlineMedias() const
{
    MediaDataList offline;
    for (const auto &media : m_mediaArray) {
        if (media && media->isOffline())
            offline.append(media);
    }
    return offline;
}

QString DVDTitleData::nameWithOfflineClips() const
{
    QStringList clips;
    for (const auto &media : offlineMedias()) {
        const QString file = QFileInfo(media->path()).fileName();
        clips.append(file.isEmpty() ? media->name() : file);
    }
    if (clips.isEmpty())
        return QString();
    return QStringLiteral("%1: %2").arg(m_name, clips.join(QStringLiteral(", ")));
}

VCMovieList DVDTitleData::vcMovieList() const
{
    VCMovieList movies;
    for (const auto &media : m_mediaArray) {
        if (media && media->movie())
            movies.append(media->movie());
    }
    return movies;
}

ObjectList DVDTitleData::vcmovies() const
{
    ObjectList movies;
    for (const auto &movie : vcMovieList())
        movies.append(std::static_pointer_cast<QObject>(movie));
    return movies;
}

QList<VCMovieList> DVDTitleData::chapterMovies() const
{
    QList<VCMovieList> chapters;
    for (const auto &media : m_mediaArray) {
        if (media)
            chapters.append(media->chapterMovies());
    }
    return chapters;
}

QImage DVDTitleData::previewImage() const
{
    return m_mediaArray.isEmpty() || !m_mediaArray.first() ? QImage()
                                                           : m_mediaArray.first()->previewImage();
}

void DVDTitleData::setName(const QString &name)
{
    DW_ASSERT_AFFINITY(m_affinity);
    m_name = name;
}

void DVDTitleData::setMediaArray(const MediaDataList &medias)
{
    DW_ASSERT_AFFINITY(m_affinity);
    m_mediaArray = medias;
}

void DVDTitleData::joinProject(const RecordContextRef &context)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_context = context;
    if (context)
        m_affinity.bindToCurrentThread();
    else
        m_affinity.release();
}

std::shared_ptr<DVDMenuItem> DVDTitleData::usedMenuItem() const
{
    DW_ASSERT_MAIN_THREAD(return nullptr);
    const RecordContextRef context = m_context.lock();
    const auto dvd = context ? context->disc() : nullptr;
    if (!dvd)
        return nullptr;
    for (const auto &menu : dvd->menus()) {
        if (!menu)
            continue;
        for (const auto &item : menu->items()) {
            if (item && item->isTitleSlot() && item->jump().get() == this)
                return item;
        }
    }
    return nullptr;
}

std::shared_ptr<ClipStrip> DVDTitleData::item_segment_movie() const
{
    std::lock_guard guard(m_itemMovieLock);
    return m_itemSegmentMovie;
}

void DVDTitleData::setCurrentTime(qint64)
{
    std::lock_guard guard(m_itemMovieLock);
    m_itemSegmentMovie.reset();
}

namespace {

// time when a segment holds it (its start and stop included), else the first segment's start;
// time itself without segments.
template <typename Segments, typename Start, typename Stop>
qint64 timeInSegments(const Segments &segments, qint64 time, Start start, Stop stop)
{
    if (segments.isEmpty())
        return time;
    for (const auto &segment : segments) {
        if (start(segment) <= time && time <= stop(segment))
            return time;
    }
    return start(segments.first());
}

} // namespace

qint64 DVDTitleData::pictureTimeInPieces(const VCMovieList &pieces, qint64 time)
{
    return timeInSegments(
        pieces,
        time,
        [](const VCMovieRef &piece) { return qint64(piece->trimStart()); },
        [](const VCMovieRef &piece) { return qint64(piece->trimStop()); });
}

qint64 DVDTitleData::pictureTimeInTrims(const MovieTrimItemList &trims, qint64 time)
{
    // A piece cut from a trim stops at its start plus its length (VCMovie::validVCMovies).
    return timeInSegments(
        trims,
        time,
        [](const MovieTrimItemRef &trim) { return qint64(trim->startTime()); },
        [](const MovieTrimItemRef &trim) {
            return qint64(trim->startTime() + trim->durationTime());
        });
}

QSizeF DVDTitleData::clipSizeForMenuSize(QSizeF menuSize)
{
    return int(menuSize.width()) == 854 ? QSizeF(1024, 576) : QSizeF(768, 576);
}

void DVDTitleData::setVideoSize(QSizeF size)
{
    const QSizeF clipSize = clipSizeForMenuSize(size);
    for (const auto &movie : vcMovieList())
        movie->setVideoOutputSize(clipSize);
    for (const auto &movie : vcMovieList())
        movie->updateMovieWatermarkImageIfNeeded();
}

QImage DVDTitleData::canvasPreviewImage(QSize drawn) const
{
    const MediaDataRef clip = m_mediaArray.isEmpty() ? nullptr : m_mediaArray.first();
    if (!clip)
        return QImage();
    if (!platform::isMainThread()) {
        const QImage prepared = clip->preparedPreviewImage();
        return prepared.isNull() ? clip->previewImage() : prepared;
    }
    if (drawn.isEmpty()) {
        const QImage prepared = clip->preparedPreviewImage();
        if (!prepared.isNull())
            return prepared;
    } else {
        const quint64 generation = clip->previewGeneration();
        const QImage kept = ThumbnailCopyCache::shared().find(clip.get(), generation, drawn);
        if (!kept.isNull())
            return kept;
        // A copy dropped from the cache comes back from the clip's kept thumbnail, the same
        // pixels, without a decode.
        const QImage prepared = clip->preparedPreviewImage();
        if (!prepared.isNull())
            return keepCanvasCopy(clip, generation, prepared, drawn);
    }
    // The window's page waits for the picture rather than the window for a decode: a page of a
    // thousand titles read from a project would be a thousand decodes in one paint.
    ClipPreviewMaker &maker = ClipPreviewMaker::shared();
    const auto redraw = [context = m_context] {
        // One redraw once every picture asked for is there: a page of a thousand elements takes
        // seconds to draw, far more than one picture takes to make.
        if (ClipPreviewMaker::shared().pendingCount() != 0)
            return;
        if (const RecordContextRef project = context.lock())
            project->redrawLater();
    };
    if (drawn.isEmpty()) {
        maker.request(clip, &maker, redraw);
        return QImage();
    }
    const quint64 generation = clip->previewGeneration();
    const std::weak_ptr<MediaData> asked = clip;
    // The title is the receiver: a title gone by then needs no copy.
    maker.requestPicture(clip,
                         const_cast<DVDTitleData *>(this),
                         [this, asked, generation, drawn, redraw](const QImage &picture) {
                             if (const MediaDataRef made = asked.lock())
                                 keepCanvasCopy(made, generation, picture, drawn);
                             redraw();
                         });
    return QImage();
}

bool DVDTitleData::showsCanvasThumbnail(QSize drawn) const
{
    const MediaDataRef clip = m_mediaArray.isEmpty() ? nullptr : m_mediaArray.first();
    if (!clip)
        return false;
    if (!clip->isPreviewPending() || clip->compactPreviewBytes() > 0)
        return true;
    return !ThumbnailCopyCache::shared()
                .find(clip.get(), clip->previewGeneration(), drawn)
                .isNull();
}

QImage DVDTitleData::keepCanvasCopy(const MediaDataRef &clip,
                                    quint64 generation,
                                    const QImage &picture,
                                    QSize drawn) const
{
    if (picture.isNull() || drawn.isEmpty())
        return picture;
    // Drawn as the element's own bitmap draws it, into a bitmap of the same pixels.
    QImage copy(drawn, QImage::Format_ARGB32_Premultiplied);
    if (copy.isNull())
        return picture;
    copy.fill(Qt::transparent);
    {
        QPainter painter(&copy);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        Platterkit::render::applyYUpTransform(painter, drawn.height());
        Platterkit::render::drawImageIntoContext(picture, &painter);
    }
    // One cache for every title holds the copies within its bytes; a page of a thousand
    // elements would otherwise keep a copy of each for as long as the project is open.
    ThumbnailCopyCache::shared().insert(clip, generation, copy);
    ++m_canvasCopiesKept;
    return copy;
}

void DVDTitleData::itemFillImageAtTimeContext(QObject *itemObject, qint64 timeUs, QPainter *context)
{
    auto *item = dynamic_cast<DVDMenuItem *>(itemObject);
    if (!item || !context)
        return;
    const qint64 t0 = std::max<qint64>(0, timeUs);
    const QImage still = item->validStaticImage();
    if (timeUs != std::numeric_limits<qint64>::max() && still.isNull()) {
        // Production's copy renders its pages as jobs at once, and two pages may show the same
        // title; the strip decodes on one clip movie, so one of them waits.
        std::lock_guard guard(m_itemMovieLock);
        if (!m_itemSegmentMovie) {
            const VCMovieList clips = vcMovieList();
            VCMovieList pieces = VCMovie::moviesFromTrimMovies(clips);
            qint64 imageTime = 0;
            if (m_menuImageTimeUs) {
                imageTime = std::max<qint64>(0, *m_menuImageTimeUs);
            } else if (const RecordContextRef context
                       = platform::isMainThread() ? m_context.lock() : nullptr) {
                const auto editData = FindTempEditData::getEditData(*item, context->styleRecords());
                imageTime = std::max<qint64>(0, editData ? editData->titleVideoImageTime() : 0);
            }
            // A new element's time lies past the end of a clip shorter than it; from there the
            // picture would be the clip's end, that is black, for the whole menu video.
            if (!clips.isEmpty()) {
                VCMovieList firstClip;
                for (const VCMovieRef &piece : pieces) {
                    if (piece->movie() == clips.first()->movie())
                        firstClip.append(piece);
                }
                imageTime = pictureTimeInPieces(firstClip, imageTime);
            }
            if (!pieces.isEmpty()) {
                const VCMovieRef first = pieces.first();
                first->setTrimStart(std::min<qint64>(imageTime, first->trimStop()));
                const auto engine = first->movie();
                first->setTrimStop(engine ? engine->duration() : first->trimStop());
                pieces = {first};
            }
            m_itemSegmentMovie = ClipStrip::make(pieces);
        }
        if (!m_itemSegmentMovie)
            return;
        const qint64 u = t0 % std::max<qint64>(1, m_itemSegmentMovie->duration());
        // Made at the element's own size, cut as the element shows it: the one resample of the
        // picture is the strip's, and the element draws it pixel for pixel.
        const QPaintDevice *device = context->device();
        const QSize fill = device ? QSize(device->width(), device->height()) : QSize();
        item->drawImageContext(m_itemSegmentMovie->ciImageAtTime(u, fill), context);
        return;
    }
    QImage picture = still;
    if (picture.isNull()) {
        const QPaintDevice *device = context->device();
        picture = stillFill(*item, device ? QSize(device->width(), device->height()) : QSize());
    }
    item->drawImageContext(picture, context);
}

QImage DVDTitleData::stillFill(const DVDMenuItem &item, QSize drawn) const
{
    const QImage picture = item.menuStaticImage();
    return picture.isNull() ? canvasPreviewImage(drawn) : picture;
}
