#pragma once

#include "app/production/ProductionInput.h"

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The first half of a production copy (ProductionInput::archive) walked a slice at a time, each
// step in a turn of the event loop of its own: the walk of a project of a thousand titles holds
// the thread a few tenths of a second, which a window opening on it must not wait for. Each step
// walks parts of the project (ProductionInput::partsOf) ahead of the rest for about a slice's
// time; the step that finds none left walks the rest and ends.
//
// The copy is the project as it was at one moment: an edit of the project's own ends the walk
// before it is made (finishNow, from EditingProject::aboutToChange), and a step that finds the
// project changed otherwise since the walk began (its change generation moved: a record's new
// look, an editor's change noted afterwards) starts the walk again from the project as it is
// then. After kMostRestarts of these, a step walks the whole project at once, as archive does,
// so that a project that keeps changing is still copied.
//
// Main thread only, as the project it reads.
class ProductionInputWalk
{
public:
    // What the copy is made of, read from the project when the walk begins.
    struct Source
    {
        DVDLibraryRef dvd;
        TempEditDataList records;
        TempDvdDataRef settings;
        QString packagePath;
    };
    static constexpr std::chrono::milliseconds kSlice{20};
    static constexpr int kMostRestarts = 3;

    // read answers the project's objects now; generation its change generation.
    ProductionInputWalk(std::function<Source()> read,
                        std::function<quint64()> generation,
                        std::chrono::milliseconds slice = kSlice);
    ~ProductionInputWalk();
    ProductionInputWalk(const ProductionInputWalk &) = delete;
    ProductionInputWalk &operator=(const ProductionInputWalk &) = delete;

    // Walks on: true once the walk has ended (now or before), and takeResult holds the copy.
    bool step();
    // Walks what is left at once and ends: the project is about to be edited, and the copy is
    // the project as it was until now.
    void finishNow();
    // The first half of the copy; nullopt, with *error set, when the project cannot be archived
    // or the walk has not ended. Once.
    std::optional<ProductionInput::Archived> takeResult(QString *error = nullptr);
    // How often the walk began again because the project changed.
    int restarts() const { return m_restarts; }
    // The steps taken so far.
    int steps() const { return m_steps; }

private:
    void begin();
    // Walks on for a slice (when it may pause there) or to the end; true once ended.
    bool walk(bool mayPause);
    void finish();

    std::function<Source()> m_read;
    std::function<quint64()> m_generation;
    std::chrono::milliseconds m_slice;
    Source m_source;
    ObjectList m_parts;
    qsizetype m_next = 0;
    quint64 m_startGeneration = 0;
    std::unique_ptr<platform::KeyedArchiver::Later> m_walked;
    std::optional<ProductionInput::Archived> m_result;
    QString m_error;
    bool m_done = false;
    int m_restarts = 0;
    int m_steps = 0;
};
