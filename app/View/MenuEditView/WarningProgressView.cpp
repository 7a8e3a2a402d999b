/*
 * Feeds TrimBarView the sheet's length and position and the delegate's trim, and sends seeks and
 * handle moves to the delegate. Without a delegate the trim reads 0 to 0 and handle moves are
 * dropped.
 */
#include "app/View/MenuEditView/WarningProgressView.h"

#include "app/View/MenuEditView/TrimBarDelegate.h"

using namespace Discwright;

WarningProgressView::WarningProgressView(QWidget *parent)
    : TrimBarView(parent)
{}

qint64 WarningProgressView::barTrimStart() const
{
    return m_delegate ? m_delegate->trimStart() : 0;
}

qint64 WarningProgressView::barTrimStop() const
{
    return m_delegate ? m_delegate->trimStop() : 0;
}

void WarningProgressView::barSeek(qint64 t)
{
    // The bar's own position moves at once, delegate or not, so the mark follows the drag.
    m_currentTime = t;
    if (m_delegate)
        m_delegate->seek(t);
}

void WarningProgressView::barMoveHandle(TrimBarCore::DragType handle, qint64 t)
{
    if (!m_delegate)
        return;
    // The player goes where the handle was stored, never past the clamp (nor below 0).
    if (handle == TrimBarCore::DragType::LeftTrim) {
        m_delegate->setTrimStart(t);
        m_delegate->seek(m_delegate->trimStart());
    } else {
        m_delegate->setTrimStop(t);
        m_delegate->seek(m_delegate->trimStop());
    }
}

void WarningProgressView::dragBegan(TrimBarCore::DragType type)
{
    // Only a position drag sets isInSeek. A handle drag or a refused press leaves it false.
    m_isInSeek = type == TrimBarCore::DragType::Seek;
}
