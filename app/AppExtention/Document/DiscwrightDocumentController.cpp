/*
 * Routes New, Open, Revert, Save, Save As and Close to the single DiscwrightDocument it owns. Each
 * command first passes validateUserInterfaceItem. Commands that replace or close the project go
 * through canCloseDocument. It stores a DocumentControllerChain as m_documentSaveChain and lets
 * the document settle unsaved changes, and the given action runs with the document once it may
 * close. While a chain is held, validation refuses every command. clearDocumentSaveChain drops the
 * chain and runs whatever whenSaveChainEnds queued.
 */
#include "app/AppExtention/Document/DiscwrightDocumentController.h"

#include "app/AppExtention/Document/DocumentLog.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

DiscwrightDocumentController::DiscwrightDocumentController(DocumentWindowInterface &window,
                                                           DocumentPanelsInterface &panels,
                                                           QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_panels(panels)
{}

DiscwrightDocumentController::~DiscwrightDocumentController() = default;

QString DiscwrightDocumentController::documentTypeExtension()
{
    return DiscwrightDocument::fileType();
}

void DiscwrightDocumentController::clearDocumentSaveChain(DocumentControllerChain *chain)
{
    // Only the chain currently held is cleared; a call naming any other chain changes nothing.
    if (m_documentSaveChain.get() != chain)
        return;
    m_documentSaveChain.reset();
    // The waiting action is taken out before it runs, so an action that calls whenSaveChainEnds
    // again waits for a later chain and not this one.
    if (std::function<void()> then = std::exchange(m_afterSaveChain, {}))
        then();
}

void DiscwrightDocumentController::whenSaveChainEnds(std::function<void()> then)
{
    // With no chain pending the action runs now. With one pending it replaces any action already
    // waiting.
    if (!m_documentSaveChain) {
        if (then)
            then();
        return;
    }
    m_afterSaveChain = std::move(then);
}

void DiscwrightDocumentController::canCloseDocument(DiscwrightDocument *document,
                                                    DocumentControllerChain::Callback action)
{
    DW_ASSERT_MAIN_THREAD(return );
    DW_ASSERT(document, return );
    // A new chain replaces and destroys any earlier one. The command paths here validate first,
    // and validation refuses while a chain is held.
    m_documentSaveChain = std::make_unique<DocumentControllerChain>(this, std::move(action));
    document->canCloseDocumentWithDelegate(m_documentSaveChain.get());
}

DiscwrightDocument *DiscwrightDocumentController::makeDocument()
{
    // The document gets the controller's window and panels and no QObject parent; the unique_ptr
    // owns it.
    m_document = std::make_unique<DiscwrightDocument>(m_window, m_panels);
    return m_document.get();
}

DiscwrightDocument *DiscwrightDocumentController::openUntitledDocumentAndDisplay()
{
    if (!validateUserInterfaceItem(Command::New))
        return nullptr;
    if (!m_document) {
        // The first New asks nothing, because no project was open before.
        makeDocument()->emptyForNewProject();
        return m_document.get();
    }
    canCloseDocument(m_document.get(), [](DiscwrightDocument *document) {
        // The path is cleared before emptying. A read sets the path only on success, so this keeps
        // the document untitled even if the new-project read fails.
        document->setFileURL(QString());
        document->emptyForNewProject();
    });
    return m_document.get();
}

void DiscwrightDocumentController::offerKeptPackages()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Nothing is offered while the window is busy, and the packages stay unmarked for a later
    // call.
    if (isWindowBusy())
        return;
    for (const QString &path : UnsavedEditsPackage::packagesToOffer()) {
        // Remembered before the question: a person who quits from it is not asked again.
        UnsavedEditsPackage::markOffered(path);
        AlertMessage offer;
        offer.key = QStringLiteral("Unsaved edits were kept when the program last ended:");
        offer.names = {QFileInfo(path).completeBaseName()};
        offer.informativeKey = QStringLiteral(
            "Open them to save them where you want. Until then they stay in \"%@\".");
        offer.informativeArguments = {QDir::toNativeSeparators(UnsavedEditsPackage::folder())};
        offer.reason = path;
        // "Not Now" moves on to the next package. "Open" opens this one and returns, and the
        // packages not yet reached stay unmarked.
        if (m_panels.askAlertMessage(offer, QStringLiteral("Open"), QStringLiteral("Not Now"))) {
            openDocumentWithContentsOfURL(path);
            return;
        }
    }
}

