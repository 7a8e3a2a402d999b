#include "app/AppExtention/Convert/MediaData.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/media/LMFFMediaStream.h"
#include "Reelsmith/media/LMMediaSource.h"
#include "Reelsmith/media/LMOpenAside.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/ClipValueMending.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/MovieAttributeKeyTable.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "platform/ClassRegistry.h"
#include "platform/KeyValue.h"
#include "platform/KeyedArchiver.h"
#include "platform/KeyedUnarchiver.h"
#include "platform/MainThread.h"
#include "platform/OpenFileLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

DW_REGISTER_CLASS(MediaData)

namespace {

// A path for the log: a hostile one of megabytes is shown by its start and its length.
QString shownPath(const QString &path)
{
    constexpr qsizetype kShown = 200;
    if (path.size() <= kShown)
        return path;
    return QStringLiteral("%1... (%2 characters)").arg(path.left(kShown)).arg(path.size());
}

std::atomic<int> g_openFileLimitRefusals{0};

// The innermost MediaData::DeferredLoads of this thread.
thread_local MediaData::DeferredLoads *t_deferredLoads = nullptr;

// FFmpeg threads of a decoder making a still the clip does not have yet (decodePreviewImage).
constexpr int kStillDecodeThreads = 2;

// What stands at path now, following links as the open does; std::nullopt when nothing does.
std::optional<LMFileReader::Identity> identityAt(const QString &path, mode_t *mode = nullptr)
{
    struct stat info
    {
    };
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (mode)
        *mode = info.st_mode;
    return LMFileReader::Identity::of(info);
}

QVariantMap fileEntry(const QString &file, const LMFileReader::Identity &identity)
{
    return {{QStringLiteral("file"), file},
            {QStringLiteral("device"), qulonglong(identity.device)},
            {QStringLiteral("inode"), qulonglong(identity.inode)},
            {QStringLiteral("size"), qint64(identity.size)},
            {QStringLiteral("modified"), qint64(identity.modified.tv_sec)},
            {QStringLiteral("modifiedNs"), qint64(identity.modified.tv_nsec)},
            {QStringLiteral("changed"), qint64(identity.changed.tv_sec)},
            {QStringLiteral("changedNs"), qint64(identity.changed.tv_nsec)},
            {QStringLiteral("links"), qulonglong(identity.links)},
            {QStringLiteral("sample"), qulonglong(identity.sample)}};
}

LMFileReader::Identity identityOfEntry(const QVariantMap &entry)
{
    LMFileReader::Identity identity;
    identity.device = dev_t(entry.value(QStringLiteral("device")).toULongLong());
    identity.inode = ino_t(entry.value(QStringLiteral("inode")).toULongLong());
    identity.size = entry.value(QStringLiteral("size")).toLongLong();
    identity.modified.tv_sec = time_t(entry.value(QStringLiteral("modified")).toLongLong());
    identity.modified.tv_nsec = long(entry.value(QStringLiteral("modifiedNs")).toLongLong());
    identity.changed.tv_sec = time_t(entry.value(QStringLiteral("changed")).toLongLong());
    identity.changed.tv_nsec = long(entry.value(QStringLiteral("changedNs")).toLongLong());
    identity.links = nlink_t(entry.value(QStringLiteral("links")).toULongLong());
    identity.sample = entry.value(QStringLiteral("sample")).toULongLong();
    return identity;
}

// Whether the value stored under a key would be written as value is: the same type, and equal
// (1 and 1.0, or a float and a double of one number, compare equal but are written apart).
bool sameStoredValue(const QVariant &stored, const QVariant &value)
{
    return stored.metaType() == value.metaType() && stored == value;
}

// Makes kept hold what fresh holds, changing only the keys that differ: a map refreshed with its
// own values keeps its blocks where they are, and allocates nothing.
void refreshStoredValues(QVariantMap &kept, const QVariantMap &fresh)
{
    const bool same
        = kept.size() == fresh.size()
          && std::equal(kept.constKeyValueBegin(),
                        kept.constKeyValueEnd(),
                        fresh.constKeyValueBegin(),
                        [](const auto &a, const auto &b) {
                            return a.first == b.first && sameStoredValue(a.second, b.second);
                        });
    if (same)
        return;
    for (auto it = kept.begin(); it != kept.end();) {
        if (fresh.contains(it.key()))
            ++it;
        else
            it = kept.erase(it);
    }
    for (auto i = fresh.constBegin(); i != fresh.constEnd(); ++i) {
        const auto found = kept.find(i.key());
        if (found == kept.end())
            kept.insert(i.key(), i.value());
        else if (!sameStoredValue(found.value(), i.value()))
            found.value() = i.value();
    }
}

// Whether every pixel of image is fully opaque (false for a null image).
bool isOpaque(const QImage &image)
{
    if (image.isNull())
        return false;
    if (!image.hasAlphaChannel())
        return true;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar *line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            if (line[4 * x + 3] != 255)
                return false;
        }
    }
    return true;
}

} // namespace

