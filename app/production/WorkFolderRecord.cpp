/*
 * Tracks the work folders of production runs as "pid:path" notes in QSettings, and removes those
 * left behind. record writes the marker file (locked through WorkFolderLock when given one) before
 * appending a note, and clear drops the notes when a run ends. The two leftover sweeps remove only
 * a marked real directory that no process holds. removeRecordedLeftovers goes through the notes of
 * dead processes, and removeMarkedLeftovers goes through the siblings named like a preferred path.
 * Every entry point asserts the main thread.
 */
#include "app/production/WorkFolderRecord.h"

#include "app/production/ProductionLog.h"
#include "app/production/WorkFolder.h"
#include "app/production/WorkFolderLock.h"
#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <cerrno>
#include <signal.h>

namespace Discwright::WorkFolderRecord {
namespace {

const QString kSettingsKey = QStringLiteral("ProductionWorkFolders");

// A note is "<process id>:<absolute path>".
struct Note
{
    qint64 pid = 0;
    QString path;
};

// For example, "4213:/out/Disc.work" gives pid 4213 and that path; only the first colon splits, so
// colons in the path stay. An entry with no colon, a leading colon, a pid that is not positive, or
// an empty path is dropped.
QList<Note> readNotes()
{
    QList<Note> notes;
    for (const QString &entry : QSettings().value(kSettingsKey).toStringList()) {
        const qsizetype colon = entry.indexOf(QLatin1Char(':'));
        bool ok = false;
        const qint64 pid = colon > 0 ? entry.left(colon).toLongLong(&ok) : 0;
        if (ok && pid > 0 && colon + 1 < entry.size())
            notes.append({pid, entry.mid(colon + 1)});
    }
    return notes;
}

void writeNotes(const QList<Note> &notes)
{
    QStringList entries;
    for (const Note &note : notes)
        entries.append(QStringLiteral("%1:%2").arg(note.pid).arg(note.path));
    QSettings settings;
    // An empty list removes the key instead of storing an empty value, and sync writes the notes
    // out before the call returns.
    if (entries.isEmpty())
        settings.remove(kSettingsKey);
    else
        settings.setValue(kSettingsKey, entries);
    settings.sync();
}

bool isAlive(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid())
        return true;
    // Signal 0 only checks that the process exists; EPERM means it exists under another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString absolute(const QString &path)
{
    // record and clear both store and compare this cleaned absolute form, so their paths match.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool isMarked(const QString &path)
{
    const QFileInfo folder(path);
    // Only a real directory holding the marker file is removed, never a symbolic link to one.
    return folder.isDir() && !folder.isSymLink()
           && QFileInfo(QDir(path).filePath(markerName())).isFile();
}

bool removeMarked(const QString &path)
{
    if (!isMarked(path))
        return false;
    // A run of a process whose notes are elsewhere (another HOME, another user) is still at work.
    if (WorkFolderLock::isHeld(QDir(path).filePath(markerName()))) {
        qCInfo(lcProduction).noquote() << "the work folder" << path << "is in use by another run";
        return false;
    }
    if (!WorkFolder::removeItem(path)) {
        qCWarning(lcProduction).noquote() << "cannot remove the work folder left over" << path;
        return false;
    }
    qCInfo(lcProduction).noquote() << "removed the work folder left over" << path;
    return true;
}

} // namespace

QString markerName()
{
    return QStringLiteral(".discwright-work");
}

bool record(const QString &path, QString *error, WorkFolderLock *hold)
{
    DW_ASSERT_MAIN_THREAD(return false);
    const QString markerPath = QDir(path).filePath(markerName());
    const QByteArray text("A work folder of Discwright: it goes when its run ends.\n");
    if (hold) {
        if (!hold->markAndHold(markerPath, text, error))
            return false;
    } else {
        QFile marker(markerPath);
        if (!marker.open(QIODevice::WriteOnly | QIODevice::Truncate) || marker.write(text) < 0) {
            if (error)
                *error = QStringLiteral("cannot mark the work folder %1: %2")
                             .arg(path, marker.errorString());
            return false;
        }
    }
    // The note is written only after the marker, so a failed marking leaves no note.
    QList<Note> notes = readNotes();
    notes.append({QCoreApplication::applicationPid(), absolute(path)});
    writeNotes(notes);
    return true;
}

QString makeRecorded(const QString &preferredPath,
                     const QString &name,
                     const QString &extension,
                     WorkFolderLock &hold,
                     QString *error)
{
    DW_ASSERT_MAIN_THREAD(return {});
    if (!preferredPath.isEmpty())
        removeMarkedLeftovers(preferredPath);
    const QString made = WorkFolder::makeFreshOrTemporary(preferredPath, name, extension, error);
    if (made.isEmpty())
        return {};
    if (!record(made, error, &hold)) {
        // A folder that cannot be marked is removed again, so nothing unrecorded stays behind.
        WorkFolder::removeItem(made);
        return {};
    }
    return made;
}

void clear(const QString &path)
{
    DW_ASSERT_MAIN_THREAD(return );
    const QString wanted = absolute(path);
    const qint64 self = QCoreApplication::applicationPid();
    QList<Note> notes = readNotes();
    // Every note of this process for that path goes, so a path recorded twice is cleared by one
    // call.
    notes.removeIf([&](const Note &note) { return note.pid == self && note.path == wanted; });
    writeNotes(notes);
}

QStringList recorded()
{
    QStringList paths;
    for (const Note &note : readNotes())
        paths.append(note.path);
    return paths;
}

int removeRecordedLeftovers()
{
    DW_ASSERT_MAIN_THREAD(return 0);
    int removed = 0;
    QList<Note> kept;
    for (const Note &note : readNotes()) {
        if (isAlive(note.pid)) {
            kept.append(note);
            continue;
        }
        // A dead process's note is dropped even when its folder stays, for instance when another
        // run holds the marker.
        if (removeMarked(note.path))
            ++removed;
    }
    writeNotes(kept);
    return removed;
}

int removeMarkedLeftovers(const QString &preferredPath)
{
    DW_ASSERT_MAIN_THREAD(return 0);
    if (preferredPath.isEmpty())
        return 0;
    const QFileInfo preferred(absolute(preferredPath));
    // The names WorkFolder::makeFresh tries: "name", "name-N", or "base-N.suffix".
    const QString base = preferred.completeBaseName();
    const QString suffix = preferred.suffix();
    // For /out/Disc.work, base "Disc" and suffix "work" match "Disc.work" and "Disc-2.work" but
    // not "Disc-a.work". For /out/Out, which has no suffix, the whole name plus an optional "-N"
    // is matched.
    const QRegularExpression candidate(
        suffix.isEmpty() || base.isEmpty()
            ? QStringLiteral("^%1(-[0-9]+)?$").arg(QRegularExpression::escape(preferred.fileName()))
            : QStringLiteral("^%1(-[0-9]+)?\\.%2$")
                  .arg(QRegularExpression::escape(base), QRegularExpression::escape(suffix)));
    QSet<QString> live;
    // Folders noted by a live process are skipped even when their marker is unlocked, as it is
    // when a marker was written without a hold.
    for (const Note &note : readNotes())
        if (isAlive(note.pid))
            live.insert(note.path);
    const QDir parent = preferred.dir();
    int removed = 0;
    for (const QString &name : parent.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString path = absolute(parent.filePath(name));
        if (candidate.match(name).hasMatch() && !live.contains(path) && removeMarked(path))
            ++removed;
    }
    return removed;
}

} // namespace Discwright::WorkFolderRecord
