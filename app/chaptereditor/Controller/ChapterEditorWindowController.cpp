/*
 * Runs the chapter sheet: a window-modal dialog holding a list of chapter tiles, a preview player,
 * a timeline with buttons, and a smaller dialog for automatic chapters.
 * updateChapterWindowWithMedia binds a clip, its project and an alert presenter, starts a project
 * edit, places the markers and plays from 0. Every close route ends in windowWillClose, which
 * commits typed times, unbinds the clip and applies the project. Each marker write goes through
 * editMarkers, so the project records it whenever the clip's title belongs to the project. The
 * controls' state comes from getters and is refreshed by announce, which posts the change signals
 * to the main thread so they are handled after the current call returns.
 */
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"

#include "Reelsmith/LMFunctions.h"
#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/chaptereditor/Controller/ChapterMarkerRules.h"
#include "app/chaptereditor/Controller/ChapterSplit.h"
#include "app/chaptereditor/View/ChapterBackdropViews.h"
#include "app/chaptereditor/View/ChapterPlayerDisplayView.h"
#include "app/chaptereditor/View/ChapterPlayerProgressView.h"
#include "app/chaptereditor/View/ChapterSingleView.h"
#include "app/chaptereditor/View/ChapterTableView.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace ChapterMarkerRules;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

QList<qint64> showTimes(const MarkerItemList &markers)
{
    // The order of markers is kept, so times[i] belongs to markers[i]; the neighbour checks rely
    // on that order.
    QList<qint64> times;
    for (const auto &marker : markers)
        times.append(marker->markShowTime());
    return times;
}

} // namespace

ChapterEditorWindowController::ChapterEditorWindowController(MainWindowControllerInterface &main,
                                                             QWidget *parent)
    : m_main(main)
{
    DW_ASSERT_MAIN_THREAD();
    m_player = std::make_unique<MainMoviePlayer>();
    // As the delegate, the controller receives imageDidFlushInPlayer for each new frame, and that
    // call drives the timeline refresh.
    m_player->setDelegate(this);
    m_player->setIsPreview(true);
    buildWindow(parent);
    buildAutoAddWindow();
    // The display view exists only after buildWindow, so it is attached to the player last.
    m_playerDisplayView->setPlayer(m_player.get());
}

ChapterEditorWindowController::~ChapterEditorWindowController()
{
    // The delegate is cleared before clearPlayer, so no frame callback reaches a controller that
    // is being destroyed.
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    removeAllTiles();
    if (m_window) {
        // The filter is removed before the dialog is deleted, so the dialog's own destruction
        // sends no events through eventFilter.
        m_window->removeEventFilter(this);
        delete m_window;
    }
}

// --- The sheet's widgets --------------------------------------------------------------------------

