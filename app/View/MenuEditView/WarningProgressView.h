#pragma once

// The warning video sheet's trim bar: the whole file (length and position set by the sheet from
// its player), the kept segment or the played part, and the two handles while trimming is on.
// A press anywhere counts; while the position is dragged (isInSeek) the sheet leaves the bar's
// position alone. A handle drag asks the sheet to set the trim, then sends the player to the
// time the sheet stored. Owned by the sheet's window. Main thread only.

#include "app/View/MenuEditView/TrimBarView.h"

class TrimBarDelegate;

class WarningProgressView : public TrimBarView
{
    Q_OBJECT
public:
    explicit WarningProgressView(QWidget *parent = nullptr);

    void setDelegate(TrimBarDelegate *delegate) { m_delegate = delegate; }
    TrimBarDelegate *delegate() const { return m_delegate; }
    qint64 duration() const { return m_duration; }
    void setDuration(qint64 duration) { m_duration = duration; }
    qint64 currentTime() const { return m_currentTime; }
    void setCurrentTime(qint64 t) { m_currentTime = t; }
    bool enableTrim() const { return m_enableTrim; }
    void setEnableTrim(bool on) { m_enableTrim = on; }
    bool showSegment() const { return m_showSegment; }
    void setShowSegment(bool on) { m_showSegment = on; }
    bool isInSeek() const { return m_isInSeek; }

protected:
    qint64 barDuration() const override { return m_duration; }
    qint64 barTrimStart() const override;
    qint64 barTrimStop() const override;
    qint64 barCurrentTime() const override { return m_currentTime; }
    bool handlesShown() const override { return m_enableTrim; }
    bool handlesHit() const override { return m_enableTrim; }
    bool showsSegment() const override { return m_showSegment; }
    void barSeek(qint64 t) override;
    void barMoveHandle(Discwright::TrimBarCore::DragType handle, qint64 t) override;
    void dragBegan(Discwright::TrimBarCore::DragType type) override;
    void dragEnded() override { m_isInSeek = false; }

private:
    TrimBarDelegate *m_delegate = nullptr;
    qint64 m_duration = 100;
    qint64 m_currentTime = 0;
    bool m_enableTrim = true;
    bool m_showSegment = true;
    bool m_isInSeek = false;
};
