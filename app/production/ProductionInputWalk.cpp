/*
 * Builds the first half of a production copy over several turns of the main thread. begin reads
 * the project through the read callback, lists its parts and notes the change generation. Each
 * step encodes parts ahead into a KeyedArchiver::Later until its slice is used up. The step that
 * finds no part left calls finish, which archives the rest along with what was walked and keeps
 * the result for takeResult. If the generation moves, the walk is thrown away and begins again.
 */
#include "app/production/ProductionInputWalk.h"

#include "app/production/ProductionLog.h"
#include "platform/MainThread.h"

#include <QElapsedTimer>
#include <utility>

ProductionInputWalk::ProductionInputWalk(std::function<Source()> read,
                                         std::function<quint64()> generation,
                                         std::chrono::milliseconds slice)
    : m_read(std::move(read))
    , m_generation(std::move(generation))
    , m_slice(slice)
{}

ProductionInputWalk::~ProductionInputWalk() = default;

void ProductionInputWalk::begin()
{
    // A missing read callback gives an empty Source, and a Source without a disc gives no parts,
    // so the first step goes straight to finish.
    m_source = m_read ? m_read() : Source{};
    m_parts
        = m_source.dvd ? ProductionInput::partsOf(*m_source.dvd, m_source.records) : ObjectList();
    m_next = 0;
    // Without a generation callback the start is 0 and walk never compares it, so such a walk
    // never restarts.
    m_startGeneration = m_generation ? m_generation() : 0;
    m_walked = std::make_unique<platform::KeyedArchiver::Later>();
}

void ProductionInputWalk::finish()
{
    m_result = ProductionInput::archive(*m_walked,
                                        m_source.dvd,
                                        m_source.records,
                                        m_source.settings,
                                        m_source.packagePath,
                                        &m_error);
    // The walk's records are let go here; the archive holds what it needs of them.
    m_walked.reset();
    m_parts.clear();
    m_source = Source{};
    m_done = true;
}

bool ProductionInputWalk::step()
{
    DW_ASSERT_MAIN_THREAD(return true);
    if (m_done)
        return true;
    ++m_steps;
    return walk(true);
}

void ProductionInputWalk::finishNow()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_done)
        walk(false);
}

bool ProductionInputWalk::walk(bool mayPause)
{
    // The generation is checked once per step, not inside the loop, and a change discards
    // everything walked so far.
    if (m_walked && m_generation && m_generation() != m_startGeneration) {
        ++m_restarts;
        qCDebug(Discwright::lcProduction)
            << "the project changed while it was copied; the copy begins again";
        m_walked.reset();
    }
    if (!m_walked)
        begin();
    // A project that kept changing is copied in this step, whole.
    const bool sliced = mayPause && m_restarts < kMostRestarts;
    QElapsedTimer clock;
    clock.start();
    while (m_next < m_parts.size()) {
        // One part is encoded before the clock is read, so a step moves on even when one part
        // takes longer than a slice.
        m_walked->encodeAhead(m_parts[m_next++]);
        if (sliced && clock.elapsed() >= m_slice.count())
            return false;
    }
    finish();
    return true;
}

std::optional<ProductionInput::Archived> ProductionInputWalk::takeResult(QString *error)
{
    DW_ASSERT_MAIN_THREAD(return std::nullopt);
    if (!m_done) {
        if (error)
            *error = QStringLiteral("the copy of the project is not made yet");
        return std::nullopt;
    }
    if (!m_result && error)
        *error = m_error;
    // exchange leaves nullopt behind, so a second call gets nothing.
    return std::exchange(m_result, std::nullopt);
}
