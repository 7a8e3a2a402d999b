/*
 * Runs a window-modal sheet that edits one clip's trims, audio track and volume while a
 * VideoEditPlayer previews it. updateWindowWithMedia loads the clip, opens an edit on the project
 * and starts playback. Widget signals then reach the trim, track and volume handlers, and each
 * change to the clip goes through editClip so that it lands inside the project's title edit.
 * Handlers emit change signals that are queued to refreshControls, which rebuilds icons,
 * enablement and field text from the current state. Every way out passes through done and then
 * windowWillClose, which ends the project edit, refreshes the title stills only when the clip's
 * archived edits changed, and empties the player.
 */
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/videoeditor/Controller/VideoEditTrimRules.h"
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"
#include "app/videoeditor/View/COMVEPlayerDisplayView.h"
#include "app/videoeditor/View/COMVEProgressBarView.h"
#include "app/videoeditor/View/LimitedNumberField.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <utility>

using namespace COMVEProgressBarGeometry;

// The player is built in the initializer list because bindWindow and the display both use it. The
// progress bar gets this controller as its delegate only after every widget signal has been
// connected.
COMVideoEditorWindowController::COMVideoEditorWindowController(MainWindowControllerInterface &main,
                                                               QWidget *parent)
    : QDialog(parent)
    , m_main(main)
    , m_player(std::make_unique<VideoEditPlayer>())
{
    DW_ASSERT_MAIN_THREAD();
    setObjectName("COMVideoEditorWindowController");
    setWindowModality(Qt::WindowModal);
    m_player->setDelegate(this);
    addSubtitlePathToList(kLoadSubtitleAction);
    m_window = new VideoEditorWindow(this);
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(m_window);
    bindWindow();
    m_window->display->setPlayer(m_player.get());
    m_window->progressBar->setDelegate(this);
}

// The delegate is cleared before clearPlayer so that the player's teardown cannot call back into a
// controller that is being destroyed. The stills hold taken in updateWindowWithMedia is also
// released here, in case done never ran.
COMVideoEditorWindowController::~COMVideoEditorWindowController()
{
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    m_stillsHeld.set(false);
}

void COMVideoEditorWindowController::bindWindow()
{
    connect(m_window->playButton, &QPushButton::clicked, this, [this] { playOrPausePlayer(); });
    connect(m_window->previewButton, &QPushButton::clicked, this, [this] { playTrimAction(); });
    connect(m_window->addButton, &QPushButton::clicked, this, [this] { addTrimAction(); });
    connect(m_window->deleteButton, &QPushButton::clicked, this, [this] { deleteTrimAction(); });
    connect(m_window->resetButton, &QPushButton::clicked, this, [this] { resetTrimAction(); });
    connect(m_window->doneButton, &QPushButton::clicked, this, [this] { doneVideoEdit(); });
    // Editing-finished parses the typed text into ticks and applies it as the selected trim's
    // start. The flush then re-checks both ends and seeks if the rules asked for it.
    connect(m_window->trimStartField, &QLineEdit::editingFinished, this, [this] {
        setSelectedStartTime(FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
            m_window->trimStartField->text()));
        flushSelectedTrimStartStop(true);
    });
    connect(m_window->trimEndFiled, &QLineEdit::editingFinished, this, [this] {
        setSelectedEndTime(FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
            m_window->trimEndFiled->text()));
        flushSelectedTrimStartStop(false);
    });
    connect(m_window->audioTrackPopBtn,
            QOverload<int>::of(&QComboBox::activated),
            this,
            [this](int index) {
                submenuStreamsItemAction(m_window->audioTrackPopBtn->itemData(index).toInt());
            });
    connect(m_window->volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        // refreshControls sets the slider's value, which fires valueChanged again. Without this
        // guard, every refresh would write the volume back into the clip through editClip.
        if (m_refreshing)
            return;
        // The slider works in percent, so a value of 75 becomes a volume of 0.75. refreshControls
        // maps it back the same way with qRound(0.75 * 100) = 75.
        setVolume(float(value) / 100.0f);
        changeVolumeUseSlider();
    });
    connect(m_window->volumeField, &QLineEdit::editingFinished, this, [this] {
        changeVolumeUseField(m_window->volumeField->text().toDouble());
    });
    connect(m_window->rightEditSegment, &QTabBar::currentChanged, this, [this](int segment) {
        rightEditSegmentChanged(segment);
    });
    // The sheet blocks the main menu, so its Delete is its own.
    auto *deleteKey = new QShortcut(QKeySequence::Delete, this);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        // The Delete key uses the same test as the Delete button, so it does nothing while no trim
        // is selected.
        if (deleteTrimButtonEnable())
            deleteTrimAction();
    });
    // Each emit queues one refreshControls call that runs after the current handler returns. A
    // handler that emits several signals, such as deleteTrimAction, therefore has the controls
    // rebuilt from its finished state rather than halfway through.
    for (auto signal : {&COMVideoEditorWindowController::progressChanged,
                        &COMVideoEditorWindowController::playerStatusChanged,
                        &COMVideoEditorWindowController::selectedTimesChanged,
                        &COMVideoEditorWindowController::volumeChanged,
                        &COMVideoEditorWindowController::cropRectChanged,
                        &COMVideoEditorWindowController::zoomTypeChanged,
                        &COMVideoEditorWindowController::effectChanged,
                        &COMVideoEditorWindowController::subtitleChanged,
                        &COMVideoEditorWindowController::watermarkChanged})
        connect(this,
                signal,
                this,
                &COMVideoEditorWindowController::refreshControls,
                Qt::QueuedConnection);
    // No button of the editor is its default: Return ends a field's edit and plays nothing.
    bindSettingControls();
    ReturnKeyGuard::install(this);
    resize(1120, 680);
}

