// The one document through the main window: titles added with the Add Video button land on the
// page, the File menu saves, opens, reverts and starts new projects by the reuse rule after each
// answer to the save-changes question, Save As asks before replacing a package, the open/save
// sheet takes the commands away while a package is written or read, closing the window asks and
// quits only once the package is written, and a package named at start opens.

#include "app/AppExtention/Convert/DVDMenuItemFindTempEditData.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Document/ProjectPackage.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/AppExtention/MenuTitleItems.h"
#include "app/AppExtention/SubMenuDepth.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MainWindowDocumentHost.h"
#include "app/Controller/Panels/DocumentPanels.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/ConvertProgressWindow.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/MainView/OpenProgressWindow.h"
#include "app/View/SourceView/DVDTitleView.h"
#include "app/View/SourceView/SourceTableView.h"
#include "support/ShellTesting.h"
#include "testsupport/FfmpegProgram.h"
#include "testsupport/MediaFixtures.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <deque>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

using Answer = DocumentPanelsInterface::SaveChanges;

// Runs shown each time the watched widget is shown.
class ShowWatcher : public QObject
{
public:
    // Keeps the callback that the filter calls on each Show event.
    explicit ShowWatcher(std::function<void()> shown)
        : m_shown(std::move(shown))
    {}

protected:
    // It returns the base filter's answer, so the Show event still reaches the widget after the
    // callback.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            m_shown();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_shown;
};

// The user's answers, scripted; with windowAlerts the save-changes and replace questions are the
// window's own message boxes, which the test answers as a person would.
class Panels : public DocumentPanels
{
public:
    using DocumentPanels::DocumentPanels;

    // Every question is counted, including those the real dialog answers. Without windowAlerts,
    // the answers come from the script in order. An empty script fails the test and answers
    // Cancel, so nothing is replaced by an unexpected question.
    SaveChanges askSaveChanges() override
    {
        ++asked;
        if (windowAlerts)
            return DocumentPanels::askSaveChanges();
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected save-changes question";
            return SaveChanges::Cancel;
        }
        const SaveChanges answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // Each panel takes the next scripted path. An empty queue gives an empty path.
    QString chooseOpenPath(const QString &) override { return take(openPaths); }
    QString chooseSavePath(const QString &, const QString &) override { return take(savePaths); }
    // Every path asked about is recorded. Without windowAlerts the answer is always to replace.
    bool confirmReplace(const QString &path) override
    {
        replaceAsked << path;
        return windowAlerts ? DocumentPanels::confirmReplace(path) : true;
    }
    // The message is only recorded, with its second argument dropped. Tests check that the list
    // stayed empty to prove no alert was raised.
    void showAlert(const QString &message, const QString &) override { alerts << message; }

    std::deque<SaveChanges> answers;
    std::deque<QString> openPaths;
    std::deque<QString> savePaths;
    QStringList alerts;
    QStringList replaceAsked;
    int asked = 0;
    bool windowAlerts = false;

private:
    // It pops the front path, or returns an empty string when the queue is empty.
    static QString take(std::deque<QString> &queue)
    {
        if (queue.empty())
            return {};
        QString path = queue.front();
        queue.pop_front();
        return path;
    }
};