void ChapterEditorWindowController::buildWindow(QWidget *parent)
{
    // The dialog is a child of parent; the check in the destructor goes through m_window, which is
    // read with data() elsewhere.
    m_window = new QDialog(parent);
    ReturnKeyGuard::install(m_window);
    m_window->setObjectName(QStringLiteral("ChapterEditorWindowController"));
    m_window->setWindowTitle(text("Chapters"));
    m_window->setWindowModality(Qt::WindowModal);
    m_window->resize(900, 560);
    m_window->installEventFilter(this);
    // finished fires for Done and for any other way the dialog closes, so windowWillClose runs on
    // every close.
    connect(m_window, &QDialog::finished, this, [this] { windowWillClose(); });

    auto *back = new ChapterEditBackView(m_window);
    auto *outer = new QVBoxLayout(m_window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(back);
    auto *main = new QHBoxLayout(back);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);

    auto *list = new ChapterListBackView(back);
    list->setFixedWidth(360);
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 2, 0);
    m_scrollArea = new QScrollArea(list);
    m_scrollArea->setObjectName(QStringLiteral("chapterScrollView"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar shows only with tiles below the view; the column follows the viewport's width.
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chapterTableView = new ChapterTableView(m_scrollArea);
    m_chapterTableView->setHost(this);
    m_scrollArea->setWidget(m_chapterTableView);
    // Not resizable: the table view sets its own height, and the scroll area scrolls it instead of
    // stretching it.
    m_scrollArea->setWidgetResizable(false);
    listLayout->addWidget(m_scrollArea);
    main->addWidget(list);

    auto *right = new QWidget(back);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    auto *playArea = new ChapterPlayAreaBackView(right);
    auto *playLayout = new QVBoxLayout(playArea);
    m_playerDisplayView = new ChapterPlayerDisplayView(playArea);
    m_playerDisplayView->setMinimumSize(320, 240);
    playLayout->addWidget(m_playerDisplayView);
    rightLayout->addWidget(playArea, 1);

    auto *controls = new ChapterPlayCtrBackView(right);
    auto *controlsLayout = new QVBoxLayout(controls);
    m_playerProgressView = new ChapterPlayerProgressView(controls);
    m_playerProgressView->setHost(this);
    connect(m_playerProgressView, &ChapterPlayerProgressView::seek, this, [this](qint64 t) {
        seek(t);
    });
    controlsLayout->addWidget(m_playerProgressView);
    auto *row = new QHBoxLayout();
    // Each button is stored in m_buttons under its object name, the key that button() and the
    // bindings below use. Click focus and no auto-default keep Tab and Return from landing on or
    // firing these buttons.
    const auto addButton = [&](const char *name, const char *title, auto action) {
        auto *button = new QPushButton(text(title), controls);
        button->setObjectName(QString::fromUtf8(name));
        button->setFocusPolicy(Qt::ClickFocus);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        m_buttons.insert(QString::fromUtf8(name), button);
        row->addWidget(button);
        return button;
    };
    addButton("playPauseButton", "Play", [this] { playOrPausePlayer(); });
    addButton("preMarkerButton", "Previous Chapter", [this] { preMarkerAction(); });
    addButton("nextMarkerButton", "Next Chapter", [this] { nextMarkerAction(); });
    m_timeLabel = new QLabel(controls);
    m_timeLabel->setObjectName(QStringLiteral("currentPlayTimeStr"));
    m_timeLabel->setStyleSheet(QStringLiteral("color: white;"));
    // The width fits the widest text, "00:00:00/00:00:00", plus 8 px, so the row does not shift as
    // the time changes.
    m_timeLabel->setMinimumWidth(
        m_timeLabel->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00/00:00:00")) + 8);
    row->addWidget(m_timeLabel);
    row->addStretch(1);
    addButton("addMarkButton", "Add Chapter", [this] { addMarkButtonAction(); });
    addButton("removeMarkerButton", "Remove Chapter", [this] { removeSelectedMarker(); });
    controlsLayout->addLayout(row);
    rightLayout->addWidget(controls);

    auto *bottom = new ChapterEditBottomBackView(right);
    auto *bottomRow = new QHBoxLayout(bottom);
    addButton("autoAddButton", "Automatic Chapters...", [this] { autoAddChaptersButtonAction(); });
    // addButton first puts the button in the controls row; adding it to bottomRow moves it into
    // the bottom bar.
    bottomRow->addWidget(m_buttons.value(QStringLiteral("autoAddButton")));
    addButton("addChapterOnMenuButton", "Split into Titles", [this] { addChapterOnMenu(); });
    bottomRow->addWidget(m_buttons.value(QStringLiteral("addChapterOnMenuButton")));
    bottomRow->addStretch(1);
    addButton("doneButton", "Done", [this] { doneVideoEdit(); });
    bottomRow->addWidget(m_buttons.value(QStringLiteral("doneButton")));
    rightLayout->addWidget(bottom);
    main->addWidget(right, 1);

    // The bound controls follow their keys.
    connect(this, &ChapterEditorWindowController::currentPlayTimeStrChanged, this, [this] {
        m_timeLabel->setText(currentPlayTimeStr());
    });
    connect(this, &ChapterEditorWindowController::playPauseImageChanged, this, [this] {
        // The image name is the play state: EditPause is shown while the player plays.
        const bool playing = playPauseImage() == QStringLiteral("EditPause");
        QPushButton *button = m_buttons.value(QStringLiteral("playPauseButton"));
        const QImage image = ApplicationImage::imageNamed(playPauseImage());
        button->setToolTip(playing ? text("Pause") : text("Play"));
        // When the image cannot be found, the button shows the tooltip text instead of an icon.
        button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        button->setText(image.isNull() ? button->toolTip() : QString());
    });
    connect(this, &ChapterEditorWindowController::addMarkButtonEnableChanged, this, [this] {
        QPushButton *add = m_buttons.value(QStringLiteral("addMarkButton"));
        const bool enable = addMarkButtonEnable();
        // Turned off while it holds the focus, the button would pass it on to the first chapter's
        // time field, its text selected for the next key; the sheet takes it, as at opening.
        if (!enable && add->window()->focusWidget() == add)
            m_window->setFocus();
        add->setEnabled(enable);
    });
    connect(this, &ChapterEditorWindowController::hasSelectedMarkerChanged, this, [this] {
        // Remove Chapter is enabled only while a marker is selected.
        m_buttons.value(QStringLiteral("removeMarkerButton"))->setEnabled(hasSelectedMarker());
    });
}

void ChapterEditorWindowController::buildAutoAddWindow()
{
    // The dialog is a child of the sheet, so it is deleted with the sheet, and it is application
    // modal.
    m_autoAddChapterWindow = new QDialog(m_window);
    ReturnKeyGuard::install(m_autoAddChapterWindow);
    m_autoAddChapterWindow->setObjectName(QStringLiteral("autoAddChapterWindow"));
    m_autoAddChapterWindow->setWindowTitle(text("Automatic Chapters"));
    m_autoAddChapterWindow->setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(m_autoAddChapterWindow);
    auto *row = new QHBoxLayout();
    row->addWidget(new QLabel(text("Add a chapter every"), m_autoAddChapterWindow));
    m_autoAddPopBtn = new QComboBox(m_autoAddChapterWindow);
    m_autoAddPopBtn->setObjectName(QStringLiteral("autoAddPopBtn"));
    // Item data is a number of minutes; the 0 of Custom is what shows the seconds field and makes
    // Apply read the typed value.
    m_autoAddPopBtn->addItem(text("1 minute"), 1);
    for (const int minutes : {2, 5, 10, 15, 30})
        m_autoAddPopBtn->addItem(
            text("%ld minutes").replace(QStringLiteral("%ld"), QString::number(minutes)), minutes);
    m_autoAddPopBtn->addItem(text("Custom"), 0);
    // activated fires only on a choice by the user, not when the index is set in code.
    connect(m_autoAddPopBtn, &QComboBox::activated, this, [this] { autoAddPopBtnAction(); });
    row->addWidget(m_autoAddPopBtn);
    m_customAddTimeGap = new QLineEdit(m_autoAddChapterWindow);
    m_customAddTimeGap->setObjectName(QStringLiteral("customAddTimeGap"));
    m_customAddTimeGap->setPlaceholderText(text("Seconds"));
    // editingFinished comes on Return or on loss of focus; Apply also commits an edit that is
    // still open.
    connect(m_customAddTimeGap, &QLineEdit::editingFinished, this, [this] {
        customAddChapterTimeFieldAction();
    });
    row->addWidget(m_customAddTimeGap);
    layout->addLayout(row);
    m_autoAddMessage = new QLabel(m_autoAddChapterWindow);
    m_autoAddMessage->setObjectName(QStringLiteral("autoAddMessage"));
    m_autoAddMessage->setText(text("The interval must be at least 1 second."));
    m_autoAddMessage->setVisible(false);
    layout->addWidget(m_autoAddMessage);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto *cancel = new QPushButton(text("Cancel"), m_autoAddChapterWindow);
    cancel->setObjectName(QStringLiteral("cancelAutoAddButton"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { cancelAutoAddAction(); });
    auto *apply = new QPushButton(text("Apply"), m_autoAddChapterWindow);
    apply->setObjectName(QStringLiteral("applyAutoAddButton"));
    apply->setAutoDefault(false);
    connect(apply, &QPushButton::clicked, this, [this] { applyAutoAddChapterAction(); });
    buttons->addWidget(cancel);
    buttons->addWidget(apply);
    layout->addLayout(buttons);
    m_buttons.insert(QStringLiteral("applyAutoAddButton"), apply);
    m_buttons.insert(QStringLiteral("cancelAutoAddButton"), cancel);
    connect(this, &ChapterEditorWindowController::customChapterGapChanged, this, [this] {
        // After each set the field shows the stored gap, so an unusable entry is replaced by the
        // last usable value.
        m_customAddTimeGap->setText(QString::number(double(m_customChapterGap)));
    });
}

QPushButton *ChapterEditorWindowController::button(const QString &name) const
{
    return m_buttons.value(name);
}

bool ChapterEditorWindowController::eventFilter(QObject *watched, QEvent *event)
{
    // The arrow keys that no control of the sheet took nudge the playhead.
    // The type first: the sheet's own teardown sends events while it is no longer a dialog.
    if (event->type() == QEvent::KeyPress && watched == m_window.data()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right) {
            if (key->key() == Qt::Key_Left)
                moveLeft();
            else
                moveRight();
            // Returning true consumes the arrow key, so it goes no further.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ChapterEditorWindowController::announce(void (ChapterEditorWindowController::*signal)())
{
    // The emission is posted, not made now: the bound controls update after the current call, and
    // each announce queues its own emission.
    platform::postToMainThread(this, [this, signal] { (this->*signal)(); });
}

void ChapterEditorWindowController::refreshControls()
{
    announce(&ChapterEditorWindowController::currentPlayTimeStrChanged);
    announce(&ChapterEditorWindowController::playPauseImageChanged);
    announce(&ChapterEditorWindowController::addMarkButtonEnableChanged);
    announce(&ChapterEditorWindowController::hasSelectedMarkerChanged);
}

// --- Opening and closing --------------------------------------------------------------------------

bool ChapterEditorWindowController::isOpen() const
{
    // Open means the dialog is visible.
    return m_window->isVisible();
}

void ChapterEditorWindowController::updateChapterWindowWithMedia(const MediaDataRef &clip,
                                                                 EditingProject *project,
                                                                 AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    // An empty or offline clip is ignored, and so is a second opening while the sheet is up.
    if (!clip || clip->isOffline() || isOpen())
        return;
    m_media = clip;
    m_project = project;
    m_alerts = &alerts;
    if (m_project)
        m_project->startEdit(text("Chapters"), {clip->superData()});
    setVcMovie(clip->movie());
    // Tiles from an earlier opening are removed before the list reloads.
    removeAllTiles();
    // Stills are kept per time from this opening on.
    m_stills.clear();
    // opening=true sends the placement writes through prepareTitle rather than editTitle.
    flushMediaMarkerArray(/*opening=*/true);
    announce(&ChapterEditorWindowController::hasSelectedMarkerChanged);
    reloadTiles();
    m_closing = false;
    // open() returns at once; the sheet is window modal, so only its parent window is blocked.
    m_window->open();
    // The sheet takes the focus so that arrow keys reach eventFilter.
    m_window->setFocus();
    m_player->seek(0);
    m_player->play();
    // The timeline takes the clip's length now, not only at its first frame.
    flushApplyPlayerProgress();
    refreshControls();
}

void ChapterEditorWindowController::doneVideoEdit()
{
    // done hides the dialog and emits finished, which runs windowWillClose.
    m_window->done(QDialog::Accepted);
}

void ChapterEditorWindowController::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Guards against a second run while a close is in progress, and against a close with no clip
    // bound.
    if (m_closing || !m_media)
        return;
    m_closing = true;
    // A time still being typed counts.
    endTileEditing();
    m_player->pause();
    m_player->seek(0);
    announce(&ChapterEditorWindowController::playPauseImageChanged);
    announce(&ChapterEditorWindowController::currentPlayTimeStrChanged);
    // The title is read before m_media is cleared, because it is needed after that.
    const DVDTitleDataRef title = m_media->superData();
    setVcMovie(nullptr);
    m_media = nullptr;
    m_selectedMarker = nullptr;
    m_startShowMarker = nullptr;
    m_endShowMarker = nullptr;
    // The title's change reaches the list and the gauge once more as the close's own recount,
    // the edit ends, and the close marks the project edited.
    if (EditingProject *project = std::exchange(m_project, nullptr)) {
        if (title)
            project->editTitle(title, {}, /*nextTurn=*/true);
        project->apply();
        project->setEdited(true);
    }
    m_alerts = nullptr;
    m_closing = false;
}

void ChapterEditorWindowController::editMarkers(const std::function<void()> &write, bool readying)
{
    const DVDTitleDataRef title = m_media ? m_media->superData() : nullptr;
    if (m_project && title) {
        // prepareTitle is used while opening and editTitle otherwise; a true answer means the
        // project ran the write.
        const bool through = readying ? m_project->prepareTitle(title, [&] { write(); })
                                      : m_project->editTitle(
                                          title, [&] { write(); }, /*nextTurn=*/true);
        if (through)
            return;
    }
    // A clip whose title left the project (or a sheet opened without one) is the sheet's alone.
    write();
}

void ChapterEditorWindowController::endTileEditing()
{
    // Each tile writes back any time typed into it and not yet committed.
    for (ChapterSingleView *tile : m_markerItemViewArray)
        tile->commitTypedTime();
}

void ChapterEditorWindowController::setVcMovie(const VCMovieRef &movie)
{
    m_vcMovie = movie;
    if (!movie) {
        m_player->clearPlayer();
        return;
    }
    // The player is first emptied and then given the single movie.
    m_player->playMovies({});
    m_player->playMovies({movie});
}

// --- Derived lists -------------------------------------------------------------------------------

MovieTrimItemList ChapterEditorWindowController::segments() const
{
    const VCMovieRef movie = m_media ? m_media->movie() : nullptr;
    // With no clip or movie the list of segments is empty, so the end bookend sits at 0.
    return movie ? movie->validTrimArray() : MovieTrimItemList();
}

MarkerItemList ChapterEditorWindowController::showMarkerArray()
{
    // The two bookend markers are made once and reused, and their times are reset on each call.
    if (!m_startShowMarker) {
        m_startShowMarker = std::make_shared<MarkerItem>();
        m_endShowMarker = std::make_shared<MarkerItem>();
    }
    m_startShowMarker->setMarkShowTime(0);
    // For a clip with shown markers at 30 s and 60 s in 90 s of segments, the list reads 0, 30,
    // 60, 90 in time.
    m_endShowMarker->setMarkShowTime(totalDuration(segments()));
    MarkerItemList list{m_startShowMarker};
    if (m_media) {
        for (const auto &marker : m_media->markerArray()) {
            if (marker->canShow())
                list.append(marker);
        }
    }
    list.append(m_endShowMarker);
    return list;
}

MarkerItemList ChapterEditorWindowController::markerArrayForDraw() const
{
    MarkerItemList list;
    if (m_media) {
        for (const auto &marker : m_media->markerArray()) {
            if (marker->canShow())
                list.append(marker);
        }
    }
    return list;
}

MarkerItemList ChapterEditorWindowController::markerArrayWithoutStartEnd()
{
    return showMarkerArray();
}

ChapterSingleView *
ChapterEditorWindowController::singleViewWithMarker(const MarkerItemRef &marker) const
{
    // A linear scan; there is at most one tile per marker, so the first match is the only one.
    for (ChapterSingleView *tile : m_markerItemViewArray) {
        if (tile->marker() == marker)
            return tile;
    }
    return nullptr;
}

QImage ChapterEditorWindowController::stillAtOriginTime(qint64 t)
{
    const auto movie = m_media ? m_media->ffmovie() : nullptr;
    if (!movie)
        return {};
    // Times past the end clamp to the duration, so they all share one cached still.
    const qint64 time = std::min<qint64>(t, movie->duration());
    const auto found = m_stills.constFind(time);
    if (found != m_stills.constEnd())
        return found.value();
    // The still is bounded by 200 x 200; m_stillsMade counts the decodes that were not served from
    // the cache.
    const QImage still = movie->thumbnailAtTimeSize(time, QSizeF(200, 200));
    ++m_stillsMade;
    m_stills.insert(time, still);
    return still;
}

// --- Keys ------------------------------------------------------------------------------------------

qint64 ChapterEditorWindowController::timelineCurrentTime() const
{
    // The timeline's time is used, not the player's, so keys and buttons act on what is drawn.
    return m_playerProgressView->currentTime();
}

QString ChapterEditorWindowController::currentPlayTimeStr() const
{
    // Times are in millionths of a second: 90 000 000 becomes 90 s before formatting.
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(float(double(timelineCurrentTime()) / 1e6)),
        CommonFunction::timeStrFromSecond(float(double(m_playerProgressView->duration()) / 1e6)));
}

QString ChapterEditorWindowController::playPauseImage() const
{
    return m_player->isPlay() ? QStringLiteral("EditPause") : QStringLiteral("EditPlay");
}

bool ChapterEditorWindowController::addMarkButtonEnable()
{
    if (!m_media)
        return false;
    // mayAddAt checks the time against the bookends and every shown marker.
    return mayAddAt(timelineCurrentTime(), showTimes(showMarkerArray()));
}

qint64 ChapterEditorWindowController::selectedMarkerTime() const
{
    return m_selectedMarker ? m_selectedMarker->markShowTime() : 0;
}

void ChapterEditorWindowController::setCustomChapterGap(float seconds)
{
    // An interval under a second would never end; the field keeps the last usable one.
    m_autoAddMessage->setVisible(!isUsableInterval(intervalSeconds(0, double(seconds))));
    if (isUsableInterval(intervalSeconds(0, double(seconds))))
        m_customChapterGap = seconds;
    announce(&ChapterEditorWindowController::customChapterGapChanged);
}

// --- Player --------------------------------------------------------------------------------------

void ChapterEditorWindowController::seek(qint64 t)
{
    m_player->seek(t);
}

void ChapterEditorWindowController::pause()
{
    m_player->pause();
}

void ChapterEditorWindowController::playOrPausePlayer()
{
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    announce(&ChapterEditorWindowController::playPauseImageChanged);
}

void ChapterEditorWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    // Each new frame refreshes the timeline and the bound controls.
    flushApplyPlayerProgress();
}

void ChapterEditorWindowController::flushApplyPlayerProgress()
{
    if (!m_media)
        return;
    const qint64 duration = m_player->duration();
    m_playerProgressView->setDuration(duration);
    // The current time is capped at the duration, so the playhead never draws past the end.
    m_playerProgressView->setCurrentTime(std::min<qint64>(m_player->currentTime(), duration));
    m_playerProgressView->update();
    announce(&ChapterEditorWindowController::currentPlayTimeStrChanged);
    announce(&ChapterEditorWindowController::playPauseImageChanged);
    m_playerDisplayView->update();
    announce(&ChapterEditorWindowController::addMarkButtonEnableChanged);
}

void ChapterEditorWindowController::moveLeft()
{
    // One step back, kept within 0 and the duration by nudgedTime.
    seek(nudgedTime(timelineCurrentTime(), m_playerProgressView->duration(), -1));
}

void ChapterEditorWindowController::moveRight()
{
    seek(nudgedTime(timelineCurrentTime(), m_playerProgressView->duration(), +1));
}

// --- Markers -------------------------------------------------------------------------------------

void ChapterEditorWindowController::redrawTimeline()
{
    m_playerProgressView->update();
}

void ChapterEditorWindowController::reloadTiles()
{
    m_chapterTableView->reloadView();
}

void ChapterEditorWindowController::removeAllTiles()
{
    // Hiding and unparenting take the tile off the table at once; deleteLater destroys it after
    // the current event returns.
    for (ChapterSingleView *tile : m_markerItemViewArray) {
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    m_markerItemViewArray.clear();
}

void ChapterEditorWindowController::flushMediaMarkerArray(bool opening)
{
    if (!m_media)
        return;
    const MarkerItemList markers = m_media->markerArray();
    // markerPlaces works out each marker's show time and whether it is shown, from the clip's
    // segments.
    const MarkerPlaces places = markerPlaces(markers, segments());
    // The total is kept in seconds for automatic chapters.
    m_totalMediaDuation = float(lm_ff_time_to_double(places.total));
    // Markers are written only when their placement changed, so an unchanged clip records no edit.
    if (places.differFrom(markers)) {
        editMarkers(
            [&] {
                for (qsizetype i = 0; i < markers.size(); ++i) {
                    const MarkerItemRef &marker = markers[i];
                    marker->setMarkShowTime(places.showTimes[i]);
                    marker->setCanShow(places.shown[i]);
                }
            },
            /*readying=*/opening);
    }
    // A selected marker that is no longer shown is deselected.
    if (m_selectedMarker && !m_selectedMarker->canShow())
        m_selectedMarker = nullptr;
    redrawTimeline();
}

void ChapterEditorWindowController::updateMarkerOriginTime(const MarkerItemRef &marker)
{
    // The origin time is updated only when the show time maps into a segment; otherwise the marker
    // keeps its old origin time.
    if (const auto origin = originTimeForShow(marker->markShowTime(), segments()))
        editMarkers([&] { marker->setMarkOriginTime(*origin); });
}

MarkerItemRef ChapterEditorWindowController::createNewMakerWithTime(qint64 t)
{
    auto marker = std::make_shared<MarkerItem>();
    marker->setMarkShowTime(t);
    // A show time outside every segment gets origin time 0.
    marker->setMarkOriginTime(originTimeForShow(t, segments()).value_or(0));
    marker->setCanShow(true);
    MarkerItemList markers = m_media->markerArray();
    // The list is ordered by origin time; std::min keeps the index inside the list's bounds.
    markers.insert(std::min(insertionIndex(markers, marker->markOriginTime()), markers.size()),
                   marker);
    // The whole list is set in one write, so the project sees a single edit.
    editMarkers([&] { m_media->setMarkerArray(markers); });
    return marker;
}

void ChapterEditorWindowController::addMarkButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_media)
        return;
    const MarkerItemRef marker = createNewMakerWithTime(timelineCurrentTime());
    updateSelectedMarker(marker);
    redrawTimeline();
    reloadTiles();
    announce(&ChapterEditorWindowController::addMarkButtonEnableChanged);
}

void ChapterEditorWindowController::updateMaker(const MarkerItemRef &marker, qint64 t)
{
    if (!marker || !m_media)
        return;
    const MarkerItemList shown = showMarkerArray();
    // The bookends at the first and last index cannot move, and a marker that is not shown (index
    // -1) is rejected too.
    const qsizetype at = shown.indexOf(marker);
    if (at <= 0 || at >= shown.size() - 1)
        return;
    const auto moved
        = clampedMoveTime(t, shown[at - 1]->markShowTime(), shown[at + 1]->markShowTime());
    if (!moved)
        return;
    editMarkers([&] { marker->setMarkShowTime(*moved); });
    // The origin time follows the new show time, and the seek keeps the player on the marker.
    updateMarkerOriginTime(marker);
    seek(*moved);
    redrawTimeline();
}

void ChapterEditorWindowController::setSelectedMarkerTime(qint64 t)
{
    if (!m_selectedMarker)
        return;
    const MarkerItemRef marker = m_selectedMarker;
    updateMaker(marker, t);
    if (ChapterSingleView *tile = singleViewWithMarker(marker))
        tile->initAllControl();
}

void ChapterEditorWindowController::removeSelectedMarker()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_selectedMarker || !m_media)
        return;
    // The marker's tile is removed before the marker leaves the list.
    if (ChapterSingleView *tile = singleViewWithMarker(m_selectedMarker)) {
        m_markerItemViewArray.removeOne(tile);
        tile->hide();
        tile->setParent(nullptr);
        tile->deleteLater();
    }
    MarkerItemList markers = m_media->markerArray();
    markers.removeOne(m_selectedMarker);
    editMarkers([&] { m_media->setMarkerArray(markers); });
    redrawTimeline();
    updateSelectedMarker(nullptr);
    reloadTiles();
    announce(&ChapterEditorWindowController::addMarkButtonEnableChanged);
}

