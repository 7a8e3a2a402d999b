/*
 * Marks the button cell whose picture the host's edited item shows, and hands a press to the host
 * as a new button picture.
 */
#include "app/View/MenuEditView/SingleButtonView.h"

#include "app/View/MenuEditView/ItemChooserHost.h"

SingleButtonView::SingleButtonView(ItemChooserHost &host, QWidget *parent)
    : LibraryChooserCell(parent)
    , m_host(host)
{}

bool SingleButtonView::isSelectedCell() const
{
    const DVDMenuItemRef item = m_host.chooserItem();
    const auto source = btnSource();
    // The weak entry locks to null once the library drops it. An item without a button picture is
    // never marked.
    return item && source && item->buttonResource()
           && item->buttonResource()->isEqualToResource(source.get());
}

void SingleButtonView::cellClicked()
{
    const auto source = btnSource();
    // Presses are dropped while the host takes no picks, no item is edited or the entry is gone.
    if (!m_host.chooserTakesPicks() || !m_host.chooserItem() || !source)
        return;
    // The picture already shown is no change.
    if (isSelectedCell())
        return;
    m_host.chooserTakeButton(source);
}
