// Return in a text field ends its edit and presses nothing, in every window of the program, offscreen
// in the real main window: each window is opened as a person opens it, Return and Enter are typed
// into each of its text fields, and no button of the window (nor of the main window behind a sheet)
// may report a click. A window's explicit default still answers Return where the focus is not in a
// text field.

#include "Platterkit/model/DVDMenu.h"
#include "app/AppExtention/Convert/DVDTitleData.h"
#include "app/AppExtention/Convert/VideoEditPlayer.h"
#include "app/AppExtention/DVDMenuExtention.h"
#include "app/AppExtention/DVDMenuItemExtention.h"
#include "app/AppExtention/Document/EditingProject.h"
#include "app/AppExtention/Function/ControllerFunction.h"
#include "app/Controller/BurnSettingsController.h"
#include "app/Controller/EditControllers/BackgroundMusicWindowController.h"
#include "app/Controller/EditControllers/BackgroundPictureWindowController.h"
#include "app/Controller/EditControllers/ButtonEditWindowController.h"
#include "app/Controller/EditControllers/SettingWindowController.h"
#include "app/Controller/EditControllers/TitleTextEditWindowController.h"
#include "app/Controller/EditControllers/WarningViewWindowController.h"
#include "app/Controller/MainWindowController.h"
#include "app/Controller/MenuEditViewController.h"
#include "app/Controller/Panels/MessageBoxAlerts.h"
#include "app/Controller/SourceViewController.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/ReturnKeyGuard.h"
#include "app/chaptereditor/Controller/ChapterEditorWindowController.h"
#include "app/videoeditor/Controller/COMVideoEditorWindowController.h"
#include "support/ShellTesting.h"
#include "testsupport/MediaFixtures.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace shell_testing;

namespace {

// The widgets of window that take typed text and a person can reach: the spin box or combo box
// itself rather than its inner line.
QList<QWidget *> textFieldsOf(QWidget *window)
{
    QList<QWidget *> fields;
    // findChildren searches the whole tree, so it also finds widgets of dialogs parented to this
    // window. The w->window() check drops those, so a sheet's fields are not counted as the main
    // window's. Hidden, disabled and no-focus widgets are dropped because a person cannot reach
    // them.
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisible() || !w->isEnabled()
            || w->focusPolicy() == Qt::NoFocus)
            continue;
        // A line edit inside a spin box or combo box is the box's own editor. It is skipped so
        // that each such field is typed into once, through the box itself.
        const bool inner = qobject_cast<QLineEdit *>(w) && w->parentWidget()
                           && (qobject_cast<QAbstractSpinBox *>(w->parentWidget())
                               || qobject_cast<QComboBox *>(w->parentWidget()));
        // A field needs both ReturnKeyGuard's verdict and one of these five Qt classes. A widget
        // that the guard calls a text field but that is none of them is not tested.
        if (!inner && ReturnKeyGuard::isTextField(w)
            && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
                || qobject_cast<QComboBox *>(w) || qobject_cast<QPlainTextEdit *>(w)
                || qobject_cast<QTextEdit *>(w)))
            fields << w;
    }
    // This may be empty. Callers catch a window that showed too few fields through minFields.
    return fields;
}

QString nameOf(const QObject *o)
{
    // An unnamed button reads as its class, for example "QPushButton", so failures still say what
    // was clicked.
    return o->objectName().isEmpty() ? QString::fromUtf8(o->metaObject()->className())
                                     : o->objectName();
}

// Records every click of the buttons of the given windows.
struct ClickRecorder
{
    // Only the buttons that exist now are connected; buttons made after the recorder is built are
    // not watched.
    explicit ClickRecorder(const QList<QWidget *> &windows)
    {
        for (QWidget *window : windows)
            for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
                QObject::connect(button, &QAbstractButton::clicked, &context, [this, button] {
                    // Each entry is the name and the quoted text, for example: okButton "OK".
                    clicked << nameOf(button) + QStringLiteral(" \"") + button->text()
                                   + QStringLiteral("\"");
                });
    }
    // This is the receiver of every connection. It is destroyed with the recorder, which ends the
    // connections, so the lambdas never touch a recorder that is gone.
    QObject context;
    QStringList clicked;
};

