// The one document of the process and its controller over the real package jobs, with the user's
// answers scripted: New, Open and Revert reuse the document after each answer to the save-changes
// question, closing waits for the package, commands are off while the window is busy, and failed
// saves and opens change nothing.

#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/Document/DiscwrightDocumentController.h"
#include "app/AppExtention/Document/UnsavedEditsPackage.h"
#include "app/AppExtention/TitlePageEdits.h"
#include "support/AppFakes.h"
#include "support/ClipFixtures.h"
#include "support/DamagedTemplates.h"
#include "support/DocumentHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <sys/mount.h>

// LeakSanitizer reads the string this hook returns as its suppression rules; the one rule ignores
// leaks whose stack passes through libfontconfig, so they do not fail the run.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using namespace app_testing;
using Answer = DocumentPanelsInterface::SaveChanges;
using Command = DiscwrightDocumentController::Command;

// Runs at namespace scope, so installLibraryEnvironment is called once when the test binary loads,
// before any test body; the bool only exists to force that call.
const bool libraryEnvironment = installLibraryEnvironment();

// Returns an empty string when the index is past the end or the title is not a DVDTitleData,
// because value() then gives a null pointer and the cast stays null. A name check then fails
// instead of crashing.
QString titleName(const ProjectContents &project, int index)
{
    const auto title = std::dynamic_pointer_cast<DVDTitleData>(project.dvd->titles().value(index));
    return title ? title->name() : QString();
}

class DocumentTest : public ::testing::Test
{
protected:
    // Any ASSERT here stops the test before its body runs. The untitled document opened last is
    // the pointer every test later compares the controller's answers with.
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        clip = ClipFixtures::shared().colour("red", 2);
        ASSERT_FALSE(clip.isEmpty());
        // The application starts with an untitled document.
        document = controller.openUntitledDocumentAndDisplay();
        ASSERT_TRUE(document);
        // Waits for the untitled document's setup to finish, so no test starts with work still
        // running.
        ASSERT_TRUE(host.waitIdle());
    }

    // An edit as the title list makes it: a title, then the edited state.
    void addTitleAndMarkEdited(const QString &name)
    {
        // The title goes straight into host.project, so the document learns of it only through
        // setDocumentEdited. The title must come first, because the mark is refused while the
        // untitled project is empty.
        addTitle(host.project, clip, name);
        document->setDocumentEdited(true);
    }

    // A saved package holding one title of that name.
    QString makePackage(const QString &file, const QString &name)
    {
        // A host of its own, so writing the package leaves host.project and the document under
        // test untouched.
        DocumentHost other;
        addTitle(other.project, clip, name);
        const QString path = work.filePath(file);
        // done stays false unless the callback reports success. The checks are EXPECT and not
        // ASSERT because gtest's ASSERT macros need a void function; on failure the path is still
        // returned.
        bool done = false;
        EXPECT_TRUE(other.savePath(path,
                                   ProjectPackage::WriteMode::Replace,
                                   [&](bool ok, const QString &) { done = ok; }));
        EXPECT_TRUE(other.waitIdle());
        EXPECT_TRUE(done);
        return path;
    }

    QTemporaryDir work;
    QString clip;
    DocumentHost host;
    ScriptedPanels panels;
    // Members are built in declaration order, so host and panels exist before the controller takes
    // them, and the controller is destroyed first.
    DiscwrightDocumentController controller{host, panels};
    // Set in SetUp from the first untitled document; the tests check that New, Open and Revert
    // hand back this same pointer.
    DiscwrightDocument *document = nullptr;
};

TEST_F(DocumentTest, TheFirstTitleOfAnUntitledProjectMarksItEditedAndRemovingItClears)
{
    EXPECT_FALSE(document->isDocumentEdited());
    document->setDocumentEdited(true);
    // On an empty untitled project the request to mark it edited is ignored.
    EXPECT_FALSE(document->isDocumentEdited()) << "an empty untitled project is never edited";
    addTitleAndMarkEdited("Title 1");
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(host.windowEdited);
    host.project.dvd->setTitles({});
    // Emptying the titles and asking for the mark again clears it, along with the window's mark.
    document->setDocumentEdited(true);
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(host.windowEdited);
}

