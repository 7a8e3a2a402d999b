#pragma once

// The warning video sheet's frame preview: the player's current frame, the plain source frame at
// its display proportions, fitted and centred on a dark ground (black where no frame has come).
// Owned by the sheet's window; the player belongs to the sheet. Main thread only.

#include <QWidget>

class MoviePlayer;

class WarningDisplayView : public QWidget
{
    Q_OBJECT
public:
    explicit WarningDisplayView(QWidget *parent = nullptr);

    void setPlayer(MoviePlayer *player) { m_player = player; }
    MoviePlayer *player() const { return m_player; }
    // The source frame (on) or the frame with the clip's edits (off).
    bool showOrigin() const { return m_showOrigin; }
    void setShowOrigin(bool on) { m_showOrigin = on; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    MoviePlayer *m_player = nullptr;
    bool m_showOrigin = false;
};
