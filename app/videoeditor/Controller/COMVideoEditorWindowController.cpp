#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VCMovie.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/AppExtention/TitleStillRefresh.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/videoeditor/Controller/VideoEditTrimRules.h"
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"
#include "app/videoeditor/View/COMVEBackdropViews.h"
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
    buildWindow();
    m_display->setPlayer(m_player.get());
    m_progressBar->setDelegate(this);
}

COMVideoEditorWindowController::~COMVideoEditorWindowController()
{
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    m_stillsHeld.set(false);
}

void COMVideoEditorWindowController::buildWindow()
{
    // The sheet is dark like the player around it; fields and lists keep a lighter well.
    QPalette dark = palette();
    const auto grey = [](double g) { return QColor::fromRgbF(float(g), float(g), float(g)); };
    dark.setColor(QPalette::Window, grey(0.13));
    dark.setColor(QPalette::WindowText, grey(0.88));
    dark.setColor(QPalette::Text, grey(0.9));
    dark.setColor(QPalette::Base, grey(0.2));
    dark.setColor(QPalette::AlternateBase, grey(0.24));
    dark.setColor(QPalette::Button, grey(0.25));
    dark.setColor(QPalette::ButtonText, grey(0.9));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, grey(0.45));
    dark.setColor(QPalette::Disabled, QPalette::Text, grey(0.45));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, grey(0.45));
    setPalette(dark);
    setAutoFillBackground(true);

    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto *leftPanel = new QWidget(this);
    auto *left = new QVBoxLayout(leftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    root->addWidget(leftPanel, 1);

    auto *playerBack = new COMVEPlayerBackView(leftPanel);
    auto *playerLayout = new QVBoxLayout(playerBack);
    m_display = new COMVEPlayerDisplayView(playerBack);
    playerLayout->addWidget(m_display);
    left->addWidget(playerBack, 1);

    auto *controlBack = new COMVEControlBackView(leftPanel);
    auto *controlColumn = new QVBoxLayout(controlBack);
    m_progressBar = new COMVEProgressBarView(controlBack);
    controlColumn->addWidget(m_progressBar);

    auto *controls = new QHBoxLayout;
    m_playButton = new QPushButton(controlBack);
    m_playButton->setObjectName("playPauseButton");
    m_previewButton = new QPushButton(controlBack);
    m_previewButton->setObjectName("playTrimButton");
    m_timeLabel = new QLabel(controlBack);
    m_timeLabel->setObjectName("currentPlayTimeLabel");
    controls->addWidget(m_playButton);
    controls->addWidget(m_previewButton);
    controls->addWidget(m_timeLabel);
    controls->addStretch(1);
    controlColumn->addLayout(controls);

    auto *ctrLine = new VideoEditCtrLineView(controlBack);
    ctrLine->setFixedHeight(2);
    controlColumn->addWidget(ctrLine);

    auto *trimRow = new QHBoxLayout;
    m_addButton = new QPushButton(platform::localizedString("Add"), controlBack);
    m_addButton->setObjectName("addTrimButton");
    m_deleteButton = new QPushButton(platform::localizedString("Delete"), controlBack);
    m_deleteButton->setObjectName("deleteTrimButton");
    m_resetButton = new QPushButton(platform::localizedString("Reset"), controlBack);
    m_resetButton->setObjectName("resetTrimButton");
    m_trimStartField = new QLineEdit(controlBack);
    m_trimStartField->setObjectName("trimStartField");
    m_trimEndFiled = new QLineEdit(controlBack);
    m_trimEndFiled->setObjectName("trimEndFiled");
    // Room for a whole time; a narrow sheet otherwise cuts its hours.
    for (QLineEdit *field : {m_trimStartField, m_trimEndFiled})
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance("00:00:00.000") + 30);
    for (QWidget *w : std::initializer_list<QWidget *>{
             m_addButton, m_deleteButton, m_resetButton, m_trimStartField, m_trimEndFiled})
        trimRow->addWidget(w);
    controlColumn->addLayout(trimRow);
    left->addWidget(controlBack);

    auto *bottomBack = new COMVEBottomBackView(leftPanel);
    auto *audioRow = new QHBoxLayout(bottomBack);
    m_audioTrackPopBtn = new QComboBox(bottomBack);
    m_audioTrackPopBtn->setObjectName("audioTrackPopBtn");
    m_volumeSlider = new QSlider(Qt::Horizontal, bottomBack);
    m_volumeSlider->setObjectName("volumeSlider");
    m_volumeSlider->setRange(0, 300);
    m_volumeField = new QLineEdit(bottomBack);
    m_volumeField->setObjectName("volumeField");
    m_doneButton = new QPushButton(platform::localizedString("Done"), bottomBack);
    m_doneButton->setObjectName("doneButton");
    audioRow->addWidget(m_audioTrackPopBtn);
    audioRow->addWidget(m_volumeSlider, 1);
    audioRow->addWidget(m_volumeField);
    audioRow->addWidget(m_doneButton);
    left->addWidget(bottomBack);

    auto *gap = new VideoEditLineGapView(this);
    gap->setFixedWidth(2);
    root->addWidget(gap);

    auto *rightBack = new COMVERightControlBackView(this);
    auto *right = new QVBoxLayout(rightBack);
    right->setContentsMargins(10, 8, 8, 8);
    // The panel keeps the width its controls ask for; the preview takes the rest.
    root->addWidget(rightBack, 0);
    auto *tabBack = new COMVETabViewBackView(rightBack);
    auto *tabRow = new QHBoxLayout(tabBack);
    tabRow->setContentsMargins(0, 4, 0, 4);
    m_rightEditSegment = new QTabBar(tabBack);
    m_rightEditSegment->setObjectName("rightEditSegment");
    m_rightEditSegment->addTab(platform::localizedString("Picture"));
    m_rightEditSegment->addTab(platform::localizedString("Watermark and Subtitle"));
    tabRow->addWidget(m_rightEditSegment);
    m_rightTabView = new QStackedWidget(rightBack);
    m_rightTabView->setObjectName("rightTabView");
    m_rightTabView->addWidget(buildPicturePage());
    m_rightTabView->addWidget(buildSubtitlePage());
    right->addWidget(tabBack);
    right->addWidget(m_rightTabView, 1);

    connect(m_playButton, &QPushButton::clicked, this, [this] { playOrPausePlayer(); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { playTrimAction(); });
    connect(m_addButton, &QPushButton::clicked, this, [this] { addTrimAction(); });
    connect(m_deleteButton, &QPushButton::clicked, this, [this] { deleteTrimAction(); });
    connect(m_resetButton, &QPushButton::clicked, this, [this] { resetTrimAction(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { doneVideoEdit(); });
    connect(m_trimStartField, &QLineEdit::editingFinished, this, [this] {
        setSelectedStartTime(FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
            m_trimStartField->text()));
        flushSelectedTrimStartStop(true);
    });
    connect(m_trimEndFiled, &QLineEdit::editingFinished, this, [this] {
        setSelectedEndTime(FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(
            m_trimEndFiled->text()));
        flushSelectedTrimStartStop(false);
    });
    connect(m_audioTrackPopBtn, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        submenuStreamsItemAction(m_audioTrackPopBtn->itemData(index).toInt());
    });
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_refreshing)
            return;
        setVolume(float(value) / 100.0f);
        changeVolumeUseSlider();
    });
    connect(m_volumeField, &QLineEdit::editingFinished, this, [this] {
        changeVolumeUseField(m_volumeField->text().toDouble());
    });
    connect(m_rightEditSegment, &QTabBar::currentChanged, this, [this](int segment) {
        rightEditSegmentChanged(segment);
    });
    // The sheet blocks the main menu, so its Delete is its own.
    auto *deleteKey = new QShortcut(QKeySequence::Delete, this);
    connect(deleteKey, &QShortcut::activated, this, [this] {
        if (deleteTrimButtonEnable())
            deleteTrimAction();
    });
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
    ReturnKeyGuard::install(this);
    resize(1120, 680);
}

