/*
 * Builds and drives a window-modal dialog that switches a disc-wide warning clip on or off,
 * imports a replacement clip on a background job, trims it through three text fields, and plays it
 * in a display view. Opening copies the project's switch, clip and trims and starts a project
 * edit. Any finish of the dialog writes the switch and clip back through editSettings, reporting a
 * change only when the switch, the clip or its trim differ, and applies the edit once. Each import
 * and each close takes a new ticket, so a result that comes back with an older ticket is dropped.
 * Every action ends in the flush helpers, which rebuild the bar, time label, button icons and trim
 * fields from the player and the clip.
 */
#include "app/Controller/EditControllers/WarningViewWindowController.h"

#include "Reelsmith/movie/LMFFMovie.h"
#include "app/AppExtention/Convert/MoviePlayer.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "app/AppExtention/Function/CommonFunction.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/Function/MenuEditControllerInterface.h"
#include "app/Controller/EditControllers/PageDialogRules.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/View/MenuEditView/WarningDisplayView.h"
#include "app/View/MenuEditView/WarningProgressView.h"
#include "app/View/MenuEditView/WarningWndBackView.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

double seconds(qint64 t)
{
    // Divides by PageDialogRules::kOneSecond in floating point, so a fraction of a second survives
    // for the time label.
    return double(t) / double(PageDialogRules::kOneSecond);
}

} // namespace

WarningViewWindowController::WarningViewWindowController(MainWindowControllerInterface &owner,
                                                         MenuEditControllerInterface &delegate)
    : m_owner(owner)
    , m_delegate(delegate)
{
    DW_ASSERT_MAIN_THREAD();
    m_player = std::make_unique<MoviePlayer>();
    m_player->setDelegate(this);
    // buildWindow must run before the display view gets the player and before updateSetting, which
    // reads m_buttons, m_fields and the progress view. With m_hasWarningVideo still false,
    // updateSetting leaves the clip controls disabled and the bar at zero.
    buildWindow();
    m_displayView->setPlayer(m_player.get());
    m_displayView->setShowOrigin(true);
    updateSetting();
}

WarningViewWindowController::~WarningViewWindowController()
{
    // The job is cancelled and the delegate cleared first, so no delivery or player callback
    // reaches a controller being destroyed. m_window is a QPointer: if a parent has already
    // deleted the dialog, it reads null and the delete does nothing.
    m_importJob.cancel();
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    delete m_window;
}

// --- The sheet's widgets --------------------------------------------------------------------------

