#pragma once

#include "Reelsmith/archiving/CodingBase.h"
#include "app/AppExtention/Convert/ClipStrip.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Convert/MovieTrimItem.h"
#include "app/AppExtention/Convert/RecordContext.h"
#include "platform/ThreadAffinity.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QSizeF>
#include <memory>
#include <mutex>
#include <optional>

class DVDMenuItem;
class DVDTitleView;
class QPainter;

/**
 * A title of the editing disc model: an ordered list of clips that plays as one DVD title. The
 * disc model's titles hold it and title elements on menu pages jump to it; it draws their still
 * or moving picture and gives its clips their output size when the menu aspect changes.
 *
 * Held by std::shared_ptr in the disc model. Threads: the loader fills a new title on its own
 * thread; once the editing project takes it over, it is edited on the main thread only (the
 * setters check). Production and the preview never share it: they read a copy made through the
 * archive (ProductionInput), which is theirs. The one thing a copy's threads share is drawing:
 * production renders its pages as jobs at once and two pages may show the same title, so the
 * cached moving picture is guarded by one lock at the drawing entry point.
 *
 * What it needs of its project (the pages, the style records) comes from the project's
 * RecordContext, which the project hands it when it joins; a title of no project (a copy, a new
 * one) has none.
 *
 * It answers the title messages of the authoring library (drawing, sizing, clips) without
 * declaring DVDTitleResource: a declared title counts as a jump target of its own, while the
 * elements of a production copy still lead here and must resolve to the production chapters that
 * list them, or the disc's buttons and the preview's clicks would lead nowhere.
 */
class DVDTitleData : public CodingBase, public std::enable_shared_from_this<DVDTitleData>
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QList<std::shared_ptr<MediaData>> mediaArray READ mediaArray WRITE setMediaArray)
    Q_PROPERTY(ObjectList vcmovies READ vcmovies)