MediaData::MediaData() = default;

std::shared_ptr<MediaData> MediaData::mediaDataWithPath(const QString &path)
{
    auto media = std::make_shared<MediaData>();
    media->loadWithPath(path);
    // Tracks in different languages are alternatives: played together they would sound two
    // languages at once, so a new clip starts on the default one, chosen as the video editor
    // would choose it. The engine itself keeps every track, so that the others can be chosen.
    if (const auto engine = media->ffmovie()) {
        if (const int track = engine->startingAudioTrack(); track >= 0) {
            engine->setSelectAudioStreams(QSet<int>{track});
            media->setAudioTreamTag(track);
            // The choice woke the clip's decode thread; an idle clip holds none.
            engine->releaseDecoders();
        }
    }
    if (media->m_source) {
        MarkerItemList markers = media->markerArray();
        markers.append(chaptersToMarks(media->m_source->find_chapters()));
        media->setMarkerArray(markers);
    }
    return media;
}

QStringList MediaData::allCoderKeys() const
{
    return {QStringLiteral("path"),
            QStringLiteral("resourceName"),
            QStringLiteral("movieAttributes"),
            QStringLiteral("markerArray"),
            QStringLiteral("audioTreamTag")};
}

QStringList MediaData::movieAttributesKeys()
{
    return MovieAttributeKeyTable::engineKeys();
}

QStringList MediaData::vcmovieAttributesKeys()
{
    return MovieAttributeKeyTable::clipKeys();
}

void MediaData::initWithCoder(platform::KeyedUnarchiver &coder)
{
    CodingBase::initWithCoder(coder);
    const QString package = coder.userInfo().value(packagePathInfoKey()).toString();
    QString openPath = package.isEmpty() ? fullResourcePath() : fullResourcePathIn(package);
    const QFileInfo packaged(openPath);
    // An empty copy is what a copy cut short leaves; the source beside it may be intact. The
    // program stores absolute paths only: a relative one is offline, never read against the
    // folder the program was started in, and its copy is not taken for it either.
    if (openPath.isEmpty() || !packaged.isFile() || !packaged.isReadable() || packaged.size() == 0
        || QDir::isRelativePath(m_path))
        openPath = m_path;
    const QVariant known = coder.userInfo().value(previewImagesInfoKey()).toMap().value(m_path);
    // A copy made for a run opens the very file the window's clip read, or nothing: another video
    // put at the path since would be cut with this clip's trims and chapters onto the disc.
    std::optional<LMFileReader::Identity> required;
    const QVariant read = coder.userInfo().value(fileIdentitiesInfoKey()).toMap().value(m_path);
    if (read.isValid()) {
        const QVariantMap entry = read.toMap();
        openPath = entry.value(QStringLiteral("file")).toString();
        if (!entry.value(QStringLiteral("lost")).toBool())
            required = identityOfEntry(entry);
    }
    StoredOpen open{openPath, known.value<QImage>(), required};
    if (DeferredLoads *deferred = t_deferredLoads) {
        if (auto self = weak_from_this(); !self.expired()) {
            m_deferredOpen = std::move(open);
            deferred->m_clips.append(std::move(self));
            return;
        }
    }
    openStored(open);
}