void ChapterEditorWindowController::updateSelectedMarker(const MarkerItemRef &marker)
{
    m_selectedMarker = marker;
    for (ChapterSingleView *tile : m_markerItemViewArray)
        tile->update();
    announce(&ChapterEditorWindowController::hasSelectedMarkerChanged);
    redrawTimeline();
}

void ChapterEditorWindowController::preMarkerAction()
{
    if (const auto t
        = previousPointTime(timelineCurrentTime(), showTimes(markerArrayWithoutStartEnd())))
        seek(*t);
}

void ChapterEditorWindowController::nextMarkerAction()
{
    if (const auto t
        = nextPointTime(timelineCurrentTime(), showTimes(markerArrayWithoutStartEnd())))
        seek(*t);
}

// --- Automatic chapters ----------------------------------------------------------------------------

void ChapterEditorWindowController::autoAddChaptersButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_media)
        return;
    // Each opening of the dialog resets the custom gap to 60 s and hides the message; the popup
    // keeps its earlier choice.
    m_customChapterGap = 60.0f;
    m_customAddTimeGap->setText(QString::number(double(m_customChapterGap)));
    m_autoAddMessage->setVisible(false);
    p_flushHiddenCustomGapField();
    m_autoAddChapterWindow->show();
}

void ChapterEditorWindowController::autoAddPopBtnAction()
{
    p_flushHiddenCustomGapField();
}

