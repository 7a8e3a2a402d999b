#pragma once

// Draws the menu canvas's lower layer (see CanvasBgView) off the main thread. The canvas takes on
// the main thread a snapshot of what the layer shows, values only: the canvas's geometry, the
// page's background picture, and for each item drawn what its picture is made of (or the picture
// itself), its frame, turn and shadow. The builder draws it into a picture of the canvas on a job
// of the application's runner and hands the picture back to the main thread. One job at a time:
// a snapshot that comes while one is drawn waits, and supersedes any that waited before it; the
// job being drawn is told to stop, and its result is dropped. A builder destroyed meanwhile
// cancels its job, which ends on its own at its next item; what it made is dropped.
//
// Between jobs the builder keeps the casts of the items' shadows and the pictures made last, which
// the jobs use one after another: a page of titles of one frame and size blurs one shadow, and
// titles that show the same (a frame over black while their thumbnails come) share one picture.
//
// Threads: every member function on the main thread, which the owner lives on; the drawing on the
// job's thread.

#include "Platterkit/model/DLShadow.h"
#include "Platterkit/render/MenuElementRenderer.h"
#include "app/AppExtention/Function/JobRunner.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QTransform>
#include <functional>
#include <memory>
#include <optional>

namespace Platterkit::render {
class ShadowCache;
}

class CanvasLayerBuilder : public QObject
{
    Q_OBJECT
public:
    // The canvas under the items: its margin, the page and the page's background picture.
    struct Ground
    {
        // The canvas in its own (logical) pixels, and menu points to them.
        QRect canvasRect;
        QTransform transform;
        QRectF pageRect;
        QImage background;
        qint64 backgroundMode = 0;
        QRectF backgroundPart;
    };
    struct Item
    {
        Platterkit::render::ElementPictureParts parts;
        QRectF frame;
        double rotation = 0.0;
        DLShadow shadow;
    };
    struct Snapshot
    {
        // The layer's pixels and their ratio to the canvas's.
        QSize pixels;
        qreal pixelRatio = 1.0;
        Ground ground;
        // The layer drawn before, drawn again inside region alone; null to draw the whole layer.
        QImage base;
        QRegion region;
        // The items drawn, in painting order.
        QList<Item> items;
        // A whole layer also hands back the layer as it was before the item of this index was
        // drawn (Result::below); -1 for none.
        qsizetype belowItem = -1;
    };
    struct Result
    {
        QImage layer;
        // The layer under Snapshot::belowItem; null without one.
        QImage below;
        int itemsDrawn = 0;
        int picturesMade = 0;
        // Of the casts kept between jobs.
        int shadowsMade = 0;
        qint64 shadowBytes = 0;
        // Of the item pictures kept between jobs.
        qint64 pictureBytes = 0;
        bool offMainThread = false;
    };

    // delivered runs on the main thread with the layer of the latest snapshot, unless a later one
    // or cancel() came first.
    explicit CanvasLayerBuilder(std::function<void(const Result &)> delivered,
                                QObject *parent = nullptr);
    ~CanvasLayerBuilder() override;

    // Draws snapshot once the job before it, if any, has ended.
    void build(Snapshot snapshot);
    // Drops the snapshot waiting and the result of the job being drawn.
    void cancel();
    // A snapshot is being drawn or waits to be.
    bool isBuilding() const { return m_running || m_next.has_value(); }
    // Jobs that delivered a layer drawn on another thread than the main one, since creation.
    int buildsOffMainThread() const { return m_buildsOffMainThread; }
    // Of the casts the jobs keep, as the last job ended.
    int shadowsMade() const { return m_shadowsMade; }
    qint64 shadowBytes() const { return m_shadowBytes; }
    // Bytes of the item pictures the jobs keep, as the last job ended.
    qint64 pictureBytes() const { return m_pictureBytes; }

    // The canvas's margin, its black page and the page's background picture, with the painter
    // left clipped to the page and in menu points, as the layer starts; the canvas paints its
    // ground so too when it has no layer.
    static void paintGround(QPainter &painter, const Ground &ground);
    // Antialiased, smooth, in menu points and clipped to the page: as every item is drawn.
    static void beginPageItems(QPainter &painter, const Ground &ground);

    // What the jobs keep between them; they hand it on one to the next.
    struct Kept;

    // Draws snapshot with what kept holds, on the calling thread; a null picture once stop says
    // so (checked before each item).
    static Result draw(const Snapshot &snapshot, Kept &kept, const std::function<bool()> &stop);

private:
    void start(Snapshot snapshot);
    void ended(quint64 generation, const std::optional<Result> &result);

    std::function<void(const Result &)> m_delivered;
    std::shared_ptr<Kept> m_kept;
    Discwright::JobToken m_job;
    bool m_running = false;
    std::optional<Snapshot> m_next;
    quint64 m_generation = 0;
    // The generation whose result is wanted; a cancelled one is not.
    quint64 m_wanted = 0;
    int m_buildsOffMainThread = 0;
    int m_shadowsMade = 0;
    qint64 m_shadowBytes = 0;
    qint64 m_pictureBytes = 0;
};
