// The answers of a quit that cannot wait: each kind of window that holds the program up ends as a
// person's Cancel would end it (the save-changes question as "Don't Save"), also while it waits in
// its own event loop; the alerts end through the alert presenter, whichever it is; the sheet of a
// document job stays until its job ends.

#include "app/AppExtention/Function/AlertExtention.h"
#include "app/AppExtention/Function/AlertPresenter.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/QuitAnswers.h"
#include "app/View/MainView/OpenProgressWindow.h"
#include "support/ScriptedAlerts.h"
#include "support/ShellTesting.h"

#include <QFileDialog>
#include <QMainWindow>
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
    Alert alert;
    // The button it ends with; empty: it ends with no button.
    QString answer;
};

Alert alert(const QString &name, const QStringList &buttons, int cancel)
{
    Alert made;
    made.title = "Discwright";
    made.messageText = name;
    made.name = name;
    made.buttons = buttons;
    made.defaultButton = 0;
    made.cancelButton = cancel;
    return made;
}

// The title of the button the answer names, empty for none.
QString titleOf(const Alert &alert, int answer)
{
    return alert.shows(answer) ? alert.buttons.at(answer) : QString();
}

TEST(QuitAnswers, EveryQuestionEndsAsItsCancelAndTheSaveQuestionAsDontSave)
{
    application();
    QMainWindow window;
    window.show();
    Alert two = alert("go on?", {"Continue Burn", "Stop", "Cancel"}, 2);
    two.style = Alert::Style::Question;
    const Row rows[] = {
        {"save-changes question", AlertExtention::saveAlert(), "Don't Save"},
        {"question with a Cancel", alert("replaceAlert", {"Replace", "Cancel"}, 1), "Cancel"},
        {"question with three answers", two, "Cancel"},
        {"alert of one button", alert("documentAlert", {"OK"}, Alert::noButton), "OK"},
        {"question without a Cancel",
         alert("two ways", {"Left", "Right"}, Alert::noButton),
         QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        int answered = -1;
        // Answered from within the alert's own loop, as a signal's quit is.
        QTimer::singleShot(50, [&answered] { answered = QuitAnswers::answerOpenWindows(); });
        const int button = MessageBoxAlerts::presenter().runModal(row.alert, &window);
        EXPECT_EQ(answered, 1);
        EXPECT_TRUE(MessageBoxAlerts::presenter().openAlerts().isEmpty());
        EXPECT_EQ(titleOf(row.alert, button), row.answer);
    }
}

// The same answers for the alerts a test scripts: the quit asks the presenter, whatever shows.
TEST(QuitAnswers, TheScriptedAlertsAreAnsweredTheSameWay)
{
    application();
    ScopedAlerts scripted;
    QMainWindow window;
    QList<int> answers;
    scripted.alerts->beginSheet(AlertExtention::saveAlert(), &window, [&](int b) { answers << b; });
    scripted.alerts->beginSheet(
        AlertExtention::alertWarnBrokenFiles(), &window, [&](int b) { answers << b; });
    EXPECT_EQ(QuitAnswers::answerOpenWindows(false), 1);
    EXPECT_EQ(answers, QList<int>({2})) << "the broken-files question ends as its Cancel";
    ASSERT_EQ(scripted.alerts->openAlerts().size(), 1);
    EXPECT_TRUE(scripted.alerts->openAlerts().first().alert.asksToSave);
    EXPECT_EQ(QuitAnswers::answerOpenWindows(), 1);
    EXPECT_EQ(answers, QList<int>({2, 1})) << "the save question ends as Don't Save";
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
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    int first = -1;
    bool questionWaited = false;
    int second = -1;
    QTimer::singleShot(50, [&] {
        first = QuitAnswers::answerOpenWindows(false);
        questionWaited = alerts.openAlerts().size() == 1 && !editor.isVisible();
        second = QuitAnswers::answerOpenWindows();
    });
    const int button = alerts.runModal(AlertExtention::saveAlert(), &window);
    EXPECT_EQ(first, 1);
    EXPECT_TRUE(questionWaited);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(titleOf(AlertExtention::saveAlert(), button), "Don't Save");
}

// While a quit answers from now on, a question asked is answered at once, without showing: a
// close the quit runs never waits behind it. The save question waits until the edits are kept.
TEST(QuitAnswers, AQuestionAskedWhileQuittingIsAnsweredAtOnce)
{
    application();
    QMainWindow window;
    window.show();
    AlertPresenter &alerts = MessageBoxAlerts::presenter();
    alerts.answerFromNowOn(AlertPresenter::Answering::AllButSaving);
    EXPECT_EQ(alerts.runModal(alert("replaceAlert", {"Replace", "Cancel"}, 1), &window), 1);
    int sheetAnswer = -2;
    alerts.beginSheet(
        alert("documentAlert", {"OK"}, Alert::noButton), &window, [&](int b) { sheetAnswer = b; });
    EXPECT_TRUE(alerts.openAlerts().isEmpty());
    ASSERT_TRUE(runUntil([&] { return sheetAnswer != -2; }));
    EXPECT_EQ(sheetAnswer, 0);
    // The save question still shows, until the quit answers everything.
    int saveAnswer = -2;
    alerts.beginSheet(AlertExtention::saveAlert(), &window, [&](int b) { saveAnswer = b; });
    EXPECT_EQ(alerts.openAlerts().size(), 1);
    alerts.answerFromNowOn(AlertPresenter::Answering::All);
    EXPECT_EQ(alerts.answerOpenAlerts(AlertPresenter::Answering::All), 1);
    EXPECT_EQ(saveAnswer, 1);
    EXPECT_EQ(alerts.runModal(AlertExtention::saveAlert(), &window), 1);
    alerts.answerFromNowOn(AlertPresenter::Answering::None);
}

} // namespace