void WarningViewWindowController::buildWindow()
{
    // Created without a parent; showWarningViewWindow moves it under the owner's sheet parent each
    // time it opens.
    m_window = new QDialog();
    ReturnKeyGuard::install(m_window);
    m_window->setObjectName(QStringLiteral("WarningViewWindowController"));
    m_window->setWindowTitle(text("Warning Video"));
    m_window->setWindowModality(Qt::WindowModal);
    m_window->resize(640, 520);
    // finished fires for Done and for Escape alike, so both go through windowWillClose.
    connect(m_window, &QDialog::finished, this, [this] { windowWillClose(); });
    auto *back = new WarningWndBackView(m_window);
    back->setStyleSheet(QStringLiteral("QLabel, QCheckBox { color: #e0e0e0; }"));
    auto *outer = new QVBoxLayout(m_window);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(back);
    auto *layout = new QVBoxLayout(back);

    // Each button is registered under its object name, and later code finds it only by that name
    // through m_buttons.value. A renamed button would come back null there. autoDefault is off so
    // that Return reaches only Done.
    const auto addButton
        = [&](QBoxLayout *row, const char *name, const QString &title, auto action) {
              auto *button = new QPushButton(title, back);
              button->setObjectName(QString::fromUtf8(name));
              button->setAutoDefault(false);
              connect(button, &QPushButton::clicked, this, action);
              m_buttons.insert(QString::fromUtf8(name), button);
              row->addWidget(button);
              return button;
          };

    auto *top = new QHBoxLayout();
    m_useBox = new QCheckBox(text("Play a warning video before the menu"), back);
    m_useBox->setObjectName(QStringLiteral("hasWarningVideo"));
    // clicked fires only on a user click, not on setChecked, so loading the setting does not write
    // it back.
    connect(m_useBox, &QCheckBox::clicked, this, [this](bool on) { useWarningVideoAction(on); });
    top->addWidget(m_useBox);
    top->addStretch(1);
    addButton(top, "importButton", text("Import..."), [this] { importWarningVideo(); });
    layout->addLayout(top);

    m_displayView = new WarningDisplayView(back);
    m_displayView->setObjectName(QStringLiteral("displayView"));
    m_displayView->setMinimumSize(480, 270);
    layout->addWidget(m_displayView, 1);

    m_progressView = new WarningProgressView(back);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setDelegate(this);
    m_progressView->setMinimumHeight(34);
    layout->addWidget(m_progressView);

    auto *playRow = new QHBoxLayout();
    addButton(playRow, "playPauseButton", QString(), [this] { playPauseAction(); })->setFlat(true);
    addButton(playRow, "previewButton", QString(), [this] {
        previewPlayPauseAction();
    })->setFlat(true);
    m_timeLabel = new QLabel(back);
    m_timeLabel->setObjectName(QStringLiteral("playTimeStr"));
    playRow->addWidget(m_timeLabel);
    playRow->addStretch(1);
    layout->addLayout(playRow);

    auto *trimRow = new QHBoxLayout();
    // On editingFinished, the text is parsed back to engine time and passed to the setter through
    // a member pointer. Each setter ends in flushTrimAttribute, so a clamped or unparsable entry
    // is replaced by the value actually kept.
    const auto addField = [&](const char *name, const char *caption, auto setter) {
        trimRow->addWidget(new QLabel(text(caption), back));
        auto *field = new QLineEdit(back);
        field->setObjectName(QString::fromUtf8(name));
        field->setFixedWidth(100);
        connect(field, &QLineEdit::editingFinished, this, [this, field, setter] {
            (this->*setter)(
                FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(field->text()));
        });
        m_fields.insert(QString::fromUtf8(name), field);
        trimRow->addWidget(field);
    };
    addField("trimStart", "Start", &WarningViewWindowController::setTrimStart);
    addField("trimStop", "End", &WarningViewWindowController::setTrimStop);
    addField("trimDuration", "Length", &WarningViewWindowController::setTrimDuration);
    trimRow->addStretch(1);
    layout->addLayout(trimRow);

    auto *bottom = new QHBoxLayout();
    bottom->addStretch(1);
    // As the default button, Done takes Return, because every other button has autoDefault off.
    addButton(bottom, "doneButton", text("Done"), [this] { doneAction(); })->setDefault(true);
    layout->addLayout(bottom);
}

// --- Opening and closing --------------------------------------------------------------------------

bool WarningViewWindowController::isOpen() const
{
    return m_window->isVisible();
}

void WarningViewWindowController::showWarningViewWindow(EditingProject &project,
                                                        AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    m_project = &project;
    m_alerts = &alerts;
    const auto settings = project.tempDvdData();
    DW_ASSERT(settings, return );
    // The switch and clip are reread on every opening, so changes made outside the sheet since the
    // last close show here.
    m_hasWarningVideo = settings->dvdHasWarningMedia();
    m_warningData = platform::objectCast<MediaData>(settings->dvdWarningMedia());
    // These opened values are what windowWillClose compares against to decide whether the project
    // really changed.
    m_openedFlag = m_hasWarningVideo;
    m_openedClip = m_warningData;
    m_openedTrimStart = trimStart();
    m_openedTrimStop = trimStop();
    m_lastRefusal.clear();
    {
        // The blocker keeps the programmatic check from reaching any toggled listener.
        const QSignalBlocker block(m_useBox);
        m_useBox->setChecked(m_hasWarningVideo);
    }
    updateSetting();
    // sheetParent is the burn setting window while it is visible, otherwise the main window.
    // Qt::Dialog is kept so the reparented widget stays its own window instead of becoming a child
    // widget.
    if (QWidget *parent = m_owner.sheetParent(); parent && m_window->parentWidget() != parent)
        m_window->setParent(parent, m_window->windowFlags() | Qt::Dialog);
    m_window->setWindowModality(Qt::WindowModal);
    // Cleared so that this opening's close runs in full.
    m_closing = false;
    // The sheet's edit of the project: the settings and the clip it opened on, as they were.
    ObjectList touched{settings};
    if (m_warningData)
        touched << m_warningData;
    // The settings and the clip are named as the objects this edit covers. m_editOpen marks that
    // the edit awaits one apply.
    project.startEdit(m_window->windowTitle(), touched);
    m_editOpen = true;
    // open() returns at once; the close is handled through finished.
    m_window->open();
}