TEST_F(DocumentTest, NewReusesTheDocumentAfterEachAnswer)
{
    struct Row
    {
        const char *name;
        Answer answer;
        bool emptied;
    };
    // Each row adds a title, answers the save-changes question once and says whether the project
    // should end up empty.
    const Row rows[] = {
        {"Don't Save empties it", Answer::DontSave, true},
        {"Cancel keeps the project", Answer::Cancel, false},
        {"Save writes, then empties", Answer::Save, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        addTitleAndMarkEdited("Kept");
        // The answer's integer value is part of the file name, so each row has a package path of
        // its own. Only the Save row writes to it.
        const QString package = work.filePath(QString("new-%1.dwproj").arg(int(row.answer)));
        panels.saveChangesAnswers = {row.answer};
        if (row.answer == Answer::Save)
            panels.savePaths = {package};
        // New hands back the existing document instead of making a second one.
        EXPECT_EQ(controller.openUntitledDocumentAndDisplay(), document);
        ASSERT_TRUE(host.waitIdle());
        drainEvents();
        EXPECT_EQ(controller.document(), document);
        // No save is left pending after any of the three answers.
        EXPECT_FALSE(controller.documentSaveChain());
        if (row.emptied) {
            EXPECT_TRUE(host.project.dvd->titles().isEmpty());
            EXPECT_TRUE(document->fileURL().isEmpty());
            EXPECT_FALSE(document->isDocumentEdited());
            EXPECT_FALSE(host.windowEdited);
        } else {
            EXPECT_EQ(titleName(host.project, 0), "Kept");
            EXPECT_TRUE(document->isDocumentEdited());
            // Cancel left the project and its mark in place, so they are reset by hand. Otherwise
            // the next row would start with two titles.
            host.project = ProjectPackage::newProject();
            document->setDocumentEdited(false);
        }
        if (row.answer == Answer::Save) {
            EXPECT_EQ(titleName(*ProjectPackage::readPackage(package, nullptr), 0), "Kept");
        }
    }
    // One question per row: three rows, three questions.
    EXPECT_EQ(panels.saveChangesAsked, 3);
}

TEST_F(DocumentTest, OpeningASecondPackageReplacesTheContentOfTheOneDocument)
{
    const QString first = makePackage("first.dwproj", "First");
    const QString second = makePackage("second.dwproj", "Second");
    panels.openPaths = {first};
    controller.openDocument();
    drainEvents();
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(document->fileURL(), first);
    EXPECT_EQ(titleName(host.project, 0), "First");

    // A package handed to the program opens by the same rule.
    addTitleAndMarkEdited("Edit");
    panels.saveChangesAnswers = {Answer::DontSave};
    // A package passed in directly, as opposed to one chosen in the Open panel, replaces the
    // content of the same document too.
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(second), document);
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(controller.document(), document);
    EXPECT_EQ(document->fileURL(), second);
    EXPECT_EQ(titleName(host.project, 0), "Second");
    EXPECT_FALSE(document->isDocumentEdited());

    // Revert after Cancel keeps the edits; after Don't Save reads the package again.
    addTitleAndMarkEdited("Edit");
    // The two reverts use these answers in order: the first gets Cancel, the second Don't Save.
    panels.saveChangesAnswers = {Answer::Cancel, Answer::DontSave};
    controller.revertDocumentToSaved();
    // Two titles: the package's "Second" plus the "Edit" title that Cancel kept. After Don't Save
    // only the package's one title is left.
    EXPECT_EQ(host.project.dvd->titles().size(), 2);
    controller.revertDocumentToSaved();
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(host.project.dvd->titles().size(), 1);
    EXPECT_FALSE(document->isDocumentEdited());
}

TEST_F(DocumentTest, ADamagedPackageAlertsAndKeepsBothTheProjectAndThePackage)
{
    const QString good = makePackage("good.dwproj", "Good");
    panels.openPaths = {good};
    controller.openDocument();
    drainEvents();
    ASSERT_TRUE(host.waitIdle());
    const QString damaged = work.filePath("damaged.dwproj");
    // A folder shaped like a package, but its project file holds text that is not an archive.
    QDir().mkpath(damaged);
    QFile file(damaged + "/project");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not an archive");
    file.close();

    EXPECT_EQ(controller.openDocumentWithContentsOfURL(damaged), document);
    ASSERT_TRUE(host.waitIdle());
    ASSERT_EQ(panels.alerts, QStringList{"The project could not be opened."});
    // The failed open leaves the good package as the document's file and its title in the project.
    EXPECT_EQ(document->fileURL(), good);
    EXPECT_EQ(titleName(host.project, 0), "Good");
    // The damaged file is read back to show that the failed open did not rewrite it.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("not an archive"));
}

