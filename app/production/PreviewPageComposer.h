#pragma once

#include "Reelsmith/imaging/Image.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/production/DVDMenuVideo.h"

#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace Discwright {

/**
 * Draws the pictures of a menu page that the preview plays, one at a time, as jobs of the
 * application's job runner, so that a page of many elements never holds the window's thread. A
 * request made while a picture is being drawn waits; a later one replaces it, so only the newest
 * time is drawn next and its done is the only one that runs. Each done runs on the main thread with
 * the page's picture at the time asked (a null image for a page without a picture).
 *
 * A page draws its moving title pictures as the production draws them, each title keeping its
 * clip's decoders open from frame to frame. That is fine for the few titles of a page made from a
 * template; a page of hundreds would open hundreds of decoders at once, and take seconds a frame.
 * When more than kMostMovingElements elements move, each of them keeps one picture instead: its
 * title's thumbnail, as the page list shows the page. A thumbnail the project had made costs
 * nothing; one that must be decoded is made with its clip's decoders released right after, one
 * at a time, so that at most one title has decoders open. A picture spends a bounded time making
 * them and leaves out the elements still waiting, which fill in over the next pictures. A page
 * with a moving background keeps it moving.
 *
 * Owned by the page's clip in the player. Main thread only (request, cancel, the destructor); the
 * drawing runs on the job's thread, one job at a time, on the page the preview owns (its production
 * copy, which nothing edits while the preview plays).
 */
class PreviewPageComposer
{
public:
    // More moving elements than this keep one picture each (see the class comment).
    static constexpr int kMostMovingElements = 16;

    using Done = std::function<void(const Reelsmith::imaging::Image &)>;

    // receiver: the QObject whose life bounds the deliveries (the clip that owns the composer).
    PreviewPageComposer(DVDMenuVideoRef video, QObject *receiver);
    // Cancels the picture being drawn; its done never runs.
    ~PreviewPageComposer();
    PreviewPageComposer(const PreviewPageComposer &) = delete;
    PreviewPageComposer &operator=(const PreviewPageComposer &) = delete;

    // Draws the page at timeUs and hands it to done, on the main thread, later.
    void request(int64_t timeUs, Done done);
    // Drops the request that waits and the one being drawn: neither done runs.
    void cancel();
    // A picture is being drawn or waits to be.
    bool isBusy() const { return m_running || m_waiting.has_value(); }

    // Pictures drawn so far (for the tests).
    int composedCount() const { return m_composed; }
    // Whether the moving elements keep one picture each; known after the first picture.
    bool keepsElementsStill() const;
    // The elements whose picture is not made yet (0 until the first picture).
    int stillsToMake() const;

private:
    struct Page;
    struct Waiting
    {
        int64_t timeUs = 0;
        Done done;
    };

    void start(Waiting next);
    void finished(uint64_t generation, Reelsmith::imaging::Image picture);

    std::shared_ptr<Page> m_page;
    QPointer<QObject> m_receiver;
    // This composer while it lives; the deliveries hold it. Main thread only.
    std::shared_ptr<PreviewPageComposer *> m_self;
    JobToken m_job;
    bool m_running = false;
    std::optional<Waiting> m_waiting;
    Done m_done;
    uint64_t m_generation = 0;
    int m_composed = 0;
};

} // namespace Discwright
