#pragma once

// A page drawn again and again at moving times (a menu video being encoded): what cannot change
// between frames is drawn once and kept, so that each frame only draws what moves.

#include <QImage>
#include <QtGlobal>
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
 * where still elements above a moving one overlap each other with partly transparent edges may a
 * channel differ by a unit of rounding. A page with nothing moving gives the same picture (the same
 * shared pixels) at every time.
 *
 * One thread at a time (the encoder's); the page's elements guard what they share with the window.
 * The pictures of the moving elements are made on threads of their own, one each. Once two frames
 * were asked for, the pictures of the frame one step further are started before imageAtTime
 * returns, so that they are made while the frame is encoded; a frame at another time waits for
 * them and makes its own. Before the caller touches the moving elements itself (their time, their
 * queues) it calls settle(); the destructor settles too.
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
    // Whether the page draws nothing that moves (known after the first frame).
    bool isStill() const { return m_prepared && m_steps.empty(); }

    // Whether an element's picture follows the time: a title picture of a title that plays (no
    // still of its own). Text, buttons and still title pictures do not.
    static bool elementMoves(DVDMenuItem &item);

private:
    // One moving element (the background when item is null) and the still layer drawn above it.
    struct Step
    {
        std::shared_ptr<DVDMenuItem> item;
        QImage stillAbove;
    };

    void prepare(qint64 timeUs);

    std::shared_ptr<DVDMenu> m_page;
    bool m_prepared = false;
    QImage m_base;
    std::vector<Step> m_steps;
    // The time of the frame before (-1: none yet), and the pictures of m_steps started for the
    // frame at m_aheadTimeUs (-1: none).
    qint64 m_lastTimeUs = -1;
    qint64 m_aheadTimeUs = -1;
    std::vector<std::future<QImage>> m_ahead;
};

} // namespace Platterkit::render
