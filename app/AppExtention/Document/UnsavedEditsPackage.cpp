#include "app/AppExtention/Document/UnsavedEditsPackage.h"

#include "app/AppExtention/Function/FileManagerExtention.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPair>

namespace UnsavedEditsPackage {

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

} // namespace UnsavedEditsPackage