// Each test gets a fresh controller with a new, empty document and its main window shown.
class ReturnInFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        application();
        controller = std::make_shared<MainWindowController>();
        // The controller is registered globally for code that looks it up. TearDown unregisters it
        // before releasing it.
        ControllerFunction::setMainWndController(controller);
        controller->newDocumentProject();
        controller->window()->show();
    }
    void TearDown() override
    {
        // The QPointers turn null for deleted windows. qobject_cast of null gives null, so deleted
        // windows are skipped.
        for (const QPointer<QWidget> &window : opened)
            if (auto *dialog = qobject_cast<QDialog *>(window.data());
                dialog && dialog->isVisible())
                dialog->reject();
        ControllerFunction::setMainWndController(nullptr);
        controller.reset();
    }

    // These dereference without a check; SetUp's controller and its new document supply both.
    EditingProject &project() const { return *controller->project(); }
    MenuEditViewController &editor() const { return *controller->menuEditController(); }

    // Types Return and then Enter into each text field of window; none may click a button or
    // close the window. minFields keeps the check from passing on a window that showed nothing.
    void expectReturnPressesNothing(QWidget *window, qsizetype minFields)
    {
        // An ASSERT here leaves only this helper, and the test goes on.
        ASSERT_TRUE(window);
        SCOPED_TRACE(nameOf(window).toStdString());
        // The window is recorded before the wait, so TearDown still closes it if the wait fails.
        opened << window;
        ASSERT_TRUE(runUntil([&] { return window->isVisible(); }));
        // Pending events of the newly shown window run before its fields are gathered.
        QCoreApplication::processEvents();
        const QList<QWidget *> fields = textFieldsOf(window);
        EXPECT_GE(fields.size(), minFields);
        // The main window is watched too, so a Return that leaks from a sheet to the main window's
        // default is caught. When window is the main window itself, its buttons are connected
        // twice; a click then records two entries, and the check still fails.
        ClickRecorder recorder({window, controller->window()});
        for (QWidget *field : fields) {
            SCOPED_TRACE(nameOf(field).toStdString());
            window->activateWindow();
            field->setFocus(Qt::TabFocusReason);
            // A spin box hands its focus to its proxy, the inner line edit, so that is the widget
            // the window reports.
            ASSERT_EQ(window->focusWidget(), field->focusProxy() ? field->focusProxy() : field);
            // Return on the main keyboard and Enter on the keypad are separate keys, and each is
            // checked.
            for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
                QTest::keyClick(field, key);
                QCoreApplication::processEvents();
                EXPECT_TRUE(recorder.clicked.isEmpty())
                    << "key " << int(key) << " clicked "
                    << recorder.clicked.join(", ").toStdString();
                EXPECT_TRUE(window->isVisible()) << "key " << int(key);
                // Clearing the clicks keeps a click from one key from being reported again against
                // the next key.
                recorder.clicked.clear();
                // Once the window has closed, its other fields can no longer be reached.
                if (!window->isVisible())
                    return;
            }
        }
    }

    // A non-void function cannot use ASSERT, so failures are EXPECTs and the result is null.
    // Callers assert on that null.
    MediaDataRef importClip()
    {
        const QString made = fixtures::MediaFixtures::shared().h264AacMp4(6);
        EXPECT_FALSE(made.isEmpty());
        // The clip is copied into the fixture's own folder, which is removed with the fixture.
        const QString path = folder.filePath(QStringLiteral("Harbour.mp4"));
        EXPECT_TRUE(QFile::copy(made, path));
        SourceViewController *list = controller->sourceController();
        EXPECT_TRUE(list->importFiles({path}));
        EXPECT_TRUE(runUntil([&] { return !list->isImporting(); }));
        const auto titles = project().titles();
        if (titles.isEmpty() || titles.first()->mediaArray().isEmpty())
            return nullptr;
        return titles.first()->mediaArray().first();
    }

    void closeAll()
    {
        for (const QPointer<QWidget> &window : opened)
            if (auto *dialog = qobject_cast<QDialog *>(window.data());
                dialog && dialog->isVisible())
                dialog->reject();
        // What each close handed to the next turn (its finished answers) has run before the next
        // window opens.
        ASSERT_TRUE(runUntilPostedCallsHaveRun());
    }

    // The file lists queued on panels.panel are the choices handed back when the program asks for
    // files, as at the music and warning imports.
    ScopedPanels panels;
    QTemporaryDir folder;
    std::shared_ptr<MainWindowController> controller;
    QList<QPointer<QWidget>> opened;
};

