/*
 * Ties the preview's display, seek bar, time label and four buttons to a DVDPlayer in preview
 * mode. The player gets its disc in one of three ways: at once from the plain source, from
 * PreviewDiscMaker after prepare, or after prepareInSteps' steps. Each disc taken out of the
 * player passes to PreviewDiscMaker::letGo. Each new frame and each action ends in
 * flushPlayerProgress, which redraws the bar, the time, the play icon and the buttons.
 */
#include "app/PreviewWindow/PreviewViewController.h"

#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppTheme/ThemeArt.h"
#include "app/PreviewWindow/PreviewDiscMaker.h"
#include "app/PreviewWindow/PreviewDisplayView.h"
#include "app/PreviewWindow/PreviewProgressView.h"
#include "app/PreviewWindow/PreviousProgressBarBgView.h"
#include "app/production/DVDPlayer.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// Player times are in microseconds; this turns them into seconds for the time strings.
constexpr double kSecondUs = 1000000.0;

} // namespace

// Delegates with an empty preparation, so updatePlayerMovie finds neither prepare nor
// prepareInSteps and falls back to m_discSource.
PreviewViewController::PreviewViewController(DiscSource discSource, QWidget *parent)
    : PreviewViewController(DiscPreparation{}, parent)
{
    m_discSource = std::move(discSource);
}

PreviewViewController::PreviewViewController(DiscPreparation discPreparation, QWidget *parent)
    : QObject(parent)
    , m_discPreparation(std::move(discPreparation))
    , m_player(std::make_unique<DVDPlayer>())
{
    DW_ASSERT_MAIN_THREAD();
    // As delegate, this controller gets imageDidFlushInPlayer on every new frame; the destructor
    // clears it before the player is emptied.
    m_player->setDelegate(this);
    m_player->setIsPreview(true);

    m_view = new QWidget(parent);
    m_view->setObjectName(QStringLiteral("previewView"));
    m_displayView = new PreviewDisplayView(m_view);
    m_displayView->setPlayer(m_player.get());
    auto *controls = new PreviousProgressBarBgView(m_view);
    m_progressView = new PreviewProgressView(controls);
    m_progressView->setDelegate(this);
    const auto button = [&](const char *name, const char *tip) {
        auto *b = new QPushButton(controls);
        b->setObjectName(QString::fromUtf8(name));
        b->setToolTip(text(tip));
        b->setFlat(true);
        b->setIconSize(QSize(24, 24));
        return b;
    };
    m_backwardButton = button("backwardButton", "Previous");
    m_backwardButton->setIcon(
        QPixmap::fromImage(AppTheme::ThemeArt::imageNamed("preview_action_previous")));
    m_playButton = button("playButton", "Play");
    m_forwardButton = button("forwardButton", "Next");
    m_forwardButton->setIcon(
        QPixmap::fromImage(AppTheme::ThemeArt::imageNamed("preview_action_next")));
    m_menuButton = button("menuButton", "Menu");
    m_menuButton->setText(text("Menu"));
    m_timeLabel = new QLabel(controls);
    m_timeLabel->setObjectName(QStringLiteral("timeLabel"));
    m_timeLabel->setStyleSheet(QStringLiteral("color: rgb(230, 230, 230);"));

    auto *row = new QHBoxLayout(controls);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(m_backwardButton);
    row->addWidget(m_playButton);
    row->addWidget(m_forwardButton);
    row->addWidget(m_progressView, 1);
    row->addWidget(m_timeLabel);
    row->addWidget(m_menuButton);
    auto *column = new QVBoxLayout(m_view);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_displayView, 1);
    column->addWidget(controls);

    connect(m_playButton, &QPushButton::clicked, this, [this] { playPauseAction(); });
    connect(m_backwardButton, &QPushButton::clicked, this, [this] { backwardAction(); });
    connect(m_forwardButton, &QPushButton::clicked, this, [this] { forwardAction(); });
    connect(m_menuButton, &QPushButton::clicked, this, [this] { openMenuAction(); });
    m_discMaker = new PreviewDiscMaker(this);
    // Paints the controls once for the still empty player, so the bar, the time and the play icon
    // show before any disc.
    flushPlayerProgress();
}

PreviewViewController::~PreviewViewController()
{
    // Order matters: the pending request is cancelled first so its done never runs into a
    // controller being torn down, and the delegate and display are detached before the disc is
    // taken out and let go on a job's thread.
    m_discMaker->cancel();
    m_player->setDelegate(nullptr);
    m_displayView->setPlayer(nullptr);
    m_player->pause();
    DVDLibraryRef disc = m_player->dvd();
    m_player->clearPlayer();
    PreviewDiscMaker::letGo(std::move(disc));
}

bool PreviewViewController::isPreparingDisc() const
{
    return m_discMaker->isBusy();
}

