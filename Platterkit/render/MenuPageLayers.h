#pragma once

// A page drawn again and again at moving times (a menu video being encoded): what cannot change
// between frames is drawn once and kept, so that each frame only draws what moves.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QtGlobal>
#include <deque>
#include <future>
#include <memory>
#include <vector>

class DVDMenu;
class DVDMenuItem;

namespace Platterkit::render {

/**
 * The layers of one page, in the order pageImageAtTime draws it: the black canvas with every
 * element up to the first moving one, already drawn; then, in turn, each moving element (a title
 * picture that plays its title, or the custom background drawer) and the run of still elements
 * above it, kept as one transparent picture laid over the frame.
 *
 * The layers are made on the first frame asked for and kept: the page must not be edited while
 * they are in use (a production draws its own copy). A frame is pageImageAtTime's picture; only
 * along the edges of a moving picture, and where still elements above a moving one overlap each
 * other with partly transparent edges, may a channel differ by a unit of rounding. A page with nothing moving gives the same picture (the same
 * shared pixels) at every time.
 *
 * One thread at a time (the encoder's); the page's elements guard what they share with the window.
 * The pictures of the moving elements are made on threads of their own, one each, in the order
 * of the frames. Once two frames were asked for, the pictures of the next few frames at the same
 * step are started before imageAtTime returns, so that they are made while earlier frames are
 * laid and encoded; a frame at another time drops them and makes its own. An encoder's frame
 * clock truncated to whole microseconds steps unevenly (at 29.97 frames a second by 33366 or
 * 33367 us): given the clock (setFrameClock), the frames made ahead are the clock's next ones. A
 * picture that lands upright and without a shadow is also drawn at its place on its element's
 * thread, so that laying the frame is a copy. Before the caller touches the moving elements itself
 * (their time, their queues) it calls settle(); the destructor settles too.
 */
class MenuPageLayers
{
public:
    explicit MenuPageLayers(std::shared_ptr<DVDMenu> page);
    ~MenuPageLayers();
    MenuPageLayers(const MenuPageLayers &) = delete;
    MenuPageLayers &operator=(const MenuPageLayers &) = delete;

    // The page at timeUs; a null image when the page has no bitmap size.
    QImage imageAtTime(qint64 timeUs);
    // Waits for the pictures made ahead and drops them: the elements are the caller's again.
    void settle();
    // The frame clock of the times imageAtTime is asked for: frameRate / frameTime frames a second,
    // frame n at n x frameTime x 1000000 / frameRate us, truncated (as the encoder reckons them).
    // Without one (0), the frames made ahead step as the last two frames asked did: missed at
    // each uneven step, they are dropped and the elements are asked for an earlier time than the
    // one they drew last (a title picture decoding its clip seeks back for it).
    void setFrameClock(qint64 frameRate, qint64 frameTime);
    // Whether the page draws nothing that moves (known after the first frame).
    bool isStill() const { return m_prepared && m_steps.empty(); }

    // Whether an element's picture follows the time: a title picture of a title that plays (no
    // still of its own). Text, buttons and still title pictures do not.
    static bool elementMoves(DVDMenuItem &item);

private:
    // One moving element (the background when item is null) and the still layer drawn above it,
    // with the parts of that layer that are not transparent.
    struct Step
    {
        std::shared_ptr<DVDMenuItem> item;
        QImage stillAbove;
        std::vector<QRect> stillAboveParts;
    };
    // A moving element's picture for one frame: drawn where it lands (sprite at its top left
    // corner), or, when it cannot be drawn apart, as the element gave it.
    struct Picture
    {
        QImage sprite;
        QPoint at;
        QImage picture;
    };
    // The pictures of one frame, one per step (none for the background).
    struct Frame
    {
        qint64 timeUs = 0;
        std::vector<std::future<Picture>> pictures;
    };
    class ElementThread;

    void prepare(qint64 timeUs);
    Frame start(qint64 timeUs);
    // The time of the frame after the one at timeUs: the clock's next, or timeUs + gap off it.
    qint64 nextFrameTime(qint64 timeUs, qint64 gap) const;

    std::shared_ptr<DVDMenu> m_page;
    bool m_prepared = false;
    QImage m_base;
    std::vector<Step> m_steps;
    std::vector<std::unique_ptr<ElementThread>> m_threads; // one per step; null for the background
    // The frame clock (0: none).
    qint64 m_frameRate = 0;
    qint64 m_frameTime = 0;
    // The time of the frame before (-1: none yet), and the frames started ahead, in time order.
    qint64 m_lastTimeUs = -1;
    std::deque<Frame> m_ahead;
};

} // namespace Platterkit::render