void WarningViewWindowController::doneAction()
{
    m_window->done(QDialog::Accepted);
}

void WarningViewWindowController::windowWillClose()
{
    // Escape closes the sheet as Done does: the sheet has nothing to cancel.
    DW_ASSERT_MAIN_THREAD(return );
    // Guards against a second finished for the same opening.
    if (m_closing)
        return;
    m_closing = true;
    // A clip still being read belongs to this opening only; the sheet's next opening does not
    // wait for it.
    if (m_importing) {
        // Taking a new ticket makes the late result stale. m_importing stays true until that
        // result arrives, so createMediaWithPath refuses a new import in the next opening until
        // then.
        ++m_importTicket;
        m_buttons.value(QStringLiteral("doneButton"))->setEnabled(true);
    }
    m_player->stop();
    // Dropping the movie releases the player's decoder while the sheet is closed.
    m_player->setVcMovie(nullptr);
    // The gauge follows the project's settingsChanged of a changed clip.
    const bool changed
        = m_openedFlag != m_hasWarningVideo || m_openedClip != m_warningData
          || (m_warningData
              && (trimStart() != m_openedTrimStart || trimStop() != m_openedTrimStop));
    // Releases the reference so the opened clip is not kept alive between openings.
    m_openedClip = nullptr;
    m_alerts = nullptr;
    if (!m_project)
        return;
    const auto settings = m_project->tempDvdData();
    // The lambda's return value tells editSettings whether anything changed.
    m_project->editSettings([&] {
        settings->setDvdHasWarningMedia(m_hasWarningVideo);
        settings->setDvdWarningMedia(m_warningData);
        return changed;
    });
    // The exchange ensures each startEdit gets exactly one apply, even if close runs again.
    if (std::exchange(m_editOpen, false))
        m_project->apply();
}

void WarningViewWindowController::editTrim(const std::function<void()> &write)
{
    // The disc's warning clip changes inside the sheet's edit; Done, which stores the switch and
    // the clip, tells the views and marks the project when the trim really changed.
    const auto settings = m_project ? m_project->tempDvdData() : nullptr;
    // The trim is written inside the edit only when the shown clip is the very clip the project
    // stores.
    if (settings && m_warningData && settings->dvdWarningMedia() == ObjectRef(m_warningData)) {
        m_project->editSettings([&] {
            write();
            return false;
        });
        return;
    }
    // A clip imported in the sheet is no record of the project's before Done stores it.
    write();
}

// --- The clip ------------------------------------------------------------------------------------

void WarningViewWindowController::useWarningVideoAction(bool use)
{
    m_hasWarningVideo = use;
    updateSetting();
}

void WarningViewWindowController::updateSetting()
{
    DW_ASSERT_MAIN_THREAD(return );
    // With the switch on, the current clip is shown, or the controls are disabled when there is
    // none.
    if (m_hasWarningVideo) {
        updateWndWithMediaData(m_warningData);
        return;
    }
    // With the switch off, the clip is kept in m_warningData but unloaded from the player, so
    // turning the switch back on shows it again.
    m_player->stop();
    m_player->setIsPreview(false);
    m_player->setVcMovie(nullptr);
    enableClipControls(false);
    flushPlayerProgress();
    flushTrimAttribute();
    m_progressView->setDuration(0);
    m_progressView->setCurrentTime(0);
    m_progressView->update();
}

void WarningViewWindowController::importWarningVideo()
{
    DW_ASSERT_MAIN_THREAD(return );
    // A cancelled panel yields an empty list, so value(0) is empty and nothing is imported.
    const QString path = OpenPanel::shared()
                             .chooseFiles(m_window, OpenPanel::Kind::Clips, text("Open Video"))
                             .value(0);
    if (!path.isEmpty())
        createMediaWithPath(path);
}