TEST_F(ReturnInFields, PageSheetsAndTheMainWindowPressNothing)
{
    const auto click = [](QWidget *window, const char *name) {
        auto *button = window->findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    };
    // The main window of a new, empty document may show no text fields, so zero is allowed.
    expectReturnPressesNothing(controller->window(), 0);

    editor().showSettingWindowAction();
    QDialog *settings = editor().settingController()->window();
    expectReturnPressesNothing(settings, 0);
    // This segment shows the settings sheet's text field, which is why at least one is then
    // required.
    click(settings, "segment1");
    expectReturnPressesNothing(settings, 1);
    closeAll();

    // The music sheet's trim field used to run Apply, which with the use box off removed the
    // page's music.
    editor().openBackgroundMusicWindow();
    QDialog *music = editor().musicEditController()->window();
    // The same six-second fixture serves as the music file that chooseMusicButton then asks for.
    panels.panel->files << QStringList{fixtures::MediaFixtures::shared().h264AacMp4(6)};
    click(music, "chooseMusicButton");
    // The music fields appear only once the chosen file has loaded, so the test waits for three
    // before typing.
    ASSERT_TRUE(runUntil([&] {
        const auto fields = textFieldsOf(music);
        return fields.size() >= 3;
    }));
    expectReturnPressesNothing(music, 3);
    closeAll();

    editor().openBackgroundPictureWindow();
    QDialog *pictures = editor().pictureEditController()->window();
    expectReturnPressesNothing(pictures, 0);
    // Picture mode one shows the two fields the following check requires.
    click(pictures, "pictureMode1");
    expectReturnPressesNothing(pictures, 2);
    closeAll();

    editor().showWarningVideoWindow();
    WarningViewWindowController &warning = *editor().warningVideoController();
    panels.panel->files << QStringList{fixtures::MediaFixtures::shared().h264AacMp4(6)};
    click(warning.window(), "importButton");
    // The warning sheet's fields are checked only after its import has finished.
    ASSERT_TRUE(runUntil([&] { return !warning.isImporting(); }));
    expectReturnPressesNothing(warning.window(), 3);
    closeAll();

    controller->qualityController()->chooseCustomQualityAction();
    expectReturnPressesNothing(controller->customQualityWnd(), 1);
    closeAll();
}

TEST_F(ReturnInFields, ItemWindowsPressNothing)
{
    ButtonEditWindowController &buttons = *editor().buttonEditController();
    TitleTextEditWindowController &titles = *editor().titleTextEditController();
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);

    DVDMenuItemRef button;
    // The loop keeps the last play button of the page.
    for (const DVDMenuItemRef &item : editor().menuPage()->items())
        if (item && DVDMenuItemExtention::isPlayButtonItem(*item))
            button = item;
    ASSERT_TRUE(button);
    editor().setSelectedItemArray({button});
    // The button's attributes are loaded before the window is shown and laid out, so its fields
    // exist when they are gathered.
    buttons.updateButtonAttributes(MessageBoxAlerts::presenter());
    buttons.window()->show();
    buttons.layoutButtonView();
    expectReturnPressesNothing(buttons.window(), 1);
    closeAll();

    const auto titleItems = DVDMenuExtention::titleItems(*editor().menuPage());
    ASSERT_FALSE(titleItems.isEmpty());
    editor().setSelectedItemArray({titleItems.first()});
    titles.updateWndSettingWhenEditTitleMedia(MessageBoxAlerts::presenter());
    titles.window()->show();
    titles.layoutFrameView();
    expectReturnPressesNothing(titles.window(), 1);
    closeAll();

    // The new text button is appended to the page, so items().last() is the button just added.
    controller->menuAction(QStringLiteral("AddTextButtonMAction:"))->trigger();
    editor().setSelectedItemArray({editor().menuPage()->items().last()});
    titles.updateStaticTextEditWindow(MessageBoxAlerts::presenter());
    titles.textEditWindow()->show();
    expectReturnPressesNothing(titles.textEditWindow(), 1);
    closeAll();
}

