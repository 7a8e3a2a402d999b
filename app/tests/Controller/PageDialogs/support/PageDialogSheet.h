#pragma once

// What the page and disc dialogs' window tests share: a main window on a new project, its menu
// editor's dialogs, media made with the ffmpeg program, the screenshots a person looks at, and
// the burn of the project to a DVD folder.

#include "app/Controller/MainWindowController.h"
#include "support/ShellTesting.h"
#include "testsupport/DiscFixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace page_dialog_testing {

class PageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    MenuEditViewController &editor() { return *controller->menuEditController(); }
    // The page shown on the canvas.
    std::shared_ptr<DVDMenu> page() { return editor().pageInDisc(); }
    // Imports a clip of seconds (testsrc with a tone) as a title through Add Video.
    MediaDataRef importClip(int seconds);
    // A file made by the ffmpeg program in the test's folder from args (its output last).
    QString make(const QString &name, const QStringList &args);
    // seconds of a sine tone (WAVE); seconds of a silent testsrc video; seconds of a testsrc
    // video without sound.
    QString tone(double seconds);
    QString silentVideo(double seconds);
    // Saves the widget's picture as /tmp/shots-pagedlg/<name>.png (and in the build's shots).
    void shot(QWidget &widget, const QString &name);
    // Burns the project to a DVD folder named name; answers what lsdvd reads there.
    testing_support::DiscInfo burnToFolder(const QString &name = QStringLiteral("Pages"));
    QString discFolder(const QString &name = QStringLiteral("Pages")) const
    {
        return output.filePath(name);
    }

    QApplication &app = shell_testing::application();
    shell_testing::ScopedPanels panels;
    QTemporaryDir media;
    QTemporaryDir output;
    std::shared_ptr<MainWindowController> controller;
};

} // namespace page_dialog_testing