bool WarningViewWindowController::createMediaWithPath(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return false);
    // Only one import runs at a time.
    if (m_importing)
        return false;
    m_importing = true;
    enableImportControls(false);
    // The ticket is captured by value so the delivery can be matched against m_importTicket later.
    const quint64 ticket = ++m_importTicket;
    // The worker opens and probes the file; everything the sheet shows is set back here.
    auto work = [path, ticket](const Discwright::JobToken &job) -> Discwright::JobRunner::Delivery {
        // This runs on the worker thread. The returned closure is the delivery that runs back on
        // the main thread.
        MediaDataRef media = MediaData::mediaDataWithPath(path);
        return [media, ticket, job] {
            // Only while the sheet lives: the job's receiver.
            if (auto *sheet = qobject_cast<WarningViewWindowController *>(job.receiver()))
                sheet->importFinished(media, ticket);
        };
    };
    // this is the job's receiver. Assigning m_importJob replaces the token the destructor cancels.
    m_importJob = Discwright::JobRunner::shared().start(this, std::move(work));
    return true;
}

void WarningViewWindowController::enableImportControls(bool enabled)
{
    m_buttons.value(QStringLiteral("importButton"))->setEnabled(enabled);
    m_buttons.value(QStringLiteral("doneButton"))->setEnabled(enabled);
}

void WarningViewWindowController::importFinished(const MediaDataRef &media, quint64 ticket)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Controls come back even for a stale result, because m_importing is shared across openings.
    m_importing = false;
    enableImportControls(true);
    if (ticket != m_importTicket)
        return;
    const VCMovieRef clip = media ? media->movie() : nullptr;
    const auto movie = media ? media->ffmovie() : nullptr;
    // The refusal is decided from three values: whether the file opened as a clip and a movie,
    // whether it has video, and its duration (0 when unopened).
    const PageDialogRules::Refusal refusal = PageDialogRules::warningRefusal(
        clip && movie, clip && clip->hasVideo(), movie ? movie->duration() : 0);
    if (refusal != PageDialogRules::Refusal::None) {
        // The clip shown stays.
        showRefusal(PageDialogRules::refusalMessage(refusal));
        return;
    }
    m_lastRefusal.clear();
    // Only an accepted file replaces the clip. The project still holds its own clip until close
    // stores this one.
    m_warningData = media;
    updateWndWithMediaData(m_warningData);
}

void WarningViewWindowController::showRefusal(const QString &message)
{
    // The reason is kept even when no presenter is set, so lastRefusal reports it after the sheet
    // closes.
    m_lastRefusal = message;
    Alert alert = Alert::ok(Alert::Style::Warning, text("The video cannot be used."), message);
    alert.name = QStringLiteral("warningRefusal");
    // Only the open sheet tells the person.
    if (m_alerts)
        m_alerts->beginSheet(alert, m_window);
}

void WarningViewWindowController::updateWndWithMediaData(const MediaDataRef &media)
{
    DW_ASSERT_MAIN_THREAD(return );
    enableClipControls(media != nullptr);
    m_player->setVcMovie(media ? media->movie() : nullptr);
    // A paused player decodes the frame of its new clip.
    m_player->flushPlayImage();
    // The fields are refreshed before seek(0), which in turn refreshes the bar and label for the
    // new clip.
    flushTrimAttribute();
    m_player->setIsPreview(false);
    seek(0);
    flushPlayerProgress();
}

void WarningViewWindowController::enableClipControls(bool enabled)
{
    // The play buttons and trim fields need a clip. Import, Done and the switch stay usable
    // without one.
    for (const char *name : {"playPauseButton", "previewButton"})
        m_buttons.value(QString::fromUtf8(name))->setEnabled(enabled);
    for (QLineEdit *field : std::as_const(m_fields))
        field->setEnabled(enabled);
}

// --- Trim and playback ----------------------------------------------------------------------------

qint64 WarningViewWindowController::trimStart() const
{
    const VCMovieRef clip = m_warningData ? m_warningData->movie() : nullptr;
    // No clip reads as 0, which keeps the fields and the opened-trim comparison defined.
    return clip ? clip->trimStart() : 0;
}

qint64 WarningViewWindowController::trimStop() const
{
    const VCMovieRef clip = m_warningData ? m_warningData->movie() : nullptr;
    return clip ? clip->trimStop() : 0;
}

void WarningViewWindowController::setTrimStart(qint64 t)
{
    const VCMovieRef clip = m_warningData ? m_warningData->movie() : nullptr;
    const auto movie = m_warningData ? m_warningData->ffmovie() : nullptr;
    // The new start is clamped against the current stop and the file's duration. Without a clip
    // nothing is written, and the fields are simply rewritten.
    if (clip && movie)
        editTrim([&] {
            clip->setTrimStart(
                PageDialogRules::clampTrimStart(t, clip->trimStop(), movie->duration()));
        });
    flushTrimAttribute();
}