MediaData::DeferredLoads::DeferredLoads()
    : m_outer(t_deferredLoads)
{
    t_deferredLoads = this;
}

MediaData::DeferredLoads::~DeferredLoads()
{
    t_deferredLoads = m_outer;
    load();
}

void MediaData::DeferredLoads::load()
{
    // Taken first: a load that reads an archive itself fills a list of its own.
    const QList<std::weak_ptr<MediaData>> clips = std::exchange(m_clips, {});
    // The clips are opened to sit idle: what their probes and decoders make goes soon after, and
    // is made aside, apart from what they keep.
    const LMOpenAside aside;
    for (const auto &weak : clips) {
        const auto clip = weak.lock();
        if (!clip || !clip->m_deferredOpen)
            continue;
        const StoredOpen open = *std::exchange(clip->m_deferredOpen, std::nullopt);
        clip->openStored(open);
    }
}

void MediaData::openStored(const StoredOpen &open)
{
    // The archived path is the clip's source: a load from the package copy must not replace it,
    // or the next save would point the clip at a copy inside an old package.
    const QString source = m_path;
    // A clip that is offline because of what its path names (not merely a missing file) is
    // logged as a mended value is, so the log says why.
    if (const QString reason = unopenableReason(open.openPath);
        !open.openPath.isEmpty() && !reason.isEmpty()
        && reason != QLatin1String("does not exist")) {
        qCWarning(Discwright::lcRecords).noquote()
            << QStringLiteral("the clip is offline: its stored path %1: %2")
                   .arg(reason, shownPath(open.openPath));
    }
    loadWithPath(open.openPath, open.knownPreview, PreviewTiming::WhenAsked, open.required);
    if (!source.isEmpty())
        m_path = source;
    mendStoredValues();
    updateMovieAttributesToMovie();
    if (m_movie)
        m_movie->openSubtitleContentIfNeeded();
    // The edits as the clip now holds them, as the next save stores them: the map read from the
    // archive, its every key and string a block of its own, goes now, among the load's short-lived
    // blocks, not at the first save from among the clips' lasting ones.
    newMediaEditDic();
}

void MediaData::mendStoredValues()
{
    ClipValueMending::MediaFacts facts;
    if (const auto engine = ffmovie()) {
        facts.online = true;
        facts.durationUs = engine->duration();
        facts.videoSize = engine->videoSize();
    }
    ClipValueMending::Mends mends = ClipValueMending::mendAttributes(m_movieAttributes, facts);
    mends.append(ClipValueMending::mendMarkers(m_markerArray, facts));
    if (mends.isEmpty())
        return;
    // A hostile list can hold thousands: the first ones say what happened.
    constexpr qsizetype kLogged = 40;
    for (qsizetype i = 0; i < std::min(kLogged, mends.size()); ++i) {
        qCWarning(Discwright::lcRecords).noquote()
            << QStringLiteral("mended a stored value of the clip %1: %2")
                   .arg(m_path, mends[i].description());
    }
    if (mends.size() > kLogged) {
        qCWarning(Discwright::lcRecords).noquote()
            << QStringLiteral("mended a stored value of the clip %1: and %2 more")
                   .arg(m_path)
                   .arg(mends.size() - kLogged);
    }
}

void MediaData::encodeWithCoder(platform::KeyedArchiver &coder) const
{
    // Encoding a clip is what refreshes its stored edits; the record itself is otherwise left as
    // it was.
    if (!m_editsRefreshed)
        const_cast<MediaData *>(this)->newMediaEditDic();
    CodingBase::encodeWithCoder(coder);
}

void MediaData::refreshBeforeEncoding()
{
    newMediaEditDic();
    m_editsRefreshed = true;
}

void MediaData::endEncodingRefresh()
{
    m_editsRefreshed = false;
}

