/*
 * Marks the frame cell whose template the host's edited item wears, and hands a press to the host
 * as a new frame.
 */
#include "app/View/MenuEditView/SingleFrameView.h"

#include "app/View/MenuEditView/ItemChooserHost.h"

SingleFrameView::SingleFrameView(ItemChooserHost &host, QWidget *parent)
    : LibraryChooserCell(parent)
    , m_host(host)
{}

bool SingleFrameView::isSelectedCell() const
{
    const DVDMenuItemRef item = m_host.chooserItem();
    const auto source = frameSource();
    return item && source && item->frameResource()
           && item->frameResource()->isEqualToResource(source.get());
}

void SingleFrameView::cellClicked()
{
    const auto source = frameSource();
    // Nothing happens while the host takes no picks, no item is edited or the library entry has
    // expired. A press on the marked cell is ignored too.
    if (!m_host.chooserTakesPicks() || !m_host.chooserItem() || !source)
        return;
    if (isSelectedCell())
        return;
    m_host.chooserTakeFrame(source);
}
