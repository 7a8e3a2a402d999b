#pragma once

// The play button over a row's thumbnail: drawn only while the pointer is over it; a press on it
// selects the row (and starts no drag of it), and a release still on the button asks for the
// row's clip to be opened in the video editor. The clip is asked for at the release, so a title's
// overlay opens the title's first clip as it is then. Main thread.

#include "app/AppExtention/Convert/MediaData.h"

#include <QWidget>
#include <functional>

class PlayMediaView : public QWidget
{
    Q_OBJECT
public:
    explicit PlayMediaView(QWidget *parent = nullptr);

    // Answers the clip the button opens (null for none).
    void setMediaSource(std::function<MediaDataRef()> source) { m_source = std::move(source); }
    MediaDataRef media() const { return m_source ? m_source() : nullptr; }

    bool isMouseEntered() const { return m_mouseEntered; }
    // The round button: the bounds inset by 1 on every side.
    QRectF playButtonRect() const { return QRectF(rect()).adjusted(1, 1, -1, -1); }

signals:
    // A press on the button: the row selects itself, and no drag starts from this press.
    void pressed();
    // A release on the button after a press on it.
    void openRequested(const MediaDataRef &media);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setMouseEntered(bool entered);

    std::function<MediaDataRef()> m_source;
    bool m_mouseEntered = false;
};