void MediaData::loadWithPath(const QString &path,
                             const QImage &knownPreview,
                             PreviewTiming timing,
                             const std::optional<LMFileReader::Identity> &required)
{
    LMFFMovie::initialize();
    m_fileLost = false;
    bool openable = isOpenableMediaPath(path);
    const auto isRequired = [&](std::optional<LMFileReader::Identity> identity) {
        // Only the status-change time moved: the content tells.
        if (identity && identity->sample == 0 && identity->needsSampleAgainst(*required))
            identity = LMFileReader::Identity::ofPathSampled(path);
        return identity && identity->isSameFileAs(*required);
    };
    if (openable && required && !isRequired(identityAt(path))) {
        qCWarning(Discwright::lcRecords)
            << "another file stands at" << path << "than the one the project's clip read";
        openable = false;
    }
    if (openable && !platform::openFilesAvailable(kOpenFileReserve)) {
        qCWarning(Discwright::lcRecords) << "too many files open to open" << path;
        ++g_openFileLimitRefusals;
        openable = false;
    }
    m_source = openable ? LMMediaSource::mediaWithPath(path) : nullptr;
    if (m_source && required) {
        // Opened and checked before anything is made of it: the file may have been swapped
        // between the check above and the open.
        m_source->open();
        if (!isRequired(m_source->fileIdentity())) {
            qCWarning(Discwright::lcRecords)
                << "another file stands at" << path << "than the one the project's clip read";
            m_source = nullptr;
        }
    }
    {
        // Without a still to make now, the decoders opened here are let go of at the end of
        // this load.
        std::optional<LMFFMediaStream::IdleOpen> idle;
        if (timing == PreviewTiming::WhenAsked || !knownPreview.isNull())
            idle.emplace();
        m_movie = m_source ? VCMovie::movieWithSource(m_source) : nullptr;
    }
    if (m_resourceName.isEmpty())
        m_resourceName = CommonFunction::shaString(path);
    if (m_movie)
        MovieAttributeKeyTable::setEngineValue(
            *m_movie, QStringLiteral("zoomType"), LMSegmentMovie::kZoomDefault);
    if (m_source) {
        m_path = m_source->path();
        m_name = m_source->name();
    } else {
        m_path = path;
        m_name = QFileInfo(path).completeBaseName();
    }
    m_openedPath = m_movie ? path : QString();
    m_fileRead = m_movie && m_source ? m_source->fileIdentity() : std::nullopt;
    const auto engine = ffmovie();
    std::lock_guard guard(m_previewLock);
    m_previewPending = false;
    m_previewCompact = CompactThumbnail();
    ++m_previewGeneration;
    // A clip that has media shows a still of it, never the stand-in of a clip that was offline.
    if (engine && knownPreview.isNull() && timing == PreviewTiming::WhenAsked) {
        m_previewImage = QImage();
        m_previewPending = true;
        // Opening the file sought nothing; its demuxer is flushed all the same, as a still
        // leaves it.
        engine->releaseDecoders();
        return;
    }
    m_previewImage = !engine                  ? QImage()
                     : !knownPreview.isNull() ? knownPreview
                                              : thumbnailForMovie(*engine);
    // Until something plays or shows it, the clip needs no decoders: each holds its frame threads
    // and picture pools, tens of MB, and a person imports dozens of clips.
    if (engine)
        engine->releaseDecoders();
    if (m_previewImage.isNull())
        m_previewImage = ApplicationImage::imageNamed(QStringLiteral("DefaultImage"));
}

std::optional<QImage> MediaData::keptPreviewImage() const
{
    std::lock_guard guard(m_previewLock);
    if (m_previewPending)
        return std::nullopt;
    return m_previewImage;
}

QImage MediaData::decodePreviewImage(CompactThumbnail *compact, const std::atomic<bool> *stop) const
{
    QImage made;
    bool stopped = false;
    if (const auto engine = ffmovie()) {
        // A still is one picture: FFmpeg's frame thread per core each held a picture and a
        // context of its own for it, some 20 MB of a high-definition clip, while a page of a
        // thousand titles has its stills made one after another behind whatever the person does.
        engine->setVideoDecodeThreads(kStillDecodeThreads);
        made = thumbnailForMovie(*engine, compact, stop);
        stopped = made.isNull() && stop && stop->load();
        // Back to the clip's own count for its next reader; this lets the decoders go as well.
        engine->setVideoDecodeThreads(-1);
    }
    // A still called off is no clip without a picture: it is made again later.
    if (stopped)
        return QImage();
    return made.isNull() ? ApplicationImage::imageNamed(QStringLiteral("DefaultImage")) : made;
}

