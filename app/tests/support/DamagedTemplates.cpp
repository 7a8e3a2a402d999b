/*
 * Points the process-wide template library at a damaged copy for one test scope. The constructor
 * copies the shipped resource folder into a temporary folder and overwrites the layout file of
 * each chosen template. It then loads the library from that copy, and only that load sets isValid.
 * A failed step stops there, and names() lists only the templates damaged so far. The destructor
 * loads the library again.
 */
#include "DamagedTemplates.h"

#include "Platterkit/templates/DVDLibraryResource.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace app_testing {

namespace {

bool copyFolder(const QString &from, const QString &to)
{
    // Hidden files are copied too, and each file keeps its place relative to the shipped folder.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !QFile::copy(source, target))
            return false;
    }
    return true;
}

} // namespace

DamagedTemplates::DamagedTemplates(const QList<int> &places)
{
    const auto library = DVDLibraryResource::share();
    const QString shipped = library->resourcePath();
    if (!m_copy.isValid() || shipped.isEmpty() || !copyFolder(shipped, m_copy.path()))
        return;
    const QStringList all = library->templateNames();
    for (const int place : places) {
        // value() answers an empty name for a place past the list, such as place 99 of a
        // 30-template list, and the check below turns that into a failure.
        const QString name = all.value(place);
        QFile layout(m_copy.filePath(QStringLiteral("Menu/%1/Template.plist").arg(name)));
        if (name.isEmpty() || !layout.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || layout.write("\x00\x01 no property list", 19) != 19)
            return;
        m_names << name;
    }
    m_valid = library->loadOldTemplate(m_copy.path());
}

DamagedTemplates::~DamagedTemplates()
{
    DVDLibraryResource::share()->load();
}

} // namespace app_testing
