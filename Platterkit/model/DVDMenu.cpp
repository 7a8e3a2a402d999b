/*
 * Implements the menu page record: its archive keys, a copy that duplicates the elements, an
 * aspect class derived from the canvas size, a lazily filled background picture cache, and lookups
 * over the elements. The draw mode and the play jump are answered by DVDLibraryHooks::current(),
 * and libraryMenuPlayJump and storedBackgroundImageDrawMode hold the library's own answers. Size
 * and rectangle are listed by their text forms, menuSizeObject and backgroundImageRectObject.
 */
#include "Platterkit/model/DVDMenu.h"

#include "Platterkit/model/DLCustomDrawer.h"
#include "Platterkit/model/DVDLibraryHooks.h"
#include "platform/Assert.h"
#include "platform/ClassRegistry.h"
#include "platform/FitRect.h"
#include "platform/GeometryText.h"

#include <algorithm>
#include <cmath>

DW_REGISTER_CLASS(DVDMenu)

DVDMenu::DVDMenu() = default;
DVDMenu::~DVDMenu() = default;

QStringList DVDMenu::allCoderKeys() const
{
    // menuID is not among these keys.
    return {QStringLiteral("menuSizeObject"),
            QStringLiteral("duration"),
            QStringLiteral("items"),
            QStringLiteral("music"),
            QStringLiteral("parent"),
            QStringLiteral("backgroundResource"),
            QStringLiteral("thumbnailPath"),
            QStringLiteral("backgroundImageRectObject"),
            QStringLiteral("menu_drawer"),
            QStringLiteral("use_menu_drawer"),
            QStringLiteral("category"),
            QStringLiteral("name"),
            QStringLiteral("backgroundImageDrawMode")};
}

std::shared_ptr<platform::KeyedObject> DVDMenu::copy() const
{
    // The base copy shares the items list with this page, so it is replaced below with new
    // elements.
    auto made = std::dynamic_pointer_cast<DVDMenu>(KeyedObject::copy());
    DW_ASSERT(made, return nullptr);
    QList<std::shared_ptr<DVDMenuItem>> copiedItems;
    copiedItems.reserve(m_items.size());
    for (const auto &item : m_items) {
        // Null elements, and elements whose copyItem returns null, are dropped, so the copy may
        // hold fewer items.
        if (!item)
            continue;
        if (auto copied = item->copyItem())
            copiedItems.append(copied);
    }
    made->setItems(copiedItems);
    return made;
}

std::shared_ptr<DVDMenu> DVDMenu::copyMenu() const
{
    return std::dynamic_pointer_cast<DVDMenu>(copy());
}

QSizeF DVDMenu::menuSizeForAspectType(qint64 aspectType)
{
    // Any non-zero value, negative included, gives the wide size.
    return aspectType != 0 ? QSizeF(854, 480) : QSizeF(640, 480);
}

QString DVDMenu::menuSizeObject() const
{
    return platform::stringFromSize(m_menuSize);
}

void DVDMenu::setMenuSizeObject(const QString &text)
{
    m_menuSize = platform::sizeFromString(text);
}

void DVDMenu::setBackgroundResource(const std::shared_ptr<DVDMenuBackgroundResource> &resource)
{
    m_backgroundResource = resource;
}

QString DVDMenu::backgroundImageRectObject() const
{
    return platform::stringFromRect(m_backgroundImageRect);
}

void DVDMenu::setBackgroundImageRectObject(const QString &text)
{
    m_backgroundImageRect = platform::rectFromString(text);
}

DLCustomDrawer *DVDMenu::customDrawer() const
{
    return platform::conformsTo<DLCustomDrawer>(m_menuDrawer);
}

qint64 DVDMenu::backgroundImageDrawMode() const
{
    return DVDLibraryHooks::current()->backgroundImageDrawMode(*this);
}

QString DVDMenu::identifier() const
{
    // The two-argument arg fills %1 and %2, then the next arg fills %3: category "kids", name
    // "stars" on an 854 x 480 page gives "kids-stars-1".
    if (!m_category.isEmpty())
        return QStringLiteral("%1-%2-%3").arg(m_category, m_name).arg(aspectType());
    return QStringLiteral("%1-%2").arg(m_name).arg(aspectType());
}

qint64 DVDMenu::aspectType() const
{
    // A NaN height counts as 1, and heights below 1 are raised to 1, so a zero height never
    // divides by zero. For example, 640 x 480 gives 1.333 (0), 720 x 480 gives 1.5 (1), and 640 x
    // 0 gives 640 (1).
    double height = m_menuSize.height();
    if (std::isnan(height))
        height = 1.0;
    const double ratio = m_menuSize.width() / std::max(height, 1.0);
    // A NaN ratio (NaN width) is not within 0.1 of 4:3 either.
    return std::fabs(ratio - 4.0 / 3.0) < 0.1 ? 0 : 1;
}

QImage DVDMenu::backgroundImage() const
{
    // A null picture from the resource leaves the cache null, so the next call asks the resource
    // again.
    if (m_backgroundCache.isNull() && m_backgroundResource)
        m_backgroundCache = m_backgroundResource->backgroundImage();
    return m_backgroundCache;
}

void DVDMenu::updateBackgroundImage()
{
    m_backgroundCache = QImage();
}

QImage DVDMenu::backgroundCache() const
{
    return m_backgroundCache;
}

ObjectRef DVDMenu::menuPlayJump() const
{
    return DVDLibraryHooks::current()->menuPlayJump(*this);
}

ObjectRef DVDMenu::libraryMenuPlayJump() const
{
    for (const auto &item : m_items) {
        if (!item)
            continue;
        ObjectRef target = item->jump();
        // Elements with no jump, or with a jump to a page, are skipped.
        if (target && !platform::conformsTo<DVDMenuPage>(target))
            return target;
    }
    return nullptr;
}

std::shared_ptr<DVDMenuItem> DVDMenu::buttonForButtonType(const QString &suffix) const
{
    std::shared_ptr<DVDMenuItem> found;
    for (const auto &item : m_items) {
        // Later matches overwrite earlier ones, so the last matching element in items order wins.
        if (item && item->isButtonItem() && item->buttonResource()->name().endsWith(suffix))
            found = item;
    }
    return found;
}

QRectF DVDMenu::scaleRectIn(const QRectF &a, const QRectF &b)
{
    return platform::scaleRectIn(a, b);
}

QRectF DVDMenu::scaleRectFull(const QRectF &a, const QRectF &b)
{
    return platform::scaleRectFull(a, b);
}