QImage MediaData::compactOrDecodedPreviewImage(CompactThumbnail *made,
                                               const std::atomic<bool> *stop) const
{
    CompactThumbnail compact;
    {
        std::lock_guard guard(m_previewLock);
        compact = m_previewCompact;
    }
    if (!compact.isNull())
        return compact.picture();
    return decodePreviewImage(made, stop);
}

QImage MediaData::previewImage(const std::atomic<bool> *stop) const
{
    if (const auto kept = keptPreviewImage())
        return *kept;
    // The decode runs outside the picture's lock, so that a view asking whether the picture is
    // there never waits for it; a second thread asking for it waits here and takes the first's.
    std::lock_guard making(m_previewMaking);
    if (const auto kept = keptPreviewImage())
        return *kept;
    const QImage made = compactOrDecodedPreviewImage(nullptr, stop);
    if (made.isNull())
        return made;
    std::lock_guard guard(m_previewLock);
    // A picture set meanwhile (setPreviewImage) stands.
    if (m_previewPending) {
        m_previewImage = made;
        m_previewPending = false;
        // Kept whole, the picture needs its compact form no more.
        m_previewCompact = CompactThumbnail();
    }
    return m_previewImage;
}

QImage MediaData::previewImageNotKept(CompactThumbnail *made, const std::atomic<bool> *stop) const
{
    if (const auto kept = keptPreviewImage())
        return *kept;
    // One decode of the clip at a time, as previewImage makes it.
    std::lock_guard making(m_previewMaking);
    if (const auto kept = keptPreviewImage())
        return *kept;
    return compactOrDecodedPreviewImage(made, stop);
}

void MediaData::keepCompactPreview(const CompactThumbnail &compact, quint64 generation)
{
    std::lock_guard guard(m_previewLock);
    // A picture set or a file loaded since it was made stands.
    if (m_previewPending && m_previewGeneration == generation && !compact.isNull())
        m_previewCompact = compact;
}

QImage MediaData::preparedPreviewImage() const
{
    CompactThumbnail compact;
    {
        std::lock_guard guard(m_previewLock);
        if (!m_previewPending)
            return m_previewImage;
        compact = m_previewCompact;
    }
    return compact.picture();
}

qsizetype MediaData::compactPreviewBytes() const
{
    std::lock_guard guard(m_previewLock);
    return m_previewCompact.byteCount();
}

quint64 MediaData::previewGeneration() const
{
    std::lock_guard guard(m_previewLock);
    return m_previewGeneration;
}

void MediaData::setPreviewImage(const QImage &image)
{
    std::lock_guard guard(m_previewLock);
    m_previewImage = image;
    m_previewPending = false;
    m_previewCompact = CompactThumbnail();
    ++m_previewGeneration;
}

QImage MediaData::madePreviewImage() const
{
    std::lock_guard guard(m_previewLock);
    return m_previewPending ? QImage() : m_previewImage;
}

bool MediaData::isPreviewPending() const
{
    std::lock_guard guard(m_previewLock);
    return m_previewPending;
}

int MediaData::openFileLimitRefusals()
{
    return g_openFileLimitRefusals.load();
}

QVariantMap MediaData::knownPreviews(const QList<std::shared_ptr<MediaData>> &clips)
{
    QVariantMap previews;
    for (const auto &clip : clips) {
        // An offline clip shows the stand-in picture, which says nothing of its file.
        if (!clip || clip->isOffline() || clip->m_path.isEmpty())
            continue;
        // A thumbnail not made yet is not made for a copy: the copy makes its own when asked.
        const QImage made = clip->madePreviewImage();
        if (!made.isNull())
            previews.insert(clip->m_path, made);
    }
    return previews;
}

