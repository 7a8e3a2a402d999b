/*
 * Runs the menu editor's background-music dialog: the user picks a music file, trims it, sets
 * fades and volume, previews it, then gives it to the current page or to every page.
 * showWindowInModel opens one project edit over all pages before the dialog shows, and
 * windowWillClose brings page lengths up to date and applies that edit once, whichever button
 * closed it. Changes to music a page already uses go through editMusic and the project's editPage,
 * so they reach that page at once; a newly chosen file is written directly until Apply hands it
 * over. refreshControls and the flush methods copy the controller's state into the widgets.
 */
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"

#include "Platterkit/model/DVDLibrary.h"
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
#include "app/View/MenuEditView/BgMusicProgressView.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/production/ProductionDiscModel.h"
#include "app/videoeditor/Controller/VideoEditValueTransformers.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <utility>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// Index 0 is None and index s is s seconds, so this default is a three-second fade.
constexpr int kDefaultFadeIndex = 3;

double seconds(qint64 t)
{
    // Times count kOneSecond units per second; for example 2.5 * kOneSecond gives 2.5.
    return double(t) / double(PageDialogRules::kOneSecond);
}

// The length a page has with the music clip (none: no music): its music's when the pages take
// their music's length, its own otherwise.
double pageLength(const TempDvdData *settings, const VCMovieRef &clip, const DVDMenu &page)
{
    // Without project settings, or when pages keep their own length, the page's duration stands;
    // otherwise the clip's trimmed length wins, and no clip gives the default menu length.
    if (!settings || !settings->useBackMusicLengthDuration())
        return page.duration();
    return clip ? seconds(clip->trimDuration()) : ProductionDiscModel::kDefaultMenuDurationSeconds;
}

} // namespace

BackgroundMusicWindowController::BackgroundMusicWindowController(
    MainWindowControllerInterface &owner, MenuEditControllerInterface &delegate)
    : m_owner(owner)
    , m_delegate(delegate)
{
    DW_ASSERT_MAIN_THREAD();
    // The player calls back into this controller (imageDidFlushInPlayer) as frames change.
    m_player = std::make_unique<MoviePlayer>();
    m_player->setDelegate(this);
    // Playback keeps to the kept segment with its fades.
    m_player->setIsPreview(true);
    // The widgets must exist first, because the reset below and refreshControls dereference them;
    // a null page loads the no-music state.
    buildWindow();
    settingWhenMenuChangedWithMenu(nullptr);
}

BackgroundMusicWindowController::~BackgroundMusicWindowController()
{
    // The delegate is cleared before clearPlayer so the player calls nothing on a controller that
    // is being destroyed.
    m_player->setDelegate(nullptr);
    m_player->clearPlayer();
    delete m_window;
}

// --- The sheet's widgets --------------------------------------------------------------------------

