/*
 * Holds one chapter's ordered clips and the menu elements that lead to its title, and works out
 * the chapter's length from the clips. Both lists are stored and returned by value through the
 * constructors, the factory or the setters. The duration sums each clip's trimmed length in engine
 * time and converts that sum to seconds.
 */
#include "app/production/DVDChapterVideo.h"

#include "Reelsmith/LMFunctions.h"

namespace Discwright {

DVDChapterVideo::DVDChapterVideo() = default;

DVDChapterVideo::DVDChapterVideo(VCMovieList movies, ObjectList titles)
    : m_movies(std::move(movies))
    , m_titles(std::move(titles))
{}

DVDChapterVideo::~DVDChapterVideo() = default;

std::shared_ptr<DVDChapterVideo> DVDChapterVideo::chapterWithMovies(const VCMovieList &movies,
                                                                    const ObjectList &titles)
{
    return std::make_shared<DVDChapterVideo>(movies, titles);
}

VCMovieList DVDChapterVideo::movies() const
{
    return m_movies;
}

void DVDChapterVideo::setMovies(const VCMovieList &movies)
{
    m_movies = movies;
}

ObjectList DVDChapterVideo::titles() const
{
    return m_titles;
}

void DVDChapterVideo::setTitles(const ObjectList &titles)
{
    m_titles = titles;
}

int64_t DVDChapterVideo::durationForVcMovies(const VCMovieList &movies)
{
    int64_t total = 0;
    for (const VCMovieRef &movie : movies) {
        // A null clip is skipped, so a list holding only nulls, or no clips at all, gives 0.
        if (movie)
            total += movie->trimDuration();
    }
    return total;
}

double DVDChapterVideo::duration() const
{
    return lm_ff_time_to_double(durationForVcMovies(movies()));
}

} // namespace Discwright
