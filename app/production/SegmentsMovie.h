#pragma once

#include "app/AppExtention/Convert/ClipStrip.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>

class LMMovieImage;
class LMFFMovie;
extern "C" {
struct AVFrame;
}

/**
 * A strip of clips read frame by frame: the moving picture of a title button on a menu page. Its
 * one owner is the title record, which keeps one strip per title and asks it for the frame at a
 * time on the thread that draws the page (under the title's lock); the decoding itself runs on
 * each clip movie's decode queue while the caller waits.
 */
class SegmentsMovie : public ClipStrip
{
public:
    static std::shared_ptr<SegmentsMovie> movieWithMovies(const VCMovieList &movies);
    explicit SegmentsMovie(VCMovieList movies);

    VCMovieList vcmovies() const { return m_vcmovies; }
    // The sum of the clips' trimDuration.
    int64_t duration() const override;
    // The first clip whose stretch [s, s + trimDuration) holds t (a time at exactly a clip's end
    // belongs to the next); *baseTime gets s, or the whole length when no clip holds t.
    VCMovieRef get_cur_movie_at_time(int64_t t, int64_t *baseTime = nullptr) const;
    // The picture at t on the strip: the clip's picture with its edits but without the bars its
    // output frame adds around a picture of another shape; with a size to fill, cut and scaled to
    // exactly that size (see ClipStrip). Reading forward
    // inside one clip decodes in sequence without seeking; the time last asked answers its
    // picture again without decoding; a time past the end answers the last frame decoded; an empty
    // strip answers null.
    using ClipStrip::ciImageAtTime;
    QImage ciImageAtTime(int64_t t, const QSize &fill) override;

    // The picture a slot of fill's size shows of a frame image (ciImageAtTime's, for a frame
    // decoded elsewhere). Any thread.
    static QImage slotPicture(const LMMovieImage &frame, const QSize &fill);
    // The same of a decoder's frame of movie, with the edits of movie's frame image; scratch
    // (reused from picture to picture by one caller at a time) converts it no larger than fill
    // needs.
    static QImage slotPictureOfFrame(const LMFFMovie &movie,
                                     const AVFrame *frame,
                                     const QSize &fill,
                                     LMMovieImage &scratch);

    VCMovieRef cur_movie() const { return m_curMovie; }
    int64_t movie_base_time() const { return m_movieBaseTime; }
    // How many times the strip moved a clip's movie (the tests read it).
    int seekCount() const { return m_seeks; }

private:
    // The picture a production's title job kept for t at fill's size; null when there is none
    // (the strip then decodes it, unless *early: the run only looked at the page before its
    // titles started, and nothing is drawn).
    QImage keptPicture(int64_t t, const QSize &fill, bool *early) const;

    VCMovieList m_vcmovies;
    VCMovieRef m_curMovie;
    int64_t m_movieBaseTime = 0;
    int64_t m_lastTime = 0;
    std::shared_ptr<LMMovieImage> m_frameImage;
    // The picture last answered and the size it fills, for the same time asked again.
    QImage m_lastPicture;
    QSize m_lastFill;
    int m_seeks = 0;
};