TEST_F(ReturnInFields, ClipWindowsPressNothingAndTheEditorKeepsPlaying)
{
    const MediaDataRef clip = importClip();
    ASSERT_TRUE(clip);

    // The video editor played on open and Return in the volume, crop or trim fields paused it
    // through Play/Pause, its first button.
    COMVideoEditorWindowController *video = controller->com_videoEditController();
    video->updateWindowWithMedia(clip);
    // The check starts only once playback runs, so the isPlay check after typing shows that no
    // Return paused it.
    ASSERT_TRUE(runUntil([&] { return video->player()->isPlay(); }));
    expectReturnPressesNothing(video, 3);
    EXPECT_TRUE(video->player()->isPlay());
    // The second segment of the right-hand panel shows two more fields.
    video->rightEditSegment()->setCurrentIndex(1);
    expectReturnPressesNothing(video, 2);
    EXPECT_TRUE(video->player()->isPlay());
    video->doneVideoEdit();
    // doneVideoEdit closes the editor asynchronously, hence the wait.
    ASSERT_TRUE(runUntil([&] { return !video->isVisible(); }));

    // The burn sheet opens as the Burn command opens it.
    controller->burnSettingsController()->p_doExportFunction();
    expectReturnPressesNothing(controller->burnSettingWindow(), 1);
    closeAll();

    ChapterEditorWindowController *chapters = controller->chapterEditController();
    chapters->updateChapterWindowWithMedia(
        clip, controller->project(), MessageBoxAlerts::presenter());
    ASSERT_TRUE(chapters->isOpen());
    // A marker's tile holds a time field.
    chapters->pause();
    chapters->seek(3000000);
    // The marker goes where the timeline's playhead is: where the seek's frame put it.
    ASSERT_TRUE(runUntilFrameShown(*chapters->player()));
    // The new marker's tile holds the time field that the next check requires.
    chapters->addMarkButtonAction();
    expectReturnPressesNothing(chapters->window(), 1);
    chapters->autoAddChaptersButtonAction();
    auto *every = chapters->autoAddChapterWindow()->findChild<QComboBox *>("autoAddPopBtn");
    ASSERT_TRUE(every);
    // setCurrentIndex does not emit activated, which reports a person's choice only. The signal is
    // emitted by hand so that the window reacts as if the last entry were chosen.
    every->setCurrentIndex(every->count() - 1);
    emit every->activated(every->count() - 1);
    expectReturnPressesNothing(chapters->autoAddChapterWindow(), 1);
    closeAll();
}

TEST_F(ReturnInFields, AnExplicitDefaultAnswersReturnOutsideTheTextFields)
{
    controller->qualityController()->chooseCustomQualityAction();
    CustomQualityWindow *sheet = controller->customQualityWnd();
    opened << sheet;
    ASSERT_TRUE(runUntil([&] { return sheet->isVisible(); }));
    QSlider *slider = sheet->findChild<QSlider *>();
    ASSERT_TRUE(slider);
    QPushButton *ok = nullptr;
    // The loop keeps the last button marked as default.
    for (QPushButton *button : sheet->findChildren<QPushButton *>())
        if (button->isDefault())
            ok = button;
    ASSERT_TRUE(ok) << "the sheet keeps its explicit default";
    bool pressed = false;
    QObject::connect(ok, &QPushButton::clicked, ok, [&] { pressed = true; });
    sheet->activateWindow();
    slider->setFocus(Qt::TabFocusReason);
    // A slider is not a text field, so Return reaches the sheet's default button. pressed is
    // checked without running the event loop, so the click must happen within the key's own
    // delivery.
    QTest::keyClick(slider, Qt::Key_Return);
    EXPECT_TRUE(pressed);
}

} // namespace
