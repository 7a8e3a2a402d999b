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
    const DVDMenuItemRef item = m_host.chooserItem();
    const auto source = frameSource();
    if (!m_host.chooserTakesPicks() || !item || !source)
        return;
    if (isSelectedCell())
        return;
    item->setFrameResource(source);
    m_host.chooserEntryApplied();
}
