/*
 * Feeds the shared trim bar's values from the music dialog's delegate and sends the bar's seeks
 * and handle drags back to it. Duration, trim points and handle visibility all come from the
 * delegate; without a delegate or without music the bar is 100 long with no kept span. Only the
 * play position is stored here, and it is set either by the dialog or by a seek from the bar.
 */
#include "app/View/MenuEditView/BgMusicProgressView.h"

#include "app/View/MenuEditView/TrimBarDelegate.h"

using namespace Discwright;

namespace {
constexpr qint64 kLengthWithoutMusic = 100;
} // namespace

BgMusicProgressView::BgMusicProgressView(QWidget *parent)
    : TrimBarView(parent)
{}

void BgMusicProgressView::setCurrentTime(qint64 t)
{
    m_currentTime = t;
    update();
}

qint64 BgMusicProgressView::barDuration() const
{
    return m_delegate && m_delegate->hasMusicData() ? m_delegate->fileDuration()
                                                    : kLengthWithoutMusic;
}

qint64 BgMusicProgressView::barTrimStart() const
{
    return m_delegate ? m_delegate->trimStart() : 0;
}

qint64 BgMusicProgressView::barTrimStop() const
{
    return m_delegate ? m_delegate->trimStop() : 0;
}

bool BgMusicProgressView::handlesShown() const
{
    return m_delegate && m_delegate->hasMusicData();
}

bool BgMusicProgressView::acceptsPress(QPointF point) const
{
    // Presses are refused unless music is both switched on and present, so otherwise the bar does
    // not react.
    if (!m_delegate || !m_delegate->useBgMusic() || !m_delegate->hasMusicData())
        return false;
    const TrimBarCore::BarState bar = barState();
    // Inclusive on all four edges, so a press exactly on a rect's border still counts.
    const auto holds = [point](const QRectF &rect) {
        return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= rect.top()
               && point.y() <= rect.bottom();
    };
    return holds(TrimBarCore::keptSegmentRect(bar)) || holds(TrimBarCore::leftTrimIconRect(bar))
           || holds(TrimBarCore::rightTrimIconRect(bar));
}

void BgMusicProgressView::barSeek(qint64 t)
{
    m_currentTime = t;
    if (m_delegate)
        m_delegate->seek(t);
    update();
}

void BgMusicProgressView::barMoveHandle(TrimBarCore::DragType handle, qint64 t)
{
    if (!m_delegate)
        return;
    // Any handle other than LeftTrim sets the stop.
    if (handle == TrimBarCore::DragType::LeftTrim)
        m_delegate->setTrimStart(t);
    else
        m_delegate->setTrimStop(t);
}