std::shared_ptr<VCMovie> COMVideoEditorWindowController::vcMovie() const
{
    return m_player->vcMovie();
}

// The alert is attached to the sheet while it is shown, and to the main window's sheet parent
// otherwise. An offline clip is reported before open() runs, so its alert lands on the main
// window.
void COMVideoEditorWindowController::showAlert(const QString &text)
{
    Alert alert = Alert::ok(Alert::Style::Warning, QString(), text);
    alert.name = QStringLiteral("videoEditorAlert");
    MessageBoxAlerts::presenter().beginSheet(
        alert, isVisible() ? static_cast<QWidget *>(this) : m_main.sheetParent());
}

// Uses the main window's current project, which may be null.
void COMVideoEditorWindowController::updateWindowWithMedia(const MediaDataRef &clip)
{
    updateWindowWithMedia(clip, m_main.project());
}

// A null clip returns with nothing changed. An offline clip only shows the alert, takes no stills
// hold and never opens the sheet.
void COMVideoEditorWindowController::updateWindowWithMedia(const MediaDataRef &clip,
                                                           EditingProject *project)
{
    DW_ASSERT_MAIN_THREAD();
    if (!clip)
        return;
    if (clip->isOffline()) {
        showAlert(
            platform::localizedString("The clip \"%@\" cannot be opened: its file is missing.",
                                      {QFileInfo(clip->path()).fileName()}));
        return;
    }
    // The order matters here: the project edit starts before any write, and the archived edits are
    // captured before mendAudioTrackTag. A track repaired during opening is therefore compared
    // against the clip as it came in.
    m_stillsHeld.set(true);
    m_media = clip;
    // The sheet's changes are one edit of the project, from here to its close.
    m_project = project;
    if (m_project)
        m_project->startEdit(platform::localizedString("Edit Video"), {clip->superData()});
    m_editsAtOpen = clip->liveEditsArchived();
    const std::shared_ptr<VCMovie> movie = clip->movie();
    m_player->setOldMovieTrimStart(movie->trimStart());
    m_player->setOldMovieTrimStop(movie->trimStop());
    m_player->setVcMovie(movie);
    m_values.setClip(clip, movie);
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
    // Clearing the selection and returning to the first tab keeps the previous clip's trim
    // selection and page from carrying over.
    m_window->progressBar->setSelectedTrimIndex(kNoSelection);
    m_window->rightEditSegment->setCurrentIndex(0);
    // A value refused or left typed in another clip's editor is no value of this clip.
    for (LimitedNumberField *field : findChildren<LimitedNumberField *>())
        field->clearEntry();
    flushMovieAttribute();
    mendAudioTrackTag();
    updateAudioTrackVolumePopBtn();
    // The volume is read only after the track mend, because that mend may rewrite the clip's
    // values.
    m_volume = m_values.volume();
    emit volumeChanged();
    // Resetting m_closing lets windowWillClose run again for this clip. open() shows the
    // window-modal sheet and returns at once, so the seek and play that follow start playback with
    // the sheet already up.
    m_closing = false;
    open();
    setFocus();
    m_player->seek(0);
    m_player->play();
    flushProgressTimeLabel();
    flushPlayerProgress();
}

