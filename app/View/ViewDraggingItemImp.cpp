/*
 * Turns one stored drag item into mime data under its single drag type: a QByteArray goes in as it
 * stands, an invalid value as empty bytes, and anything else through
 * platform::PropertyList::toData.
 */
#include "app/View/ViewDraggingItemImp.h"

#include "platform/PropertyList.h"

#include <QMimeData>
#include <utility>

ViewDraggingItemImp::ViewDraggingItemImp(QString dragType, QVariant dragItem)
    : m_dragType(std::move(dragType))
    , m_dragItem(std::move(dragItem))
{}

QVariant ViewDraggingItemImp::propertyListForType(const QString &) const
{
    return m_dragItem;
}

QByteArray ViewDraggingItemImp::dataForType(const QString &type) const
{
    const QVariant item = propertyListForType(type);
    if (item.typeId() == QMetaType::QByteArray)
        return item.toByteArray();
    if (!item.isValid())
        return {};
    return platform::PropertyList::toData(item);
}

QMimeData *ViewDraggingItemImp::makeMimeData() const
{
    auto *mime = new QMimeData;
    // With an empty type the mime data carries nothing.
    if (!m_dragType.isEmpty())
        mime->setData(m_dragType, dataForType(m_dragType));
    return mime;
}
