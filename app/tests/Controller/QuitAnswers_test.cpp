// The answers of a quit that cannot wait: each kind of window that holds the program up ends as a
// person's Cancel would end it (the save-changes question as "Don't Save"), also while it waits in
// its own event loop; the sheet of a document job stays until its job ends.

#include "app/Controller/QuitAnswers.h"
#include "app/View/MainView/OpenProgressWindow.h"
#include "support/ShellTesting.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace shell_testing;

namespace {

struct Row
{
    const char *name;
    // Builds the box on the window, with its buttons.
    std::function<QMessageBox *(QWidget *window)> make;
    // The button it ends with; empty: it ends with no button (rejected).
    QString answer;
};

QMessageBox *box(QWidget *window, const QString &name, const QStringList &buttons, int escape)
{
    auto *made = new QMessageBox(QMessageBox::Warning, "Discwright", name, {}, window);
    made->setObjectName(name);
    const QMessageBox::ButtonRole roles[]
        = {QMessageBox::AcceptRole, QMessageBox::DestructiveRole, QMessageBox::RejectRole};
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = made->addButton(buttons[i], roles[std::min(i, 2)]);
        if (i == escape)
            made->setEscapeButton(button);
    }
    return made;
}

TEST(QuitAnswers, EveryQuestionEndsAsItsCancelAndTheSaveQuestionAsDontSave)
{
    application();
    QMainWindow window;
    window.show();
    const Row rows[] = {
        {"save-changes question",
         [](QWidget *w) {
             return box(w, "saveAlert", {"Save", "Don't Save", "Cancel"}, 2);
         },
         "Don't Save"},
        {"question with a Cancel",
         [](QWidget *w) {
             return box(w, "replaceAlert", {"Replace", "Cancel"}, 1);
         },
         "Cancel"},
        {"question whose Cancel is not its escape",
         [](QWidget *w) {
             auto *made = new QMessageBox(QMessageBox::Question, "Discwright", "go on?", {}, w);
             made->addButton("Continue Burn", QMessageBox::AcceptRole);
             made->addButton("Cancel", QMessageBox::RejectRole);
             return made;
         },
         "Cancel"},
        {"alert of one button",
         [](QWidget *w) { return box(w, "documentAlert", {"OK"}, -1); },
         "OK"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QMessageBox> alert(row.make(&window));
        alert->setWindowModality(Qt::WindowModal);
        int answered = -1;
        // Answered from within the box's own loop, as a signal's quit is.
        QTimer::singleShot(50, [&answered] { answered = QuitAnswers::answerOpenWindows(); });
        alert->exec();
        EXPECT_EQ(answered, 1);
        EXPECT_FALSE(alert->isVisible());
        ASSERT_TRUE(alert->clickedButton());
        EXPECT_EQ(alert->clickedButton()->text(), row.answer);
    }
}

TEST(QuitAnswers, DialogsAreRejectedInnermostFirstAndTheJobSheetStays)
{
    application();
    QMainWindow window;
    window.show();
    OpenProgressWindow jobSheet(&window);
    jobSheet.beginSheet("Saving");
    ASSERT_TRUE(jobSheet.isVisible());

    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    QFileDialog panel(&sheet, "Choose Directory");
    panel.setOption(QFileDialog::DontUseNativeDialog);
    QList<QString> ended;
    QObject::connect(&sheet, &QDialog::finished, [&](int result) {
        ended << QStringLiteral("sheet %1").arg(result);
    });
    QObject::connect(&panel, &QDialog::finished, [&](int result) {
        ended << QStringLiteral("panel %1").arg(result);
    });
    sheet.open();
    int answered = -1;
    QTimer::singleShot(50, [&answered] { answered = QuitAnswers::answerOpenWindows(); });
    EXPECT_EQ(panel.exec(), QDialog::Rejected);
    EXPECT_EQ(answered, 2);
    EXPECT_EQ(ended, QList<QString>({"panel 0", "sheet 0"}));
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(jobSheet.isVisible()) << "the job's sheet goes with its job";
    EXPECT_EQ(QuitAnswers::answerOpenWindows(), 0);
    jobSheet.endSheet();
}

// The save-changes question stands for the edits: it can be left up while the other windows end
// (an editor commits what it holds as it closes), and answered once the edits are kept.
TEST(QuitAnswers, TheSaveQuestionCanWaitForTheOtherWindows)
{
    application();
    QMainWindow window;
    window.show();
    QDialog editor(&window);
    editor.show();
    std::unique_ptr<QMessageBox> question(
        box(&window, "saveAlert", {"Save", "Don't Save", "Cancel"}, 2));
    question->setWindowModality(Qt::WindowModal);
    int first = -1;
    bool questionWaited = false;
    int second = -1;
    QTimer::singleShot(50, [&] {
        first = QuitAnswers::answerOpenWindows(false);
        questionWaited = question->isVisible() && !editor.isVisible();
        second = QuitAnswers::answerOpenWindows();
    });
    question->exec();
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(questionWaited);
    EXPECT_EQ(second, 1);
    ASSERT_TRUE(question->clickedButton());
    EXPECT_EQ(question->clickedButton()->text(), "Don't Save");
}

} // namespace