// When there is a project and a title, write runs inside editTitle and its result comes back
// through the captured written flag. When there is no project or no title, or editTitle returns
// false, write is called directly and its own result is returned.
bool COMVideoEditorWindowController::editClip(const std::function<bool()> &write)
{
    bool written = false;
    const DVDTitleDataRef title = m_media ? m_media->superData() : nullptr;
    // A handle drag changes the clip on every mouse move, and each notice reloads the title list,
    // the gauge and the canvas: the project sends the notices of one turn of the event loop as
    // one.
    if (m_project && title
        && m_project->editTitle(
            title, [&] { written = write(); }, /*nextTurn=*/true))
        return written;
    // A clip whose title left the project (or a project closed meanwhile) is the sheet's alone.
    return write();
}

// --- Player ---------------------------------------------------------------------------------------

void COMVideoEditorWindowController::playOrPausePlayer()
{
    // Toggles playback and queues a refresh so the play or pause icon follows.
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    emit playerStatusChanged();
}

QImage COMVideoEditorWindowController::playPauseImage() const
{
    return ApplicationImage::imageNamed(m_player->isPlay() ? QStringLiteral("video_edit_pause")
                                                           : QStringLiteral("video_edit_play"));
}

QImage COMVideoEditorWindowController::playPreviewImage() const
{
    return ApplicationImage::imageNamed(m_isPlayTrim ? QStringLiteral("video_edit_preview_stop")
                                                     : QStringLiteral("video_edit_preview"));
}

// Flips both the player's preview flag and m_isPlayTrim together. Turning preview on seeks to the
// first trim's start, if there is one, before playing. Turning it off leaves playback running
// where it is.
void COMVideoEditorWindowController::playTrimAction()
{
    m_player->setIsPreview(!m_player->isPreview());
    m_isPlayTrim = !m_isPlayTrim;
    if (m_isPlayTrim) {
        const MovieTrimItemList trims = trimArray();
        if (!trims.isEmpty())
            m_player->seek(trims.first()->startTime());
        m_player->play();
    }
    emit playerStatusChanged();
}

void COMVideoEditorWindowController::flushPlayerImage()
{
    m_player->flushPlayImage();
}

// --- Trims ----------------------------------------------------------------------------------------

void COMVideoEditorWindowController::addTrimAction()
{
    m_window->progressBar->addTrimAction();
    flushProgressTimeLabel();
    emit progressChanged();
}

// Deleting a trim ends any trim preview, because the set of trims being previewed has changed. The
// preview flags are reset and the player status is re-announced.
void COMVideoEditorWindowController::deleteTrimAction()
{
    m_window->progressBar->deleteSelectedTrimAction();
    if (m_isPlayTrim) {
        m_isPlayTrim = false;
        m_player->setIsPreview(false);
        emit playerStatusChanged();
    }
    flushProgressTimeLabel();
    emit progressChanged();
}

