#pragma once

#include "app/production/KeptPictureFile.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

extern "C" {
struct AVFrame;
}
class LMFFMovie;
class LMMovieImage;

namespace Discwright {

/**
 * Pictures a production's title jobs keep for its menu page, so that a page's moving title
 * pictures take the pictures the titles decode anyway instead of decoding each clip a second time.
 *
 * The page asks first (take): its first question for a clip says what it will want, the
 * element's size and the stretch of the clip from that source time for the page's length. The
 * run lets the first page ask once before its titles start (expect marks the titles the page
 * waits for: those that start with the run and late ones over well before the run's end,
 * PageTitleWaits), so that those titles keep the page's pictures from their first one. From then on
 * the title job that decodes the clip (offer, for every picture it takes) keeps an element-size
 * copy of each picture in that stretch. The page takes each picture once and drops those before
 * it. A title never waits for the page: once its kept pictures fill its part of the byte budget,
 * the pictures it keeps after them go to a file of the clip's in the work folder (KeptPictureFile),
 * written in order and read back by the page in order, until the page has taken all of them; the
 * file is removed when the page ends, the clip is given up or the store stops. A picture that
 * cannot be written (a full disk) fails its title (offer answers false, failure() says why) and is
 * never handed to the page, which decodes what it lacks. The page waits for a picture its title
 * has not reached yet.
 *
 * A page longer than the clip's stretch loops over it: the pictures of the stretch's start that
 * it will show again stay with the page after it took them, and the questions after a loop take
 * them from there. They share the budget with the titles' pictures; beyond it they go to a file of
 * the clip's own in the work folder (or stay where the clip's file holds them already) and are
 * read back after the loop. One that cannot be written is left to the page's own decoder.
 *
 * Where the page cannot have a picture it decodes it as before: for a title it does not wait
 * for, when the title passed the picture without keeping it (the page shows the clip at
 * another size, or loops past what stayed) and after the title ended. After such a miss the clip
 * is given up for the rest of the page, so that the page's own decoder reads on in sequence rather
 * than seeking back and forth.
 *
 * Clips are known by their engine movie (the production copy's, which the titles' clips and the
 * page's title pictures share). A store registers its clips process-wide (attach) so that the
 * page's strips find it (forMovie); the registration ends with the store. stop() (a cancel, a
 * failed job, the run's end) releases every wait.
 *
 * Threads: any; offer on the title jobs' threads, take on the page's element threads.
 */
class KeptTitlePictures : public std::enable_shared_from_this<KeptTitlePictures>
{
public:
    // byteBudget bounds the kept pictures in memory of all clips together; frameUs is the disc's
    // picture length, the step between the pictures a title takes; pageUs the longest page's
    // length; folder the work folder, where the pictures beyond the budget go.
    KeptTitlePictures(int64_t byteBudget, int64_t frameUs, int64_t pageUs, QString folder);
    ~KeptTitlePictures();
    KeptTitlePictures(const KeptTitlePictures &) = delete;
    KeptTitlePictures &operator=(const KeptTitlePictures &) = delete;

    // The store that keeps pictures of movie; null when none does.
    static std::shared_ptr<KeptTitlePictures> forMovie(const LMFFMovie *movie);
    // Registers movie as a clip of this store's titles; label names it in summary().
    void attach(const LMFFMovie *movie, const QString &label = QString());

    // A title job of movie starts with the run, or late but soon enough for the page to wait for
    // it (PageTitleWaits): a page's question may wait for it before it starts.
    void expect(const LMFFMovie *movie);
    // The run stopped: no title job starts or goes on; nothing waits any more.
    void stop();
    // While the run's first look at the page lasts no title job runs yet, so a question that
    // would wait for one answers at once (a page that shows one clip twice asks twice).
    void setFirstLook(bool firstLook);
    // A title job starts or ends taking pictures of movie (ends in every case: finished, failed,
    // cancelled).
    void titleStarted(const LMFFMovie *movie);
    void titleEnded(const LMFFMovie *movie);

    // The title job took the picture at sourceTime of movie (decoded: the decoder's frame of an
    // unedited clip; null: decoding's frame image holds the drawn picture). False when a picture
    // the page wants could not be kept (see failure()): the title fails.
    bool
    offer(const LMFFMovie &movie, int64_t sourceTime, const AVFrame *decoded, LMFFMovie &decoding);
    // The picture at sourceTime of movie, made already at the size the page asked for (offer's
    // second half). False as offer.
    bool keep(const LMFFMovie &movie, int64_t sourceTime, QImage picture);
    // Why a picture could not be kept (the first such fault); empty while none failed.
    QString failure() const;

    // The page's picture of movie at sourceTime at fill's size, of a stretch of the clip that
    // lasts at most lengthUs from there: the kept one, or null when the page decodes it itself.
    // May wait for the title job (see the class). *early is set when the question came before
    // the title started (the run's first look at the page): the picture is not wanted yet, and
    // the page need not decode it.
    QImage take(const LMFFMovie *movie,
                int64_t sourceTime,
                const QSize &fill,
                int64_t lengthUs,
                bool *early = nullptr);
    // A page ended: what it did not take is dropped, and the next page asks afresh.
    void pageEnded();

