#pragma once

// A cell of the title dialog's chooser: one library frame template. It is marked while the edited
// title wears that very template (same frame and mask), and a press puts the template on the
// title while the title shows a picture. Main thread only.

#include "Platterkit/model/DVDLibraryFrameResource.h"
#include "app/View/MenuEditView/LibraryChooserCell.h"

#include <memory>

class ItemChooserHost;

class SingleFrameView : public LibraryChooserCell
{
    Q_OBJECT
public:
    // host outlives the cell (it owns the grid).
    explicit SingleFrameView(ItemChooserHost &host, QWidget *parent = nullptr);

    std::shared_ptr<DVDLibraryFrameResource> frameSource() const { return m_frameSource.lock(); }
    void setFrameSource(const std::shared_ptr<DVDLibraryFrameResource> &source)
    {
        m_frameSource = source;
    }
    bool isSelectedCell() const override;

protected:
    void cellClicked() override;

private:
    ItemChooserHost &m_host;
    // The library owns its entries.
    std::weak_ptr<DVDLibraryFrameResource> m_frameSource;
};