// Empties the trim list and clears the selection and preview flags. The progress bar, the player
// progress and the time label are then redrawn directly.
void COMVideoEditorWindowController::resetTrimAction()
{
    setTrimArray({});
    m_window->progressBar->setSelectedTrimIndex(kNoSelection);
    m_window->progressBar->update();
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
    flushPlayerProgress();
    flushProgressTimeLabel();
}

// The progress bar's times are divided by 1,000,000 to get seconds. For example, 90,500,000
// becomes 90.5 s. The result reads as "current/duration".
QString COMVideoEditorWindowController::currentPlayTimeStr() const
{
    return QStringLiteral("%1/%2").arg(
        VideoEditTrimRules::timeStrFromSecond(double(m_window->progressBar->currentTime())
                                              / 1000000.0),
        VideoEditTrimRules::timeStrFromSecond(double(m_window->progressBar->duration())
                                              / 1000000.0));
}

bool COMVideoEditorWindowController::previewTrimEnable() const
{
    return !trimArray().isEmpty();
}

// True for any selected index below kMaxTrimCount. This one test also decides the Delete key and
// whether the trim fields are enabled.
bool COMVideoEditorWindowController::deleteTrimButtonEnable() const
{
    return m_window->progressBar->selectedTrimIndex() < kMaxTrimCount;
}

// Compares the trim count with kMaxTrimCount; refreshControls combines it with addTrimEnable to
// enable Add.
bool COMVideoEditorWindowController::trimCountLessThanFive() const
{
    return trimArray().size() < kMaxTrimCount;
}

bool COMVideoEditorWindowController::addTrimEnable() const
{
    return VideoEditTrimRules::addTrimEnable(
        trimArray(), m_window->progressBar->currentTime(), m_window->progressBar->duration());
}

// Returns null for no selection, a negative index, or an index past the end of the list.
MovieTrimItemRef COMVideoEditorWindowController::selectedTrimItem() const
{
    const int index = m_window->progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index < 0 || index >= trims.size() ? nullptr : trims[index];
}

// Returns 0 when nothing valid is selected, and refreshControls shows that 0 in the disabled start
// field.
qint64 COMVideoEditorWindowController::selectedStartTime() const
{
    const int index = m_window->progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index >= trims.size() ? 0 : trims[index]->startTime();
}

qint64 COMVideoEditorWindowController::selectedEndTime() const
{
    const int index = m_window->progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index >= trims.size() ? 0 : trims[index]->stopTime();
}

// When the rules return nothing, the trims stay as they are and no refresh is queued. Otherwise
// the rules' new trim list replaces the old one, and their seek request is kept for
// flushSelectedTrimStartStop.
void COMVideoEditorWindowController::setSelectedStartTime(qint64 ticks)
{
    if (const auto edge = VideoEditTrimRules::setSelectedStartTime(
            trimArray(), m_window->progressBar->selectedTrimIndex(), ticks)) {
        m_doSeek = edge->doSeek;
        setTrimArray(edge->trims);
        emit selectedTimesChanged();
    }
}

// Unlike the start, the end is checked against the player's duration as well as the neighbouring
// trims.
void COMVideoEditorWindowController::setSelectedEndTime(qint64 ticks)
{
    if (const auto edge = VideoEditTrimRules::setSelectedEndTime(
            trimArray(), m_window->progressBar->selectedTrimIndex(), ticks, m_player->duration())) {
        m_doSeek = edge->doSeek;
        setTrimArray(edge->trims);
        emit selectedTimesChanged();
    }
}

// m_doSeek is read first because both setters below overwrite it. Re-applying the start and the
// end checks each side against the other after one of them moved. Trace: a typed start sets
// m_doSeek, the flush keeps that true, re-applies both ends, then seeks to the new start.
void COMVideoEditorWindowController::flushSelectedTrimStartStop(bool fromStartField)
{
    const bool seekAfter = m_doSeek;
    setSelectedStartTime(selectedStartTime());
    setSelectedEndTime(selectedEndTime());
    if (seekAfter)
        seek(fromStartField ? selectedStartTime() : selectedEndTime());
    m_doSeek = false;
    m_window->progressBar->update();
}

