#pragma once

// A cell of the button dialog's chooser: one library button picture. It is marked while the
// edited button shows that very picture (same path and name), and a press gives the button that
// picture, refitted to its proportions about the button's width and centre. Main thread only.

#include "Platterkit/model/DVDLibraryButtonResource.h"
#include "app/View/MenuEditView/LibraryChooserCell.h"

#include <memory>

class ItemChooserHost;

class SingleButtonView : public LibraryChooserCell
{
    Q_OBJECT
public:
    // host outlives the cell (it owns the grid).
    explicit SingleButtonView(ItemChooserHost &host, QWidget *parent = nullptr);

    std::shared_ptr<DVDLibraryButtonResource> btnSource() const { return m_btnSource.lock(); }
    void setBtnSource(const std::shared_ptr<DVDLibraryButtonResource> &source)
    {
        m_btnSource = source;
    }
    bool isSelectedCell() const override;

protected:
    void cellClicked() override;

private:
    ItemChooserHost &m_host;
    // The library owns its entries.
    std::weak_ptr<DVDLibraryButtonResource> m_btnSource;
};
