// The one way the program tells a person something: the ready-made alerts as a person sees them,
// the sheet whose buttons run operations (only the pressed button's, with its dependencies first,
// after the sheet has ended), the document's questions through whichever presenter is installed,
// and an alert asked before any window exists.

#include "app/AppExtention/Function/AlertExtention.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/AppExtention/Function/OperationQueue.h"
#include "app/Controller/Panels/DocumentPanels.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "support/ScriptedAlerts.h"
#include "support/ShellTesting.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The titles of the buttons the box shows, left to right as laid out.
QStringList shownTitles(const QMessageBox &box)
{
    QList<QAbstractButton *> buttons = box.buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton *a, QAbstractButton *b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
    });
    QStringList titles;
    for (QAbstractButton *button : buttons)
        titles << button->text();
    return titles;
}

QPushButton *buttonTitled(const QMessageBox &box, const QString &title)
{
    for (QAbstractButton *button : box.buttons())
        if (button->text() == title)
            return qobject_cast<QPushButton *>(button);
    return nullptr;
}

TEST(Alerts, TheReadyMadeAlertsShowTheirTextsAndButtons)
{
    application();
    QMainWindow window;
    window.resize(640, 420);
    window.show();
    struct Row
    {
        const char *name;
        Alert alert;
        QString message;
        QString informative;
        QStringList buttons;
        QString defaultButton;
        QString cancelButton;
    };
    const Row rows[] = {
        {"save-alert",
         AlertExtention::saveAlert(),
         "Do you want to save the changes you made in the Document?",
         "",
         {"Save", "Don't Save", "Cancel"},
         "Save",
         "Cancel"},
        // The empty alternate shows no button: "Continue" and "Cancel" are the only choices.
        {"broken-files-alert",
         AlertExtention::alertWarnBrokenFiles(),
         "The Follow files in your project can not be opened.",
         "please make sure the file were not changed.",
         {"Continue", "Cancel"},
         "Continue",
         "Cancel"},
    };
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.alert.messageText, row.message);
        EXPECT_EQ(row.alert.informativeText, row.informative);
        EXPECT_EQ(row.alert.buttons.at(row.alert.defaultButton), row.defaultButton);
        EXPECT_EQ(row.alert.buttons.at(row.alert.cancelButton), row.cancelButton);
        EXPECT_EQ(row.alert.cancelButton, 2) << "the other button is the third answer";

        const int id = alerts.beginSheet(row.alert, &window);
        auto *box = qobject_cast<QMessageBox *>(alerts.window(id));
        ASSERT_TRUE(box);
        ASSERT_TRUE(runUntil([box] { return box->isVisible(); }));
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(box->text(), row.message);
        EXPECT_EQ(box->informativeText(), row.informative);
        QStringList titles = shownTitles(*box);
        std::sort(titles.begin(), titles.end());
        QStringList expected = row.buttons;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(titles, expected);
        ASSERT_TRUE(box->defaultButton());
        EXPECT_EQ(box->defaultButton()->text(), row.defaultButton);
        ASSERT_TRUE(box->escapeButton());
        EXPECT_EQ(box->escapeButton()->text(), row.cancelButton);
        saveGrab(*box, row.name);
        EXPECT_TRUE(alerts.answer(id, row.alert.cancelButton));
        EXPECT_TRUE(alerts.openAlerts().isEmpty());
        EXPECT_FALSE(alerts.answer(id, 0)) << "an ended alert is answered once";
    }
}

// Pressing a button of the sheet queues the operation at its index, after the sheet has ended;
// the other operations never run, and a button without an operation runs nothing.
TEST(Alerts, TheSheetRunsOnlyThePressedButtonsOperation)
{
    application();
    QMainWindow window;
    window.show();
    struct Row
    {
        const char *name;
        QString press;
        int operations;
        QList<int> ran;
    };
    const Row rows[] = {
        {"the alternate of three runs only the second", "Don't Save", 3, {1}},
        {"the default runs the first", "Save", 3, {0}},
        {"the other runs the third", "Cancel", 3, {2}},
        {"a button past the list runs nothing", "Cancel", 2, {}},
        {"a sheet without a list runs nothing", "Save", 0, {}},
    };
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QList<int> ran;
        QList<OperationRef> operations;
        for (int index = 0; index < row.operations; ++index)
            operations << std::make_shared<Operation>([&ran, index] { ran << index; });
        const int id = row.operations == 0
                           ? AlertExtention::beginSheet(alerts, AlertExtention::saveAlert())
                           : AlertExtention::beginSheetModalForWindow(
                               alerts, AlertExtention::saveAlert(), &window, operations);
        auto *box = qobject_cast<QMessageBox *>(alerts.window(id));
        ASSERT_TRUE(box);
        ASSERT_TRUE(runUntil([box] { return box->isVisible(); }));
        QPushButton *button = buttonTitled(*box, row.press);
        ASSERT_TRUE(button);
        button->click();
        EXPECT_TRUE(ran.isEmpty()) << "the operation runs after the sheet has ended";
        ASSERT_TRUE(runUntil([] { return OperationQueue::mainQueue().operations().isEmpty(); }));
        finishTurn();
        EXPECT_EQ(ran, row.ran);
        EXPECT_TRUE(alerts.openAlerts().isEmpty());
    }
}

