#pragma once

// The music dialog's trim bar: the whole file, the kept segment, the play position and the two
// handles of the music the dialog shows. It reads everything from the dialog; without music its
// length is 100 µs, nothing is kept and no handle is drawn. A press counts only while the music
// is switched on, and only on the kept segment or a handle; a handle drag asks the dialog to set
// the trim, which clamps, stores and seeks. Owned by the dialog's window. Main thread only.

#include "app/View/MenuEditView/TrimBarView.h"

class TrimBarDelegate;

class BgMusicProgressView : public TrimBarView
{
    Q_OBJECT
public:
    explicit BgMusicProgressView(QWidget *parent = nullptr);

    void setDelegate(TrimBarDelegate *delegate) { m_delegate = delegate; }
    TrimBarDelegate *controller() const { return m_delegate; }
    // The play position, set by the dialog from its player.
    qint64 currentTime() const { return m_currentTime; }
    void setCurrentTime(qint64 t);
    qint64 duration() const { return barDuration(); }

protected:
    qint64 barDuration() const override;
    qint64 barTrimStart() const override;
    qint64 barTrimStop() const override;
    qint64 barCurrentTime() const override { return m_currentTime; }
    bool handlesShown() const override;
    bool handlesHit() const override { return true; }
    bool acceptsPress(QPointF point) const override;
    void barSeek(qint64 t) override;
    void barMoveHandle(Discwright::TrimBarCore::DragType handle, qint64 t) override;

private:
    TrimBarDelegate *m_delegate = nullptr;
    qint64 m_currentTime = 0;
};