QVariantMap MediaData::knownFiles(const QList<std::shared_ptr<MediaData>> &clips)
{
    DW_ASSERT_MAIN_THREAD(return {});
    QVariantMap files;
    for (const auto &clip : clips) {
        if (!clip || clip->m_path.isEmpty() || files.contains(clip->m_path))
            continue;
        // A clip whose file went stays offline in the copy: what stands at its path now is not
        // what it read.
        if (clip->m_fileLost) {
            files.insert(clip->m_path, QVariantMap{{QStringLiteral("lost"), true}});
            continue;
        }
        if (clip->isOffline())
            continue;
        if (const auto identity = clip->fileIdentity())
            files.insert(clip->m_path, fileEntry(clip->m_openedPath, *identity));
    }
    return files;
}

std::optional<LMFileReader::Identity> MediaData::fileIdentity() const
{
    return m_movie ? m_fileRead : std::nullopt;
}

MediaData::FileState MediaData::checkFileNow()
{
    DW_ASSERT_MAIN_THREAD(return FileState::Same);
    const QString file = m_openedPath.isEmpty() ? m_path : m_openedPath;
    mode_t mode = 0;
    std::optional<LMFileReader::Identity> now = identityAt(file, &mode);
    if (!now)
        return FileState::Missing;
    if (!S_ISREG(mode) && !S_ISBLK(mode))
        return FileState::NotRegular;
    const std::optional<LMFileReader::Identity> read = fileIdentity();
    if (!read)
        return FileState::Same;
    // Only the status-change time moved (a chmod, a link made and taken again): the content
    // tells whether it is still the clip.
    if (now->needsSampleAgainst(*read))
        now = LMFileReader::Identity::ofPathSampled(file);
    if (!now || !now->isSameFileAs(*read))
        return FileState::Changed;
    // A link made or taken since: a rewrite after it must still be told, so the file as it is now
    // is what the next check compares with, with its sample.
    if (*now != *read) {
        if (now->sample == 0)
            now = LMFileReader::Identity::ofPathSampled(file);
        if (now)
            m_fileRead = now;
    }
    return FileState::Same;
}

void MediaData::setFileLost(const QString &why)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (m_fileLost.exchange(true))
        return;
    qCWarning(Discwright::lcRecords).noquote()
        << QStringLiteral("the clip %1 is offline: %2").arg(m_path, why);
    // The still an offline clip shows, so that the title list tells it from the others.
    setPreviewImage(ApplicationImage::imageNamed(QStringLiteral("DefaultImage")));
}

bool MediaData::isOpenableMediaPath(const QString &path)
{
    return !path.isEmpty() && unopenableReason(path).isEmpty();
}

