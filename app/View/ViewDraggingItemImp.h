#pragma once

// The data of a drag the application starts itself: one property-list item offered under one type.
// ViewExtention::draggingItemWithType makes the drag from it; the caller sets the picture and the
// hot spot and runs it. A plain value; main thread (drags run there).

#include <QString>
#include <QStringList>
#include <QVariant>

class QMimeData;

class ViewDraggingItemImp
{
public:
    ViewDraggingItemImp(QString dragType, QVariant dragItem);

    QString dragType() const { return m_dragType; }
    QVariant dragItem() const { return m_dragItem; }

    // The one type the item offers.
    QStringList writableTypes() const { return {m_dragType}; }
    // The item, for whatever type is asked: a drop target that asks by another name still gets it.
    QVariant propertyListForType(const QString &type) const;
    // The bytes under the type: a data item as it stands (an archive the caller made), any other
    // property-list value as an XML property list. Empty when the value is none a property list
    // can hold.
    QByteArray dataForType(const QString &type) const;
    // The drag's data: the item's bytes under its type alone. The caller (or the drag) owns it.
    QMimeData *makeMimeData() const;

private:
    QString m_dragType;
    QVariant m_dragItem;
};
