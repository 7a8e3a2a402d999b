#pragma once

// The background music sheet of the page being edited: choose an audio file, trim it on a bar
// with handles or in two fields, pick a fade-in and a fade-out, set its volume, listen to it, and
// give it to the page (Apply) or to every page (Apply to all, one shared music object). The music
// shown is the page's own object when the page has music, so trims, fades and volume reach the
// page at once (and mark the project edited); a newly chosen file and the on/off switch wait for
// Apply, and Cancel (or Escape) drops only those. A refused file keeps the music shown and says
// why. Closing stops playback and brings the page lengths and the menus up to date.
//
// Whoever opens the sheet hands it the project it edits and the presenter its refusals are told
// through: the page's music is the project's, and every change of it goes through the project;
// a newly chosen file is the sheet's own until Apply gives it to the page through the project.
//
// One instance for the life of the menu editor, which makes it. Main thread only.

#include "Platterkit/model/DVDMenu.h"
#include "Reelsmith/player/LMMoviePlayerDelegate.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/View/MenuEditView/TrimBarDelegate.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AlertPresenter;
class BgMusicProgressView;
class EditingProject;
class MainWindowControllerInterface;
class MenuEditControllerInterface;
class MoviePlayer;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class BackgroundMusicWindowController : public QObject,
                                        public LMMoviePlayerDelegate,
                                        public TrimBarDelegate
{
    Q_OBJECT
public:
    BackgroundMusicWindowController(MainWindowControllerInterface &owner,
                                    MenuEditControllerInterface &delegate);
    ~BackgroundMusicWindowController() override;

    // --- Opening and closing --------------------------------------------------------------------
    // Loads the page being edited and opens the sheet on the main window, inside an edit of
    // project that its close applies; refusals are told through alerts while it is open.
    void showWindowInModel(EditingProject &project, AlertPresenter &alerts);
    void settingWhenMenuChangedWithMenu(const DVDMenuRef &page);
    // Write the music (or its absence) to the page, or to every page, then close.
    void applyAction();
    void applyToAllAction();
    void cancelAction();
    bool isOpen() const;

    // --- The music ------------------------------------------------------------------------------
    // Asks for a file through the open panel.
    void chooseMusicAction();
    // A file as the new music: refused (with the reason shown, the music shown kept, nothing
    // marked) without sound or under 0.5 s. Answers whether it was taken.
    bool createMusicMovieWithPath(const QString &path);
    // The reason the last file was refused; empty after a taken one.
    QString lastRefusal() const { return m_lastRefusal; }
    void checkAddMusicAction(bool use);
    // A pop-up index is the fade in whole seconds.
    void fadeInChanged(int index);
    void fadeOutChanged(int index);
    // The slider's factor unchanged; a typed factor clamped to [0, 3].
    void volumeSliderChangedAction(float volume);
    void volumeFieldChangedAction(const QString &text);
    // Clamped (1 s apart at least, within the file), stored, then the player goes there.
    void setTrimStart(qint64 t) override;
    void setTrimStop(qint64 t) override;
    void seek(qint64 t) override;
    void playOrPauseAction();
    void play();
    void stop();

    MediaDataRef bgMusicData() const { return m_bgMusicData; }
    bool hasMusicData() const override { return m_bgMusicData != nullptr; }
    bool useBgMusic() const override { return m_useBgMusic; }
    QString musicPath() const { return m_musicPath; }
    float currentMediaVolume() const { return m_currentMediaVolume; }
    qint64 trimStart() const override;
    qint64 trimStop() const override;
    // The whole file's length; 0 without music.
    qint64 fileDuration() const override;
    QString selectedLengthString() const;
    QString playTimeStr() const;
    bool playTimeIsWhite() const { return m_useBgMusic && hasMusicData(); }
    DVDMenuRef currentMenu() const;

    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    // --- Widgets --------------------------------------------------------------------------------
    QDialog *window() const { return m_window; }
    MoviePlayer *player() const { return m_player.get(); }
    BgMusicProgressView *progressView() const { return m_progressView; }
    QComboBox *fadeInButton() const { return m_fadeInButton; }
    QComboBox *fadeOutButton() const { return m_fadeOutButton; }
    QCheckBox *useBox() const { return m_useBox; }
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    QLabel *label(const QString &name) const { return m_labels.value(name); }

private:
    void buildWindow();
    void windowWillClose();
    void flushPlayerProgress();
    void flushPlayerTimeLabel();
    void p_flushTrimStartEndField();
    void refreshControls();
    // The page that holds the music shown (the page edited first), null when no page does.
    DVDMenuRef pageWithMusic() const;
    // write changes the music shown: through the project, which marks it and tells the views,
    // when a page holds the music; the sheet's own new music else.
    void editMusic(const std::function<void()> &write);
    void showRefusal(const QString &message);

    MainWindowControllerInterface &m_owner;
    MenuEditControllerInterface &m_delegate;
    std::unique_ptr<MoviePlayer> m_player;
    MediaDataRef m_bgMusicData;
    bool m_useBgMusic = false;
    QString m_musicPath;
    float m_currentMediaVolume = 1.0f;
    QString m_lastRefusal;
    bool m_closing = false;
    // What the opener handed: the project, kept from the first opening on, and the presenter,
    // while the sheet is open.
    EditingProject *m_project = nullptr;
    AlertPresenter *m_alerts = nullptr;
    // The edit of the project the sheet opened with, not yet applied.
    bool m_editOpen = false;

    QPointer<QDialog> m_window;
    BgMusicProgressView *m_progressView = nullptr;
    QComboBox *m_fadeInButton = nullptr;
    QComboBox *m_fadeOutButton = nullptr;
    QCheckBox *m_useBox = nullptr;
    QSlider *m_volumeSlider = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QPushButton *> m_buttons;
    QHash<QString, QLabel *> m_labels;
};
