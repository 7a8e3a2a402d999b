#pragma once

// The font pop-up of the text style panel: every font family the system lists, in its order.
// While its list is open each entry is set in its own font at 11 points, so the person sees the
// faces; closed, it shows the chosen name plainly. Main thread only.

#include <QComboBox>

class FontPopUpButton : public QComboBox
{
    Q_OBJECT
public:
    explicit FontPopUpButton(QWidget *parent = nullptr);

    void showPopup() override;
    void hidePopup() override;
    // Whether entry index is set in its own face now.
    bool isEntryStyled(int index) const;
};
