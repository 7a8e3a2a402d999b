#pragma once

#include "Platterkit/model/DVDLibrary.h"
#include "Reelsmith/player/LMMoviePlayerDelegate.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class DVDPlayer;
class PreviewDiscMaker;
class PreviewDisplayView;
class PreviewProgressView;
class QLabel;
class QPushButton;
class QWidget;

// The preview's controls and its player: the simulated DVD player plays a fresh production copy
// of the disc each time the window opens (the source given at creation, prepareDVDObj in the
// program), the display shows its pictures, the seek bar and the time follow every new frame, and
// play/pause, previous, next and menu go to the player. A source in two halves has its second
// half (the copy's clips opening again) made on a thread of its own: the window opens at once and
// the disc starts playing when it is there.
//
// Owned by the preview window controller, with its view. Main thread only; the player tells it of
// new frames on the main thread.
class PreviewViewController : public QObject, public LMMoviePlayerDelegate
{
    Q_OBJECT
public:
    // Makes the disc at once, on the main thread.
    using DiscSource = std::function<DVDLibraryRef()>;
    // prepare runs on the main thread and reads what it must of the windows' objects; the
    // function it returns (null: no disc) makes the disc on another thread.
    struct DiscPreparation
    {
        using Prepare = std::function<std::function<DVDLibraryRef()>()>;
        using PrepareInSteps
            = std::function<std::function<std::optional<std::function<DVDLibraryRef()>>()>()>;
        DiscPreparation(Prepare prepare = {}, PrepareInSteps prepareInSteps = {})
            : prepare(std::move(prepare))
            , prepareInSteps(std::move(prepareInSteps))
        {}
        Prepare prepare;
        // In place of prepare when set: the first half in steps, one a turn of the event loop
        // (PreviewDiscMaker::Steps), for a first half too long for one turn.
        PrepareInSteps prepareInSteps;
    };

    PreviewViewController(DiscSource discSource, QWidget *parent);
    PreviewViewController(DiscPreparation discPreparation, QWidget *parent);
    ~PreviewViewController() override;

    // A disc asked for by updatePlayerMovie is still being made.
    bool isPreparingDisc() const;

    QWidget *view() const { return m_view; }
    DVDPlayer *player() const { return m_player.get(); }
    PreviewDisplayView *displayView() const { return m_displayView; }
    PreviewProgressView *progressView() const { return m_progressView; }
    QPushButton *playButton() const { return m_playButton; }
    QPushButton *backwardButton() const { return m_backwardButton; }
    QPushButton *forwardButton() const { return m_forwardButton; }
    QPushButton *menuButton() const { return m_menuButton; }
    QLabel *timeLabel() const { return m_timeLabel; }

    // A new production copy in the player, started at the disc's beginning; with a source in two
    // halves, once its second half has run.
    void updatePlayerMovie();
    // Stops, takes a new copy, seeks to 0 and refreshes the controls.
    void readyToPlay();
    void play();
    void stop();
    // Stops and empties the player: no disc, no clips, no sound.
    void clearPlayer();
    void seek(int64_t timeUs);

    void playPauseAction();
    void backwardAction();
    void forwardAction();
    void openMenuAction();

    void imageDidFlushInPlayer(LMMoviePlayer *player) override;
    void flushPlayerProgress();

    // Two "%02d:%02d:%02d" times, the bar's time and its duration, joined by "/".
    QString playTimeString() const;
    QString playPauseImageName() const;
    bool playButtonEnable() const { return true; }
    bool backwardButtonEnable() const { return true; }
    bool forwardButtonEnable() const { return true; }
    bool menuButtonEnable() const { return true; }

private:
    void refreshButtons();
    void startDisc(const DVDLibraryRef &disc);

    DiscSource m_discSource;
    DiscPreparation m_discPreparation;
    PreviewDiscMaker *m_discMaker = nullptr;
    std::unique_ptr<DVDPlayer> m_player;
    QWidget *m_view = nullptr;
    PreviewDisplayView *m_displayView = nullptr;
    PreviewProgressView *m_progressView = nullptr;
    QPushButton *m_playButton = nullptr;
    QPushButton *m_backwardButton = nullptr;
    QPushButton *m_forwardButton = nullptr;
    QPushButton *m_menuButton = nullptr;
    QLabel *m_timeLabel = nullptr;
};