class DocumentWindow : public ::testing::Test
{
protected:
    // The order is fixed. The controller is registered globally before the panels and host are
    // built over its window. The quit callback counts quits and records whether closingPackage has
    // its project file at that moment. The untitled document is opened and given time to settle
    // before the window shows.
    void SetUp() override
    {
        application();
        ASSERT_TRUE(work.isValid());
        controller = std::make_shared<MainWindowController>();
        ControllerFunction::setMainWndController(controller);
        panels = std::make_shared<Panels>(controller->window());
        host = std::make_unique<MainWindowDocumentHost>(*controller, panels, [this] {
            ++quits;
            packageAtQuit = QFileInfo(closingPackage + "/project").isFile();
        });
        host->install();
        host->documentController().openUntitledDocumentAndDisplay();
        ASSERT_TRUE(waitIdle());
        controller->window()->show();
    }
    // The host was built on *controller, so it is destroyed first. Then the global registration is
    // cleared, and only then is the controller released.
    void TearDown() override
    {
        host.reset();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // Idle means both that no host job is running and that the source controller has finished
    // importing. Either can still be busy after a click returns.
    bool waitIdle()
    {
        return runUntil([&] {
            return !host->isJobRunning() && !controller->sourceController()->isImporting();
        });
    }

    void addTwoClips() { addClips({"Beach", "City Lights"}); }

    // Clips of six seconds under the names given, added with the Add Video button.
    void addClips(const QStringList &names)
    {
        // The same made clip is copied under each name, so each title shows the name given here.
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        ASSERT_FALSE(made.isEmpty());
        QStringList paths;
        for (const QString &name : names) {
            const QString path = work.filePath(name + ".mp4");
            QFile::copy(made, path);
            paths << path;
        }
        // The paths are queued on the scripted panel before the click, so the Add Video button's
        // file choice returns them.
        scripted.panel->files << paths;
        QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
        ASSERT_TRUE(waitIdle());
    }

    // The title list's rows as the user reads them.
    QStringList rows() const
    {
        QStringList names;
        for (const DVDTitleView *row : controller->sourceController()->tableView()->titleRows())
            names << row->nameText();
        return names;
    }

    // Selects the row and removes it with the Edit menu's Delete.
    void deleteRow(int row)
    {
        // The row is selected through the source controller. command() then asserts that Delete is
        // enabled, so the selection itself must turn Delete on.
        const auto titles = controller->sourceController()->titleArray();
        ASSERT_LT(row, titles.size());
        controller->sourceController()->selectedSingleTitle(titles[row]);
        command("delete:");
    }

    // The document commands and the buttons that start work, as the user finds them.
    QStringList enabledCommands() const
    {
        // It collects the five document commands, Add Video's menu action and the two buttons.
        // With all of them on, the list holds 8 entries, which the sheet test expects.
        QStringList enabled;
        for (const char *name : {"newDocument:",
                                 "openDocument:",
                                 "saveDocument:",
                                 "saveDocumentAs:",
                                 "revertDocumentToSaved:",
                                 "addVideoAction:"})
            if (controller->menuAction(QString::fromUtf8(name))->isEnabled())
                enabled << QString::fromUtf8(name);
        if (controller->addVideoButton()->isEnabled())
            enabled << "Add Video";
        if (controller->burnButton()->isEnabled())
            enabled << "Burn";
        return enabled;
    }

    // The window with the sheet drawn where it hangs, as a person sees the two.
    void saveWindowWithSheet(QWidget &sheet, const QString &name)
    {
        // The sheet is its own window, so its grab is drawn at its offset from the main window's
        // top-left. For example, a sheet at (150, 80) over a window at (100, 50) is drawn at (50,
        // 30).
        QPixmap shot = controller->window()->grab();
        QPainter painter(&shot);
        const QPoint at = sheet.geometry().topLeft() - controller->window()->geometry().topLeft();
        painter.drawPixmap(at, sheet.grab());
        painter.end();
        const QString folder = QStringLiteral(DW_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        shot.save(folder + "/" + name + ".png");
    }

    static QByteArray projectBytes(const QString &package)
    {
        QFile file(package + "/project");
        // An unreadable or missing package gives empty bytes. Callers assert that the bytes before
        // an edit were not empty, so this case can't pass as unchanged.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // A missing or disabled action fails the test with its name. After the trigger, the queued
    // steps are drained without waiting for jobs; waitIdle covers jobs.
    void command(const char *name)
    {
        QAction *action = controller->menuAction(QString::fromUtf8(name));
        ASSERT_TRUE(action);
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
        drainQueued();
    }

    void drainQueued()
    {
        // Three passes let steps posted during an earlier pass run too. This is a fixed count, not
        // a wait for anything.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    QList<QPointF> itemPlaces() const
    {
        QList<QPointF> places;
        // It lists the top-left of each title item's frame on the first menu, in item order.
        for (const auto &item : DVDMenuExtention::titleItems(*controller->dvd()->menus().first()))
            places << item->frame().topLeft();
        return places;
    }

    ScopedPanels scripted;
    std::shared_ptr<Panels> panels;
    QTemporaryDir work;
    std::shared_ptr<MainWindowController> controller;
    std::unique_ptr<MainWindowDocumentHost> host;
    int quits = 0;
    QString closingPackage;
    bool packageAtQuit = false;
};

TEST_F(DocumentWindow, AddVideoWithTwoSixSecondClipsPutsTheirItemsSideBySide)
{
    addTwoClips();
    ASSERT_EQ(controller->sourceController()->titleArray().size(), 2);
    // Both items share y 276 and stand 260 apart on x, from 76 to 336.
    EXPECT_EQ(itemPlaces(), (QList<QPointF>{{76, 276}, {336, 276}}));
    const auto titles = controller->dvd()->titles();
    const auto items = DVDMenuExtention::titleItems(*controller->dvd()->menus().first());
    EXPECT_EQ(items[0]->jump(), titles[0]);
    EXPECT_EQ(items[1]->jump(), titles[1]);
    EXPECT_TRUE(controller->isDocumentEdited());
    EXPECT_TRUE(controller->window()->isWindowModified());
    saveGrab(*controller->window(), "document_two_titles");
}

TEST_F(DocumentWindow, SaveNewAndOpenThroughTheFileMenuReuseTheOneDocument)
{
    addTwoClips();
    const QString package = work.filePath("Holiday.dwproj");
    // The path is given without an extension. The package is written as Holiday.dwproj, which the
    // expectations below check.
    panels->savePaths = {work.filePath("Holiday")};
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(QFileInfo(package + "/project").isFile());
    EXPECT_EQ(controller->packagePath(), package);
    EXPECT_FALSE(controller->isDocumentEdited());
    EXPECT_TRUE(controller->window()->windowTitle().startsWith("Holiday"));
    // The document is kept so the same object can be shown to be reused after New and Open.
    const auto document = host->documentController().document();

    // Nothing unsaved: New asks nothing.
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(panels->asked, 0);
    EXPECT_TRUE(controller->dvd()->titles().isEmpty());
    EXPECT_TRUE(itemPlaces().isEmpty());
    EXPECT_TRUE(controller->packagePath().isEmpty());

    panels->openPaths = {package};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(host->documentController().document(), document);
    EXPECT_EQ(controller->sourceController()->titleArray().size(), 2);
    EXPECT_EQ(itemPlaces(), (QList<QPointF>{{76, 276}, {336, 276}}));
    EXPECT_EQ(controller->packagePath(), package);
    EXPECT_FALSE(controller->isDocumentEdited());

    // An edit, then New: Cancel keeps it all; Don't Save empties the same document.
    controller->setDocumentEdited(true);
    // One answer is taken per question, in order. The first New is answered Cancel, the second
    // Don't Save.
    panels->answers = {Answer::Cancel, Answer::DontSave};
    command("newDocument:");
    EXPECT_EQ(controller->sourceController()->titleArray().size(), 2);
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(controller->sourceController()->titleArray().isEmpty());
    EXPECT_FALSE(controller->isDocumentEdited());
    EXPECT_EQ(host->documentController().document(), document);
}

TEST_F(DocumentWindow, ClosingWithEditsAsksAndQuitsOnlyOnceThePackageIsWritten)
{
    addTwoClips();
    const QString package = work.filePath("Closing.dwproj");
    // The first close is answered Cancel, the second Save. Here the save path already carries the
    // package extension.
    panels->answers = {Answer::Cancel, Answer::Save};
    panels->savePaths = {package};
    controller->window()->close();
    drainQueued();
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(controller->window()->isVisible()) << "Cancel keeps the window";

    // closingPackage is set only before the second close, so the quit callback checks the package
    // that this close writes.
    closingPackage = package;
    controller->window()->close();
    drainQueued();
    ASSERT_TRUE(runUntil([&] { return quits > 0; }));
    EXPECT_TRUE(packageAtQuit) << "the package is written before the quit";
    EXPECT_EQ(quits, 1);
    // Each of the two closes asked once.
    EXPECT_EQ(panels->asked, 2);
}

TEST_F(DocumentWindow, APackageNamedAtStartOpensAndNotWhileTheWindowIsBusy)
{
    addTwoClips();
    const QString package = work.filePath("Start.dwproj");
    panels->savePaths = {package};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(controller->dvd()->titles().isEmpty());

    // A sheet is up: refused, nothing opens.
    controller->burnSettingWindow()->show();
    // Draining after the refusal shows that nothing was left to open once events ran.
    EXPECT_FALSE(host->openPackage(package));
    drainQueued();
    EXPECT_TRUE(controller->dvd()->titles().isEmpty());
    controller->burnSettingWindow()->hide();

    EXPECT_TRUE(host->openPackage(package));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(controller->dvd()->titles().size(), 2);
    EXPECT_EQ(controller->packagePath(), package);

    // At start-up the first document is read from the package instead of being a new project.
    auto fresh = std::make_shared<MainWindowController>();
    // freshHost has no quit callback. It is declared after fresh, so it is destroyed before the
    // controller it was built on.
    MainWindowDocumentHost freshHost(*fresh, panels);
    freshHost.install();
    // The startup package must be set before openFirstDocument, which makes the first document
    // from it.
    freshHost.setStartupPackage(package);
    EXPECT_FALSE(freshHost.hasDocument());
    freshHost.openFirstDocument();
    EXPECT_TRUE(freshHost.hasDocument());
    ASSERT_TRUE(runUntil([&] { return !freshHost.isJobRunning(); }));
    EXPECT_EQ(fresh->dvd()->titles().size(), 2);
    EXPECT_EQ(freshHost.documentController().document()->fileURL(), package);
}

// The deepest chain of sub-menus the project allows, made through the project: one more is
// refused, and the window saves the chain and keeps it whole on a termination signal.
TEST_F(DocumentWindow, TheDeepestSubMenuChainSavesAndIsKeptByASignal)
{
    // XDG_DATA_HOME points at the work folder for the test's length. The Restore destructor puts
    // the old value back on every way out, a failed ASSERT included.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("XDG_DATA_HOME", value); }
    } restore{dataHome};
    addTwoClips();
    EditingProject *project = controller->project();
    ASSERT_TRUE(project);
    DVDMenuItemRef item
        = MenuTitleItems::currentPageTitles(*controller->dvd()->menus().first()).value(0);
    ASSERT_TRUE(item);
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(item->jump());
    ASSERT_TRUE(title);
    // Starting at depth 2 adds kMaxPageDepth − 1 pages, each on the first title item of the page
    // before. For example, a maximum of 4 adds pages at depths 2, 3 and 4, and the add after them
    // is refused.
    for (int depth = 2; depth <= SubMenuDepth::kMaxPageDepth; ++depth) {
        const DVDMenuRef page = project->addSubMenuPage(item, title);
        ASSERT_TRUE(page) << "at depth " << depth;
        item = MenuTitleItems::currentPageTitles(*page).value(0);
        ASSERT_TRUE(item);
    }
    EXPECT_FALSE(project->addSubMenuPage(item, title));
    // Pages are counted after the refused add, so the count holds only accepted pages.
    const qsizetype pages = controller->dvd()->menus().size();
    ASSERT_TRUE(controller->isDocumentEdited());

    // It takes the largest page depth over every menu read back from a package.
    const auto deepest = [](const ProjectContents &read) {
        int depth = 0;
        for (const auto &page : read.dvd->menus())
            depth = std::max(depth, SubMenuDepth::pageDepth(*read.dvd, page));
        return depth;
    };
    const QString saved = work.filePath("Deep.dwproj");
    panels->savePaths = {saved};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    // showAlert only records messages, so an empty list means the save raised no alert.
    EXPECT_TRUE(panels->alerts.isEmpty()) << panels->alerts.join(", ").toStdString();
    QString error;
    const auto read = ProjectPackage::readPackage(saved, &error);
    ASSERT_TRUE(read) << qPrintable(error);
    EXPECT_EQ(read->dvd->menus().size(), pages);
    EXPECT_EQ(deepest(*read), SubMenuDepth::kMaxPageDepth);

    // An edit after the save, then the signal.
    ASSERT_TRUE(project->addSubMenuPage(
        MenuTitleItems::currentPageTitles(*controller->dvd()->menus().first()).value(1), nullptr));
    ASSERT_TRUE(controller->isDocumentEdited());
    // The edited project is quit without a question. Its edits are kept in one package that
    // packagesToOffer lists.
    host->quitWithoutAsking();
    const QStringList kept = UnsavedEditsPackage::packagesToOffer();
    ASSERT_EQ(kept.size(), 1);
    const auto keptRead = ProjectPackage::readPackage(kept.first(), &error);
    ASSERT_TRUE(keptRead) << qPrintable(error);
    EXPECT_EQ(keptRead->dvd->menus().size(), pages + 1);
    EXPECT_EQ(deepest(*keptRead), SubMenuDepth::kMaxPageDepth);
}

// Edits kept by a quit that could not ask are offered over the window at the next start, open
// there as an untitled project, and their package goes once the person saves them elsewhere.
TEST_F(DocumentWindow, EditsKeptByASignalAreOfferedAtTheNextStartAndGoOnceSaved)
{
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("XDG_DATA_HOME", value); }
    } restore{dataHome};
    addTwoClips();
    ASSERT_TRUE(controller->isDocumentEdited());
    host->quitWithoutAsking();
    const QStringList offered = UnsavedEditsPackage::packagesToOffer();
    ASSERT_EQ(offered.size(), 1);
    const QString kept = offered.first();

    // The next start.
    auto fresh = std::make_shared<MainWindowController>();
    auto freshPanels = std::make_shared<Panels>(fresh->window());
    MainWindowDocumentHost freshHost(*fresh, freshPanels);
    freshHost.install();
    freshHost.openFirstDocument();
    QString seen;
    // The answer is queued before the window shows, because the offer comes up over the window
    // only once it is shown.
    answerNextAlert("Open", &seen, 20000, "kept-edits-offer");
    fresh->window()->show();
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty(); }));
    // The offer names the kept package by its complete base name and the folder in native
    // separators.
    EXPECT_EQ(
        seen,
        QStringLiteral("Unsaved edits were kept when the program last ended:\n%1\n\nOpen them "
                       "to save them where you want. Until then they stay in \"%2\".")
            .arg(QFileInfo(kept).completeBaseName(),
                 QDir::toNativeSeparators(UnsavedEditsPackage::folder())));
    DiscwrightDocument *document = freshHost.documentController().document();
    ASSERT_TRUE(document);
    // The document is ready once it names the kept package as its own and the host's read job is
    // over.
    ASSERT_TRUE(
        runUntil([&] { return document->keptPackage() == kept && !freshHost.isJobRunning(); }));
    EXPECT_EQ(fresh->dvd()->titles().size(), 2);
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_TRUE(fresh->isDocumentEdited());
    EXPECT_TRUE(fresh->packagePath().isEmpty());
    EXPECT_TRUE(fresh->window()->windowTitle().startsWith("Untitled - "))
        << fresh->window()->windowTitle().toStdString();
    saveGrab(*fresh->window(), "kept-edits-opened");
    EXPECT_TRUE(UnsavedEditsPackage::packagesToOffer().isEmpty()) << "offered once";

    const QString saved = work.filePath("Rescued.dwproj");
    freshPanels->savePaths = {saved};
    freshHost.documentController().saveDocument();
    ASSERT_TRUE(runUntil([&] { return !freshHost.isJobRunning() && !document->isBusy(); }));
    // The queue is emptied, so Save asked for a path even though the content came from a package.
    EXPECT_TRUE(freshPanels->savePaths.empty()) << "Save asked where";
    EXPECT_EQ(document->fileURL(), saved);
    EXPECT_TRUE(QFileInfo(saved + "/project").isFile());
    // Once the edits are saved elsewhere, their kept package is removed.
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_FALSE(fresh->isDocumentEdited());
}