std::shared_ptr<VCMovie> COMVideoEditorWindowController::vcMovie() const
{
    return m_player->vcMovie();
}

void COMVideoEditorWindowController::showAlert(const QString &text)
{
    Alert alert = Alert::ok(Alert::Style::Warning, QString(), text);
    alert.name = QStringLiteral("videoEditorAlert");
    MessageBoxAlerts::presenter().beginSheet(
        alert, isVisible() ? static_cast<QWidget *>(this) : m_main.sheetParent());
}

void COMVideoEditorWindowController::updateWindowWithMedia(const MediaDataRef &clip)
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
    m_stillsHeld.set(true);
    m_media = clip;
    m_editsAtOpen = clip->liveEditsArchived();
    const std::shared_ptr<VCMovie> movie = clip->movie();
    m_player->setOldMovieTrimStart(movie->trimStart());
    m_player->setOldMovieTrimStop(movie->trimStop());
    m_player->setVcMovie(movie);
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
    m_progressBar->setSelectedTrimIndex(kNoSelection);
    m_rightEditSegment->setCurrentIndex(0);
    // A value refused or left typed in another clip's editor is no value of this clip.
    for (LimitedNumberField *field : findChildren<LimitedNumberField *>())
        field->clearEntry();
    flushMovieAttribute();
    mendAudioTrackTag();
    updateAudioTrackVolumePopBtn();
    m_volume = float(movie->movie()->volume());
    emit volumeChanged();
    m_closing = false;
    open();
    setFocus();
    m_player->seek(0);
    m_player->play();
    flushProgressTimeLabel();
    flushPlayerProgress();
}