void BackgroundMusicWindowController::buildWindow()
{
    // Made without a parent; showWindowInModel attaches it to the owner's sheet parent on each
    // opening.
    m_window = new QDialog();
    ReturnKeyGuard::install(m_window);
    m_window->setObjectName(QStringLiteral("BackgroundMusicWindowController"));
    m_window->setWindowTitle(text("Background Music"));
    m_window->setWindowModality(Qt::WindowModal);
    m_window->setStyleSheet(
        QStringLiteral("QDialog { background: #2a2a2a; } QLabel, QCheckBox { color: #e0e0e0; }"));
    m_window->resize(620, 300);
    // Apply, Apply to All and Cancel all end in done(), which emits finished, so windowWillClose
    // is the single close path.
    connect(m_window, &QDialog::finished, this, [this] { windowWillClose(); });
    auto *layout = new QVBoxLayout(m_window);

    // Buttons are kept in m_buttons under their object name so refreshControls can find them;
    // autoDefault is off so only Apply, made default below, answers Return.
    const auto addButton = [&](QLayout *row, const char *name, const QString &title, auto action) {
        auto *button = new QPushButton(title, m_window);
        button->setObjectName(QString::fromUtf8(name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, action);
        m_buttons.insert(QString::fromUtf8(name), button);
        row->addWidget(button);
        return button;
    };
    const auto addLabel = [&](QLayout *row, const char *name) {
        auto *label = new QLabel(m_window);
        label->setObjectName(QString::fromUtf8(name));
        m_labels.insert(QString::fromUtf8(name), label);
        row->addWidget(label);
        return label;
    };
    // Each trim field turns its text back into a time with the transformer when editing ends, then
    // calls the member passed in (setTrimStart or setTrimStop), which clamps it.
    const auto addField = [&](const char *name, auto action) {
        auto *field = new QLineEdit(m_window);
        field->setObjectName(QString::fromUtf8(name));
        field->setFixedWidth(110);
        connect(field, &QLineEdit::editingFinished, this, [this, field, action] {
            (this->*action)(
                FFMovieTime2PlayTimeMsStringTransformer::reverseTransformedValue(field->text()));
        });
        m_fields.insert(QString::fromUtf8(name), field);
        return field;
    };

    auto *fileRow = new QHBoxLayout();
    m_useBox = new QCheckBox(text("Use background music"), m_window);
    m_useBox->setObjectName(QStringLiteral("useBgMusic"));
    // clicked fires only on the user's action, so refreshControls setting the box does not call
    // checkAddMusicAction.
    connect(m_useBox, &QCheckBox::clicked, this, [this](bool on) { checkAddMusicAction(on); });
    fileRow->addWidget(m_useBox);
    QLabel *path = addLabel(fileRow, "musicPath");
    path->setMinimumWidth(200);
    fileRow->addStretch(1);
    addButton(fileRow, "chooseMusicButton", text("Choose..."), [this] { chooseMusicAction(); });
    layout->addLayout(fileRow);

    m_progressView = new BgMusicProgressView(m_window);
    m_progressView->setObjectName(QStringLiteral("progressView"));
    m_progressView->setDelegate(this);
    m_progressView->setMinimumSize(560, 34);
    layout->addWidget(m_progressView);

    auto *playRow = new QHBoxLayout();
    QPushButton *play
        = addButton(playRow, "playMusicButton", QString(), [this] { playOrPauseAction(); });
    play->setFlat(true);
    addLabel(playRow, "playTimeStr");
    playRow->addStretch(1);
    auto *lengthCaption = new QLabel(text("Length"), m_window);
    playRow->addWidget(lengthCaption);
    addLabel(playRow, "selectedLengthString");
    layout->addLayout(playRow);

    auto *form = new QFormLayout();
    auto *trimRow = new QHBoxLayout();
    trimRow->addWidget(addField("trimStart", &BackgroundMusicWindowController::setTrimStart));
    trimRow->addWidget(new QLabel(text("to"), m_window));
    trimRow->addWidget(addField("trimStop", &BackgroundMusicWindowController::setTrimStop));
    trimRow->addStretch(1);
    form->addRow(new QLabel(text("Trim"), m_window), trimRow);

    auto *fadeRow = new QHBoxLayout();
    const auto fadePopUp = [&](const char *name) {
        auto *popUp = new QComboBox(m_window);
        popUp->setObjectName(QString::fromUtf8(name));
        popUp->addItem(text("None"));
        // Items are None at index 0, then 1 to 5 seconds, so an index times kOneSecond is the fade
        // length.
        for (int s = 1; s <= 5; ++s)
            popUp->addItem(text("%d s").replace(QStringLiteral("%d"), QString::number(s)));
        return popUp;
    };
    m_fadeInButton = fadePopUp("fadeInButton");
    m_fadeOutButton = fadePopUp("fadeOutButton");
    // activated fires only on the user's choice, so the setCurrentIndex calls made while loading a
    // page write nothing to the clip.
    connect(m_fadeInButton, &QComboBox::activated, this, [this](int i) { fadeInChanged(i); });
    connect(m_fadeOutButton, &QComboBox::activated, this, [this](int i) { fadeOutChanged(i); });
    fadeRow->addWidget(new QLabel(text("Fade in"), m_window));
    fadeRow->addWidget(m_fadeInButton);
    fadeRow->addWidget(new QLabel(text("Fade out"), m_window));
    fadeRow->addWidget(m_fadeOutButton);
    fadeRow->addStretch(1);
    form->addRow(new QLabel(text("Fades"), m_window), fadeRow);

    auto *volumeRow = new QHBoxLayout();
    m_volumeSlider = new QSlider(Qt::Horizontal, m_window);
    m_volumeSlider->setObjectName(QStringLiteral("volumeSlider"));
    // In hundredths of the factor: 0 to 3.
    m_volumeSlider->setRange(0, 300);
    connect(m_volumeSlider, &QSlider::valueChanged, this, [this](int value) {
        // Example: slider value 150 becomes volume 1.5.
        volumeSliderChangedAction(float(value) / 100.0f);
    });
    auto *volumeField = new QLineEdit(m_window);
    volumeField->setObjectName(QStringLiteral("volumeField"));
    volumeField->setFixedWidth(60);
    connect(volumeField, &QLineEdit::editingFinished, this, [this, volumeField] {
        volumeFieldChangedAction(volumeField->text());
    });
    m_fields.insert(QStringLiteral("volumeField"), volumeField);
    volumeRow->addWidget(m_volumeSlider, 1);
    volumeRow->addWidget(volumeField);
    form->addRow(new QLabel(text("Volume"), m_window), volumeRow);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    addButton(buttons, "cancelButton", text("Cancel"), [this] { cancelAction(); });
    addButton(buttons, "applyToAllButton", text("Apply to All"), [this] { applyToAllAction(); });
    QPushButton *apply
        = addButton(buttons, "applyButton", text("Apply"), [this] { applyAction(); });
    apply->setDefault(true);
    layout->addLayout(buttons);
}

void BackgroundMusicWindowController::refreshControls()
{
    // hasMusicData decides whether the trim, fade, volume and play controls can be used.
    const bool music = hasMusicData();
    {
        const QSignalBlocker block(m_useBox);
        m_useBox->setChecked(m_useBgMusic);
    }
    m_labels.value(QStringLiteral("musicPath"))->setText(m_musicPath);
    for (QWidget *control : std::initializer_list<QWidget *>{m_fadeInButton,
                                                             m_fadeOutButton,
                                                             m_volumeSlider,
                                                             m_fields.value("volumeField"),
                                                             m_fields.value("trimStart"),
                                                             m_fields.value("trimStop"),
                                                             m_buttons.value("playMusicButton")})
        control->setEnabled(music);
    {
        // Blocked because valueChanged would call volumeSliderChangedAction and could write the
        // volume back into the project.
        const QSignalBlocker block(m_volumeSlider);
        m_volumeSlider->setValue(int(std::lround(m_currentMediaVolume * 100.0f)));
    }
    m_fields.value(QStringLiteral("volumeField"))
        ->setText(QString::number(double(m_currentMediaVolume), 'f', 2));
    const bool playing = m_player->isPlay();
    QPushButton *play = m_buttons.value(QStringLiteral("playMusicButton"));
    const QImage image = ApplicationImage::imageNamed(
        playing ? QStringLiteral("library_player_pause") : QStringLiteral("library_player_play"));
    play->setToolTip(playing ? text("Pause") : text("Play"));
    // Without the image, the button shows its tooltip text instead of an icon.
    play->setIcon(image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image)));
    play->setText(image.isNull() ? play->toolTip() : QString());
    flushPlayerTimeLabel();
}