// Each command that replaces the project, after each answer to the save-changes question on an
// edited project: what the window shows after, whether the package was written and the mark.
TEST_F(DocumentWindow, NewOpenRevertAndAPackageHandedToTheProgramReuseTheDocumentAfterEachAnswer)
{
    // The package the project was last saved to holds Beach and City Lights; another holds
    // Harbour.
    addClips({"Harbour"});
    const QString other = work.filePath("Harbour.dwproj");
    panels->savePaths = {other};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    addTwoClips();
    // From here on, pristine holds Beach and City Lights, other holds Harbour, and neither save
    // asked a question.
    const QString pristine = work.filePath("Holiday.dwproj");
    panels->savePaths = {pristine};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(panels->asked, 0);
    const DiscwrightDocument *document = host->documentController().document();

    // Argument hands the package to the host with openPackage instead of going through a menu
    // command.
    enum class Command { New, Open, Revert, Argument };
    struct Row
    {
        const char *name;
        Command command;
        Answer answer;
        QStringList shown;
        bool written;
        bool edited;
        // The package the document belongs to after: "own" (the one edited), "other" or none.
        const char *package;
    };
    const QStringList edited = {"City Lights"};
    const QStringList harbour = {"Harbour"};
    // The Save rows always write the row's package. Revert, Save writes City Lights alone and
    // reverts to that. Revert, Don't Save returns to both clips. Every Cancel leaves the edited
    // City Lights in its own package.
    const std::vector<Row> table = {
        {"New, Save", Command::New, Answer::Save, {}, true, false, ""},
        {"New, Don't Save", Command::New, Answer::DontSave, {}, false, false, ""},
        {"New, Cancel", Command::New, Answer::Cancel, edited, false, true, "own"},
        {"Open, Save", Command::Open, Answer::Save, harbour, true, false, "other"},
        {"Open, Don't Save", Command::Open, Answer::DontSave, harbour, false, false, "other"},
        {"Open, Cancel", Command::Open, Answer::Cancel, edited, false, true, "own"},
        {"Revert, Save", Command::Revert, Answer::Save, edited, true, false, "own"},
        {"Revert, Don't Save",
         Command::Revert,
         Answer::DontSave,
         {"Beach", "City Lights"},
         false,
         false,
         "own"},
        {"Revert, Cancel", Command::Revert, Answer::Cancel, edited, false, true, "own"},
        {"argument, Save", Command::Argument, Answer::Save, harbour, true, false, "other"},
        {"argument, Don't Save",
         Command::Argument,
         Answer::DontSave,
         harbour,
         false,
         false,
         "other"},
        {"argument, Cancel", Command::Argument, Answer::Cancel, edited, false, true, "own"},
    };
    int rowNumber = 0;
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // Each row edits a package of its own, saved from the pristine one: City Lights is left.
        controller->setDocumentEdited(false);
        panels->openPaths = {pristine};
        command("openDocument:");
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(rows(), (QStringList{"Beach", "City Lights"}));
        // Each row saves to its own RowN package, Row1 to Row12, so a write is judged against
        // bytes no earlier row touched.
        const QString own = work.filePath(QString("Row%1.dwproj").arg(++rowNumber));
        panels->savePaths = {own};
        command("saveDocumentAs:");
        ASSERT_TRUE(waitIdle());
        deleteRow(0);
        ASSERT_EQ(rows(), edited);
        ASSERT_TRUE(controller->window()->isWindowModified());
        // These are the bytes as saved before the delete, so any later write changes them.
        const QByteArray before = projectBytes(own);
        ASSERT_FALSE(before.isEmpty());
        const int askedBefore = panels->asked;

        panels->answers = {row.answer};
        switch (row.command) {
        case Command::New:
            command("newDocument:");
            break;
        case Command::Open:
            panels->openPaths = {other};
            command("openDocument:");
            break;
        case Command::Revert:
            command("revertDocumentToSaved:");
            break;
        case Command::Argument:
            EXPECT_TRUE(host->openPackage(other));
            drainQueued();
            break;
        }
        ASSERT_TRUE(waitIdle());
        drainQueued();
        // A save and the open after it are two jobs with a queued step between them, which a busy
        // machine can stretch: wait for the rows to settle (a wrong end state fails below).
        runUntil([&] { return !host->isJobRunning() && rows() == row.shown; });

        // Exactly one question per row, and its scripted answer was used.
        EXPECT_EQ(panels->asked, askedBefore + 1);
        EXPECT_TRUE(panels->answers.empty());
        EXPECT_EQ(rows(), row.shown);
        EXPECT_EQ(controller->dvd()->titles().size(), row.shown.size());
        // A row counts as written when the package's project bytes changed.
        EXPECT_EQ(projectBytes(own) != before, row.written);
        EXPECT_EQ(controller->window()->isWindowModified(), row.edited);
        EXPECT_EQ(controller->isDocumentEdited(), row.edited);
        // The row's package word is mapped to a path: "own", "other", or an empty path for none.
        const QString package = QString::fromUtf8(row.package) == "own"     ? own
                                : QString::fromUtf8(row.package) == "other" ? other
                                                                            : QString();
        EXPECT_EQ(controller->packagePath(), package);
        EXPECT_EQ(host->documentController().document()->fileURL(), package);
        EXPECT_EQ(host->documentController().document(), document) << "one document";
        EXPECT_FALSE(host->documentController().documentSaveChain());
        EXPECT_TRUE(panels->alerts.isEmpty()) << panels->alerts.join(", ").toStdString();
        if (row.answer == Answer::Cancel && row.command == Command::Open) {
            // The open path is still queued, so the open panel was never asked after Cancel.
            EXPECT_EQ(panels->openPaths.size(), 1u) << "no open panel after Cancel";
        }
        if (row.command == Command::Open && row.answer == Answer::DontSave)
            saveGrab(*controller->window(), "document_after_open");
        if (row.command == Command::Revert && row.answer == Answer::DontSave)
            saveGrab(*controller->window(), "document_after_revert");
        panels->openPaths.clear();
    }
}