// The operation goes to the queue with its dependencies, depth first; each runs only once its
// own dependencies have run, and nothing runs twice.
TEST(Alerts, AnOperationRunsAfterItsDependencies)
{
    application();
    QStringList ran;
    const auto operation = [&ran](const char *name) {
        return std::make_shared<Operation>([&ran, name] { ran << name; });
    };
    const OperationRef top = operation("top");
    const OperationRef a = operation("a");
    const OperationRef a1 = operation("a1");
    const OperationRef b = operation("b");
    a->addDependency(a1);
    top->addDependency(a);
    top->addDependency(b);
    OperationQueue &queue = OperationQueue::mainQueue();
    queue.addOperationWithDependency(top);
    queue.addOperationWithDependency(top);
    EXPECT_EQ(queue.operations(), QList<OperationRef>({top, a, a1, b}));
    EXPECT_TRUE(ran.isEmpty()) << "queued, not run on the caller's stack";
    ASSERT_TRUE(runUntil([&] { return top->isFinished(); }));
    EXPECT_EQ(ran, QStringList({"a1", "a", "b", "top"}));
    queue.addOperation(a);
    finishTurn();
    EXPECT_EQ(ran.size(), 4) << "a finished operation is not queued again";
    EXPECT_TRUE(queue.operations().isEmpty());
}

// The document's questions and alerts as the scripted presenter sees them: the whole message,
// with its values, the buttons in the order the answers are read.
TEST(Alerts, TheDocumentsQuestionsGoThroughThePresenter)
{
    application();
    ScopedAlerts scripted;
    QMainWindow window;
    DocumentPanels panels(&window);

    scripted.alerts->answers = {"Don't Save", "Save", "Cancel"};
    EXPECT_EQ(panels.askSaveChanges(), DocumentPanelsInterface::SaveChanges::DontSave);
    EXPECT_EQ(panels.askSaveChanges(), DocumentPanelsInterface::SaveChanges::Save);
    EXPECT_EQ(panels.askSaveChanges(), DocumentPanelsInterface::SaveChanges::Cancel);
    ASSERT_EQ(scripted.alerts->asked.size(), 3);
    EXPECT_TRUE(scripted.alerts->asked.first().alert.asksToSave);
    EXPECT_EQ(scripted.alerts->asked.first().window, &window);
    EXPECT_FALSE(scripted.alerts->asked.first().sheet) << "the close waits for the answer";

    scripted.alerts->answers = {"Replace", "Cancel"};
    EXPECT_TRUE(panels.confirmReplace("/tmp/projects/My Disc.dwproj"));
    EXPECT_FALSE(panels.confirmReplace("/tmp/projects/My Disc.dwproj"));
    EXPECT_EQ(scripted.alerts->asked.last().alert.messageText,
              "\"My Disc.dwproj\" already exists. Do you want to replace it?");

    // The message's values are shown, not dropped with its key.
    scripted.alerts->answers = {"OK"};
    panels.showAlertMessage({QStringLiteral("\"%@\" already exists. Do you want to replace it?"),
                             {"Kept.dwproj"},
                             {},
                             {},
                             "the reason",
                             {"one.mov", "two.mov"}});
    const Alert shown = scripted.alerts->asked.last().alert;
    EXPECT_EQ(shown.messageText, "\"Kept.dwproj\" already exists. Do you want to replace it?");
    EXPECT_EQ(shown.informativeText, "one.mov\ntwo.mov");
    EXPECT_EQ(shown.detailedText, "the reason");
    EXPECT_EQ(shown.name, "documentAlert");
    EXPECT_TRUE(scripted.alerts->answers.empty());
}

// Before any window exists (a second start of the program): a free-standing alert, answered
// like any other.
TEST(Alerts, AnAlertWithoutAWindowStandsAlone)
{
    application();
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    QString seen;
    answerNextAlert("OK", &seen, 20000, "alert-without-window");
    const int answer = alerts.runModal(
        Alert::ok(Alert::Style::Information, "Discwright", "Discwright is already running."),
        nullptr);
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(seen, "Discwright is already running.\n");
    EXPECT_TRUE(alerts.openAlerts().isEmpty());
}

// The tests' helper answers the scripted presenter as it answers the program's boxes: the alert
// it finds open, by the button's title, a modal one while it waits.
TEST(Alerts, TheHelperAnswersTheScriptedPresenterToo)
{
    application();
    ScopedAlerts scripted;
    QMainWindow window;
    int sheetAnswer = -2;
    scripted.alerts->beginSheet(
        AlertExtention::saveAlert(), &window, [&](int b) { sheetAnswer = b; });
    QString seen;
    answerNextAlert("Don't Save", &seen);
    ASSERT_TRUE(runUntil([&] { return sheetAnswer != -2; }));
    EXPECT_EQ(sheetAnswer, 1);
    EXPECT_EQ(seen, "Do you want to save the changes you made in the Document?\n");

    answerNextAlert("Cancel", &seen);
    EXPECT_EQ(scripted.alerts->runModal(AlertExtention::alertWarnBrokenFiles(), &window), 2);
    EXPECT_EQ(seen,
              "The Follow files in your project can not be opened.\n"
              "please make sure the file were not changed.");
    ASSERT_EQ(scripted.alerts->asked.size(), 2);
    EXPECT_EQ(scripted.alerts->asked.last().answer, 2);
    EXPECT_TRUE(scripted.alerts->openAlerts().isEmpty());
}

} // namespace
