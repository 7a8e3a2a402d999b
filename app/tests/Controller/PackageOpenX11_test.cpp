// The File > Open panel on a private X display, worked with the real keyboard and pointer through
// xdotool: a project package opens by its name typed and Return, by its row selected and Open, and
// by a double click, and none of the three walks into the package; the next panel starts beside the
// package opened. Without Xvfb or xdotool the tests skip themselves.

#include "app/Controller/Panels/DocumentPanels.h"
#include "app/Controller/Panels/PackageOpenDialog.h"
#include "app/Controller/Panels/PanelFolders.h"
#include "support/PrivateXDisplay.h"
#include "support/ShellTesting.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

using namespace shell_testing;

const bool xDisplay = installPrivateXDisplay();
const QString kExtension = QStringLiteral("dwproj");

enum class Way { TypedNameAndReturn, SelectedRowAndOpen, DoubleClick };

QString wayName(Way way)
{
    switch (way) {
    case Way::TypedNameAndReturn:
        return QStringLiteral("typed");
    case Way::SelectedRowAndOpen:
        return QStringLiteral("selected");
    case Way::DoubleClick:
        return QStringLiteral("double-click");
    }
    return {};
}

QString xNumber(int value)
{
    return QString::number(value);
}

class PackageOpenUnderX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!havePrivateXDisplay())
            GTEST_SKIP() << "no Xvfb or xdotool";
        QDir root(folder.path());
        root.mkpath(QStringLiteral("Holiday.dwproj/resource"));
        QFile project(root.filePath(QStringLiteral("Holiday.dwproj/project")));
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.write("x");
        project.close();
        root.mkpath(QStringLiteral("Clips"));
        package = QFileInfo(root.filePath(QStringLiteral("Holiday.dwproj"))).canonicalFilePath();
        window.setWindowTitle(QStringLiteral("Main window"));
        window.setGeometry(0, 0, 900, 700);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The row of name in the panel's list, once the folder is read and sorted: the rows arrive in
    // the order the folder lists them and move when the listing is sorted, so a row's place taken
    // before that may be the other entry's by the time the pointer gets there.
    static QPersistentModelIndex rowNamed(QListView *list, const QString &name)
    {
        const QStringList sorted{QStringLiteral("Clips"), QStringLiteral("Holiday.dwproj")};
        if (!runUntil([&] { return listedNames(*list) == sorted; }))
            return {};
        return listedRow(*list, name);
    }

    // Opens the panel as File > Open does and works it as a person would, one way; answers the
    // path the document would open. A panel that does not close on the person's act is closed
    // here, with where it went in walkedInto.
    QString openBy(Way way, QString *walkedInto)
    {
        DocumentPanels panels(&window);
        QTimer::singleShot(0, &window, [&] {
            PackageOpenDialog *dialog = nullptr;
            const bool shown = runUntil([&] {
                dialog = qobject_cast<PackageOpenDialog *>(QApplication::activeModalWidget());
                return dialog && dialog->isVisible();
            });
            if (!shown || !dialog) {
                ADD_FAILURE() << "the open panel did not show";
                return;
            }
            dialog->setDirectory(folder.path());
            dialog->setViewMode(QFileDialog::List);
            auto *list = dialog->findChild<QListView *>(QStringLiteral("listView"));
            auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            const QPersistentModelIndex row
                = list ? rowNamed(list, QStringLiteral("Holiday.dwproj")) : QPersistentModelIndex();
            EXPECT_TRUE(row.isValid() && field && buttons)
                << (list ? listedNames(*list).join(u',').toStdString() : std::string());
            if (row.isValid() && field && buttons) {
                dialog->activateWindow();
                field->setFocus();
                EXPECT_TRUE(runUntil([&] { return QApplication::focusWidget() == field; }, 5000));
                const QPoint rowAt = list->viewport()->mapToGlobal(list->visualRect(row).center());
                switch (way) {
                case Way::TypedNameAndReturn:
                    EXPECT_TRUE(runXdotool({"type", "--delay", "40", "Holiday.dwproj"}));
                    // Every key typed has reached the field before Return goes after them.
                    EXPECT_TRUE(runUntil(
                        [&] { return field->text() == QStringLiteral("Holiday.dwproj"); }, 10000))
                        << field->text().toStdString();
                    EXPECT_TRUE(runXdotool({"key", "Return"}));
                    break;
                case Way::SelectedRowAndOpen: {
                    EXPECT_TRUE(runXdotool({"mousemove",
                                            xNumber(rowAt.x()),
                                            xNumber(rowAt.y()),
                                            "sleep",
                                            "0.2",
                                            "click",
                                            "1"}));
                    // The click has reached the list: the package's row is selected.
                    EXPECT_TRUE(runUntil(
                        [&] {
                            return list->selectionModel()
                                   && list->selectionModel()->isSelected(row);
                        },
                        10000));
                    saveGrab(*dialog, QStringLiteral("open-panel-x11-selected"));
                    QPushButton *open = buttons->button(QDialogButtonBox::Open);
                    EXPECT_TRUE(open && open->isEnabled());
                    if (!open)
                        break;
                    const QPoint openAt = open->mapToGlobal(open->rect().center());
                    EXPECT_TRUE(runXdotool({"mousemove",
                                            xNumber(openAt.x()),
                                            xNumber(openAt.y()),
                                            "sleep",
                                            "0.2",
                                            "click",
                                            "1"}));
                    break;
                }
                case Way::DoubleClick:
                    EXPECT_TRUE(runXdotool({"mousemove",
                                            xNumber(rowAt.x()),
                                            xNumber(rowAt.y()),
                                            "sleep",
                                            "0.2",
                                            "click",
                                            "--repeat",
                                            "2",
                                            "--delay",
                                            "80",
                                            "1"}));
                    break;
                }
            }
            if (!runUntil([&] { return !dialog->isVisible(); }, 5000)) {
                saveGrab(*dialog, QStringLiteral("open-panel-x11-stayed-") + wayName(way));
                *walkedInto = dialog->directory().absolutePath();
                dialog->reject();
            }
        });
        return panels.chooseOpenPath(kExtension);
    }

    QApplication &app = application();
    QTemporaryDir folder;
    QString package;
    QWidget window;
};

TEST_F(PackageOpenUnderX11, APackageOpensByItsTypedNameItsSelectedRowAndADoubleClick)
{
    for (const Way way : {Way::TypedNameAndReturn, Way::SelectedRowAndOpen, Way::DoubleClick}) {
        SCOPED_TRACE(qPrintable(wayName(way)));
        QString walkedInto;
        EXPECT_EQ(openBy(way, &walkedInto), package)
            << "the panel went to " << qPrintable(walkedInto);
    }
}

TEST_F(PackageOpenUnderX11, TheNextOpenPanelStartsInTheFolderOfTheProjectOpened)
{
    QSettings().remove(PanelFolders::settingsKey());
    QString walkedInto;
    ASSERT_EQ(openBy(Way::SelectedRowAndOpen, &walkedInto), package);
    const QString holder = QFileInfo(package).absolutePath();
    EXPECT_EQ(PanelFolders::startFolder(PanelFolders::Kind::Projects), holder);

    DocumentPanels panels(&window);
    QString startedIn;
    QTimer::singleShot(0, &window, [&] {
        QFileDialog *dialog = nullptr;
        ASSERT_TRUE(runUntil([&] {
            dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        }));
        startedIn = dialog->directory().absolutePath();
        dialog->reject();
    });
    EXPECT_TRUE(panels.chooseOpenPath(kExtension).isEmpty());
    EXPECT_EQ(startedIn, holder);
}

} // namespace