void WarningViewWindowController::setTrimStop(qint64 t)
{
    const VCMovieRef clip = m_warningData ? m_warningData->movie() : nullptr;
    const auto movie = m_warningData ? m_warningData->ffmovie() : nullptr;
    if (clip && movie)
        editTrim([&] {
            clip->setTrimStop(
                PageDialogRules::clampTrimStop(t, clip->trimStart(), movie->duration()));
        });
    flushTrimAttribute();
}

void WarningViewWindowController::setTrimDuration(qint64 t)
{
    const VCMovieRef clip = m_warningData ? m_warningData->movie() : nullptr;
    const auto movie = m_warningData ? m_warningData->ffmovie() : nullptr;
    if (clip && movie)
        editTrim([&] {
            // A length becomes a stop measured from the current start. The start itself never
            // moves here.
            clip->setTrimStop(
                PageDialogRules::trimStopForDuration(t, clip->trimStart(), movie->duration()));
        });
    flushTrimAttribute();
}

void WarningViewWindowController::seek(qint64 t)
{
    m_player->seek(t);
    flushPlayerProgress();
}

void WarningViewWindowController::playPauseAction()
{
    // Without a loaded movie, Play and Preview do nothing.
    if (!m_player->vcMovie())
        return;
    if (m_player->isPlay())
        m_player->pause();
    else
        m_player->play();
    flushPlayerStatusImage();
}

void WarningViewWindowController::previewPlayPauseAction()
{
    if (!m_player->vcMovie())
        return;
    m_player->setIsPreview(!m_player->isPreview());
    // Turning preview on also starts playback. Turning it off leaves the play state as it was.
    if (m_player->isPreview() && !m_player->isPlay())
        m_player->play();
    flushPlayerStatusImage();
}

QString WarningViewWindowController::playTimeStr() const
{
    // A fixed zero reading when no clip is loaded.
    if (!m_player->vcMovie())
        return QStringLiteral("00:00:00/00:00:00");
    // The label reads the bar's values, not the player's, so while the bar is dragged it shows the
    // dragged position.
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(seconds(m_progressView->currentTime())),
        CommonFunction::timeStrFromSecond(seconds(m_progressView->duration())));
}

void WarningViewWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    flushPlayerProgress();
}

void WarningViewWindowController::flushPlayerProgress()
{
    // A position being dragged on the bar is not overwritten.
    if (!m_progressView->isInSeek()) {
        m_progressView->setDuration(m_player->vcMovie() ? m_player->duration() : 0);
        // Clamped so the bar never reads past the end, for example a current time of 10.04 s on a
        // 10 s clip shows 10 s.
        m_progressView->setCurrentTime(std::min(m_player->currentTime(), m_player->duration()));
        m_progressView->update();
    }
    m_timeLabel->setText(playTimeStr());
    flushPlayerStatusImage();
    m_displayView->update();
}

void WarningViewWindowController::flushPlayerStatusImage()
{
    // When a named image is missing, the button shows its tooltip text instead of an empty icon.
    const auto setImage = [this](const char *button, const QString &name, const QString &tip) {
        QPushButton *target = m_buttons.value(QString::fromUtf8(button));
        const QImage image = ApplicationImage::imageNamed(name);
        target->setToolTip(tip);
        target->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
        target->setText(image.isNull() ? tip : QString());
    };
    const bool playing = m_player->isPlay();
    setImage("playPauseButton",
             playing ? QStringLiteral("Pause") : QStringLiteral("Play"),
             playing ? text("Pause") : text("Play"));
    const bool preview = m_player->isPreview();
    setImage("previewButton",
             preview ? QStringLiteral("StopPreview") : QStringLiteral("Preview"),
             preview ? text("Play the whole file") : text("Play the kept part"));
}

void WarningViewWindowController::flushTrimAttribute()
{
    // Rewritten from the clip on every call, which also undoes any text the user typed but that
    // was not kept.
    m_fields.value(QStringLiteral("trimStart"))
        ->setText(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(trimStart()));
    m_fields.value(QStringLiteral("trimStop"))
        ->setText(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(trimStop()));
    m_fields.value(QStringLiteral("trimDuration"))
        ->setText(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(trimDuration()));
    m_progressView->update();
}
