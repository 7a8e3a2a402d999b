/*
 * Holds a slideshow picture's path and its two previews, one per page aspect, plus a dragged
 * image. The class is registered with the class registry so it can be made by name. allCoderKeys
 * names only the path and the two previews, so the dragged image is never archived. previewImage
 * returns the 16:9 preview for any non-zero aspect type, negative ones included.
 */
#include "app/AppExtention/Convert/BackPictureItem.h"

#include "platform/ClassRegistry.h"

DW_REGISTER_CLASS(BackPictureItem)

BackPictureItem::BackPictureItem() = default;

QStringList BackPictureItem::allCoderKeys() const
{
    return {QStringLiteral("path"),
            QStringLiteral("previewImage16_9"),
            QStringLiteral("previewImage4_3")};
}

QString BackPictureItem::path() const
{
    return m_path;
}

void BackPictureItem::setPath(const QString &path)
{
    m_path = path;
}

QImage BackPictureItem::previewImage16_9() const
{
    return m_previewImage16_9;
}

void BackPictureItem::setPreviewImage16_9(const QImage &image)
{
    m_previewImage16_9 = image;
}

QImage BackPictureItem::previewImage4_3() const
{
    return m_previewImage4_3;
}

void BackPictureItem::setPreviewImage4_3(const QImage &image)
{
    m_previewImage4_3 = image;
}

QImage BackPictureItem::draggedImage() const
{
    return m_draggedImage;
}

void BackPictureItem::setDraggedImage(const QImage &image)
{
    m_draggedImage = image;
}

QImage BackPictureItem::previewImage(qint64 aspectType) const
{
    return aspectType != 0 ? m_previewImage16_9 : m_previewImage4_3;
}
