/*
 * Connects the single project document to the window, which reads and writes the project, and to
 * the panels, which question the user. Reads and writes finish later. Each one marks the document
 * busy and hands DocumentWindowInterface a completion guarded by a QPointer. On completion the
 * busy flag is cleared, the package path and edited mark are updated, any job alert is shown and
 * the caller's Done runs. A refused start clears busy at once and reports false. Save As settles
 * the path through the save panel and the replace question. Closing checks the edited state and
 * then answers a DocumentControllerChain.
 */
#include "app/AppExtention/Document/DiscwrightDocument.h"

#include "app/AppExtention/Document/DocumentControllerChain.h"
#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/Document/SaveFailureAlert.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <utility>

namespace {

// The path with the package extension, added when the user left it out.
QString withPackageExtension(const QString &path)
{
    // For an extension e, "a/Proj/" becomes "a/Proj.e", while "a/Proj.e" stays as it is. The
    // suffix test is case-sensitive.
    const QString suffix = QLatin1Char('.') + DiscwrightDocument::fileType();
    QString clean = path;
    // Trailing slashes are dropped first so the suffix lands on the name and not after a slash.
    // The size > 1 bound keeps a lone "/" intact.
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean.endsWith(suffix) ? clean : clean + suffix;
}

bool samePath(const QString &a, const QString &b)
{
    // Empty paths never match, not even each other, so an untitled document (empty fileURL) is
    // never treated as saving over its own package.
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Only the absolute forms are compared; symbolic links and letter case are not resolved.
    return QFileInfo(a).absoluteFilePath() == QFileInfo(b).absoluteFilePath();
}

} // namespace