TEST_F(DocumentWindow, TheFirstTitleOfAnUntitledProjectMarksItEditedAndRemovingItClears)
{
    // A saved project is no longer untitled: removing its last title is an edit to keep.
    addClips({"Beach"});
    panels->savePaths = {work.filePath("One.dwproj")};
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(controller->window()->isWindowModified());
    deleteRow(0);
    EXPECT_TRUE(controller->window()->isWindowModified());
    panels->answers = {Answer::DontSave};
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    // The one question is the New's. The close at the end asks nothing more, so the count stays 1.
    EXPECT_EQ(panels->asked, 1);

    addClips({"Beach"});
    EXPECT_TRUE(controller->window()->isWindowModified());
    EXPECT_TRUE(host->documentController().document()->isDocumentEdited());
    deleteRow(0);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(controller->window()->isWindowModified());
    EXPECT_FALSE(host->documentController().document()->isDocumentEdited());
    // Nothing to lose: closing asks nothing.
    controller->window()->close();
    drainQueued();
    ASSERT_TRUE(runUntil([&] { return quits > 0; }));
    EXPECT_EQ(panels->asked, 1);
}

TEST_F(DocumentWindow, SaveAsOntoAnExistingPackageAsksToReplaceIt)
{
    addClips({"Harbour"});
    const QString existing = work.filePath("Harbour.dwproj");
    panels->savePaths = {existing};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(panels->replaceAsked.isEmpty()) << "a new package asks nothing";
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    addTwoClips();
    const QString mine = work.filePath("Holiday.dwproj");
    panels->savePaths = {mine};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    const QByteArray harbour = projectBytes(existing);
    // Real message boxes are turned on only now, so the earlier Save As calls went through the
    // scripted yes.
    panels->windowAlerts = true;

    // Cancel: nothing is written, the document stays with its own package.
    QString seen;
    answerNextAlert("Cancel", &seen, 20000, "replace_alert");
    // A path without the extension still lands on the existing package. replaceAsked records it
    // with the extension.
    panels->savePaths = {work.filePath("Harbour")};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(panels->replaceAsked, QStringList{existing});
    EXPECT_EQ(seen, "\"Harbour.dwproj\" already exists. Do you want to replace it?\n");
    EXPECT_EQ(projectBytes(existing), harbour);
    EXPECT_EQ(controller->packagePath(), mine);

    // Replace: the package holds this project now, and the document belongs to it.
    answerNextAlert("Replace");
    panels->savePaths = {existing};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    // Replace asked a second time, for the existing package again.
    EXPECT_EQ(panels->replaceAsked.size(), 2);
    EXPECT_NE(projectBytes(existing), harbour);
    EXPECT_EQ(controller->packagePath(), existing);
    EXPECT_TRUE(controller->window()->windowTitle().startsWith("Harbour"));
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    panels->openPaths = {existing};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(rows(), (QStringList{"Beach", "City Lights"}));

    // Saving onto its own package asks nothing.
    controller->setDocumentEdited(true);
    panels->savePaths = {existing};
    command("saveDocumentAs:");
    ASSERT_TRUE(waitIdle());
    // The count stays at 2: a save onto the document's own package asks nothing.
    EXPECT_EQ(panels->replaceAsked.size(), 2);
}

