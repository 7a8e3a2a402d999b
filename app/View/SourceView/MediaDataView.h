#pragma once

// One clip's row under an expanded title: the tile of the title row with the clip's thumbnail,
// name and trimmed time, the play overlay, and the button that opens the clip in the video
// editor. Held weakly, like the title row. Main thread.

#include "app/AppExtention/Convert/MediaData.h"
#include "app/View/SourceView/SourceRowView.h"

#include <memory>

class QToolButton;

class MediaDataView : public SourceRowView
{
    Q_OBJECT
public:
    MediaDataView(const MediaDataRef &media, QWidget *parent = nullptr);

    MediaDataRef media() const { return m_media.lock(); }

    static QRectF btnRect() { return QRectF(208, 21, 36, 36); }
    QToolButton *editButton() const { return m_editBtn; }

    // Texts and thumbnail again from the clip.
    void initAllControls();
    // The time after a trim in the video editor.
    void updateMediaDataTimeAfterEdit() { initAllControls(); }

    // "hh:mm:ss" of the clip's trimmed duration; an offline clip (no movie) shows 0 s.
    static QString mediaTimeString(const MediaData &media);

signals:
    void pressed(MediaDataView *row, QPoint position);
    void overlayPressed(MediaDataView *row);
    void doubleClicked(MediaDataView *row);
    void editClicked(MediaDataView *row);
    void playRequested(const MediaDataRef &media);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::weak_ptr<MediaData> m_media;
    QToolButton *m_editBtn = nullptr;
};