QString MediaData::unopenableReason(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("is empty");
    if (QDir::isRelativePath(path))
        return QStringLiteral("is relative");
    const QByteArray encoded = QFile::encodeName(path);
    // Cut, it could name another file that exists.
    if (encoded.size() >= PATH_MAX)
        return QStringLiteral("is longer than PATH_MAX (%1 bytes)").arg(encoded.size());
    // stat follows a link to what it names: a link to a FIFO is a FIFO.
    struct stat info
    {
    };
    if (::stat(encoded.constData(), &info) != 0) {
        if (errno == ELOOP)
            return QStringLiteral("is a loop of links");
        if (errno == ENOENT || errno == ENOTDIR)
            return QStringLiteral("does not exist");
        return QStringLiteral("cannot be read");
    }
    if (S_ISCHR(info.st_mode))
        return QStringLiteral("names a character device");
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("names a FIFO");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("names a socket");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("names a folder");
    if (!S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
        return QStringLiteral("names no file");
    // The kernel's own files read as regular ones of no size, or of whatever it makes up.
    char resolved[PATH_MAX];
    if (::realpath(encoded.constData(), resolved)) {
        const QByteArray real(resolved);
        for (const char *virtualRoot : {"/proc", "/sys"}) {
            const QByteArray root(virtualRoot);
            if (real == root || real.startsWith(root + '/'))
                return QStringLiteral("leads into %1").arg(QLatin1String(virtualRoot));
        }
    }
    if (::access(encoded.constData(), R_OK) != 0)
        return QStringLiteral("cannot be read");
    return {};
}

std::shared_ptr<LMFFMovie> MediaData::ffmovie() const
{
    return m_movie ? m_movie->movie() : nullptr;
}

QVariantMap MediaData::liveEdits() const
{
    QVariantMap attributes;
    if (!ffmovie())
        return attributes;
    for (const QString &key : movieAttributesKeys()) {
        const QVariant value = MovieAttributeKeyTable::engineValue(*m_movie, key);
        if (value.isValid() && !value.isNull())
            attributes.insert(key, value);
    }
    for (const QString &key : vcmovieAttributesKeys()) {
        const QVariant value = platform::valueForKey(m_movie.get(), key);
        if (value.isValid() && !value.isNull())
            attributes.insert(key, value);
    }
    return attributes;
}

QByteArray MediaData::liveEditsArchived() const
{
    if (!ffmovie())
        return QByteArray();
    // Archived rather than compared as maps: trims are objects, and a map of them compares
    // their addresses, not their times.
    return platform::KeyedArchiver::archivedData(liveEdits());
}

void MediaData::newMediaEditDic()
{
    if (!ffmovie())
        return;
    const QVariantMap attributes = liveEdits();
    // Each save refreshes every clip's edits on the main thread. Made anew, a thousand clips'
    // maps were 3.6 MB more of the main thread's heap after a save, and the maps they replaced,
    // read with the project, left their pages partly used: only the values that changed change.
    refreshStoredValues(m_movieAttributes, attributes);
}

void MediaData::updateMovieAttributesToMovie()
{
    if (m_movieAttributes.isEmpty() || !ffmovie())
        return;
    for (const QString &key : movieAttributesKeys()) {
        const auto found = m_movieAttributes.constFind(key);
        if (found != m_movieAttributes.constEnd())
            MovieAttributeKeyTable::setEngineValue(*m_movie, key, *found);
    }
    // An absent clip key resets its property: objects to nil, scalars to 0.
    for (const QString &key : vcmovieAttributesKeys())
        platform::setValueForKey(m_movie.get(), m_movieAttributes.value(key), key);
    m_movie->updateMovieWatermarkImageHelper();
}

QString MediaData::resourcePath() const
{
    return QStringLiteral("/resource/%1/%2").arg(m_resourceName, QFileInfo(m_path).fileName());
}

QString MediaData::fullResourcePathIn(const QString &packagePath) const
{
    if (packagePath.isEmpty() || m_resourceName.isEmpty() || m_path.isEmpty())
        return QString();
    return packagePath + resourcePath();
}

QString MediaData::projectPackagePath() const
{
    // Off the main thread only a reader that names its package finds the package's copy.
    if (!platform::isMainThread())
        return QString();
    const auto title = m_superData.lock();
    const RecordContextRef context = title ? title->context() : nullptr;
    return context ? context->packagePath() : QString();
}

QString MediaData::fullResourcePath() const
{
    const QString package = projectPackagePath();
    if (package.isEmpty() || m_resourceName.isEmpty() || m_path.isEmpty())
        return QString();
    return fullResourcePathIn(package);
}

QImage MediaData::thumbnailForMovie(LMFFMovie &movie,
                                    CompactThumbnail *compact,
                                    const std::atomic<bool> *stop)
{
    const int64_t t = std::min(int64_t(5.5 * double(lm_default_time_base())), movie.duration() / 2);
    QSizeF size = movie.videoSize();
    if (size.width() > 480 || size.height() > 320)
        size = CommonFunction::scaleRectIn(QRectF(QPointF(0, 0), size), QRectF(0, 0, 480, 320))
                   .size();
    const QImage picture = movie.pictureThumbnailAtTimeSize(t, size, stop);
    // A project keeps one still per clip for as long as it is open: an opaque one (any frame of
    // a video without an alpha plane) keeps three bytes a pixel, not four.
    QImage shown;
    // Converted on this thread alone: a clip's still is made behind what the person does, and in
    // Qt's shared threads its parts would hold up a conversion the main thread waits for.
    const CompactThumbnail kept = CompactThumbnail::fromPicture(
        isOpaque(picture) ? CompactThumbnail::convertedOnThisThread(picture, QImage::Format_RGB888)
                          : picture,
        &shown);
    if (compact)
        *compact = kept;
    return shown;
}

MarkerItemList MediaData::chaptersToMarks(const QList<QVariantMap> &chapters)
{
    MarkerItemList markers;
    for (const QVariantMap &chapter : chapters) {
        const qint64 start = chapter.value(QStringLiteral("start")).toLongLong();
        if (start <= 0)
            continue;
        auto marker = std::make_shared<MarkerItem>();
        marker->setMarkOriginTime(start);
        marker->setMarkShowTime(start);
        marker->setCanShow(true);
        markers.append(marker);
    }
    std::stable_sort(markers.begin(), markers.end(), [](const auto &a, const auto &b) {
        return a->markOriginTime() < b->markOriginTime();
    });
    return markers;
}

QList<qint64> MediaData::chapterTimeTrimed() const
{
    QList<qint64> times{0};
    for (const auto &marker : m_markerArray) {
        if (marker)
            times.append(marker->markOriginTime());
    }
    const auto engine = ffmovie();
    times.append(engine ? engine->duration() : 0);
    std::sort(times.begin(), times.end());
    return times;
}

VCMovieList MediaData::getMovies(const VCMovieList &pieces, qint64 a, qint64 b)
{
    VCMovieList parts;
    for (const auto &piece : pieces) {
        const qint64 s = std::max(a, piece->trimStart());
        const qint64 e = std::min(b, piece->trimStop());
        // Only a part with a length: a marker on a cut, or in a gap between kept segments, must
        // not leave an empty or backwards part for the encoder.
        if (e <= s)
            continue;
        const VCMovieList copies = piece->validVCMovies();
        if (copies.isEmpty())
            continue;
        VCMovieRef part = copies.last();
        part->setTrimStart(s);
        part->setTrimStop(e);
        // A fade belongs to the segment's own ends, not to a chapter point inside it.
        if (s != piece->trimStart())
            part->setFadeIn(0);
        if (e != piece->trimStop())
            part->setFadeOut(0);
        parts.append(part);
    }
    return parts;
}

QList<VCMovieList> MediaData::separateMovies(const VCMovieList &pieces, const QList<qint64> &times)
{
    if (times.size() < 2)
        return {pieces};
    QList<VCMovieList> chapters;
    for (qsizetype i = 0; i + 1 < times.size(); ++i) {
        VCMovieList chapter = getMovies(pieces, times[i], times[i + 1]);
        if (!chapter.isEmpty())
            chapters.append(chapter);
    }
    return chapters;
}

VCMovieList MediaData::joinedPieces(const VCMovieList &pieces)
{
    VCMovieList joined;
    for (const auto &piece : pieces) {
        if (!piece)
            continue;
        const VCMovieRef previous = joined.isEmpty() ? nullptr : joined.last();
        const bool continues = previous && previous->movie() && previous->movie() == piece->movie()
                               && previous->trimStop() == piece->trimStart()
                               && previous->fadeOutTime() == 0 && piece->fadeInTime() == 0;
        if (!continues) {
            joined.append(piece);
            continue;
        }
        // A fresh piece, so that the chapter lists keep theirs unchanged.
        const VCMovieList copies = previous->validVCMovies();
        if (copies.isEmpty()) {
            joined.append(piece);
            continue;
        }
        VCMovieRef whole = copies.last();
        whole->setTrimStart(previous->trimStart());
        whole->setTrimStop(piece->trimStop());
        whole->setFadeIn(previous->fadeInTime());
        whole->setFadeOut(piece->fadeOutTime());
        joined.last() = whole;
    }
    return joined;
}

QList<VCMovieList> MediaData::chapterMovies() const
{
    if (!m_movie)
        return {};
    const VCMovieList pieces = m_movie->validVCMovies();
    QList<qint64> times = chapterTimeTrimed();
    // The cut must reach every kept segment, also one that was trimmed past the media's end.
    qint64 last = times.last();
    for (const auto &piece : pieces)
        last = std::max<qint64>(last, piece->trimStop());
    times.last() = last;
    return separateMovies(pieces, times);
}
