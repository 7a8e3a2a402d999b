#include "app/AppExtention/Document/UnsavedEditsPackage.h"

#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "platform/AtomicFile.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPair>

namespace UnsavedEditsPackage {

namespace {

// The names of the packages offered already, one a line, beside them in the folder.
QString offeredRecord()
{
    return QDir(folder()).filePath(QStringLiteral(".offered"));
}

QStringList offeredNames()
{
    QFile file(offeredRecord());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A record of a few names; one grown beyond reason is no record of ours.
    constexpr qint64 kLongestRecord = 1 << 20;
    return QString::fromUtf8(file.read(kLongestRecord)).split(u'\n', Qt::SkipEmptyParts);
}

QStringList keptPackageNames()
{
    QDir dir(folder());
    dir.setNameFilters({QStringLiteral("*.") + ProjectPackage::packageExtension()});
    // Newest first: the last one kept is the one most likely looked for.
    return dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
}

} // namespace

QString folder()
{
    return QDir(FileManagerExtention::applicationSupportPath())
        .filePath(QStringLiteral("Unsaved Projects"));
}

QString pathFor(const QString &name, const QDateTime &time)
{
    QString base = name.isEmpty() ? QStringLiteral("Untitled") : name;
    // A package name is one path component.
    base.replace(QLatin1Char('/'), QLatin1Char('-'));
    base += QLatin1Char(' ') + time.toString(QStringLiteral("yyyy-MM-dd HH-mm-ss"));
    const QDir parent(folder());
    const QString extension = QLatin1Char('.') + ProjectPackage::packageExtension();
    QString path = parent.filePath(base + extension);
    for (int n = 2; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = parent.filePath(QStringLiteral("%1 %2%3").arg(base).arg(n).arg(extension));
    return path;
}

QString
write(ProjectContents contents, const QString &currentPackage, const QString &name, QString *error)
{
    DW_ASSERT_MAIN_THREAD(return {});
    // A clip whose own file is gone plays from the copy in the package it was read from: this
    // package holds no media, so it names that copy, which the older package still holds.
    QList<QPair<MediaDataRef, QString>> named;
    for (const MediaDataRef &clip : ProjectPackage::packageMedia(contents)) {
        if (!clip || clip->openedPath().isEmpty() || clip->openedPath() == clip->path()
            || QFileInfo(clip->path()).isReadable() || !QFileInfo(clip->openedPath()).isReadable())
            continue;
        named.append({clip, clip->path()});
        clip->setPath(clip->openedPath());
    }
    std::optional<ProjectSnapshot> snapshot
        = ProjectPackage::takeSnapshot(contents, currentPackage, error);
    for (const auto &[clip, path] : named)
        clip->setPath(path);
    if (!snapshot)
        return {};
    snapshot->media.clear();
    if (!QDir().mkpath(folder())) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder());
        return {};
    }
    const QString path = pathFor(name, QDateTime::currentDateTime());
    if (!ProjectPackage::writePackage(
            *snapshot, path, ProjectPackage::WriteMode::Replace, nullptr, error))
        return {};
    return path;
}

bool isKeptPackage(const QString &path)
{
    QString clean = path;
    // A package is a folder: a name typed with a slash after it names the same package.
    while (clean.size() > 1 && clean.endsWith(u'/'))
        clean.chop(1);
    if (clean.isEmpty())
        return false;
    // Compared as the file system resolves them: the folder may be reached through a link.
    const QString parent = QFileInfo(QFileInfo(clean).absolutePath()).canonicalFilePath();
    const QString kept = QFileInfo(folder()).canonicalFilePath();
    return !kept.isEmpty() && parent == kept;
}

QStringList packagesToOffer()
{
    const QStringList offered = offeredNames();
    QStringList paths;
    for (const QString &name : keptPackageNames()) {
        if (!offered.contains(name))
            paths << QDir(folder()).filePath(name);
    }
    return paths;
}

void markOffered(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return );
    const QStringList kept = keptPackageNames();
    QStringList offered;
    for (const QString &name : offeredNames())
        if (kept.contains(name))
            offered << name;
    const QString name = QFileInfo(path).fileName();
    if (!offered.contains(name))
        offered << name;
    QString error;
    if (!platform::writeFileAtomically(offered.join(u'\n').toUtf8(), offeredRecord(), &error))
        qCWarning(Discwright::lcDocument).noquote()
            << "cannot remember the offered unsaved edits:" << error;
}

bool removeKeptPackage(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return false);
    if (!isKeptPackage(path) || !QFileInfo(path).isDir())
        return false;
    return QDir(path).removeRecursively();
}

} // namespace UnsavedEditsPackage
