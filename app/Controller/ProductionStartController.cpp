#include "app/Controller/ProductionStartController.h"

#include "Platterkit/model/DVDLibrary.h"
#include "Platterkit/model/DVDMenu.h"
#include "Platterkit/model/DVDMenuItem.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/TempDvdData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DiscwrightLibraryHooks.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/OfflineClips.h"
#include "app/AppExtention/Function/AppLog.h"
#include "app/AppExtention/Function/FileManagerExtention.h"
#include "app/AppExtention/Function/MainWindowControllerInterface.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "app/Controller/BurnSettingsController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/production/ProductionDiscModel.h"
#include "app/production/ProductionStartRules.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QSet>

using namespace Discwright;

namespace {

QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

// Where the menu templates were looked for, when they are not there; empty when they are.
QString missingTemplateFolder()
{
    const auto hooks = DVDLibraryHooks::current();
    if (!hooks->resourcePath().isEmpty())
        return QString();
    if (const auto own = std::dynamic_pointer_cast<DiscwrightLibraryHooks>(hooks))
        return own->templateFolder();
    return DVDLibraryHooks::bundleResourcesPath();
}

} // namespace

ProductionStartController::ProductionStartController(Parts parts)
    : m_parts(std::move(parts))
{
    connect(&m_parts.progress,
            &ConvertProgressWindowController::finished,
            this,
            [this](const ProductionResult &result) { m_lastRequest.result = result; });
}

bool ProductionStartController::hasTitleUsed() const
{
    return !titlesOnTheDisc().isEmpty();
}

QList<DVDTitleDataRef> ProductionStartController::titlesOnTheDisc() const
{
    const QList<DVDTitleDataRef> titles = m_parts.project.titles();
    if (m_parts.project.hasTitleWithClips() && m_parts.main.dvd()->noMenu())
        return titles;
    // The titles the pages' title slots lead to, gathered in one walk of the pages: asking each
    // title for its slot walks them all again, a million looks for a thousand titles at every
    // redraw of the Preview button, which held a project's opening for tens of milliseconds.
    QSet<const QObject *> onPages;
    if (const auto disc = m_parts.project.dvd()) {
        for (const DVDMenuRef &page : disc->menus()) {
            if (!page)
                continue;
            for (const DVDMenuItemRef &item : page->items())
                if (item && item->isTitleSlot())
                    onPages.insert(item->jump().get());
        }
    }
    QList<DVDTitleDataRef> used;
    for (const DVDTitleDataRef &title : titles)
        if (onPages.contains(title.get()))
            used.append(title);
    return used;
}

void ProductionStartController::askAlert(const AlertMessage &alert,
                                         const QString &defaultButton,
                                         const QString &alternateButton,
                                         std::function<void(bool)> answer)
{
    alert.log();
    Alert question = Alert::fromMessage(alert);
    question.name = QStringLiteral("mainAlert");
    question.buttons = {defaultButton};
    if (!alternateButton.isEmpty()) {
        question.buttons.append(alternateButton);
        question.cancelButton = 1;
    }
    // The start goes on from the answer, so nothing waits in a nested loop meanwhile; a window
    // closed under the alert takes the alert with it and the start simply never goes on.
    const QPointer<ProductionStartController> self(this);
    MessageBoxAlerts::presenter().beginSheet(
        question, m_parts.main.sheetParent(), [self, answer = std::move(answer)](int button) {
            if (self && answer)
                answer(button == 0);
        });
}

void ProductionStartController::burnButtonAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    const QList<DVDTitleDataRef> onTheDisc = titlesOnTheDisc();
    if (onTheDisc.isEmpty()) {
        // Without templates no title can be put on a page; asking for video would send the
        // person after titles they already have.
        const QString templates = missingTemplateFolder();
        if (m_parts.project.titleCount() > 0 && !templates.isEmpty()) {
            AlertMessage missing;
            missing.key = QStringLiteral("The menu templates are missing.");
            missing.informativeKey = QStringLiteral("They were looked for in \"%@\".");
            missing.informativeArguments = {templates};
            missing.reason = templates;
            askAlert(missing, text("OK"));
            return;
        }
        // A page made from a template that could not be read has no place for a title.
        const QStringList unreadable
            = TitlePageEdits::unreadableTemplatesOfPages(m_parts.main.dvd()->menus());
        if (m_parts.project.titleCount() > 0 && !unreadable.isEmpty()) {
            askAlert(TitlePageEdits::unreadableTemplateAlert(unreadable), text("OK"));
            return;
        }
        askAlert({QStringLiteral("Please import video to DVD menu area , you need drag and drop "
                                 "video to menu edit area ."),
                  {},
                  {},
                  {},
                  {}},
                 text("OK"));
        return;
    }
    // A clip without its file would make a title that plays nothing behind a button that starts
    // nothing, and one whose file was replaced would put the other video on the disc; the disc is
    // not begun at all.
    const AlertMessage offline = offlineClipsAlert(onTheDisc);
    if (!offline.isEmpty()) {
        askAlert(offline, text("OK"));
        return;
    }
    const DVDLibraryRef dvd = m_parts.main.dvd();
    qsizetype fullest = 0;
    for (const auto &page : dvd->menus())
        fullest = std::max(fullest, DVDMenuExtention::titleItems(*page).size());
    const auto aspect = dvd->aspectType();
    if (ProductionStartRules::menuPageOverLimit(
            fullest, m_parts.main.tempDvdData()->dvdShowPlayButton(), aspect)) {
        AlertMessage limit;
        limit.key = ProductionStartRules::menuPageLimitKey(aspect);
        // The question has its two answers alone: a reason would give it a details button.
        qCInfo(lcShell) << fullest << "title items on the fullest page";
        askAlert(limit, text("Continue Burn"), text("Cancel"), [this](bool goOn) {
            // The project may have been replaced or a run started while the question stood.
            if (goOn && !m_parts.windowBusy())
                p_doExportFunction();
        });
        return;
    }
    p_doExportFunction();
}

