#pragma once

#include "Reelsmith/archiving/CodingBase.h"
#include "Reelsmith/media/LMFileReader.h"
#include "app/AppExtention/Convert/CompactThumbnail.h"
#include "app/AppExtention/Convert/MarkerItem.h"
#include "app/AppExtention/Convert/VCMovie.h"

#include <QImage>
#include <QVariantMap>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

class DVDTitleData;
class LMFFMovie;
class LMMediaSource;

/**
 * A clip: one imported media file with its edits and chapter markers. A title holds its clips in
 * play order; the background music and the warning video are clips too. While the clip is open
 * its edits live in its VCMovie and that clip's engine movie; on disk they live in
 * movieAttributes, rebuilt at every save and applied back at every load.
 *
 * path is the clip's source, the file it was imported from; a project reads its media from the
 * package copy at resourcePath when that is readable and from path otherwise, and keeps path
 * either way. A clip whose media opens from neither is offline: it has no movie, is left out of
 * playback and production, and keeps its stored edits for the next save.
 *
 * Held by std::shared_ptr. Threads: made and loaded on the import or project-opening thread before
 * the main thread uses it; edited on the main thread once its title is the project's. Production
 * and the preview never share it: they read a copy made through the archive (ProductionInput),
 * whose clips open their own media. Its VCMovie's pieces are what players and decoders share.
 */
class MediaData : public CodingBase, public std::enable_shared_from_this<MediaData>
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path WRITE setPath)
    Q_PROPERTY(QString resourceName READ resourceName WRITE setResourceName)
    Q_PROPERTY(QVariantMap movieAttributes READ movieAttributes WRITE setMovieAttributes)
    Q_PROPERTY(QList<std::shared_ptr<MarkerItem>> markerArray READ markerArray WRITE setMarkerArray)
    Q_PROPERTY(qint64 audioTreamTag READ audioTreamTag WRITE setAudioTreamTag)