// --- Opening and closing --------------------------------------------------------------------------

DVDMenuRef BackgroundMusicWindowController::currentMenu() const
{
    return m_delegate.pageInDisc();
}

bool BackgroundMusicWindowController::isOpen() const
{
    return m_window->isVisible();
}

void BackgroundMusicWindowController::showWindowInModel(EditingProject &project,
                                                        AlertPresenter &alerts)
{
    DW_ASSERT_MAIN_THREAD(return );
    // The project and alert presenter are set for this opening; windowWillClose drops m_alerts, so
    // later refusals show no alert.
    m_project = &project;
    m_alerts = &alerts;
    // Loads the current page's music state into the controls before the dialog shows.
    settingWhenMenuChangedWithMenu(currentMenu());
    // Reparents only when the sheet parent differs; adding Qt::Dialog keeps it a separate window
    // over that parent.
    if (QWidget *parent = m_owner.sheetParent(); parent && m_window->parentWidget() != parent)
        m_window->setParent(parent, m_window->windowFlags() | Qt::Dialog);
    m_window->setWindowModality(Qt::WindowModal);
    // Cleared so that this opening's close runs windowWillClose's work once.
    m_closing = false;
    // The sheet's edit of the project: every page (Apply to All reaches them all) and the music
    // the sheet opened on, as they were; its close rebuilds the pages once.
    ObjectList touched;
    for (const auto &page : project.dvd()->menus())
        touched << page;
    if (m_bgMusicData)
        touched << m_bgMusicData;
    project.startEdit(m_window->windowTitle(), touched, EditingProject::EditClose::RebuildPages);
    // Records that the edit is open; windowWillClose applies it only while this is set.
    m_editOpen = true;
    // open() shows the window-modal dialog and returns at once; the result arrives later through
    // finished.
    m_window->open();
}