    // Pictures handed to pages and pictures they decoded themselves, over the store's life.
    int takenCount() const;
    int missedCount() const;
    // The bytes kept in memory at most at once.
    int64_t peakBytes() const;
    // Pictures written to the work folder over the store's life, and the bytes of them.
    int spilledCount() const;
    int64_t spilledBytes() const;
    // For each clip the page asked about since the last page: its pictures kept and decoded and
    // why the page decoded its own, for a slow page's log line.
    QString summary() const;

private:
    // A kept picture: in memory, or in the clip's file.
    struct Kept
    {
        QImage picture;
        KeptPictureFile::Place place;
    };
    // A picture the page took that it shows again after a loop: in memory, or in file.
    struct Again
    {
        QImage picture;
        std::shared_ptr<KeptPictureFile> file;
        KeptPictureFile::Place place;
    };

    struct Clip
    {
        int running = 0;
        bool expected = false;
        bool ended = false;
        // The latest source time a title job took (INT64_MIN: none yet).
        int64_t reached = INT64_MIN;
        // What the page wants: set by its first question.
        bool wanted = false;
        bool givenUp = false;
        QSize fill;
        int64_t from = 0;
        int64_t until = 0;
        // The page's latest question: nothing before it is kept.
        int64_t asked = INT64_MIN;
        std::map<int64_t, Kept> pictures;
        // The pictures beyond the clip's memory share, and how many of them the page has not
        // taken yet: while any is left, later pictures go there too, so that the file is read
        // in the order it was written.
        std::shared_ptr<KeptPictureFile> file;
        int inFile = 0;
        // A page longer than the clip's stretch loops over it and asks the stretch's start
        // again: what it took before this time stays (in again) for the questions after a loop.
        int64_t againUntil = INT64_MIN;
        std::map<int64_t, Again> again;
        // In memory.
        int64_t againBytes = 0;
        // The pictures of again beyond the budget that were in memory when the page took them.
        std::shared_ptr<KeptPictureFile> againFile;
        bool looped = false;
        int64_t bytes = 0;
        QString label;
        int taken = 0;
        int takenFromFile = 0;
        int missed = 0;
        // Why the clip was given up (static text), null while it was not.
        const char *why = nullptr;
        // Converts the decoder's frames of an unedited clip; one title job's at a time.
        std::shared_ptr<std::mutex> scratchLock = std::make_shared<std::mutex>();
        std::shared_ptr<LMMovieImage> scratch;
        // The page's questions waiting for this clip, and where they wait.
        int waiting = 0;
        std::condition_variable changed;
    };

    bool wants(const Clip &clip, int64_t sourceTime) const;
    // After a loop: a picture of the stretch's end that the title reaches only now, after the
    // last one the page took before the loop.
    bool wantsAgain(const Clip &clip, int64_t sourceTime) const;
    // Whether the picture at time answers for sourceTime (within a frame before it): no later
    // picture at or before sourceTime can come, since it is the one asked for, the title has
    // reached sourceTime or no title runs. NTSC frame times step by 33366 or 33367 us, so the
    // picture before a frame lies within a frame of it: the page waits for the title's own.
    bool answers(const Clip &clip, int64_t time, int64_t sourceTime) const;
    // Each wanted clip's part of the budget. Under m_lock.
    int64_t share() const;
    void dropBefore(Clip &clip, int64_t sourceTime);
    // The picture of the stretch at sourceTime the page took before a loop; null when none, or
    // when the title may still keep a later one for it.
    // Called with guard locked; unlocks it while reading the picture back from a file.
    QImage takenAgain(Clip &clip, int64_t sourceTime, std::unique_lock<std::mutex> &guard);
    // Keeps the picture the page took at time for after a loop (read from keptFile at place
    // when that is valid). Called with guard locked; unlocks it while writing.
    void keepAgain(Clip &clip,
                   int64_t time,
                   const QImage &picture,
                   const std::shared_ptr<KeptPictureFile> &keptFile,
                   const KeptPictureFile::Place &place,
                   std::unique_lock<std::mutex> &guard);
    // Lets the pictures kept for after a loop go, and their file.
    void dropAgain(Clip &clip);
    // Wakes the questions waiting for clip, if any (under m_lock): a title's picture of one clip
    // woke every question of the page, several for each picture of every title.
    void wake(Clip &clip);
    // Also counts the question that found the clip given up as decoded.
    void giveUp(Clip &clip, const char *why);
    void countMissed(Clip &clip);
    // Lets the clip's file go; its readers read on.
    void dropFile(Clip &clip);
    // The picture of kept, read back from the clip's file when it is there. Called with guard
    // locked; unlocks it while reading.
    QImage pictureOf(const Clip &clip, const Kept &kept, std::unique_lock<std::mutex> &guard);

    const int64_t m_budget;
    const int64_t m_frameUs;
    const int64_t m_pageUs;
    const QString m_folder;
    mutable std::mutex m_lock;
    std::unordered_map<const LMFFMovie *, Clip> m_clips;
    int64_t m_bytes = 0;
    // The bytes in memory of the pictures kept for after a loop, within the budget beside the
    // titles' pictures: the titles never wait for them.
    int64_t m_againBytes = 0;
    bool m_stopped = false;
    bool m_firstLook = false;
    int64_t m_peakBytes = 0;
    int m_taken = 0;
    int m_missed = 0;
    int m_files = 0;
    int m_spilled = 0;
    int64_t m_spilledBytes = 0;
    // Counts the pages: a page's question that read from a file without the lock finds out
    // whether its page ended meanwhile.
    uint64_t m_pages = 0;
    QString m_failure;
};

} // namespace Discwright