DiscwrightDocument::DiscwrightDocument(DocumentWindowInterface &window,
                                       DocumentPanelsInterface &panels,
                                       QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_panels(panels)
{}

QString DiscwrightDocument::fileType()
{
    return ProjectPackage::packageExtension();
}

QString DiscwrightDocument::displayName() const
{
    // completeBaseName strips only the last suffix, so "My.Disc.e" shows as "My.Disc".
    return m_fileURL.isEmpty() ? QStringLiteral("Untitled")
                               : QFileInfo(m_fileURL).completeBaseName();
}

void DiscwrightDocument::updateChangeCount(ChangeType change)
{
    // ChangeDone asks the window to record an edit and ChangeCleared clears it. Whether a recorded
    // edit counts is the window's rule.
    m_window.setDocumentEdited(change == ChangeDone);
}

void DiscwrightDocument::revertToContentsOfURL(const QString &path, Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    // If the document is destroyed before the read ends, the completion does nothing, and done is
    // then never called.
    QPointer<DiscwrightDocument> self(this);
    // The flag is set before the call so validateUserInterfaceItem refuses other commands from the
    // moment the read starts.
    m_busy = true;
    const bool started = m_window.openPath(path, [self, path, done](bool ok, const QString &why) {
        if (!self)
            return;
        self->m_busy = false;
        if (ok) {
            if (UnsavedEditsPackage::isKeptPackage(path)) {
                // Kept edits open as the unsaved project they were: Save asks where, never
                // writing back into the hidden folder, and the kept package goes once they are
                // saved.
                self->m_fileURL.clear();
                // A kept package is read as an untitled project: no package path, the kept path
                // remembered for removal after a save, and the edited mark set so that closing
                // asks to save.
                self->m_keptPackage = path;
                self->updateChangeCount(ChangeDone);
            } else {
                self->m_keptPackage.clear();
                // Only a successful ordinary read changes the package path. The mark is cleared
                // because the project now matches that package.
                self->m_fileURL = path;
                self->updateChangeCount(ChangeCleared);
            }
            // A clip that could not be opened is offline; saying nothing would pass that for a
            // whole project.
            const AlertMessage notice = self->m_window.lastJobAlert();
            if (!notice.isEmpty())
                self->m_panels.showAlertMessage(notice);
        } else {
            // On failure the package path and kept path stay as they were, like the project the
            // window still shows.
            self->m_panels.showAlert(QStringLiteral("The project could not be opened."), why);
        }
        if (done)
            done(ok);
    });
    // openPath answers false without calling back when a job is already running. The flag is
    // cleared here and done(false) is reported; the user sees no alert, only the log entry.
    if (!started) {
        m_busy = false;
        qCWarning(Discwright::lcDocument) << "open refused while the project is busy:" << path;
        if (done)
            done(false);
    }
}

// An empty path asks the window for a new project. Busy handling, alerts and the path update are
// those of any read.
void DiscwrightDocument::emptyForNewProject(Done done)
{
    // There is no undo history to forget: the editors keep none.
    revertToContentsOfURL(QString(), std::move(done));
}

// The mode is passed to savePath unchanged. The completion follows the same guarded, busy-clearing
// pattern as a read.
void DiscwrightDocument::writeTo(const QString &path, ProjectPackage::WriteMode mode, Done done)
{
    QPointer<DiscwrightDocument> self(this);
    m_busy = true;
    const bool started
        = m_window.savePath(path, mode, [self, path, done](bool ok, const QString &why) {
              if (!self)
                  return;
              self->m_busy = false;
              // The alert is read before the branches because the window's job alert can accompany
              // success as well as failure.
              const AlertMessage notice = self->m_window.lastJobAlert();
              if (ok) {
                  self->m_fileURL = path;
                  self->updateChangeCount(ChangeCleared);
                  // Removal comes after the path and mark are updated, and it is skipped when the
                  // save went to the kept package itself.
                  self->removeKeptPackageSavedAt(path);
                  // Saved, but without the clips whose files are gone: the person must know.
                  if (!notice.isEmpty())
                      self->m_panels.showAlertMessage(notice);
              } else if (!notice.isEmpty()) {
                  // A failure the window explains in its own alert is shown as it is; otherwise
                  // SaveFailureAlert builds an alert from why.
                  self->m_panels.showAlertMessage(notice);
              } else {
                  // The edited mark and the package path stay: nothing was saved.
                  self->m_panels.showAlertMessage(SaveFailureAlert::alertFor(why));
              }
              if (done)
                  done(ok);
          });
    if (!started) {
        m_busy = false;
        // savePath refused the start, for example while another job runs. The alert is built from
        // an empty reason.
        m_panels.showAlertMessage(SaveFailureAlert::alertFor(QString()));
        if (done)
            done(false);
    }
}

void DiscwrightDocument::saveDocument(Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    // Untitled documents, including one read from a kept package, go through Save As.
    if (m_fileURL.isEmpty()) {
        saveDocumentAs(std::move(done));
        return;
    }
    writeTo(m_fileURL, ProjectPackage::WriteMode::Update, std::move(done));
}

void DiscwrightDocument::saveDocumentAs(Done done)
{
    DW_ASSERT_MAIN_THREAD(return );
    const QString suggested
        = m_fileURL.isEmpty() ? QDir::home().filePath(displayName() + QLatin1Char('.') + fileType())
                              : m_fileURL;
    const QString chosen = m_panels.chooseSavePath(suggested, fileType());
    if (chosen.isEmpty()) {
        if (done)
            done(false);
        return;
    }
    const QString path = withPackageExtension(chosen);
    // Choosing the current package again is a plain save in Update mode, with no replace question.
    if (samePath(path, m_fileURL)) {
        writeTo(m_fileURL, ProjectPackage::WriteMode::Update, std::move(done));
        return;
    }
    // An existing package elsewhere is replaced only after confirmation; a refusal writes nothing
    // and reports false.
    if (QFileInfo::exists(path) && !m_panels.confirmReplace(path)) {
        if (done)
            done(false);
        return;
    }
    writeTo(path, ProjectPackage::WriteMode::Replace, std::move(done));
}

void DiscwrightDocument::canCloseDocumentWithDelegate(DocumentControllerChain *chain)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(chain, return );
    if (!isDocumentEdited()) {
        chain->documentShouldClose(this, true);
        return;
    }
    // The chain is answered once per path. Save answers only when the write ends, with its result
    // (not at all if the document is gone by then), "Don't Save" allows closing without writing,
    // and Cancel refuses.
    switch (m_panels.askSaveChanges()) {
    case DocumentPanelsInterface::SaveChanges::Save: {
        QPointer<DiscwrightDocument> self(this);
        saveDocument([self, chain](bool saved) {
            if (self)
                chain->documentShouldClose(self, saved);
        });
        break;
    }
    case DocumentPanelsInterface::SaveChanges::DontSave:
        chain->documentShouldClose(this, true);
        break;
    case DocumentPanelsInterface::SaveChanges::Cancel:
        chain->documentShouldClose(this, false);
        break;
    }
}

void DiscwrightDocument::removeKeptPackageSavedAt(const QString &path)
{
    // The kept path is forgotten before anything else, so a later save never tries to remove it
    // again.
    const QString kept = std::exchange(m_keptPackage, QString());
    if (kept.isEmpty() || samePath(kept, path))
        return;
    // A failed removal is only logged; the save itself has already succeeded.
    if (UnsavedEditsPackage::removeKeptPackage(kept))
        qCInfo(Discwright::lcDocument) << "the kept unsaved edits are saved in" << path
                                       << "and their package" << kept << "is removed";
    else
        qCWarning(Discwright::lcDocument) << "the kept unsaved edits are saved in" << path
                                          << "but their package" << kept << "could not be removed";
}
