#pragma once

// The way from the Burn button to a running production: the questions asked before the burn
// sheet opens (no title on a page, a page fuller than the disc's menus allow), the sheet's Start
// (a disc past its type, a name or a free space that refuses the start), the copy of the project
// production reads, and the run handed to the progress controller. Every question is a
// window-modal alert opened without waiting; the start goes on from its answer.
//
// Owned by the main window controller, which tells it the window's parts. Main thread.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Function/AlertMessage.h"
#include "app/production/BurnSettings.h"
#include "app/production/ConvertProgressWindowController.h"

#include <QObject>
#include <functional>
#include <memory>

class BurnSettingWindow;
class BurnSettingsController;
class DVDBurn;
class DVDLibrary;
class EditingProject;
class MainWindowControllerInterface;

class ProductionStartController : public QObject
{
    Q_OBJECT
public:
    // The window's parts the start works with. usedBytes answers the project's size estimate;
    // windowBusy whether a sheet, a modal window or a run holds the window.
    struct Parts
    {
        MainWindowControllerInterface &main;
        EditingProject &project;
        BurnSettingsController &burnSettings;
        BurnSettingWindow &sheet;
        ConvertProgressWindowController &progress;
        std::shared_ptr<DVDBurn> burner;
        std::function<qint64()> usedBytes;
        std::function<bool()> windowBusy;
    };
    // The request last handed to the progress controller, with its result once the run ended.
    struct Request : Discwright::ProductionRequest
    {
        ProductionResult result;
    };

    explicit ProductionStartController(Parts parts);

    // Some title of the project is on a page (any title, on a disc without menus).
    bool hasTitleUsed() const;
    // The titles that go on the disc, in list order: those on a page (all of them, on a disc
    // without menus).
    QList<DVDTitleDataRef> titlesOnTheDisc() const;
    // The Burn button: the page questions (no title on a page, menu templates missing, titles
    // whose clips have no file), then the burn sheet.
    void burnButtonAction();
    // Opens the burn sheet for a new start.
    void p_doExportFunction();
    // The sheet's Start: the size question, then the run.
    void startBurnAction();

    // Makes the production copy of the editing disc (ProductionDiscModel::getDVDObj unless one is
    // installed).
    void setProductionDiscFactory(std::function<std::shared_ptr<DVDLibrary>()> factory)
    {
        m_productionDiscFactory = std::move(factory);
    }
    // Asks the free bytes where the output is made (ProductionStartRules::freeBytesAtPath unless
    // one is installed): a test's disc bigger than the machine's free space still starts.
    void setFreeSpaceQuery(std::function<std::int64_t(const QString &)> query)
    {
        m_freeSpaceQuery = std::move(query);
    }
    Request lastRequest() const { return m_lastRequest; }

signals:
    // A sheet opened or a run started: the window's commands change.
    void commandsChanged();

private:
    // The alert of the start, window-modal over the sheet or the window and opened without
    // waiting; answer (when given) hears whether the default button was chosen.
    void askAlert(const AlertMessage &alert,
                  const QString &defaultButton,
                  const QString &alternateButton = QString(),
                  std::function<void(bool)> answer = {});
    // The start once any question about the disc's size has been answered.
    void startBurnWithSettings(const Discwright::BurnSettings &settings);
    // Checks the file of every clip of titles (there, a regular file, the one it read): a clip
    // whose file went goes offline, and the title list shows it. The alert that names the titles
    // with offline clips and those clips; empty when there are none.
    AlertMessage offlineClipsAlert(const QList<DVDTitleDataRef> &titles);

    Parts m_parts;
    std::function<std::shared_ptr<DVDLibrary>()> m_productionDiscFactory;
    std::function<std::int64_t(const QString &)> m_freeSpaceQuery;
    Request m_lastRequest;
};