// A new project whose page comes from a template that could not be read says so as it is made,
// naming the template; with the templates whole it says nothing.
TEST_F(DocumentTest, ANewProjectFromADamagedTemplateNamesIt)
{
    // With the templates intact, making a new project raises no alert.
    controller.openUntitledDocumentAndDisplay();
    ASSERT_TRUE(host.waitIdle());
    EXPECT_TRUE(panels.alertMessages.isEmpty());
    {
        // Kept in its own block so the damaged blank template exists only while the second new
        // project is made.
        DamagedTemplates damaged({int(TitlePageEdits::kBlankTemplateIndex)});
        ASSERT_TRUE(damaged.isValid());
        controller.openUntitledDocumentAndDisplay();
        ASSERT_TRUE(host.waitIdle());
        ASSERT_EQ(panels.alertMessages.size(), 1);
        EXPECT_EQ(panels.alertMessages.first().key, "These menu templates could not be read:");
        EXPECT_EQ(panels.alertMessages.first().names, damaged.names());
        EXPECT_TRUE(document->fileURL().isEmpty());
    }
}

// Edits a termination signal kept: offered once at the next start, opened as the untitled project
// they were (Save asks where), and their package removed once they are saved elsewhere.
TEST_F(DocumentTest, KeptEditsAreOfferedOnceAndGoOnceSavedElsewhere)
{
    // The old value is saved and XDG_DATA_HOME is pointed into the temporary folder. Restore's
    // destructor puts the old value back even when an ASSERT leaves the test early.
    const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", work.filePath("data").toUtf8());
    struct Restore
    {
        QByteArray value;
        ~Restore() { qputenv("XDG_DATA_HOME", value); }
    } restore{dataHome};

    controller.offerKeptPackages();
    EXPECT_TRUE(panels.questions.isEmpty()) << "nothing kept, nothing offered";

    QString error;
    // An empty path means the write failed, with the reason in error.
    const QString declined
        = UnsavedEditsPackage::write(makeProject({clip}), QString(), "Declined", &error);
    ASSERT_FALSE(declined.isEmpty()) << qPrintable(error);
    // false is the "Not Now" answer, so the package is offered but not opened.
    panels.questionAnswers = {false};
    controller.offerKeptPackages();
    ASSERT_EQ(panels.questions.size(), 1);
    EXPECT_EQ(panels.questions.first().key, "Unsaved edits were kept when the program last ended:");
    EXPECT_EQ(panels.questions.first().names, QStringList{QFileInfo(declined).completeBaseName()});
    EXPECT_EQ(panels.questionButtons.first(), "Open/Not Now");
    EXPECT_TRUE(document->fileURL().isEmpty());
    // Asking again does not offer the declined package a second time.
    controller.offerKeptPackages();
    EXPECT_EQ(panels.questions.size(), 1) << "each package is offered once";

    ProjectContents edited = makeProject({clip});
    addTitle(edited, clip, "Kept title");
    const QString kept = UnsavedEditsPackage::write(edited, QString(), "Holiday", &error);
    ASSERT_FALSE(kept.isEmpty()) << qPrintable(error);
    panels.questionAnswers = {true};
    controller.offerKeptPackages();
    ASSERT_EQ(panels.questions.size(), 2);
    EXPECT_EQ(panels.questions.last().names, QStringList{QFileInfo(kept).completeBaseName()});
    // A path inside the kept folder counts even with a trailing slash. The folder itself does not
    // count, and neither does a package of the same name elsewhere.
    EXPECT_TRUE(UnsavedEditsPackage::isKeptPackage(kept + "/"));
    EXPECT_FALSE(UnsavedEditsPackage::isKeptPackage(UnsavedEditsPackage::folder()));
    EXPECT_FALSE(UnsavedEditsPackage::isKeptPackage(work.filePath("Holiday.dwproj")));
    ASSERT_TRUE(host.waitIdle());
    // Opened with its contents as an untitled project with unsaved edits.
    EXPECT_EQ(titleName(host.project, 1), "Kept title");
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(document->keptPackage(), kept);
    EXPECT_EQ(document->displayName(), "Untitled");
    EXPECT_TRUE(document->isDocumentEdited());

    // Save asks where; once written there the kept package goes, the declined one stays.
    const QString saved = work.filePath("Holiday.dwproj");
    panels.savePaths = {saved};
    controller.saveDocument();
    ASSERT_TRUE(host.waitIdle());
    drainEvents();
    // The scripted path was used up, which shows Save opened the save panel instead of writing in
    // place.
    EXPECT_TRUE(panels.savePaths.empty()) << "Save asked where";
    EXPECT_EQ(document->fileURL(), saved);
    EXPECT_TRUE(QFileInfo(saved + "/project").isFile());
    EXPECT_FALSE(QFileInfo::exists(kept));
    EXPECT_TRUE(document->keptPackage().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(declined));
    EXPECT_FALSE(document->isDocumentEdited());

    // Opened by File > Open instead, a kept package is untitled too.
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(declined), document);
    ASSERT_TRUE(host.waitIdle());
    drainEvents();
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(document->keptPackage(), declined);
}