TEST_F(DocumentWindow, TheSaveQuestionIsTheWindowsOwnAlert)
{
    addTwoClips();
    panels->windowAlerts = true;
    QString seen;
    answerNextAlert("Cancel", &seen, 20000, "save_alert");
    command("newDocument:");
    // The window's own box was raised, and Cancel left both rows.
    EXPECT_EQ(seen, "Do you want to save the changes you made in the Document?\n");
    EXPECT_EQ(rows(), (QStringList{"Beach", "City Lights"}));
    answerNextAlert("Don't Save");
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(controller->window()->isWindowModified());
}

// Regression: a clip whose file was deleted after import was left out of the package with only a
// line in the log, and the reopened project showed its title empty without a word. The window's
// own alerts now name the clip after the save and after the open.
TEST_F(DocumentWindow, AClipWhoseFileIsGoneIsNamedAfterTheSaveAndAfterTheOpen)
{
    addTwoClips();
    // The file goes after import and before the save, so the save runs without it.
    ASSERT_TRUE(QFile::remove(work.filePath("Beach.mp4")));
    panels->savePaths = {work.filePath("Trip")};
    QString seen;
    answerNextAlert("OK", &seen, 20000, "missing_clips_save_alert");
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    // The wait covers both the alert's text arriving and its box going, before the next step.
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
    EXPECT_EQ(seen,
              "These clips could not be kept in the project because their files are missing:\n"
              "Beach.mp4");
    const QString package = work.filePath("Trip.dwproj");
    EXPECT_EQ(controller->packagePath(), package);
    EXPECT_FALSE(controller->isDocumentEdited());

    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    seen.clear();
    answerNextAlert("OK", &seen, 20000, "missing_clips_open_alert");
    panels->openPaths = {package};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(runUntil([&] { return !seen.isEmpty() && !visibleAlert(); }));
    EXPECT_EQ(seen,
              "These clips could not be opened:\nBeach.mp4\n\nTheir titles stay without them. "
              "Check that the files exist and can be read, then open the project again.");
    EXPECT_EQ(controller->packagePath(), package);
    // Both rows stay, the Beach title without its clip.
    EXPECT_EQ(rows(), (QStringList{"Beach", "City Lights"}));
}