void PreviewViewController::updatePlayerMovie()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The old request and the old disc both go before the new one is asked for, so a done still
    // pending cannot put a stale copy in the player.
    m_discMaker->cancel();
    DVDLibraryRef previous = m_player->dvd();
    m_player->clearPlayer();
    PreviewDiscMaker::letGo(std::move(previous));
    // Runs only for the latest request, after the disc maker's finish; seek and refresh come again
    // here because readyToPlay's own seek(0) ran against the cleared player.
    const auto started = [this](DVDLibraryRef disc) {
        startDisc(disc);
        seek(0);
        refreshButtons();
    };
    if (m_discPreparation.prepareInSteps) {
        // prepareInSteps may answer no steps: the player then gets no disc, as with an empty
        // prepare result.
        if (auto steps = m_discPreparation.prepareInSteps()) {
            m_discMaker->requestInSteps(std::move(steps), started);
            return;
        }
        startDisc(nullptr);
        return;
    }
    if (!m_discPreparation.prepare) {
        // With neither preparation set, the plain source makes the disc now on this thread; with
        // no source either, the player gets null.
        startDisc(m_discSource ? m_discSource() : nullptr);
        return;
    }
    auto make = m_discPreparation.prepare();
    if (!make) {
        startDisc(nullptr);
        return;
    }
    m_discMaker->request(std::move(make), started);
}

void PreviewViewController::startDisc(const DVDLibraryRef &disc)
{
    m_player->setDvd(disc);
    m_player->playDVDItem(nullptr);
}

void PreviewViewController::readyToPlay()
{
    m_player->stop();
    // With a disc made on a job, startDisc runs later, so the seek and flush below act on the
    // cleared player and the started callback repeats them.
    updatePlayerMovie();
    seek(0);
    refreshButtons();
    flushPlayerProgress();
}

void PreviewViewController::play()
{
    readyToPlay();
    m_player->play();
}

void PreviewViewController::stop()
{
    m_player->stop();
    seek(0);
    refreshButtons();
}

void PreviewViewController::clearPlayer()
{
    // A disc still being made is not wanted once the window has closed.
    m_discMaker->cancel();
    m_player->stop();
    m_player->seek(0);
    m_progressView->setCurrentTime(0);
    DVDLibraryRef disc = m_player->dvd();
    m_player->clearPlayer();
    PreviewDiscMaker::letGo(std::move(disc));
    refreshButtons();
    flushPlayerProgress();
}

void PreviewViewController::seek(int64_t timeUs)
{
    m_player->seek(timeUs);
    flushPlayerProgress();
}

void PreviewViewController::playPauseAction()
{
    // Toggles on the player's own state; flushPlayerProgress then swaps the icon and tooltip to
    // match.
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    flushPlayerProgress();
}

void PreviewViewController::backwardAction()
{
    m_player->playPrevious();
    refreshButtons();
}

void PreviewViewController::forwardAction()
{
    m_player->playNext();
    refreshButtons();
}

void PreviewViewController::openMenuAction()
{
    m_player->playMenu();
    flushPlayerProgress();
}

void PreviewViewController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    flushPlayerProgress();
}

void PreviewViewController::flushPlayerProgress()
{
    DW_ASSERT_MAIN_THREAD(return );
    const int64_t duration = m_player->duration();
    m_progressView->setDuration(duration);
    // The bar's time is clamped to the duration, so with no disc (duration 0) the bar shows 0.
    m_progressView->setCurrentTime(std::min(m_player->currentTime(), duration));
    m_progressView->update();
    m_timeLabel->setText(playTimeString());
    const bool playing = m_player->isPlay();
    m_playButton->setIcon(QPixmap::fromImage(AppTheme::ThemeArt::imageNamed(playPauseImageName())));
    m_playButton->setToolTip(playing ? text("Pause") : text("Play"));
    refreshButtons();
    m_displayView->update();
}

QString PreviewViewController::playTimeString() const
{
    // Example: a bar at 75,500,000 µs of 3,600,000,000 µs gives 75.5 s and 3600 s for the two time
    // strings.
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(double(m_progressView->currentTime()) / kSecondUs),
        CommonFunction::timeStrFromSecond(double(m_progressView->duration()) / kSecondUs));
}

QString PreviewViewController::playPauseImageName() const
{
    return m_player->isPlay() ? QStringLiteral("preview_action_pause")
                              : QStringLiteral("preview_action_play");
}

void PreviewViewController::refreshButtons()
{
    // The four enable answers are constant true as written, so every button stays enabled.
    m_playButton->setEnabled(playButtonEnable());
    m_backwardButton->setEnabled(backwardButtonEnable());
    m_forwardButton->setEnabled(forwardButtonEnable());
    m_menuButton->setEnabled(menuButtonEnable());
}