MovieTrimItemList COMVideoEditorWindowController::trimArray() const
{
    const auto movie = vcMovie();
    return movie ? movie->trimArray() : MovieTrimItemList{};
}

void COMVideoEditorWindowController::noteClipChanged()
{
    if (!m_media)
        return;
    const DVDTitleDataRef title = m_media->superData();
    if (!title)
        return;
    // A handle drag changes the clip on every mouse move, and each note reloads the title list,
    // the gauge and the canvas: the notes of one turn of the event loop become one.
    if (m_pendingTitle && m_pendingTitle != title)
        flushClipChanged();
    const bool posted = bool(m_pendingTitle);
    m_pendingTitle = title;
    if (!posted)
        QMetaObject::invokeMethod(
            this, [this] { flushClipChanged(); }, Qt::QueuedConnection);
}

void COMVideoEditorWindowController::flushClipChanged()
{
    const DVDTitleDataRef title = std::exchange(m_pendingTitle, nullptr);
    EditingProject *project = m_main.project();
    // The title may have left the project (or the project closed) since the note.
    if (title && project && project->indexOfTitle(title) >= 0)
        project->noteTitleChanged(title);
}

void COMVideoEditorWindowController::setTrimArray(const MovieTrimItemList &trims)
{
    DW_ASSERT_MAIN_THREAD();
    const auto movie = vcMovie();
    if (!movie)
        return;
    movie->setTrimArray(trims);
    noteClipChanged();
    m_progressBar->update();
}

// --- Player ---------------------------------------------------------------------------------------

void COMVideoEditorWindowController::seek(int64_t t)
{
    m_player->seek(t);
}

void COMVideoEditorWindowController::pause()
{
    m_player->pause();
}

void COMVideoEditorWindowController::playOrPausePlayer()
{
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

void COMVideoEditorWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    flushPlayerProgress();
}

void COMVideoEditorWindowController::flushPlayerProgress()
{
    const int64_t duration = m_player->duration();
    m_progressBar->setDuration(duration);
    m_progressBar->setCurrentTime(std::min(m_player->currentTime(), duration));
    m_progressBar->update();
    emit progressChanged();
    emit playerStatusChanged();
    m_display->frameDidChange();
}

void COMVideoEditorWindowController::flushProgressTimeLabel()
{
    emit selectedTimesChanged();
    if (m_progressBar->selectedTrimIndex() >= trimArray().size())
        m_progressBar->setSelectedTrimIndex(kNoSelection);
    m_progressBar->update();
}

// --- Trims ----------------------------------------------------------------------------------------

void COMVideoEditorWindowController::addTrimAction()
{
    m_progressBar->addTrimAction();
    flushProgressTimeLabel();
    emit progressChanged();
}

void COMVideoEditorWindowController::deleteTrimAction()
{
    m_progressBar->deleteSelectedTrimAction();
    if (m_isPlayTrim) {
        m_isPlayTrim = false;
        m_player->setIsPreview(false);
        emit playerStatusChanged();
    }
    flushProgressTimeLabel();
    emit progressChanged();
}

void COMVideoEditorWindowController::resetTrimAction()
{
    setTrimArray({});
    m_progressBar->setSelectedTrimIndex(kNoSelection);
    m_progressBar->update();
    m_isPlayTrim = false;
    m_player->setIsPreview(false);
    flushPlayerProgress();
    flushProgressTimeLabel();
}

QString COMVideoEditorWindowController::currentPlayTimeStr() const
{
    return QStringLiteral("%1/%2").arg(
        VideoEditTrimRules::timeStrFromSecond(double(m_progressBar->currentTime()) / 1000000.0),
        VideoEditTrimRules::timeStrFromSecond(double(m_progressBar->duration()) / 1000000.0));
}

bool COMVideoEditorWindowController::previewTrimEnable() const
{
    return !trimArray().isEmpty();
}