// A project read from its package decoded every clip's thumbnail before its window showed: a
// tenth of a second a clip, over a minute for a thousand titles. The rows get theirs once made off
// the main thread, a row scrolled to as well.
TEST_F(DocumentWindow, AnOpenedPackageShowsEachRowsPictureOnceMadeOffTheMainThread)
{
    QStringList names;
    // The numbers are padded to two digits, 7 becoming "Clip 07", so rows() compares equal to
    // names in order.
    for (int i = 0; i < 14; ++i)
        names << QStringLiteral("Clip %1").arg(i, 2, 10, QChar(u'0'));
    addClips(names);
    ASSERT_EQ(controller->sourceController()->titleArray().size(), names.size());
    panels->savePaths = {work.filePath("Many")};
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    panels->openPaths = {work.filePath("Many.dwproj")};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rows(), names);

    const QList<DVDTitleView *> shown = controller->sourceController()->tableView()->titleRows();
    ASSERT_EQ(shown.size(), names.size());
    // Matching cache keys mean a row shows that very preview image, not just one of the same size.
    const auto pictureOf = [](const DVDTitleView *row) {
        return row->data()->mediaArray().first()->madePreviewImage();
    };
    const auto shownWithPicture = [&] {
        return std::count_if(shown.begin(), shown.end(), [&](const DVDTitleView *row) {
            return !row->thumbnail().isNull()
                   && row->thumbnail().cacheKey() == pictureOf(row).cacheKey();
        });
    };
    // At least one row on screen gets its picture before any scrolling.
    ASSERT_TRUE(runUntil([&] { return shownWithPicture() > 0; }));
    saveGrab(*controller->window(), "document_opened_rows_on_screen");

    // The last row is scrolled into view, then the test waits for its own picture.
    controller->sourceController()->scrollView()->ensureWidgetVisible(shown.last());
    ASSERT_TRUE(runUntil([&] {
        return !shown.last()->thumbnail().isNull()
               && shown.last()->thumbnail().cacheKey() == pictureOf(shown.last()).cacheKey();
    }));
    EXPECT_EQ(shown.last()->thumbnail().size(), QSize(320, 240));
    saveGrab(*controller->window(), "document_opened_rows_scrolled");
}