public:
    Q_INVOKABLE DVDTitleData();
    ~DVDTitleData() override;

    QStringList allCoderKeys() const override;
    // The keys, then every clip linked back to this title. Offline clips stay (see offlineMedias).
    void initWithCoder(platform::KeyedUnarchiver &coder) override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    MediaDataList mediaArray() const { return m_mediaArray; }
    void setMediaArray(const MediaDataList &medias);
    bool isExpand() const { return m_isExpand; }
    void setIsExpand(bool expand) { m_isExpand = expand; }
    DVDTitleView *titleView() const { return m_titleView; }
    void setTitleView(DVDTitleView *view) { m_titleView = view; }

    // The clips whose media could not be opened, for the shell's warning; kept in the title and
    // saved with their stored edits, but left out of playback and production.
    MediaDataList offlineMedias() const;
    // "title: clip, clip" naming the offline clips by the file names of their paths, for the
    // alerts that say which titles cannot be made; empty without offline clips.
    QString nameWithOfflineClips() const;
    // Each clip's movie in play order, offline clips skipped.
    VCMovieList vcMovieList() const;
    // The title's chapters: each clip's chapters in turn, so a clip always starts a chapter.
    QList<VCMovieList> chapterMovies() const;
    // The first clip's thumbnail; null without clips.
    QImage previewImage() const;
    // previewImage as a menu element shows it in place of its still, for an element picture of
    // drawn pixels; on the main thread a thumbnail not made yet is null until ClipPreviewMaker
    // has made it and the canvas redraws. On the main thread the answer is a copy at drawn,
    // the thumbnail already placed as drawImageIntoContext places it (so that drawn again there
    // it shows pixel for pixel what the thumbnail would), held by the shared ThumbnailCopyCache
    // within its bytes and made again, the same pixels, from the clip's compact thumbnail once
    // dropped; the clip keeps no whole thumbnail made for it. The image returned is an ordinary
    // implicitly shared one that any thread may draw.
    QImage canvasPreviewImage(QSize drawn = QSize()) const;
    // Rises with every element-size copy made, of any size, for the checks that one was made. A
    // view keeping element pictures asks showsCanvasThumbnail for the size it draws. Main thread.
    quint64 canvasCopiesKept() const { return m_canvasCopiesKept; }
    // Whether an element picture of drawn pixels made now shows the thumbnail rather than waiting
    // for it: its copy at that size is kept, or the thumbnail is made (whole or compact) and a
    // copy can be made at once. What else a copy of another size (the preview's) or a thumbnail made off the main
    // thread changes leaves it as it was. Main thread.
    bool showsCanvasThumbnail(QSize drawn) const;
    // The first title element over the project's pages that leads here; null when none or without
    // a project. Main thread (it reads the project).
    std::shared_ptr<DVDMenuItem> usedMenuItem() const;

    // The project the title belongs to, null for none; the project sets it as the title joins it
    // and binds the title to the main thread. Main thread.
    RecordContextRef context() const { return m_context.lock(); }
    void joinProject(const RecordContextRef &context);
    // Which thread may write the title (see platform::ThreadAffinity).
    const platform::ThreadAffinity &affinity() const { return m_affinity; }
    // Where the moving picture of a title element starts: set on production's copy of a title when
    // the run is made, so that the menu video never looks the project's style records up. Unset,
    // the picture time comes from the element's style record, on the main thread only. Either
    // way, a time outside every kept piece of the first clip starts at that clip's first piece
    // (pictureTimeInPieces).
    void setMenuImageTimeUs(std::optional<qint64> timeUs) { m_menuImageTimeUs = timeUs; }
    // The cached moving picture; null until an element first moves or after setCurrentTime.
    std::shared_ptr<ClipStrip> item_segment_movie() const;

    // The title messages of the authoring library.
    ObjectList vcmovies() const;
    bool useVideoFrame() const { return false; }
    // What a title element leading here that offers no still of its own shows when it does not
    // move: the element's own picture when it has one, else canvasPreviewImage(drawn).
    QImage stillFill(const DVDMenuItem &item, QSize drawn) const;
    // Draws the still or moving picture of a title element that leads here.
    Q_INVOKABLE void itemFillImageAtTimeContext(QObject *item, qint64 timeUs, QPainter *context);
    void setExportMovie(bool) {}
    // Drops the cached moving picture, so the next moving frame starts from the image time again.
    void setCurrentTime(qint64 timeUs);
    void flushOperation() {}
    // Clips get 1024 x 576 for a page 854 wide, else 768 x 576, and their watermark again.
    Q_INVOKABLE void setVideoSize(QSizeF size);
    // The clip output size for a page size.
    static QSizeF clipSizeForMenuSize(QSizeF menuSize);
    // time when some piece holds it (its start and stop included), else the first piece's start;
    // time itself without pieces. The picture time of a title element, in the first clip's
    // pieces. Any thread.
    static qint64 pictureTimeInPieces(const VCMovieList &pieces, qint64 time);
    // The same rule over a clip's kept trims, without cutting the clip into pieces (a movie object
    // each). Any thread.
    static qint64 pictureTimeInTrims(const MovieTrimItemList &trims, qint64 time);

private:
    QString m_name;
    MediaDataList m_mediaArray;
    bool m_isExpand = false;
    DVDTitleView *m_titleView = nullptr;
    mutable std::mutex m_itemMovieLock;
    std::shared_ptr<ClipStrip> m_itemSegmentMovie;
    std::optional<qint64> m_menuImageTimeUs;
    std::weak_ptr<RecordContext> m_context;
    platform::ThreadAffinity m_affinity;
    // Makes the element-size copy of the first clip's thumbnail and puts it in the shared
    // ThumbnailCopyCache; main thread.
    QImage keepCanvasCopy(const MediaDataRef &clip,
                          quint64 generation,
                          const QImage &picture,
                          QSize drawn) const;
    mutable quint64 m_canvasCopiesKept = 0;
};

using DVDTitleDataRef = std::shared_ptr<DVDTitleData>;
