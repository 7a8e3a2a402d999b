#include "app/View/MenuEditView/FontPopUpButton.h"

#include <QFontDatabase>

FontPopUpButton::FontPopUpButton(QWidget *parent)
    : QComboBox(parent)
{
    addItems(QFontDatabase::families());
    setMaxVisibleItems(20);
}

void FontPopUpButton::showPopup()
{
    // Styled only while open: a list of many faces set at once would be slow to build and
    // would show the closed button in a face that may not read.
    for (int i = 0; i < count(); ++i) {
        if (isEntryStyled(i))
            continue;
        QFont face(itemText(i));
        face.setPointSize(11);
        setItemData(i, face, Qt::FontRole);
    }
    QComboBox::showPopup();
}

void FontPopUpButton::hidePopup()
{
    QComboBox::hidePopup();
    const int chosen = currentIndex();
    if (chosen >= 0)
        setItemData(chosen, QVariant(), Qt::FontRole);
}

bool FontPopUpButton::isEntryStyled(int index) const
{
    return itemData(index, Qt::FontRole).isValid();
}