// Clips of the kinds people bring, none of them edited: a phone clip in HEVC turned a quarter by
// its display matrix, an interlaced MPEG-2 tape and a clip of minutes. Once the project is
// reopened every title element shows a still of its own clip, fitted into the still's box.
TEST_F(DocumentWindow, EveryTitleElementHasItsStillOnceTheProjectIsReopened)
{
    struct Clip
    {
        const char *name;
        QStringList args;
    };
    const QString flat = work.filePath("flat.mp4");
    QString error;
    // An 8-second 320 x 180 HEVC clip tagged hvc1 is made first. The phone clip copies it with a
    // rotate=90 display tag, a quarter turn.
    ASSERT_TRUE(fixtures::runFfmpeg({"-f",
                                     "lavfi",
                                     "-i",
                                     "testsrc=size=320x180:rate=30:duration=8",
                                     "-c:v",
                                     "libx265",
                                     "-preset",
                                     "ultrafast",
                                     "-x265-params",
                                     "log-level=error",
                                     "-tag:v",
                                     "hvc1",
                                     "-pix_fmt",
                                     "yuv420p",
                                     flat},
                                    flat,
                                    &error))
        << error.toStdString();
    // The tape is interlaced, top field first, 720 x 480 MPEG-2 with a tone, in a VOB stream. The
    // long clip runs 150 seconds with a keyframe every 250 frames, 10 seconds at 25 fps.
    const Clip clips[] = {
        {"Phone.mp4", {"-i", flat, "-c", "copy", "-metadata:s:v:0", "rotate=90"}},
        {"Tape.mpg",
         {"-f",     "lavfi",        "-i",   "testsrc=size=720x480:rate=30000/1001:duration=8",
          "-f",     "lavfi",        "-i",   "sine=frequency=440:sample_rate=48000:duration=8",
          "-vf",    "setfield=tff", "-c:v", "mpeg2video",
          "-flags", "+ilme+ildct",  "-top", "1",
          "-b:v",   "4M",           "-c:a", "mp2",
          "-f",     "vob"}},
        {"Long.mp4",
         {"-f",
          "lavfi",
          "-i",
          "testsrc=size=320x240:rate=25:duration=150",
          "-c:v",
          "libx264",
          "-preset",
          "ultrafast",
          "-g",
          "250"}},
    };
    QStringList paths;
    for (const Clip &clip : clips) {
        const QString path = work.filePath(clip.name);
        // The output path goes last in the argument list.
        ASSERT_TRUE(fixtures::runFfmpeg(clip.args + QStringList{path}, path, &error))
            << clip.name << ": " << error.toStdString();
        paths << path;
    }
    scripted.panel->files << paths;
    QTest::mouseClick(controller->addVideoButton(), Qt::LeftButton);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(controller->sourceController()->titleArray().size(), 3);
    panels->savePaths = {work.filePath("Stills")};
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    command("newDocument:");
    ASSERT_TRUE(waitIdle());
    panels->openPaths = {work.filePath("Stills.dwproj")};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());

    const auto elements = DVDMenuExtention::titleItems(*controller->dvd()->menus().first());
    ASSERT_EQ(elements.size(), 3);
    // The still comes from the item's edit record in the controller's temp data. Without a record
    // it is a null image, which fitted rejects.
    const auto stillOf = [&](const DVDMenuItemRef &item) {
        const auto record = FindTempEditData::getEditData(*item, controller->tempDataArray());
        return record ? record->titleVideoImage() : QImage();
    };
    // Fitted: inside the 480 x 320 box and filling it on one side, to the row.
    const auto fitted = [](const QImage &still) {
        return !still.isNull() && still.width() <= 480 && still.height() <= 320
               && (still.width() == 480 || still.height() == 320);
    };
    // The wait is up to 120000 ms. On failure the message lists every still's size.
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(elements.begin(), elements.end(), [&](const auto &item) {
                return fitted(stillOf(item));
            });
        },
        120000))
        << [&] {
               QString sizes;
               for (const auto &item : elements)
                   sizes += QStringLiteral("%1x%2 ")
                                .arg(stillOf(item).width())
                                .arg(stillOf(item).height());
               return sizes.toStdString();
           }();
    // The turned phone clip stands upright; the other two are as wide as they were.
    const QImage phone = stillOf(elements[0]);
    // Turned upright, the phone still is taller than it is wide.
    EXPECT_LT(phone.width(), phone.height()) << phone.width() << " x " << phone.height();
    for (const auto &item : elements) {
        const QImage still = stillOf(item);
        const QColor middle = still.pixelColor(still.width() / 2, still.height() / 2);
        EXPECT_GT(middle.red() + middle.green() + middle.blue(), 60) << "not a black still";
    }
    // The canvas is shown only for the picture saved after it.
    controller->displayCanvasView();
    drainQueued();
    saveGrab(*controller->window(), "document_reopened_stills");
}