// --- Audio and volume -----------------------------------------------------------------------------

void COMVideoEditorWindowController::updateAudioTrackVolumePopBtn()
{
    // m_refreshing is held while the combo is cleared and refilled. A clip without an ffmovie gets
    // the entries for zero audio streams.
    if (!m_media)
        return;
    m_refreshing = true;
    m_window->audioTrackPopBtn->clear();
    const auto movie = m_media->ffmovie();
    const qsizetype count = movie ? movie->audioStreams().size() : 0;
    for (const auto &entry : VideoEditTrimRules::audioTrackEntries(count))
        m_window->audioTrackPopBtn->addItem(entry.title, entry.tag);
    // Selects the entry whose data equals the clip's tag. If no entry matches, findData gives -1
    // and the combo shows no selection.
    m_window->audioTrackPopBtn->setCurrentIndex(
        m_window->audioTrackPopBtn->findData(int(m_media->audioTreamTag())));
    m_window->audioTrackPopBtn->setToolTip(platform::localizedString("Track"));
    m_refreshing = false;
}

void COMVideoEditorWindowController::mendAudioTrackTag()
{
    // A clip whose track is sound is no change: the clip's edit is not begun for it.
    if (m_values.needsAudioTrackMend())
        editClip([this] { return m_values.mendAudioTrackTag(); });
}

void COMVideoEditorWindowController::submenuStreamsItemAction(int tag)
{
    // The track it plays already is no change: the clip's edit is not begun for it.
    if (!m_values.isNewAudioTrack(tag))
        return;
    // The player seeks to the current time only when the track was actually written. This makes
    // the new track play from the same point.
    if (editClip([&] { return m_values.selectAudioTrack(tag); }))
        seek(m_window->progressBar->currentTime());
}

// Only updates the controller's copy and queues a refresh. The clip itself is written by
// changeVolumeUseSlider.
void COMVideoEditorWindowController::setVolume(float volume)
{
    m_volume = volume;
    emit volumeChanged();
}

void COMVideoEditorWindowController::changeVolumeUseSlider()
{
    editClip([this] { return m_values.setVolume(m_volume); });
}

// The field's percent is converted by the trim rules and then written exactly as a slider change
// would be.
void COMVideoEditorWindowController::changeVolumeUseField(double percent)
{
    setVolume(VideoEditTrimRules::volumeFromField(percent));
    changeVolumeUseSlider();
}

// --- Window ---------------------------------------------------------------------------------------

void COMVideoEditorWindowController::rightEditSegmentChanged(int segment)
{
    // Tab 0 shows page 0, and any other tab shows page 1.
    m_window->rightTabView->setCurrentIndex(segment != 0 ? 1 : 0);
}

// accept() ends in the overridden done, so Done runs the same close sequence as Escape.
void COMVideoEditorWindowController::doneVideoEdit()
{
    accept();
}

void COMVideoEditorWindowController::done(int result)
{
    // Every way the sheet goes (Done, Escape, a close while a colour or font panel is in front)
    // runs the close sequence once before the sheet ends.
    windowWillClose();
    // The stills hold is released only after windowWillClose has finished its still refresh and
    // the dialog has ended.
    QDialog::done(result);
    m_stillsHeld.set(false);
}

