#pragma once

// One title's row in the title list: its tile with the first clip's thumbnail, name and playing
// time, the state dot (is some menu page playing it), the play overlay (a title of one clip), and
// the button that expands a title of several clips (or edits a title of one). The row paints and
// passes presses on; the list and its controller decide what they mean. It holds its title
// weakly: a title that leaves the list takes nothing of the row with it. Main thread.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/View/SourceView/SourceRowView.h"

#include <memory>

class QToolButton;
class TitleStateView;

class DVDTitleView : public SourceRowView
{
    Q_OBJECT
public:
    DVDTitleView(const DVDTitleDataRef &data, QWidget *parent = nullptr);

    DVDTitleDataRef data() const { return m_data.lock(); }

    static QRectF stateRect() { return QRectF(205, 27.5, 15, 15); }
    static QRectF btnRect() { return QRectF(240, 15, 40, 40); }

    // Texts, thumbnail, the button and the overlay again from the title (after an edit, a clip
    // added or removed).
    void initTitleControls();
    void updateDvdTitleTimeAfterEdit() { initTitleControls(); }

    QToolButton *expandButton() const { return m_expand; }
    TitleStateView *stateView() const { return m_state; }
    // The picture the button shows: "expand_on", "expand_off", or "Edit" for a one-clip title.
    QString expandImageName() const;

    // "hh:mm:ss" of the title's clips' trimmed durations; an offline clip counts 0 s.
    static QString titleTimeString(const DVDTitleData &title);

signals:
    // A press in the tile; the list sees it too, to start a drag.
    void pressed(DVDTitleView *row, QPoint position);
    // A press on the play overlay: the row is selected, no drag starts.
    void overlayPressed(DVDTitleView *row);
    void doubleClicked(DVDTitleView *row);
    void expandClicked(DVDTitleView *row);
    void playRequested(const MediaDataRef &media);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    std::weak_ptr<DVDTitleData> m_data;
    QToolButton *m_expand = nullptr;
    TitleStateView *m_state = nullptr;
};