TEST_F(DocumentWindow, TheOpenSaveSheetNamesThePackageAndTakesTheCommandsAwayUntilTheJobIsOver)
{
    addTwoClips();
    // This set is taken before any save, so Revert is off in it.
    const QStringList idle = enabledCommands();
    ASSERT_TRUE(idle.contains("saveDocument:") && idle.contains("Burn"));
    EXPECT_FALSE(idle.contains("revertDocumentToSaved:")) << "nothing to revert to yet";
    const QString package = work.filePath("Holiday.dwproj");
    panels->savePaths = {package};

    // The job ends on the main thread, so the sheet stays up until the loop runs again.
    controller->menuAction("saveDocument:")->trigger();
    OpenProgressWindow *sheet = host->openProgressWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), controller->window());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The sheet names the package without its extension.
    EXPECT_EQ(sheet->messageLabel()->text(), "Saving \"Holiday\" ...");
    EXPECT_TRUE(sheet->isIndicatorRunning());
    // While the job runs, the menus and both buttons are all off.
    EXPECT_TRUE(enabledCommands().isEmpty()) << enabledCommands().join(", ").toStdString();
    EXPECT_FALSE(host->openPackage(package)) << "a package handed to the program waits";
    saveGrab(*sheet, "open_save_sheet_saving");
    saveWindowWithSheet(*sheet, "open_save_sheet_saving_window");
    // Neither Escape nor the close box takes it down.
    QTest::keyClick(sheet, Qt::Key_Escape);
    // Neither Escape nor close() took the sheet down; only the end of the job does.
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    ASSERT_TRUE(waitIdle());
    drainQueued();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->isIndicatorRunning());
    EXPECT_TRUE(QFileInfo(package + "/project").isFile());
    // The commands are back, and Revert now has a package to go back to.
    QStringList after = enabledCommands();
    // removeOne succeeds only if Revert is now on. The rest must match the set taken before the
    // save.
    EXPECT_TRUE(after.removeOne("revertDocumentToSaved:"));
    EXPECT_EQ(after, idle);

    // A new project is made without the sheet.
    command("newDocument:");
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(waitIdle());

    // The open panel comes after the save question's turn, so the sheet is watched for.
    QStringList shown;
    ShowWatcher watcher([&] {
        shown << sheet->messageLabel()->text();
        saveGrab(*sheet, "open_save_sheet_opening");
        saveWindowWithSheet(*sheet, "open_save_sheet_opening_window");
    });
    // The watcher is installed only around the open and removed before it goes out of scope.
    sheet->installEventFilter(&watcher);
    panels->openPaths = {package};
    command("openDocument:");
    ASSERT_TRUE(waitIdle());
    ASSERT_TRUE(runUntil([&] { return rows().size() == 2; }));
    drainQueued();
    sheet->removeEventFilter(&watcher);
    // The sheet showed exactly once during the open, with the opening message.
    EXPECT_EQ(shown, QStringList{"Opening \"Holiday\" ..."});
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rows(), (QStringList{"Beach", "City Lights"}));
}

// Every sheet and modal window of the main window takes the document commands and the buttons
// away while it is up, and gives them back when it goes.
TEST_F(DocumentWindow, CommandsAreOffUnderEverySheet)
{
    addTwoClips();
    panels->savePaths = {work.filePath("Holiday.dwproj")};
    command("saveDocument:");
    ASSERT_TRUE(waitIdle());
    const QStringList idle = enabledCommands();
    // After a save, all six actions and both buttons are on, 8 in all.
    ASSERT_EQ(idle.size(), 8) << idle.join(", ").toStdString();

    struct Row
    {
        const char *name;
        std::function<void()> open;
        std::function<QWidget *()> sheet;
        std::function<void()> close;
    };
    // Each row gives how to open the window, how to find it and how to close it again. The
    // progress row also revalidates after closing.
    const std::vector<Row> table = {
        {"the burn settings",
         [&] { QTest::mouseClick(controller->burnButton(), Qt::LeftButton); },
         [&] { return controller->burnSettingWindow(); },
         [&] {
             QTest::mouseClick(controller->burnSettingWindow()->cancelButton(), Qt::LeftButton);
         }},
        {"the custom quality",
         [&] { controller->chooseCustomQualityAction(); },
         [&] { return controller->customQualityWnd(); },
         [&] { controller->finishCustomQualityWindow(); }},
        {"the progress window",
         [&] { controller->progressWindow()->openProgressWindow(); },
         [&] { return controller->progressWindow()->window(); },
         [&] {
             controller->progressWindow()->closeProgressWindow();
             controller->validateMenuItems();
         }},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        row.open();
        drainQueued();
        ASSERT_TRUE(row.sheet()->isVisible());
        // Menus are revalidated while the window is up, so a fresh check must still leave
        // everything off, not just an earlier state.
        controller->validateMenuItems();
        EXPECT_TRUE(enabledCommands().isEmpty()) << enabledCommands().join(", ").toStdString();
        // The document controller itself refuses New, not only the menu.
        EXPECT_FALSE(host->documentController().validateUserInterfaceItem(
            DiscwrightDocumentController::Command::New));
        EXPECT_FALSE(host->openPackage(work.filePath("Holiday.dwproj")));
        row.close();
        drainQueued();
        EXPECT_FALSE(row.sheet()->isVisible());
        EXPECT_EQ(enabledCommands(), idle);
    }

    // While the save question is up, nothing else starts.
    controller->setDocumentEdited(true);
    panels->windowAlerts = true;
    QStringList underQuestion;
    bool packageRefused = false;
    // The save question answers before the trigger returns, so this 20 ms timer runs while the box
    // is up. On the first visible box it stops, records the commands before and after a
    // revalidation, tries a package and clicks Cancel.
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QMessageBox *box = visibleAlert();
        if (!box)
            return;
        probe.stop();
        underQuestion = enabledCommands();
        controller->validateMenuItems();
        underQuestion += enabledCommands();
        packageRefused = !host->openPackage(work.filePath("Holiday.dwproj"));
        for (QAbstractButton *button : box->buttons())
            if (button->text() == "Cancel")
                button->click();
    });
    probe.start();
    command("newDocument:");
    EXPECT_TRUE(underQuestion.isEmpty()) << underQuestion.join(", ").toStdString();
    EXPECT_TRUE(packageRefused);
    // Cancel left both rows in place.
    EXPECT_EQ(rows(), (QStringList{"Beach", "City Lights"}));
}

} // namespace