void BackgroundMusicWindowController::settingWhenMenuChangedWithMenu(const DVDMenuRef &page)
{
    DW_ASSERT_MAIN_THREAD(return );
    // A new page drops any refusal message left from an earlier choice.
    m_lastRefusal.clear();
    // Music that is not MediaData counts as none.
    const auto music = page ? platform::objectCast<MediaData>(page->music()) : nullptr;
    if (!music) {
        m_useBgMusic = false;
        m_musicPath = page ? QString() : QStringLiteral("");
        // No music: seek home, drop the movie, and reset the volume to 1.0 and both fades to the
        // default index.
        m_player->seek(0);
        m_bgMusicData = nullptr;
        m_player->setVcMovie(nullptr);
        m_currentMediaVolume = 1.0f;
        m_fadeInButton->setCurrentIndex(kDefaultFadeIndex);
        m_fadeOutButton->setCurrentIndex(kDefaultFadeIndex);
    } else {
        m_useBgMusic = true;
        m_bgMusicData = music;
        const VCMovieRef clip = music->movie();
        m_player->setVcMovie(clip);
        if (clip) {
            m_player->seek(clip->trimStart());
            // Fade seconds are truncated and clamped to the popup's 0 to 5 range: 2.7 s shows as 2
            // s and 8 s as 5 s.
            m_fadeInButton->setCurrentIndex(std::clamp(int(seconds(clip->fadeInTime())), 0, 5));
            m_fadeOutButton->setCurrentIndex(std::clamp(int(seconds(clip->fadeOutTime())), 0, 5));
            // Without an ffmovie the volume keeps whatever value it had.
            if (const auto movie = music->ffmovie())
                m_currentMediaVolume = float(movie->volume());
        }
        m_musicPath = music->path();
        flushPlayerProgress();
    }
    p_flushTrimStartEndField();
    refreshControls();
}

void BackgroundMusicWindowController::applyAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_project, return );
    // Apply writes only the current page; with no page it just closes.
    const DVDMenuRef page = currentMenu();
    const auto settings = m_project->tempDvdData();
    if (page) {
        // An unchecked box or no music clears the page's music. Example: a 40 s trimmed clip with
        // pages that follow their music sets the page to 40 s, while clearing it gives the default
        // menu length.
        const bool give = m_useBgMusic && m_bgMusicData;
        const ObjectRef music = give ? ObjectRef(m_bgMusicData) : ObjectRef();
        const double duration
            = pageLength(settings.get(), give ? m_bgMusicData->movie() : nullptr, *page);
        // A page that takes other music or another length tells the views (the gauge among
        // them) through the project; the same values need no write.
        if (page->music() != music || page->duration() != duration)
            m_project->editPage(page, [&] {
                page->setMusic(music);
                page->setDuration(duration);
                // Of the two Apply paths, only this single-page one refreshes the page's
                // background image.
                page->updateBackgroundImage();
            });
    }
    // done emits finished, and windowWillClose then closes the project edit.
    m_window->done(QDialog::Accepted);
}