TEST_F(DocumentTest, ClosingWithEditsAsksAndQuitsOnlyOnceThePackageIsWritten)
{
    addTitleAndMarkEdited("Unsaved");
    const QString package = work.filePath("closing.dwproj");
    panels.saveChangesAnswers = {Answer::Save, Answer::Cancel};
    // The answers are used in order. The first close gets Save and then an empty path, which acts
    // as cancelling the panel. The second close gets Cancel and never reaches the panel. The third
    // close gets Save and takes the package path.
    panels.savePaths = {QString(), package};
    int terminated = 0;
    bool packageWasThere = false;
    // The save panel cancelled: nothing closes.
    controller.closeDocumentThen([&] { ++terminated; });
    EXPECT_EQ(terminated, 0);
    // Cancel: nothing closes.
    controller.closeDocumentThen([&] { ++terminated; });
    EXPECT_EQ(terminated, 0);
    EXPECT_TRUE(document->isDocumentEdited());

    panels.saveChangesAnswers = {Answer::Save};
    controller.closeDocumentThen([&] {
        ++terminated;
        // Checked inside the callback, so it proves the package was on disk before closing went
        // on.
        packageWasThere = QFileInfo(package + "/project").isFile();
    });
    EXPECT_EQ(terminated, 0) << "not before the package is written";
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(terminated, 1);
    EXPECT_TRUE(packageWasThere);
}

TEST_F(DocumentTest, CommandsAreOffWhileTheWindowIsBusy)
{
    const QString package = makePackage("busy.dwproj", "Busy");
    // Makes the window count as busy, which is expected to turn off every command below.
    host.sheetAttached = true;
    for (Command command : {Command::New,
                            Command::Open,
                            Command::Save,
                            Command::SaveAs,
                            Command::Revert,
                            Command::Close})
        EXPECT_FALSE(controller.validateUserInterfaceItem(command));
    // While busy, opening returns no document and the file name stays unset.
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(package), nullptr);
    controller.openUntitledDocumentAndDisplay();
    drainEvents();
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(host.swaps, 1);
    host.sheetAttached = false;
    EXPECT_TRUE(controller.validateUserInterfaceItem(Command::Open));
    // Revert stays off even when the window is free, because an untitled document has no saved
    // package to go back to.
    EXPECT_FALSE(controller.validateUserInterfaceItem(Command::Revert)) << "untitled";

    // While the package is being written, too.
    addTitleAndMarkEdited("Saving");
    // A new path, so the save does not land on busy.dwproj. No replace answers are scripted
    // because no replace question is expected.
    panels.savePaths = {package + "-2"};
    panels.replaceAnswers = {};
    controller.saveDocument();
    // saveDocument returns before the write ends, so New stays off until waitIdle lets the write
    // finish.
    EXPECT_FALSE(controller.validateUserInterfaceItem(Command::New));
    EXPECT_EQ(controller.openDocumentWithContentsOfURL(package), nullptr);
    ASSERT_TRUE(host.waitIdle());
    EXPECT_TRUE(controller.validateUserInterfaceItem(Command::New));
}

