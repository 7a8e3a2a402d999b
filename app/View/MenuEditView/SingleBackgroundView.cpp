/*
 * Marks a library background cell while it is the host's choice and makes it that choice on a
 * press. The host holds the single choice that every cell reads and writes.
 */
#include "app/View/MenuEditView/SingleBackgroundView.h"

#include "app/View/MenuEditView/BackgroundPictureViewHost.h"

SingleBackgroundView::SingleBackgroundView(BackgroundPictureViewHost &controller, QWidget *parent)
    : LibraryChooserCell(parent)
    , m_controller(controller)
{}

bool SingleBackgroundView::isSelectedCell() const
{
    const DVDMenuBackgroundResourceRef chosen = m_controller.selectedSource();
    // The cell is marked only when both sources exist, the own-picture switch is off and the full
    // paths match. Two refs to the same path count as one.
    return chosen && m_backSource && !m_controller.useLocalPic()
           && chosen->fullPath() == m_backSource->fullPath();
}

void SingleBackgroundView::cellClicked()
{
    // The switch goes off first, so the new choice is the one the cells test against.
    m_controller.setUseLocalPic(false);
    m_controller.setSelectedSource(m_backSource);
    m_controller.displayBackgroundTableView();
}
