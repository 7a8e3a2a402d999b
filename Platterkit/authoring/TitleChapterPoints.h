#pragma once

#include <QList>
#include <QString>
#include <cstdint>

class DVDLibrary;
class DVDTitleVideo;

/**
 * Where the chapters of one production title begin on the disc, in pictures of the title's video.
 * The title conversion starts a closed group of pictures on each of these pictures and the
 * dvdauthor file lists their times, so that dvdauthor finds a navigation unit beginning exactly
 * there; both take them from here.
 *
 * A chapter begins on the picture its start falls in, counted as the title conversion counts its
 * output: picture n starts at n * ft / fr seconds, and a time falls in the nearest picture.
 *
 * Not every chapter start can begin a chapter of the disc:
 * - a DVD title carries at most 99 chapters; the starts after the 99th chapter are left out
 *   (leftOut) and play in the 99th;
 * - a start less than 0.4 s (the shortest navigation unit) after the chapter start before it
 *   cannot have a unit of its own; dvdauthor would fold it into the chapter before and number
 *   every later chapter one lower than the jumps say, so it is folded here (folded), as is a
 *   start less than 0.4 s before the title's end, whose unit would be cut short.
 *
 * A value: any thread.
 */
class TitleChapterPoints
{
public:
    static constexpr int kMaxChapters = 99;

    TitleChapterPoints() = default;
    /** Each chapter's length in microseconds (negative counts 0), in play order, at fr pictures in
     *  ft seconds. */
    TitleChapterPoints(const QList<int64_t> &chapterLengthsUs, int32_t fr, int32_t ft);
    /** The chapters of title (their DVDChapterVideo durations; any other object lasts 0) at the
     *  disc's picture rate. */
    static TitleChapterPoints forTitle(const DVDTitleVideo &title, const DVDLibrary &disc);

    /** The first picture of every chapter of the disc after the first, which begins at picture 0;
     *  ascending, at most 98. */
    QList<int64_t> startPictures() const { return m_starts; }
    /** The chapter of the disc (from 1) in which the title's chapter index begins; 1 out of range. */
    int discChapter(qsizetype chapterIndex) const;
    /** Chapter starts after the 99th chapter, as pictures. */
    QList<int64_t> leftOut() const { return m_leftOut; }
    /** Chapter starts folded into the chapter before, as pictures. */
    QList<int64_t> folded() const { return m_folded; }

    /** The dvdauthor time "HH:MM:SS.hh" of picture's start, rounded up to the hundredth so that it
     *  never falls before the picture. */
    QString cellTime(int64_t picture) const;
    /** cellTime of each of pictures, joined by ", "; the first ten, then "and N more". */
    QString cellTimes(const QList<int64_t> &pictures) const;

    /** The picture a time falls in: the nearest one (negative times count as 0). */
    static int64_t pictureAt(int64_t timeUs, int32_t fr, int32_t ft);
    /** The shortest navigation unit in pictures: 0.4 s or longer. */
    static int minimumUnitPictures(int32_t fr, int32_t ft);

private:
    int32_t m_fr = 25;
    int32_t m_ft = 1;
    QList<int64_t> m_starts;
    QList<int> m_discChapters;
    QList<int64_t> m_leftOut;
    QList<int64_t> m_folded;
};