TEST_F(DocumentTest, AFailedSaveAlertsAndKeepsTheEditedMarkAndThePackage)
{
    // Regression: a failed save reported success and cleared the edited mark.
    addTitleAndMarkEdited("One");
    const QString package = work.filePath("keep.dwproj");
    panels.savePaths = {package};
    controller.saveDocument();
    ASSERT_TRUE(host.waitIdle());
    ASSERT_EQ(document->fileURL(), package);
    EXPECT_FALSE(document->isDocumentEdited());

    addTitle(host.project, ClipFixtures::shared().colour("blue", 2), "Two");
    document->setDocumentEdited(true);
    // A plain file is put where the resource folder was, so the next save into the package cannot
    // write there.
    QDir(package + "/resource").removeRecursively();
    QFile blocker(package + "/resource");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    controller.saveDocument();
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(panels.alerts, QStringList{"The project could not be saved."});
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(host.windowEdited);
    EXPECT_EQ(document->fileURL(), package);
}

// A tmpfs mounted for the test and taken down with it; isMounted false where the process may not
// mount (not root, or no mount namespace of its own).
class SmallDisk
{
public:
    explicit SmallDisk(const QString &folder, const char *size)
        : m_folder(folder)
    {
        // The mount succeeds only when the call returns 0. The size option becomes, for example,
        // "size=256k", and NOSUID and NODEV keep the mount to plain files.
        m_mounted = ::mount("tmpfs",
                            QFile::encodeName(folder).constData(),
                            "tmpfs",
                            MS_NOSUID | MS_NODEV,
                            (QByteArray("size=") + size).constData())
                    == 0;
    }
    ~SmallDisk()
    {
        // MNT_DETACH detaches the mount even if a file on it is still open.
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool isMounted() const { return m_mounted; }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Regression: a save onto a full disk said only "The project could not be saved.", the reason in
// the details alone.
TEST_F(DocumentTest, ASaveOntoAFullDiskSaysTheDiskIsFull)
{
    const QString disk = work.filePath("disk");
    ASSERT_TRUE(QDir().mkpath(disk));
    SmallDisk small(disk, "256k");
    if (!small.isMounted())
        GTEST_SKIP() << "this process may not mount a small tmpfs";
    // Filled up to a page: the package's folder still fits, the clip does not.
    QFile filler(disk + "/filler");
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    // Writes 4096-byte pages until a write or flush falls short, which fills the disk.
    while (filler.write(QByteArray(4096, 'f')) == 4096 && filler.flush()) {
    }
    filler.close();
    // Shrinking by one page frees 4096 bytes, enough for the package folder but not for the clip.
    ASSERT_TRUE(filler.resize(filler.size() - 4096));
    // The clip is more than two pages, so it cannot fit in the one page that was freed.
    ASSERT_GT(QFileInfo(clip).size(), 2 * 4096) << "the clip fits on what is left";

    addTitleAndMarkEdited("One");
    panels.savePaths = {disk + "/full.dwproj"};
    controller.saveDocument();
    ASSERT_TRUE(host.waitIdle());
    ASSERT_EQ(panels.alertMessages.size(), 1);
    const AlertMessage &alert = panels.alertMessages.first();
    EXPECT_EQ(alert.key, "The project could not be saved.");
    EXPECT_EQ(alert.informativeKey,
              "The disk is full. Make room on it, or save the project elsewhere.");
    // qt_error_string(ENOSPC) is the system's text for "no space left on device", so the reason
    // must carry the real error.
    EXPECT_TRUE(alert.reason.contains(qt_error_string(ENOSPC))) << qPrintable(alert.reason);
    EXPECT_TRUE(document->isDocumentEdited());
}

TEST_F(DocumentTest, SaveAsOntoAPackageAsksToReplaceIt)
{
    const QString existing = makePackage("existing.dwproj", "Existing");
    addTitleAndMarkEdited("Mine");
    // Trace: the first Save As picks existing.dwproj, the replace question gets false, and nothing
    // is written. The second picks "existing", which gains the extension, becomes existing.dwproj
    // again, asks a second time and gets true.
    panels.savePaths = {existing, work.filePath("existing")};
    panels.replaceAnswers = {false, true};
    controller.saveDocumentAs();
    EXPECT_EQ(panels.replaceAsked, 1);
    // Declining the replace leaves the document untitled and the old package as it was.
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(titleName(*ProjectPackage::readPackage(existing, nullptr), 0), "Existing");

    // The extension is added when left out.
    controller.saveDocumentAs();
    ASSERT_TRUE(host.waitIdle());
    EXPECT_EQ(panels.replaceAsked, 2);
    EXPECT_EQ(document->fileURL(), existing);
    EXPECT_EQ(titleName(*ProjectPackage::readPackage(existing, nullptr), 0), "Mine");
    EXPECT_FALSE(document->isDocumentEdited());
}

} // namespace
