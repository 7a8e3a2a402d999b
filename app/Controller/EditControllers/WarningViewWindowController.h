#pragma once

// The warning video sheet: whether the disc plays a warning clip before its first menu, the clip
// (imported from a video file of at least 1 s), its trim on a bar with handles or in three fields,
// and its preview, either the whole file or only the kept part with its fades. The setting is
// disc-wide; Done (or Escape) stores the switch and the clip and marks the project edited when
// either, or the clip's trim, changed. A refused file keeps the clip shown and says why.
//
// The import opens and probes the file as a job of the application's runner, which touches
// nothing but the new clip; the clip comes back to the main thread, where it is checked and shown. While it
// runs, Import and Done wait; a sheet closed anyway (Escape, its window gone) drops the clip that
// comes back late, so that what Done stored stands and the player holds no decoder after the
// sheet. One instance for the life of the menu editor, which makes it. Main thread only, except
// that job.
//
// Whoever opens the sheet hands it the project it edits and the presenter its refusals are told
// through. The disc's warning clip is the project's: its trims are written inside the sheet's
// edit of the project; a clip imported in the sheet is the sheet's own until Done stores it.

#include "Reelsmith/player/LMMoviePlayerDelegate.h"
#include "app/AppExtention/Convert/MediaData.h"
#include "app/AppExtention/Function/JobRunner.h"
#include "app/View/MenuEditView/TrimBarDelegate.h"

#include <QDialog>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class AlertPresenter;
class EditingProject;
class MainWindowControllerInterface;
class MenuEditControllerInterface;
class MoviePlayer;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class WarningDisplayView;
class WarningProgressView;

class WarningViewWindowController : public QObject,
                                    public LMMoviePlayerDelegate,
                                    public TrimBarDelegate
{
    Q_OBJECT
public:
    WarningViewWindowController(MainWindowControllerInterface &owner,
                                MenuEditControllerInterface &delegate);
    ~WarningViewWindowController() override;

    // --- Opening and closing --------------------------------------------------------------------
    // Loads the disc-wide setting and opens the sheet on the main window, inside an edit of
    // project that its close applies; refusals are told through alerts while it is open.
    void showWarningViewWindow(EditingProject &project, AlertPresenter &alerts);
    void doneAction();
    bool isOpen() const;

    // --- The clip -------------------------------------------------------------------------------
    bool hasWarningVideo() const { return m_hasWarningVideo; }
    void useWarningVideoAction(bool use);
    // Shows the clip, or clears the preview, as the switch says.
    void updateSetting();
    // Asks for a file through the open panel.
    void importWarningVideo();
    // Opens path on the worker; the clip shown changes only when the file is taken (video, at
    // least 1 s). False while an import runs.
    bool createMediaWithPath(const QString &path);
    bool isImporting() const { return m_importing; }
    // The reason the last file was refused; empty after a taken one.
    QString lastRefusal() const { return m_lastRefusal; }
    MediaDataRef warningData() const { return m_warningData; }
    bool warningDataNotNil() const { return m_warningData != nullptr; }
    void updateWndWithMediaData(const MediaDataRef &media);

    // --- Trim and playback (engine time) ----------------------------------------------------------
    qint64 trimStart() const override;
    qint64 trimStop() const override;
    qint64 trimDuration() const { return trimStop() - trimStart(); }
    void setTrimStart(qint64 t) override;
    void setTrimStop(qint64 t) override;
    // The stop that many µs after the start (1 s at least, the file's end at most).
    void setTrimDuration(qint64 t);
    void seek(qint64 t) override;
    void playPauseAction();
    // Preview on: only the kept part, with its fades; off: the whole file.
    void previewPlayPauseAction();
    QString playTimeStr() const;

    void imageDidFlushInPlayer(LMMoviePlayer *player) override;

    // --- Widgets --------------------------------------------------------------------------------
    QDialog *window() const { return m_window; }
    MoviePlayer *player() const { return m_player.get(); }
    WarningDisplayView *displayView() const { return m_displayView; }
    WarningProgressView *progressView() const { return m_progressView; }
    QCheckBox *useBox() const { return m_useBox; }
    QLineEdit *field(const QString &name) const { return m_fields.value(name); }
    QPushButton *button(const QString &name) const { return m_buttons.value(name); }
    QLabel *timeLabel() const { return m_timeLabel; }

private:
    void buildWindow();
    void windowWillClose();
    void flushPlayerProgress();
    void flushPlayerStatusImage();
    void flushTrimAttribute();
    void importFinished(const MediaDataRef &media, quint64 ticket);
    void enableImportControls(bool enabled);
    void showRefusal(const QString &message);
    // The controls that need a clip.
    void enableClipControls(bool enabled);
    // write changes the trim of the clip shown: inside the sheet's edit of the project when it is
    // the disc's warning clip, the sheet's own clip else.
    void editTrim(const std::function<void()> &write);

    MainWindowControllerInterface &m_owner;
    MenuEditControllerInterface &m_delegate;
    std::unique_ptr<MoviePlayer> m_player;
    bool m_hasWarningVideo = false;
    MediaDataRef m_warningData;
    QString m_lastRefusal;
    bool m_importing = false;
    // Each import, and each closing of the sheet, takes a new ticket: a clip that comes back with
    // an older one belongs to a sheet that has gone.
    quint64 m_importTicket = 0;
    // The import running, if any; the sheet's end cancels it and never waits for it.
    Discwright::JobToken m_importJob;
    // What the sheet opened on, so that Done marks the project only after a real change.
    bool m_openedFlag = false;
    MediaDataRef m_openedClip;
    qint64 m_openedTrimStart = 0;
    qint64 m_openedTrimStop = 0;
    bool m_closing = false;
    // What the opener handed: the project, kept from the first opening on, and the presenter,
    // while the sheet is open.
    EditingProject *m_project = nullptr;
    AlertPresenter *m_alerts = nullptr;
    // The edit of the project the sheet opened with, not yet applied.
    bool m_editOpen = false;

    QPointer<QDialog> m_window;
    WarningDisplayView *m_displayView = nullptr;
    WarningProgressView *m_progressView = nullptr;
    QCheckBox *m_useBox = nullptr;
    QLabel *m_timeLabel = nullptr;
    QHash<QString, QLineEdit *> m_fields;
    QHash<QString, QPushButton *> m_buttons;
};