void COMVideoEditorWindowController::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD();
    // A second close, or a close of a sheet that never got a clip, does nothing.
    if (m_closing || !m_media)
        return;
    m_closing = true;
    // A field still in editing commits first.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    // What stays typed and refused belongs to this clip's editor, which ends here.
    for (LimitedNumberField *field : findChildren<LimitedNumberField *>())
        field->clearEntry();
    m_player->pause();
    m_window->progressBar->setSelectedTrimIndex(kNoSelection);
    if (m_isPlayTrim) {
        m_isPlayTrim = false;
        m_player->setIsPreview(false);
    }
    // Rewinds the player and queues refreshes, so the controls settle on the cleared state.
    m_player->seek(0);
    emit playerStatusChanged();
    emit progressChanged();
    // The title's change reaches the gauge, the list and the canvas through the project: the
    // edit ends, and the title is announced once more as the close's own recount.
    EditingProject *project = std::exchange(m_project, nullptr);
    if (project) {
        if (const DVDTitleDataRef title = m_media->superData())
            project->editTitle(title, {}, /*nextTurn=*/true);
        project->apply();
    }
    // Still times are fitted only after apply() has ended the edit.
    if (project)
        project->fitTitleStillTimes(*m_media);
    // The player, the clip and the value model are emptied, while edited keeps the clip for the
    // comparison below.
    m_player->clearPlayer();
    const MediaDataRef edited = std::exchange(m_media, nullptr);
    m_values.setClip(nullptr, nullptr);
    // A clip whose edits came out as they went in makes the frames it made: its stills stand.
    // Each is otherwise a decode of up to 5.5 s of the clip, here on the main thread, with a
    // decoder context per core, counted under the sheet's peak as it ends.
    const QByteArray editsAtOpen = std::exchange(m_editsAtOpen, QByteArray());
    // An empty archive at open never counts as unchanged. So when nothing was captured, the close
    // always refreshes the title stills.
    const bool unchanged = !editsAtOpen.isEmpty() && edited->liveEditsArchived() == editsAtOpen;
    // Only this clip's frames changed: the stills of the other titles stay as they are.
    if (!unchanged)
        TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(edited);
    // The sheet's decode of the clip leaves its decoders open, frame threads and picture pools
    // that an idle clip does not need; a still made above lets them go, and so does a close
    // that makes none.
    else if (const auto engine = edited->ffmovie())
        engine->releaseDecoders();
    // The project is marked edited after every close that had a project, even when the clip came
    // out unchanged.
    if (project)
        project->setEdited(true);
}

// m_refreshing is set for the whole rebuild, so setting the slider below does not write the volume
// back. After a close, open is false and every trim button is disabled.
void COMVideoEditorWindowController::refreshControls()
{
    m_refreshing = true;
    const bool open = bool(m_media);
    m_window->timeLabel->setText(currentPlayTimeStr());
    // A button whose image is missing shows its tooltip text instead of an icon.
    const auto showImage = [](QPushButton *button, const QImage &image, const QString &tip) {
        button->setToolTip(tip);
        button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        if (!image.isNull())
            button->setIconSize(image.size());
        button->setText(image.isNull() ? tip : QString());
    };
    showImage(m_window->playButton,
              playPauseImage(),
              m_player->isPlay() ? platform::localizedString("Pause")
                                 : platform::localizedString("Play"));
    showImage(m_window->previewButton,
              playPreviewImage(),
              m_isPlayTrim ? platform::localizedString("Stop Preview")
                           : platform::localizedString("Preview Trims"));
    m_window->previewButton->setEnabled(open && previewTrimEnable());
    m_window->addButton->setEnabled(open && addTrimEnable() && trimCountLessThanFive());
    m_window->deleteButton->setEnabled(open && deleteTrimButtonEnable());
    const bool selected = open && deleteTrimButtonEnable();
    m_window->trimStartField->setEnabled(selected);
    m_window->trimEndFiled->setEnabled(selected);
    // A focused field keeps what is being typed, and only unfocused fields are rewritten from the
    // selected trim.
    if (!m_window->trimStartField->hasFocus())
        m_window->trimStartField->setText(
            FFMovieTime2PlayTimeMsStringTransformer::transformedValue(selectedStartTime()));
    if (!m_window->trimEndFiled->hasFocus())
        m_window->trimEndFiled->setText(
            FFMovieTime2PlayTimeMsStringTransformer::transformedValue(selectedEndTime()));
    m_window->volumeSlider->setValue(qRound(m_volume * 100.0f));
    if (!m_window->volumeField->hasFocus())
        m_window->volumeField->setText(QString::number(qRound(m_volume * 100.0f)));
    refreshSettingControls();
    m_refreshing = false;
}
