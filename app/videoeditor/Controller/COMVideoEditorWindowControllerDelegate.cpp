// The editor as its player's and its timeline's delegate: the player reports a new frame, and the
// timeline reads and replaces the clip's trims, seeks and pauses the player and asks for the
// refreshes after a change of selection or of a trim. Main thread only, as the editor.

#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "app/videoeditor/View/COMVEPlayerDisplayView.h"
#include "app/videoeditor/View/COMVEProgressBarView.h"
#include "platform/MainThread.h"

#include <algorithm>

using namespace COMVEProgressBarGeometry;

// --- The timeline's trims -------------------------------------------------------------------------

MovieTrimItemList COMVideoEditorWindowController::trimArray() const
{
    return m_values.trimArray();
}

void COMVideoEditorWindowController::setTrimArray(const MovieTrimItemList &trims)
{
    DW_ASSERT_MAIN_THREAD();
    if (editClip([&] { return m_values.setTrimArray(trims); }))
        m_window->progressBar->update();
}

// --- The player -----------------------------------------------------------------------------------

void COMVideoEditorWindowController::seek(int64_t t)
{
    m_player->seek(t);
}

void COMVideoEditorWindowController::pause()
{
    m_player->pause();
}

void COMVideoEditorWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    flushPlayerProgress();
}

// --- Refreshes ------------------------------------------------------------------------------------

void COMVideoEditorWindowController::flushPlayerProgress()
{
    const int64_t duration = m_player->duration();
    m_window->progressBar->setDuration(duration);
    m_window->progressBar->setCurrentTime(std::min(m_player->currentTime(), duration));
    m_window->progressBar->update();
    emit progressChanged();
    emit playerStatusChanged();
    m_window->display->frameDidChange();
}

void COMVideoEditorWindowController::flushProgressTimeLabel()
{
    emit selectedTimesChanged();
    if (m_window->progressBar->selectedTrimIndex() >= trimArray().size())
        m_window->progressBar->setSelectedTrimIndex(kNoSelection);
    m_window->progressBar->update();
}