bool COMVideoEditorWindowController::deleteTrimButtonEnable() const
{
    return m_progressBar->selectedTrimIndex() < kMaxTrimCount;
}

bool COMVideoEditorWindowController::trimCountLessThanFive() const
{
    return trimArray().size() < kMaxTrimCount;
}

bool COMVideoEditorWindowController::addTrimEnable() const
{
    return VideoEditTrimRules::addTrimEnable(
        trimArray(), m_progressBar->currentTime(), m_progressBar->duration());
}

MovieTrimItemRef COMVideoEditorWindowController::selectedTrimItem() const
{
    const int index = m_progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index < 0 || index >= trims.size() ? nullptr : trims[index];
}

qint64 COMVideoEditorWindowController::selectedStartTime() const
{
    const int index = m_progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index >= trims.size() ? 0 : trims[index]->startTime();
}

qint64 COMVideoEditorWindowController::selectedEndTime() const
{
    const int index = m_progressBar->selectedTrimIndex();
    const MovieTrimItemList trims = trimArray();
    return isNoSelection(index) || index >= trims.size() ? 0 : trims[index]->stopTime();
}

void COMVideoEditorWindowController::setSelectedStartTime(qint64 ticks)
{
    if (const auto edge = VideoEditTrimRules::setSelectedStartTime(
            trimArray(), m_progressBar->selectedTrimIndex(), ticks)) {
        m_doSeek = edge->doSeek;
        setTrimArray(edge->trims);
        emit selectedTimesChanged();
    }
}

void COMVideoEditorWindowController::setSelectedEndTime(qint64 ticks)
{
    if (const auto edge = VideoEditTrimRules::setSelectedEndTime(
            trimArray(), m_progressBar->selectedTrimIndex(), ticks, m_player->duration())) {
        m_doSeek = edge->doSeek;
        setTrimArray(edge->trims);
        emit selectedTimesChanged();
    }
}

void COMVideoEditorWindowController::flushSelectedTrimStartStop(bool fromStartField)
{
    const bool seekAfter = m_doSeek;
    setSelectedStartTime(selectedStartTime());
    setSelectedEndTime(selectedEndTime());
    if (seekAfter)
        seek(fromStartField ? selectedStartTime() : selectedEndTime());
    m_doSeek = false;
    m_progressBar->update();
}

// --- Audio and volume -----------------------------------------------------------------------------

void COMVideoEditorWindowController::updateAudioTrackVolumePopBtn()
{
    if (!m_media)
        return;
    m_refreshing = true;
    m_audioTrackPopBtn->clear();
    const auto movie = m_media->ffmovie();
    const qsizetype count = movie ? movie->audioStreams().size() : 0;
    for (const auto &entry : VideoEditTrimRules::audioTrackEntries(count))
        m_audioTrackPopBtn->addItem(entry.title, entry.tag);
    m_audioTrackPopBtn->setCurrentIndex(
        m_audioTrackPopBtn->findData(int(m_media->audioTreamTag())));
    m_audioTrackPopBtn->setToolTip(platform::localizedString("Track"));
    m_refreshing = false;
}

void COMVideoEditorWindowController::mendAudioTrackTag()
{
    const auto movie = m_media ? m_media->ffmovie() : nullptr;
    if (!movie)
        return;
    const qint64 stored = m_media->audioTreamTag();
    const qint64 mended
        = VideoEditTrimRules::mendedAudioTrackTag(stored, movie->audioStreams().size());
    if (mended == stored)
        return;
    // Without the mend the menu would show no entry and the preview play no sound, while the
    // disc took whatever the engine made of the tag.
    qCInfo(Discwright::lcShell).noquote()
        << QStringLiteral("audio track %1 of \"%2\" names none of its %3 streams: all tracks")
               .arg(stored)
               .arg(QFileInfo(m_media->path()).fileName())
               .arg(movie->audioStreams().size());
    movie->setSelectAudioStreams(VideoEditTrimRules::audioStreamsForTag(int(mended)));
    m_media->setAudioTreamTag(mended);
    noteClipChanged();
}

void COMVideoEditorWindowController::submenuStreamsItemAction(int tag)
{
    if (!m_media || tag == m_media->audioTreamTag())
        return;
    if (const auto movie = m_media->ffmovie())
        movie->setSelectAudioStreams(VideoEditTrimRules::audioStreamsForTag(tag));
    seek(m_progressBar->currentTime());
    m_media->setAudioTreamTag(tag);
    noteClipChanged();
}

void COMVideoEditorWindowController::setVolume(float volume)
{
    m_volume = volume;
    emit volumeChanged();
}