public:
    // audioTreamTag for "All Tracks".
    static constexpr qint64 kAllAudioTracks = 99;
    // Descriptors a load leaves free for the program's own work: every open clip holds its file
    // (two for picture and sound), and a project of very many clips would otherwise take the last
    // one, after which the package cannot be written nor the log.
    static constexpr int kOpenFileReserve = 64;
    // How many loads of this process found no more than kOpenFileReserve files left to open and
    // left their clip offline. Any thread; a reader compares it before and after its work.
    static int openFileLimitRefusals();

    Q_INVOKABLE MediaData();

    // A new clip over path with the file's chapters as markers. Check movie (and its hasVideo or
    // hasAudio) before using it: a file the engine refuses gives a clip without a movie. A file
    // whose audio tracks are alternatives (LMFFMovie::startingAudioTrack) starts on its default
    // track, as if chosen in the video editor; any other plays all of its tracks.
    static std::shared_ptr<MediaData> mediaDataWithPath(const QString &path);

    QStringList allCoderKeys() const override;
    // The engine keys and the clip keys of movieAttributes, each in its stored order.
    static QStringList movieAttributesKeys();
    static QStringList vcmovieAttributesKeys();

    // Reads the keys, then opens the media (package copy first, then path), mends the stored
    // edits that lie outside what the editors allow (offline: only those that are no number),
    // applies them and reopens the stored subtitle text. A copy that is missing, empty or unreadable
    // gives way to path; a path that cannot be opened as media leaves the clip offline. Its
    // thumbnail is made when first asked for.
    // Inside a DeferredLoads scope of the reading thread the media opens at that scope's load.
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

    // While one lives on a thread, the clips that thread reads from an archive keep their keys and
    // open their media only at load(), or at the scope's end: the archive's tree and the records'
    // churn of a thousand clips are gone by then, and each clip's long-lived blocks (source,
    // movie, streams) are made one clip after the other instead of scattered between them, where
    // their pages stayed after the tree was freed. Scopes nest; the innermost takes the clips.
    // The thread that made it, only.
    class DeferredLoads
    {
    public:
        DeferredLoads();
        ~DeferredLoads();
        DeferredLoads(const DeferredLoads &) = delete;
        DeferredLoads &operator=(const DeferredLoads &) = delete;
        // Opens the media of every clip read so far, in the order they were read; a clip that
        // no longer has an owner is skipped.
        void load();
        // The clips still waiting.
        qsizetype pending() const { return m_clips.size(); }

    private:
        friend class MediaData;
        QList<std::weak_ptr<MediaData>> m_clips;
        DeferredLoads *m_outer = nullptr;
    };
    // Rebuilds movieAttributes from the live clip (kept as it was without a movie), then writes.
    void encodeWithCoder(platform::KeyedArchiver &coder) const override;

    // Opens path as this clip's media: the source, the movie (zoom type 2), the name, the
    // thumbnail ("DefaultImage" without one); the resource name is that of the first load. path
    // itself becomes the source unless the clip already has one. Only a path isOpenableMediaPath
    // accepts is opened; any other leaves the clip without a movie, and so does a process that has
    // no more than kOpenFileReserve files left to open. Once the thumbnail is made the
    // movie's decoders are released; its next seek or decode opens them again. A knownPreview
    // that is not null stands for the thumbnail: it is what another clip of the same file made.
    // With PreviewTiming::WhenAsked and no knownPreview the thumbnail waits for previewImage.
    // With required, only the file of that identity is opened: another file at path, or one
    // replaced between the check and the open, leaves the clip offline (logged).
    enum class PreviewTiming { AtLoad, WhenAsked };
    void loadWithPath(const QString &path,
                      const QImage &knownPreview = QImage(),
                      PreviewTiming timing = PreviewTiming::AtLoad,
                      const std::optional<LMFileReader::Identity> &required = std::nullopt);
    // A readable regular file, or a readable block device (a disc in a drive). A FIFO, socket or
    // character device would block the demuxer's open for ever; a folder is no media.
    static bool isOpenableMediaPath(const QString &path);
    // Why path is no media to open, in words that follow "the path": empty when
    // isOpenableMediaPath holds. A relative path (it would be read against whatever folder the
    // program was started in), one longer than PATH_MAX, one that leads into /proc or /sys, a
    // loop of links, a FIFO, socket, character device or folder are each said as such; "does not
    // exist" and "cannot be read" cover the rest.
    static QString unopenableReason(const QString &path);
    void newMediaEditDic();
    // The edits the clip's movie holds now, archived as a save would store them: equal bytes make
    // the same frames. Empty without a movie, or when the edits cannot be archived. Main thread,
    // as editing is.
    QByteArray liveEditsArchived() const;
    // Encoding a clip refreshes its stored edits (newMediaEditDic) unless they were refreshed
    // for it just before: a caller that archives many clips refreshes them all first, so that
    // the maps that outlive the archive are not made in the middle of its short-lived tree,
    // and ends with endEncodingRefresh, after which each encoding refreshes again. Main thread,
    // as encoding is.
    void refreshBeforeEncoding();
    void endEncodingRefresh();
    void updateMovieAttributesToMovie();

    QString path() const { return m_path; }
    void setPath(const QString &path) { m_path = path; }
    QString resourceName() const { return m_resourceName; }
    void setResourceName(const QString &name) { m_resourceName = name; }
    QVariantMap movieAttributes() const { return m_movieAttributes; }
    void setMovieAttributes(const QVariantMap &attributes) { m_movieAttributes = attributes; }
    MarkerItemList markerArray() const { return m_markerArray; }
    void setMarkerArray(const MarkerItemList &markers) { m_markerArray = markers; }
    qint64 audioTreamTag() const { return m_audioTreamTag; }
    void setAudioTreamTag(qint64 tag) { m_audioTreamTag = tag; }

    std::shared_ptr<DVDTitleData> superData() const { return m_superData.lock(); }
    void setSuperData(const std::shared_ptr<DVDTitleData> &title) { m_superData = title; }
    bool isSubMedia() const { return !m_superData.expired(); }
    std::shared_ptr<LMMediaSource> source() const { return m_source; }
    VCMovieRef movie() const { return m_movie; }
    void setMovie(const VCMovieRef &movie) { m_movie = movie; }
    // The movie's engine movie.
    std::shared_ptr<LMFFMovie> ffmovie() const;
    QString name() const { return m_name; }
    // The thumbnail; a clip read from a project makes it here, on the calling thread, the first
    // time it is asked for (thumbnailForMovie, a decode of up to 5.5 s of video). Any thread.
    // A decode here is called off once stop is set: the answer is then a null image, and the
    // thumbnail stays to be made (isPreviewPending), by the next that asks.
    QImage previewImage(const std::atomic<bool> *stop = nullptr) const;
    void setPreviewImage(const QImage &image);
    // The thumbnail when it is made, without making it: null while it waits for its first
    // previewImage. A view that can wait asks here and has the thumbnail made elsewhere. Any
    // thread.
    QImage madePreviewImage() const;
    bool isPreviewPending() const;
    // The thumbnail as previewImage gives it, but one made here is not kept: for a view that keeps
    // its own copy at the size it draws (a page of a thousand elements, each a few pixels wide,
    // would otherwise keep a thousand thumbnails of 480 x 320). Any thread.
    // A thumbnail decoded here leaves its compact form in *made, for keepCompactPreview; one
    // the clip keeps compact is not decoded again. Called off by stop as previewImage is.
    QImage previewImageNotKept(CompactThumbnail *made = nullptr,
                               const std::atomic<bool> *stop = nullptr) const;
    // Keeps compact, made by previewImageNotKept while the clip's thumbnail was of generation, as
    // the clip's thumbnail, unless one was set or the file loaded since: a copy dropped and made
    // again then needs no decode of the clip. The views' thread calls it (ClipPreviewMaker, on
    // delivering), so that whether a thumbnail is there changes where they look. Any thread.
    void keepCompactPreview(const CompactThumbnail &compact, quint64 generation);
    // The thumbnail when it can be had without a decode of the clip: the kept picture, or the one
    // the compact thumbnail gives back; null otherwise. The same pixels at every call. Any thread.
    QImage preparedPreviewImage() const;
    // The bytes the compact thumbnail holds; 0 when none. Any thread.
    qsizetype compactPreviewBytes() const;
    // Changes whenever the clip's thumbnail is set or its media loaded again, so that a copy made
    // from the thumbnail can tell it is out of date. Any thread.
    quint64 previewGeneration() const;
    bool isSelected() const { return m_isSelected; }
    void setIsSelected(bool selected) { m_isSelected = selected; }
    // The file the media was actually opened from (the package copy or path); empty while offline.
    QString openedPath() const { return m_openedPath; }
    // No media could be opened (the clip has no movie), or its file went (setFileLost).
    bool isOffline() const { return !m_movie || m_fileLost.load(); }

    // The file the media was read from (openedPath) as the clip's source read it, or as the last
    // checkFileNow found it after a link to it was made or taken; std::nullopt while offline, and
    // for a file the engine opened by itself (a pattern of pictures). Main thread once loaded.
    std::optional<LMFileReader::Identity> fileIdentity() const;
    // What stands at openedPath now against what the clip read (LMFileReader::Identity::
    // isSameFileAs; the file as it is now is kept when only its links changed): Same for a clip
    // without an identity to compare whose path still exists. Main thread.
    enum class FileState { Same, Missing, NotRegular, Changed };
    FileState checkFileNow();
    // The clip's file was removed or another file stands at its path: the clip is offline from
    // now on (the stand-in still, left out of production and the preview), keeping its edits for
    // the next save. why goes to the log. Main thread.
    void setFileLost(const QString &why);

    // "/resource/<resourceName>/<file name of path>", relative to the project package.
    QString resourcePath() const;
    // The package of the project the clip's title belongs to (RecordContext); null for a clip of
    // no project's title, while the project was never saved, and off the main thread.
    QString projectPackagePath() const;
    // resourcePath inside projectPackagePath; null where that is null.
    QString fullResourcePath() const;
    // resourcePath inside packagePath; null without a resource name or a path. Any thread.
    QString fullResourcePathIn(const QString &packagePath) const;

    // The unarchiver's userInfo key naming the package being read (an absolute path): a project
    // read into new objects (opening one, production's copy) finds its media copies in its own
    // package and not in the one the window has open.
    static QString packagePathInfoKey() { return QStringLiteral("packagePath"); }
    // The unarchiver's userInfo key of a QVariantMap from a clip's path to the thumbnail a clip
    // of that path already has (knownPreviews): a copy of a project made in the same process
    // (production's) takes those instead of decoding every clip's still again.
    static QString previewImagesInfoKey() { return QStringLiteral("previewImages"); }
    // The thumbnails of the clips that have media, by path, for previewImagesInfoKey.
    static QVariantMap knownPreviews(const QList<std::shared_ptr<MediaData>> &clips);
    // The unarchiver's userInfo key of a QVariantMap from a clip's path to the file a clip of
    // that path read and its identity (knownFiles): a copy of a project made in the same process
    // (production's, the preview's) opens that file, and only while it is still the file the
    // window's clip read; a clip whose file is another now is offline in the copy, and so is one
    // whose file went in the window (setFileLost). A clip of no entry opens as any stored clip
    // does.
    static QString fileIdentitiesInfoKey() { return QStringLiteral("fileIdentities"); }
    // The files of the clips that have media, by path, for fileIdentitiesInfoKey; for each path
    // the first clip's. Main thread, where the clips are edited.
    static QVariantMap knownFiles(const QList<std::shared_ptr<MediaData>> &clips);

    // The clip's picture (without the output's bars) at the smaller of 5.5 s and half the
    // duration, at most 480 x 320 (aspect kept); an opaque one in Format_RGB888. Null when the
    // movie gives no picture there. The picture is the one its compact form gives back
    // (CompactThumbnail), kept in *compact when asked for, so that a thumbnail kept whole and one
    // kept compact show the same pixels. Null as well once stop is set before the picture came.
    static QImage thumbnailForMovie(LMFFMovie &movie,
                                    CompactThumbnail *compact = nullptr,
                                    const std::atomic<bool> *stop = nullptr);
    // Markers at the chapters' starts after 0, ascending, listed by the chapter editor.
    static MarkerItemList chaptersToMarks(const QList<QVariantMap> &chapters);

    // Chapter cutting for production.
    // 0, every marker's markOriginTime and the end of the media, ascending.
    QList<qint64> chapterTimeTrimed() const;
    // The parts of the pieces that lie in [a, b), each a fresh piece sharing the movie; the fade-in
    // stays only on a part that starts at its piece's start, the fade-out only on one that ends at
    // its piece's end. Parts of no length are left out.
    static VCMovieList getMovies(const VCMovieList &pieces, qint64 a, qint64 b);
    // One chapter per pair of neighbouring times that holds any part; with fewer than two times,
    // one chapter of all pieces.
    static QList<VCMovieList> separateMovies(const VCMovieList &pieces, const QList<qint64> &times);
    // The clip's chapters; none for an offline clip.
    QList<VCMovieList> chapterMovies() const;
    // pieces with every run of neighbours that continue one another joined into one piece: the
    // same engine movie, the next starting where the one before stops, and no fade between them
    // (as chapterMovies cuts a kept segment at its chapter points). Played one after another, such
    // pieces would each seek and restart the decoder and resampler, which leaves a click in the
    // sound at every chapter point; joined, the source plays straight through. Other pieces are
    // kept as they are, in order. Any thread.
    static VCMovieList joinedPieces(const VCMovieList &pieces);

