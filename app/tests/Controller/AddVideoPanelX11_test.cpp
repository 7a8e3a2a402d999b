// The Add Video panel on a private X display, worked with the real keyboard and pointer through
// xdotool as a person works it: a folder's path typed into the name field and Return, then seven
// files picked with Ctrl held and the panel's button: all seven are chosen at the first try, and
// the next panel starts in that folder. Without Xvfb or xdotool the tests skip themselves.

#include "app/Controller/Panels/FileChoiceDialog.h"
#include "app/Controller/Panels/OpenPanel.h"
#include "app/Controller/Panels/PanelFolders.h"
#include "support/PrivateXDisplay.h"
#include "support/ShellTesting.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace shell_testing;

const bool xDisplay = installPrivateXDisplay();

QString number(int value)
{
    return QString::number(value);
}

bool clickAt(QPoint at, bool withCtrl = false)
{
    QStringList args{"mousemove", number(at.x()), number(at.y()), "sleep", "0.1"};
    if (withCtrl)
        args << "keydown"
             << "ctrl";
    args << "click"
         << "1";
    if (withCtrl)
        args << "keyup"
             << "ctrl";
    return runXdotool(args);
}

class AddVideoPanelUnderX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!havePrivateXDisplay())
            GTEST_SKIP() << "no Xvfb or xdotool";
        QSettings().remove(PanelFolders::settingsKey());
        QDir root(folder.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("Holiday clips")));
        clips = QDir(root.filePath(QStringLiteral("Holiday clips"))).canonicalPath();
        for (int i = 1; i <= 7; ++i) {
            QFile clip(QDir(clips).filePath(QStringLiteral("clip%1.mp4").arg(i)));
            ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
            clip.write("x");
            names << QFileInfo(clip).fileName();
            paths << clip.fileName();
        }
        window.setWindowTitle(QStringLiteral("Main window"));
        window.setGeometry(0, 0, 900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Opens the Add Video panel as the title list's button does, lets work act on it once it
    // shows, and answers its choice. A panel still open after work is cancelled.
    QStringList addVideo(const std::function<void(FileChoiceDialog &)> &work)
    {
        QTimer::singleShot(0, &window, [&] {
            FileChoiceDialog *dialog = nullptr;
            const bool shown = runUntil([&] {
                dialog = qobject_cast<FileChoiceDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            });
            if (!shown || !dialog) {
                ADD_FAILURE() << "the panel did not show";
                return;
            }
            dialog->activateWindow();
            work(*dialog);
            if (!runUntil([&] { return !dialog->isVisible(); }, 5000)) {
                saveGrab(*dialog, QStringLiteral("add-video-panel-stayed"));
                dialog->reject();
            }
        });
        return OpenPanel::shared().chooseFilesWithPrompt(
            &window, OpenPanel::Kind::Clips, QStringLiteral("Open Video"), QStringLiteral("Add"));
    }

    QApplication &app = application();
    QTemporaryDir folder;
    QString clips;
    QStringList names;
    QStringList paths;
    QWidget window;
};

TEST_F(AddVideoPanelUnderX11, FilesPickedAfterATypedFolderPathAreChosenAtTheFirstTry)
{
    QString startedIn;
    const QStringList chosen = addVideo([&](FileChoiceDialog &dialog) {
        dialog.setViewMode(QFileDialog::List);
        auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
        auto *field = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog.findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        ASSERT_TRUE(list && field && buttons);
        field->setFocus();
        ASSERT_TRUE(runUntil([&] { return QApplication::focusWidget() == field; }, 5000));

        // The folder by its path, typed, and Return.
        ASSERT_TRUE(runXdotool({"type", "--delay", "20", clips}));
        ASSERT_TRUE(runUntil([&] { return field->text() == clips; }, 5000)) << "typed";
        ASSERT_TRUE(runXdotool({"key", "Return"}));
        ASSERT_TRUE(runUntil([&] { return dialog.directory().canonicalPath() == clips; }, 5000))
            << "the panel did not enter the typed folder";

        // Seven files picked with Ctrl held, once the folder is read and sorted: the rows arrive
        // in the order the folder lists them and move when the listing is sorted, so a row's place
        // taken before that may be another file's by the time the pointer gets there.
        ASSERT_TRUE(runUntil([&] { return listedNames(*list) == names; }, 5000))
            << listedNames(*list).join(u',').toStdString();
        for (const QString &name : names) {
            const QPersistentModelIndex row = listedRow(*list, name);
            ASSERT_TRUE(row.isValid()) << name.toStdString();
            list->scrollTo(row);
            ASSERT_TRUE(
                clickAt(list->viewport()->mapToGlobal(list->visualRect(row).center()), true));
            ASSERT_TRUE(runUntil([&] { return list->selectionModel()->isSelected(row); }, 5000))
                << name.toStdString();
        }
        ASSERT_TRUE(runUntil(
            [&] { return field->text().count(QStringLiteral(".mp4")) == names.size(); }, 5000))
            << field->text().toStdString();
        saveGrab(dialog, QStringLiteral("add-video-panel-seven-picked"));

        QPushButton *add = buttons->button(QDialogButtonBox::Open);
        ASSERT_TRUE(add && add->isEnabled());
        EXPECT_EQ(add->text(), QStringLiteral("Add"));
        ASSERT_TRUE(clickAt(add->mapToGlobal(add->rect().center())));
    });
    EXPECT_EQ(chosen, paths);

    // The next panel of the same kind starts in that folder, as the next run's does.
    EXPECT_EQ(PanelFolders::startFolder(PanelFolders::Kind::Clips), clips);
    const QStringList none = addVideo([&](FileChoiceDialog &dialog) {
        startedIn = dialog.directory().canonicalPath();
        dialog.reject();
    });
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(startedIn, clips);
}

} // namespace