void COMVideoEditorWindowController::changeVolumeUseSlider()
{
    if (const auto movie = m_media ? m_media->ffmovie() : nullptr) {
        movie->setVolume(m_volume);
        noteClipChanged();
    }
}

void COMVideoEditorWindowController::changeVolumeUseField(double percent)
{
    setVolume(VideoEditTrimRules::volumeFromField(percent));
    changeVolumeUseSlider();
}

// --- Window ---------------------------------------------------------------------------------------

void COMVideoEditorWindowController::rightEditSegmentChanged(int segment)
{
    m_rightTabView->setCurrentIndex(segment != 0 ? 1 : 0);
}

void COMVideoEditorWindowController::doneVideoEdit()
{
    accept();
}

void COMVideoEditorWindowController::done(int result)
{
    // Every way the sheet goes (Done, Escape, a close while a colour or font panel is in front)
    // runs the close sequence once before the sheet ends.
    windowWillClose();
    QDialog::done(result);
    m_stillsHeld.set(false);
}

void COMVideoEditorWindowController::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD();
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
    m_progressBar->setSelectedTrimIndex(kNoSelection);
    if (m_isPlayTrim) {
        m_isPlayTrim = false;
        m_player->setIsPreview(false);
    }
    m_player->seek(0);
    emit playerStatusChanged();
    emit progressChanged();
    // The title's change reaches the gauge, the list and the canvas through the project.
    noteClipChanged();
    flushClipChanged();
    if (const auto dvd = m_main.dvd())
        TitlePageEdits::updateMenuItemTitleImageWithMedia(*dvd, *m_media, m_main.tempDataArray());
    m_player->clearPlayer();
    const MediaDataRef edited = std::exchange(m_media, nullptr);
    // A clip whose edits came out as they went in makes the frames it made: its stills stand.
    // Each is otherwise a decode of up to 5.5 s of the clip, here on the main thread, with a
    // decoder context per core, counted under the sheet's peak as it ends.
    const QByteArray editsAtOpen = std::exchange(m_editsAtOpen, QByteArray());
    const bool unchanged = !editsAtOpen.isEmpty() && edited->liveEditsArchived() == editsAtOpen;
    // Only this clip's frames changed: the stills of the other titles stay as they are.
    if (!unchanged)
        TitleStillRefresh::b_updateTitleUseImageWhenClipChanged(edited);
    // The sheet's decode of the clip leaves its decoders open, frame threads and picture pools
    // that an idle clip does not need; a still made above lets them go, and so does a close
    // that makes none.
    else if (const auto engine = edited->ffmovie())
        engine->releaseDecoders();
    if (EditingProject *project = m_main.project())
        project->setEdited(true);
}

void COMVideoEditorWindowController::refreshControls()
{
    m_refreshing = true;
    const bool open = bool(m_media);
    m_timeLabel->setText(currentPlayTimeStr());
    const auto showImage = [](QPushButton *button, const QImage &image, const QString &tip) {
        button->setToolTip(tip);
        button->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        if (!image.isNull())
            button->setIconSize(image.size());
        button->setText(image.isNull() ? tip : QString());
    };
    showImage(m_playButton,
              playPauseImage(),
              m_player->isPlay() ? platform::localizedString("Pause")
                                 : platform::localizedString("Play"));
    showImage(m_previewButton,
              playPreviewImage(),
              m_isPlayTrim ? platform::localizedString("Stop Preview")
                           : platform::localizedString("Preview Trims"));
    m_previewButton->setEnabled(open && previewTrimEnable());
    m_addButton->setEnabled(open && addTrimEnable() && trimCountLessThanFive());
    m_deleteButton->setEnabled(open && deleteTrimButtonEnable());
    const bool selected = open && deleteTrimButtonEnable();
    m_trimStartField->setEnabled(selected);
    m_trimEndFiled->setEnabled(selected);
    if (!m_trimStartField->hasFocus())
        m_trimStartField->setText(
            FFMovieTime2PlayTimeMsStringTransformer::transformedValue(selectedStartTime()));
    if (!m_trimEndFiled->hasFocus())
        m_trimEndFiled->setText(
            FFMovieTime2PlayTimeMsStringTransformer::transformedValue(selectedEndTime()));
    m_volumeSlider->setValue(qRound(m_volume * 100.0f));
    if (!m_volumeField->hasFocus())
        m_volumeField->setText(QString::number(qRound(m_volume * 100.0f)));
    refreshSettingControls();
    m_refreshing = false;
}