private:
    // The engine keys and clip keys of the live movie, as movieAttributes stores them; empty
    // without a movie.
    QVariantMap liveEdits() const;
    // Brings the stored edits and markers into the ranges the editors allow (see
    // ClipValueMending), against the media just opened, and logs each value it changed.
    void mendStoredValues();
    // What initWithCoder opens once it is read (at once, or at DeferredLoads::load).
    struct StoredOpen
    {
        QString openPath;
        QImage knownPreview;
        std::optional<LMFileReader::Identity> required;
    };
    void openStored(const StoredOpen &open);
    std::optional<StoredOpen> m_deferredOpen;

    QString m_path;
    QString m_resourceName;
    QVariantMap m_movieAttributes;
    // Set by refreshBeforeEncoding until endEncodingRefresh.
    bool m_editsRefreshed = false;
    MarkerItemList m_markerArray;
    qint64 m_audioTreamTag = kAllAudioTracks;
    std::weak_ptr<DVDTitleData> m_superData;
    std::shared_ptr<LMMediaSource> m_source;
    VCMovieRef m_movie;
    QString m_name;
    // A project of a thousand titles read from its package would otherwise decode a thousand
    // thumbnails before its window shows, and hold them all; the title list shows a few rows.
    mutable std::mutex m_previewLock;
    // The picture made so far (takes m_previewLock), or nothing while it is still to be made.
    std::optional<QImage> keptPreviewImage() const;
    // Decodes the clip's thumbnail and lets its decoders go; the default picture when none comes,
    // a null one when stop called the decode off.
    QImage decodePreviewImage(CompactThumbnail *compact = nullptr,
                              const std::atomic<bool> *stop = nullptr) const;
    // The compact thumbnail's picture, or the clip decoded (its compact form in *made); the
    // caller holds m_previewMaking.
    QImage compactOrDecodedPreviewImage(CompactThumbnail *made,
                                        const std::atomic<bool> *stop = nullptr) const;
    mutable std::mutex m_previewMaking;
    mutable QImage m_previewImage;
    mutable bool m_previewPending = false;
    // The thumbnail kept compact while it stays pending (keepCompactPreview); takes
    // m_previewLock.
    mutable CompactThumbnail m_previewCompact;
    quint64 m_previewGeneration = 0;
    bool m_isSelected = false;
    QString m_openedPath;
    std::atomic<bool> m_fileLost{false};
    // See fileIdentity.
    std::optional<LMFileReader::Identity> m_fileRead;
};

using MediaDataRef = std::shared_ptr<MediaData>;
using MediaDataList = QList<MediaDataRef>;
