/*
 * Answers the authoring library's hook calls on behalf of the application. The answers for item
 * visibility, background draw mode, play jump and template loading are fixed and ignore their
 * arguments. The template folder sits under a resources folder chosen at construction, and the two
 * drawing hooks hand their work to the application's own drawing code. The object holds nothing
 * but that folder path, so its answers do not change after construction.
 */
#include "app/AppExtention/DiscwrightLibraryHooks.h"

#include "app/AppExtention/DVDMenuDrawCustomItem.h"
#include "app/AppExtention/DVDMenuImageGeneratorCustomImage.h"

#include <QDir>
#include <QFileInfo>

// An empty argument falls back to DVDLibraryHooks::bundleResourcesPath(). Any other folder is
// taken as given, and nothing checks here that it exists.
DiscwrightLibraryHooks::DiscwrightLibraryHooks(QString resourcesFolder)
    : m_resourcesFolder(resourcesFolder.isEmpty() ? DVDLibraryHooks::bundleResourcesPath()
                                                  : std::move(resourcesFolder))
{}

bool DiscwrightLibraryHooks::forceShowItem(const DVDMenuItem &) const
{
    // Every item counts as shown, whichever item is asked about.
    return true;
}

qint64 DiscwrightLibraryHooks::backgroundImageDrawMode(const DVDMenu &) const
{
    // The same mode is returned for every menu; the menu is not consulted.
    return 1;
}

ObjectRef DiscwrightLibraryHooks::menuPlayJump(const DVDMenu &) const
{
    // A null jump is returned for every menu.
    return nullptr;
}

QString DiscwrightLibraryHooks::resourcePath() const
{
    const QString path = templateFolder();
    // The check runs at each call, so a folder created or removed later is seen at the next call.
    // A plain file with that name also gives the empty path.
    return QFileInfo(path).isDir() ? path : QString();
}

QString DiscwrightLibraryHooks::templateFolder() const
{
    // The path is built whether or not the folder exists: "/r" gives "/r/menu_template_old".
    return QDir(m_resourcesFolder).filePath(QStringLiteral("menu_template_old"));
}

bool DiscwrightLibraryHooks::loadNewTemplate() const
{
    // false is returned on every call.
    return false;
}

bool DiscwrightLibraryHooks::drawDVDMenuImageSizeName(const DVDMenuImageGenerator &generator,
                                                      QSizeF size,
                                                      const QString &name,
                                                      QPainter &context) const
{
    DVDMenuImageGeneratorCustomImage::drawDVDMenuImageSizeName(generator, size, name, context);
    // true is returned after drawing, whatever name was asked for.
    return true;
}

void DiscwrightLibraryHooks::fillPageJumpImage(const DVDMenu &target,
                                               DVDMenuItem &item,
                                               qint64 timeUs,
                                               QPainter *context) const
{
    // The target, item, time and painter are passed through unchanged, and the painter pointer is
    // not checked here.
    DVDMenuDrawCustomItem::itemFillImageAtTimeContext(target, item, timeUs, context);
}