AlertMessage ProductionStartController::offlineClipsAlert(const QList<DVDTitleDataRef> &titles)
{
    m_parts.project.takeClipsWhoseFilesWentOffline(titles);
    return OfflineClips::burnAlert(OfflineClips::titlesWithOfflineClips(titles));
}

void ProductionStartController::p_doExportFunction()
{
    m_parts.burnSettings.p_doExportFunction();
    emit commandsChanged();
}

void ProductionStartController::startBurnAction()
{
    DW_ASSERT_MAIN_THREAD(return );
    // Ends any field edit, so what was typed counts.
    m_parts.sheet.setFocus();
    m_parts.burnSettings.changeBurnDVDNumberAction();
    // The sheet may have stood for a while since Burn: a clip's file removed or replaced meanwhile
    // is told now, before anything is made.
    if (const AlertMessage offline = offlineClipsAlert(titlesOnTheDisc()); !offline.isEmpty()) {
        askAlert(offline, text("OK"));
        return;
    }
    const BurnSettings settings = m_parts.burnSettings.settings();
    const auto discType = m_parts.project.discType();
    // A folder or an image bigger than the disc type may still be wanted; a drive never takes it.
    const auto overfull
        = ProductionStartRules::overfullDecision(m_parts.usedBytes(), discType, settings.kind);
    if (overfull == ProductionStartRules::OverfullDecision::Start) {
        startBurnWithSettings(settings);
        return;
    }
    const AlertMessage alert
        = ProductionStartRules::overfullAlert(m_parts.usedBytes(), discType, settings.kind);
    if (overfull == ProductionStartRules::OverfullDecision::Refuse) {
        askAlert(alert, text("OK"));
        return;
    }
    askAlert(alert,
             ProductionStartRules::overfullContinueButton(),
             ProductionStartRules::overfullCancelButton(),
             [this, settings](bool goOn) {
                 // Only while the sheet that asked is still up: a closed sheet is a cancel.
                 if (goOn && m_parts.sheet.isVisible() && !m_parts.progress.isRunning())
                     startBurnWithSettings(settings);
             });
}

void ProductionStartController::startBurnWithSettings(const BurnSettings &settings)
{
    const bool disc = settings.kind == OutputNaming::OutputKind::Disc;
    // The image is made under the temporary root; the free space is asked there.
    const QString tempRoot = disc ? FileManagerExtention::tempRootPath() : QString();
    if (disc)
        QDir().mkpath(tempRoot);
    // The space is checked before anything is made, so a refused start leaves nothing behind.
    const BurnStart start = makeProductionRequest(
        settings,
        m_parts.usedBytes(),
        tempRoot,
        m_freeSpaceQuery ? m_freeSpaceQuery : &ProductionStartRules::freeBytesAtPath);
    if (start.outcome == BurnStart::Outcome::NoOutputFolder) {
        m_parts.burnSettings.burnTypeChangedAction();
        return;
    }
    if (start.outcome != BurnStart::Outcome::Start) {
        askAlert(start.alert, text("OK"));
        return;
    }
    m_parts.sheet.accept();

    QString why;
    QStringList lostTitles;
    // The disc the run reads is made for it, a copy of the project: the run's own settings go
    // onto it, never onto the project.
    std::shared_ptr<DVDLibrary> production;
    if (m_productionDiscFactory)
        production = m_productionDiscFactory();
    else
        production = ProductionDiscModel::getDVDObj(m_parts.main, &why, &lostTitles);
    if (!production) {
        // The copy production reads could not be made. Clips that could not be opened again for
        // it are named, as Burn names offline ones; the window's clips of those files go offline.
        offlineClipsAlert(titlesOnTheDisc());
        AlertMessage failed = OfflineClips::burnAlert(lostTitles);
        if (failed.isEmpty()) {
            failed.key = QStringLiteral("The DVD folder could not be made.");
            failed.informativeKey = QStringLiteral(
                "The project could not be copied for the run. Check that the clips' files can be "
                "read and that the disk has room, then try again.");
        }
        failed.reason = why;
        askAlert(failed, text("OK"));
        return;
    }
    Request request;
    static_cast<ProductionRequest &>(request) = start.request;
    const auto kind = request.kind;
    const QString name = request.name;
    production->setFormat(request.format);
    ConvertProgressWindowController &progress = m_parts.progress;
    progress.setBurnDVDTimes(request.copies);
    progress.setTempWorkPath(request.workFolder);
    m_lastRequest = request;
    qCInfo(lcShell) << "production" << int(kind) << request.output;
    // The run goes on beside the window; it ends in the progress controller's finished().
    bool started = false;
    switch (kind) {
    case OutputNaming::OutputKind::Disc:
        started = progress.burnDvdName(production, m_parts.burner, name);
        break;
    case OutputNaming::OutputKind::IsoImage:
        started = progress.burnIsoName(production, request.output, name);
        break;
    case OutputNaming::OutputKind::VideoFolder:
    case OutputNaming::OutputKind::MediaFolder:
        started = progress.burnMedia(production, request.output);
        break;
    }
    DW_ASSERT(started, return );
    emit commandsChanged();
}