void ChapterEditorWindowController::p_flushHiddenCustomGapField()
{
    // The seconds field is shown only for Custom, whose data is 0.
    m_customAddTimeGap->setVisible(m_autoAddPopBtn->currentData().toInt() == 0);
}

void ChapterEditorWindowController::customAddChapterTimeFieldAction()
{
    bool ok = false;
    const double typed = m_customAddTimeGap->text().trimmed().toDouble(&ok);
    // Text that does not parse becomes 0, which setCustomChapterGap rejects, showing the message.
    setCustomChapterGap(ok ? float(typed) : 0.0f);
}

void ChapterEditorWindowController::applyAutoAddChapterAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_media)
        return;
    const int tag = m_autoAddPopBtn->currentData().toInt();
    // An edit still open in the field, as when Apply is clicked straight from it, is committed
    // here; clearing the flag first stops the same edit from being taken again.
    if (tag == 0 && m_customAddTimeGap->isModified()) {
        // The custom field's edit ends first.
        m_customAddTimeGap->setModified(false);
        customAddChapterTimeFieldAction();
    }
    bool typedOk = true;
    const double typed = m_customAddTimeGap->text().trimmed().toDouble(&typedOk);
    const int interval
        = intervalSeconds(tag, tag == 0 && typedOk ? typed : double(m_customChapterGap));
    if (!isUsableInterval(interval)) {
        // Nothing changes; the dialog stays up with the reason.
        m_autoAddMessage->setVisible(true);
        return;
    }
    updateSelectedMarker(nullptr);
    removeAllTiles();
    // All markers are removed first, then placement runs again so that m_totalMediaDuation matches
    // the current segments before the new times are made.
    editMarkers([&] { m_media->setMarkerArray({}); });
    flushMediaMarkerArray();
    for (const qint64 t : automaticTimes(double(m_totalMediaDuation), interval))
        createNewMakerWithTime(t);
    // The second placement gives each new marker its show time and visibility.
    flushMediaMarkerArray();
    announce(&ChapterEditorWindowController::hasSelectedMarkerChanged);
    redrawTimeline();
    reloadTiles();
    announce(&ChapterEditorWindowController::addMarkButtonEnableChanged);
    m_autoAddChapterWindow->hide();
}