void BackgroundMusicWindowController::applyToAllAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(m_project, return );
    const auto disc = m_project->dvd();
    const auto settings = m_project->tempDvdData();
    const bool give = m_useBgMusic && m_bgMusicData;
    // The clip and music are worked out once and given to every page; lengths can still differ per
    // page when pages keep their own.
    const VCMovieRef clip = give ? m_bgMusicData->movie() : nullptr;
    const ObjectRef music = give ? ObjectRef(m_bgMusicData) : ObjectRef();
    for (const auto &page : disc->menus()) {
        // Null entries in the page list are skipped.
        if (!page)
            continue;
        const double duration = pageLength(settings.get(), clip, *page);
        if (page->music() != music || page->duration() != duration)
            m_project->editPage(page, [&] {
                page->setMusic(music);
                page->setDuration(duration);
            });
    }
    m_window->done(QDialog::Accepted);
}

void BackgroundMusicWindowController::cancelAction()
{
    m_window->done(QDialog::Rejected);
}

void BackgroundMusicWindowController::windowWillClose()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Stops a second run for the same opening; showWindowInModel clears the flag again.
    if (m_closing)
        return;
    m_closing = true;
    m_delegate.displayCanvasView();
    // Pauses playback before any project work.
    stop();
    m_alerts = nullptr;
    if (!m_project)
        return;
    // A trim of the page's own music changes the length of pages that follow their music (a
    // Cancel keeps it too): the project brings the lengths up to date and tells the views; the
    // close then marks the project when a page really changed and rebuilds the pages once.
    m_project->updateProductionPages(false);
    // std::exchange reads and clears the flag in one step, so the edit opened by showWindowInModel
    // is applied only once.
    if (std::exchange(m_editOpen, false))
        m_project->apply();
}

// --- The music ----------------------------------------------------------------------------------

DVDMenuRef BackgroundMusicWindowController::pageWithMusic() const
{
    // Null when there is no music or no project, so editMusic then writes directly.
    if (!m_bgMusicData || !m_project)
        return nullptr;
    const ObjectRef music = m_bgMusicData;
    // The current page is checked first, then every page in disc order; the first page holding
    // this same music object is returned.
    if (const DVDMenuRef page = currentMenu(); page && page->music() == music)
        return page;
    for (const auto &page : m_project->dvd()->menus())
        if (page && page->music() == music)
            return page;
    return nullptr;
}

void BackgroundMusicWindowController::editMusic(const std::function<void()> &write)
{
    // The page's music is the project's: its trims, fades and volume reach it at once and mark
    // the project (a Cancel keeps them).
    if (const DVDMenuRef page = pageWithMusic()) {
        m_project->editPage(page, [&] { write(); });
        return;
    }
    // A file chosen in the sheet is no record of the project's before Apply gives it to a page.
    write();
}

void BackgroundMusicWindowController::showRefusal(const QString &message)
{
    // The message is kept even when no dialog can show it; the next page load or a successful
    // choice clears it.
    m_lastRefusal = message;
    Alert alert = Alert::ok(Alert::Style::Warning, text("The music cannot be used."), message);
    alert.name = QStringLiteral("musicRefusal");
    // Only the open sheet tells the person.
    if (m_alerts)
        m_alerts->beginSheet(alert, m_window);
}

void BackgroundMusicWindowController::chooseMusicAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Pauses playback before the file panel opens.
    stop();
    const QString path = OpenPanel::shared()
                             .chooseFiles(m_window, OpenPanel::Kind::Music, text("Choose Music"))
                             .value(0);
    if (path.isEmpty())
        return;
    createMusicMovieWithPath(path);
}

