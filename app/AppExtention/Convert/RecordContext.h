#pragma once

// What a record of the editing project may ask of the project it belongs to, without reaching
// up into the window: the disc, the style records, the disc-wide settings, the package path, and
// a redraw of what shows the records. The project makes one, puts it on its editing disc (for the
// drawing hooks that see only the disc) and hands it to each title and style record that joins
// it; a record holds it weakly, so a record that outlives its project asks nothing.
//
// Copies of the project (production's, the preview's) are made through the archive and carry no
// context: what they need they carry themselves.
//
// Threads: the answers are the main thread's (the project is edited there); redrawLater may be
// asked from any thread and always runs later on the main thread.

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Convert/TempEditData.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <memory>

class RecordContext : public QObject
{
public:
    ~RecordContext() override;

    // The context disc carries; null for a disc without one (a copy, or one no project edits).
    // The thread that uses the disc.
    static std::shared_ptr<RecordContext> of(const DVDLibrary &disc);
    // Puts context on disc (null takes it off). The thread that uses the disc.
    static void installOn(DVDLibrary &disc, const std::shared_ptr<RecordContext> &context);

    // The project's editing disc; null once the project is gone. Main thread.
    virtual DVDLibraryRef disc() const = 0;
    // Every style record of the project, in the order they were added. Main thread.
    virtual TempEditDataList styleRecords() const = 0;
    // The disc-wide menu look. Main thread.
    virtual TempDvdDataRef discSettings() const = 0;
    // The open package, empty while the project has no file. Main thread.
    virtual QString packagePath() const = 0;
    // Asks what shows the records (the menu canvas) to redraw, once, later on the main thread;
    // requests made before it runs collapse into one. Any thread.
    virtual void redrawLater() = 0;
    // redrawLater for a change that shows on item alone (a record's new look of its element):
    // what shows the elements may redraw that one. Any thread.
    virtual void redrawItemLater(const std::shared_ptr<DVDMenuItem> &item)
    {
        (void)item;
        redrawLater();
    }
    // A still made for record behind the person's back (a title element's frame of its clip)
    // becomes its still: the project writes it, as no edit of the person's, and the record shows
    // it on its element. This base writes the record itself. Main thread.
    virtual void takeTitleStill(const std::shared_ptr<TempEditData> &record, const QImage &still);

    // What record answers to: its project's context, or for a record of no project (a copy,
    // records being built) one that answers nothing and lets the record write itself. Main
    // thread.
    static std::shared_ptr<RecordContext> ofRecord(const TempEditData &record);
};

using RecordContextRef = std::shared_ptr<RecordContext>;