void ChapterEditorWindowController::cancelAutoAddAction()
{
    m_autoAddChapterWindow->hide();
}

// --- Split -----------------------------------------------------------------------------------------

void ChapterEditorWindowController::addChapterOnMenu()
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!m_media)
        return;
    // Times still being typed are committed before the split reads the markers.
    endTileEditing();
    m_lastSplitMessage.clear();
    const MediaDataRef clip = m_media;
    const ChapterSplit::Result result = ChapterSplit::prepareSplit(clip);
    if (result.outcome == ChapterSplit::Result::Outcome::CopyFailed) {
        // Nothing was changed; the sheet stays so that the person reads why.
        m_lastSplitMessage = text("The clip could not be copied, so it was not split.");
        // The reason goes only to the log; the person sees the alert.
        qCWarning(Discwright::lcShell) << "Add Chapter on menu:" << result.reason;
        Alert alert = Alert::ok(Alert::Style::Warning, text("Chapters"), m_lastSplitMessage);
        alert.name = QStringLiteral("chapterSplitAlert");
        alert.informativeText = text("The clip and its chapters are as they were.");
        // The alert is shown as a sheet on the chapter window, using the presenter bound at
        // opening.
        m_alerts->beginSheet(alert, m_window);
        return;
    }
    if (result.outcome == ChapterSplit::Result::Outcome::Split) {
        // The split runs as a marker write, so the project records it; the new clips are then
        // added as menu titles beside the clip's title.
        editMarkers([&] { ChapterSplit::splitClip(clip, result); });
        m_main.addNewMenuTitleWithMedias(result.newClips, clip->superData());
        // The title stills follow the clip's new segments (the first clip of its title).
        m_main.updateMenuItemTitleImageWithMedia(*clip);
        const auto title = clip->superData();
        if (const RecordContextRef project = title ? title->context() : nullptr)
            TitleStillRefresh::b_updateTitleUseImageWhenVideoEditChanged(*project);
    }
    qCInfo(Discwright::lcShell, "Add Chapter on menu");
    // Every outcome other than CopyFailed closes the sheet, and the close applies the project.
    doneVideoEdit();
}
