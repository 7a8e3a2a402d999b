#pragma once

// A library background in the background sheet's grid: its picture, marked while it is the
// sheet's choice and the sheet's own-picture switch is off. A press makes it the sheet's choice
// (the page changes only on Apply). Owned by the sheet's grid. Main thread only.

#include "Platterkit/model/DVDMenuBackgroundResource.h"
#include "app/View/MenuEditView/LibraryChooserCell.h"

class BackgroundPictureViewHost;

class SingleBackgroundView : public LibraryChooserCell
{
    Q_OBJECT
public:
    SingleBackgroundView(BackgroundPictureViewHost &controller, QWidget *parent = nullptr);

    DVDMenuBackgroundResourceRef backSource() const { return m_backSource; }
    void setBackSource(const DVDMenuBackgroundResourceRef &source) { m_backSource = source; }

protected:
    bool isSelectedCell() const override;
    void cellClicked() override;

private:
    BackgroundPictureViewHost &m_controller;
    DVDMenuBackgroundResourceRef m_backSource;
};