bool BackgroundMusicWindowController::createMusicMovieWithPath(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const MediaDataRef media = MediaData::mediaDataWithPath(path);
    const VCMovieRef clip = media ? media->movie() : nullptr;
    const auto movie = media ? media->ffmovie() : nullptr;
    // The rules get three facts: whether both clip and movie exist, whether the clip has audio,
    // and the file's duration (0 without a movie). They return the reason to refuse, if any.
    const PageDialogRules::Refusal refusal = PageDialogRules::musicRefusal(
        clip && movie, clip && clip->hasAudio(), movie ? movie->duration() : 0);
    if (refusal != PageDialogRules::Refusal::None) {
        showRefusal(PageDialogRules::refusalMessage(refusal));
        // On refusal the previous music, path and controls stay as they were.
        return false;
    }
    m_lastRefusal.clear();
    m_musicPath = path;
    m_bgMusicData = media;
    // The new music takes the fades shown.
    editMusic([&] {
        // Example: fade-in index 3 writes 3 * kOneSecond.
        clip->setFadeInTime(qint64(m_fadeInButton->currentIndex()) * PageDialogRules::kOneSecond);
        clip->setFadeOutTime(qint64(m_fadeOutButton->currentIndex()) * PageDialogRules::kOneSecond);
    });
    p_flushTrimStartEndField();
    // The shown volume switches to the new file's own volume.
    m_currentMediaVolume = float(movie->volume());
    m_player->setVcMovie(clip);
    // Playback restarts at time 0, not at the clip's trim start.
    m_player->seek(0);
    flushPlayerProgress();
    refreshControls();
    return true;
}

void BackgroundMusicWindowController::checkAddMusicAction(bool use)
{
    // Unchecking only pauses and keeps the music loaded; Apply then clears the page's music
    // because give is false.
    m_useBgMusic = use;
    if (!use)
        stop();
    refreshControls();
}

void BackgroundMusicWindowController::fadeInChanged(int index)
{
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    if (!clip)
        return;
    // Example: index 2 gives a fade of 2 * kOneSecond.
    const qint64 fade = qint64(index) * PageDialogRules::kOneSecond;
    // Same value: nothing is written, so no project edit is recorded.
    if (clip->fadeInTime() == fade)
        return;
    editMusic([&] { clip->setFadeInTime(fade); });
}

void BackgroundMusicWindowController::fadeOutChanged(int index)
{
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    if (!clip)
        return;
    const qint64 fade = qint64(index) * PageDialogRules::kOneSecond;
    if (clip->fadeOutTime() == fade)
        return;
    editMusic([&] { clip->setFadeOutTime(fade); });
}

void BackgroundMusicWindowController::volumeSliderChangedAction(float volume)
{
    // The field always follows the slider, but the project is written only when a movie exists and
    // its volume differs.
    m_currentMediaVolume = volume;
    m_fields.value(QStringLiteral("volumeField"))->setText(QString::number(double(volume), 'f', 2));
    const auto movie = m_bgMusicData ? m_bgMusicData->ffmovie() : nullptr;
    if (!movie || movie->volume() == double(volume))
        return;
    editMusic([&] { movie->setVolume(double(volume)); });
}

void BackgroundMusicWindowController::volumeFieldChangedAction(const QString &typed)
{
    bool ok = false;
    // Unparsable text keeps the current volume, and the field is rewritten with it below.
    const double value = typed.trimmed().toDouble(&ok);
    // Parsed values go through clampVolume before use.
    const float volume = ok ? float(PageDialogRules::clampVolume(value)) : m_currentMediaVolume;
    {
        const QSignalBlocker block(m_volumeSlider);
        // Set silently, then one direct call writes once; a volume of 1.256 puts the slider at
        // 126.
        m_volumeSlider->setValue(int(std::lround(volume * 100.0f)));
    }
    volumeSliderChangedAction(volume);
}

qint64 BackgroundMusicWindowController::fileDuration() const
{
    const auto movie = m_bgMusicData ? m_bgMusicData->ffmovie() : nullptr;
    return movie ? movie->duration() : 0;
}

qint64 BackgroundMusicWindowController::trimStart() const
{
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    return clip ? clip->trimStart() : 0;
}

qint64 BackgroundMusicWindowController::trimStop() const
{
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    return clip ? clip->trimStop() : 0;
}