void DiscwrightDocumentController::openDocument()
{
    if (!validateUserInterfaceItem(Command::Open))
        return;
    if (!m_document) {
        openDocumentSheetWithDocument(nullptr);
        return;
    }
    QPointer<DiscwrightDocumentController> self(this);
    canCloseDocument(m_document.get(), [self](DiscwrightDocument *document) {
        // After the question's own sheet has gone.
        platform::postToMainThread(self.data(),
                                   [self, document = QPointer<DiscwrightDocument>(document)] {
                                       if (self && document)
                                           self->openDocumentSheetWithDocument(document);
                                   });
    });
}

void DiscwrightDocumentController::openDocumentSheetWithDocument(DiscwrightDocument *document)
{
    const QString path = m_panels.chooseOpenPath(documentTypeExtension());
    // A cancelled panel changes nothing, not even the document that was allowed to close.
    if (path.isEmpty())
        return;
    if (document) {
        document->revertToContentsOfURL(path);
        return;
    }
    makeDocument()->revertToContentsOfURL(path);
}

DiscwrightDocument *DiscwrightDocumentController::openDocumentWithContentsOfURL(const QString &path)
{
    // An empty path is refused here too, though the log line names only the busy case.
    if (path.isEmpty() || !validateUserInterfaceItem(Command::Open)) {
        qCWarning(Discwright::lcDocument) << "not opening" << path << "now: the window is busy";
        return nullptr;
    }
    if (!m_document) {
        makeDocument()->revertToContentsOfURL(path);
        return m_document.get();
    }
    canCloseDocument(m_document.get(), [path](DiscwrightDocument *document) {
        document->revertToContentsOfURL(path);
    });
    return m_document.get();
}

void DiscwrightDocumentController::revertDocumentToSaved()
{
    if (!validateUserInterfaceItem(Command::Revert))
        return;
    // Validation of Revert requires a document with a package path, so the document is non-null
    // and its path non-empty here.
    canCloseDocument(m_document.get(), [](DiscwrightDocument *document) {
        document->revertToContentsOfURL(document->fileURL());
    });
}

void DiscwrightDocumentController::saveDocument()
{
    // Save and Save As validate only with a document present, so the call never reaches a null
    // document.
    if (validateUserInterfaceItem(Command::Save))
        m_document->saveDocument();
}

void DiscwrightDocumentController::saveDocumentAs()
{
    if (validateUserInterfaceItem(Command::SaveAs))
        m_document->saveDocumentAs();
}

void DiscwrightDocumentController::closeDocumentThen(std::function<void()> terminate)
{
    // With no document, terminate runs at once, before any busy check.
    if (!m_document) {
        terminate();
        return;
    }
    // A refused close leaves terminate uncalled.
    if (!validateUserInterfaceItem(Command::Close))
        return;
    canCloseDocument(m_document.get(),
                     [terminate = std::move(terminate)](DiscwrightDocument *) { terminate(); });
}

bool DiscwrightDocumentController::isWindowBusy() const
{
    return m_window.isWindowBusy();
}

bool DiscwrightDocumentController::validateUserInterfaceItem(Command command) const
{
    // The busy checks apply only once a document exists. Before that, New and Open pass even while
    // the window is busy.
    if (m_document && (isWindowBusy() || m_document->isBusy() || m_documentSaveChain))
        return false;
    switch (command) {
    case Command::Save:
    case Command::SaveAs:
    case Command::Close:
        // Close is allowed without a document; Save and Save As need one.
        return m_document != nullptr || command == Command::Close;
    case Command::Revert:
        // Untitled documents, including those read from kept packages, have no package to revert
        // to.
        return m_document && !m_document->fileURL().isEmpty();
    case Command::New:
    case Command::Open:
        return true;
    }
    // Reached only for a value outside the enum.
    return true;
}