void BackgroundMusicWindowController::setTrimStart(qint64 t)
{
    DW_ASSERT_MAIN_THREAD(return );
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    qint64 start = 0;
    if (clip) {
        // The start is bounded by the clip's current stop and the file length, and is written only
        // if it changed.
        start = PageDialogRules::clampTrimStart(t, clip->trimStop(), fileDuration());
        if (clip->trimStart() != start)
            editMusic([&] { clip->setTrimStart(start); });
    }
    // The player jumps to the clamped start, or to 0 without a clip, so the preview shows the new
    // point.
    seek(start);
    p_flushTrimStartEndField();
}

void BackgroundMusicWindowController::setTrimStop(qint64 t)
{
    DW_ASSERT_MAIN_THREAD(return );
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    qint64 stop = 0;
    if (clip) {
        // The stop is bounded by the clip's current start and the file length, and is written only
        // if it changed.
        stop = PageDialogRules::clampTrimStop(t, clip->trimStart(), fileDuration());
        if (clip->trimStop() != stop)
            editMusic([&] { clip->setTrimStop(stop); });
    }
    // The player jumps to the clamped stop, or to 0 without a clip.
    seek(stop);
    p_flushTrimStartEndField();
}

void BackgroundMusicWindowController::seek(qint64 t)
{
    m_player->seek(t);
    flushPlayerProgress();
}

void BackgroundMusicWindowController::playOrPauseAction()
{
    if (!hasMusicData())
        return;
    // The button toggles on the player's own state.
    if (m_player->isPlay())
        stop();
    else
        play();
}

void BackgroundMusicWindowController::play()
{
    m_player->play();
    // refreshControls swaps the icon and tooltip to match the new state.
    refreshControls();
}

void BackgroundMusicWindowController::stop()
{
    m_player->pause();
    // Pausing also refreshes, so the button shows Play again.
    refreshControls();
}

// --- Refreshes -----------------------------------------------------------------------------------

void BackgroundMusicWindowController::imageDidFlushInPlayer(LMMoviePlayer *)
{
    // Called by the player as frames change, keeping the gauge and time label in step with
    // playback.
    flushPlayerProgress();
    flushPlayerTimeLabel();
}

void BackgroundMusicWindowController::flushPlayerProgress()
{
    // The time is capped at the player's duration so the gauge never runs past its end.
    m_progressView->setCurrentTime(std::min(m_player->currentTime(), m_player->duration()));
    flushPlayerTimeLabel();
}

QString BackgroundMusicWindowController::playTimeStr() const
{
    // When playTimeIsWhite is false the label shows zeros, drawn in gray by flushPlayerTimeLabel.
    if (!playTimeIsWhite())
        return QStringLiteral("00:00:00/00:00:00");
    return QStringLiteral("%1/%2").arg(
        CommonFunction::timeStrFromSecond(seconds(m_progressView->currentTime())),
        CommonFunction::timeStrFromSecond(seconds(fileDuration())));
}

QString BackgroundMusicWindowController::selectedLengthString() const
{
    const VCMovieRef clip = m_bgMusicData ? m_bgMusicData->movie() : nullptr;
    // Without a clip the length reads zero.
    return clip ? CommonFunction::timeStrFromSecond(seconds(clip->trimDuration()))
                : QStringLiteral("00:00:00");
}

void BackgroundMusicWindowController::flushPlayerTimeLabel()
{
    QLabel *label = m_labels.value(QStringLiteral("playTimeStr"));
    label->setText(playTimeStr());
    label->setStyleSheet(playTimeIsWhite() ? QStringLiteral("color: white;")
                                           : QStringLiteral("color: gray;"));
}

void BackgroundMusicWindowController::p_flushTrimStartEndField()
{
    // Without a clip both fields show zero, because trimStart and trimStop return 0.
    m_fields.value(QStringLiteral("trimStart"))
        ->setText(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(trimStart()));
    m_fields.value(QStringLiteral("trimStop"))
        ->setText(FFMovieTime2PlayTimeMsStringTransformer::transformedValue(trimStop()));
    m_labels.value(QStringLiteral("selectedLengthString"))->setText(selectedLengthString());
    // Repaints the progress view after the trim changes.
    m_progressView->update();
}
