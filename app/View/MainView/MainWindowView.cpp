/*
 * Builds the main window once, in the constructor: first the widget tree, then the menu bar, then
 * the dark style on the listed controls. The controller gets the close and blocking notices
 * through two callbacks, and reaches the widgets and named actions through accessors. darkControls
 * is read in both the constructor and the destructor, so both style passes cover the same eight
 * widgets. The style object is owned by m_darkStyle, not by the widgets, which is why it must be
 * detached before the members are destroyed.
 */
#include "app/View/MainView/MainWindowView.h"

#include "app/AppTheme/TransparentControlStyle.h"
#include "app/View/MainView/BurnSettingWindow.h"
#include "app/View/MainView/CustomCapacityView.h"
#include "app/View/MainView/CustomQualityWindow.h"
#include "app/View/MainView/MainYEdgeView.h"
#include "app/View/MainView/MouseDownFirstResponderView.h"
#include "app/View/MenuEditView/CanvasBgView.h"
#include "app/View/MenuEditView/MenuEditBgView.h"
#include "app/View/MenuEditView/MenuMaxYBgView.h"
#include "app/View/MenuEditView/MenuMinYBgView.h"
#include "app/View/MenuEditView/NoMenuView.h"
#include "app/View/ReturnKeyGuard.h"
#include "platform/StringTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPalette>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Converts the UTF-8 key to a QString and returns its localized text; every visible title in this
// file goes through here.
QString text(const char *key)
{
    return platform::localizedString(QString::fromUtf8(key));
}

} // namespace

// Either callback may be empty; closeEvent and event test each one before calling it.
MainWindowView::MainWindowView(std::function<void()> willClose,
                               std::function<void()> blockingChanged)
    : m_willClose(std::move(willClose))
    , m_blockingChanged(std::move(blockingChanged))
{
    setObjectName(QStringLiteral("MainWindowController"));
    ReturnKeyGuard::install(this);
    setDocumentName(text("Untitled"));
    // Widgets come before the style pass, because darkControls returns member pointers that are
    // still null until buildWidgets has run.
    buildWidgets();
    buildMenus();
    // The controls on the dark bars take the image-drawn, light-on-dark look.
    m_darkStyle = std::make_unique<TransparentControlStyle>();
    // setStyle does not take ownership; the pointer stays valid for as long as m_darkStyle holds
    // it.
    for (QWidget *control : darkControls())
        control->setStyle(m_darkStyle.get());
}

MainWindowView::~MainWindowView()
{
    // The controls go with the base class, after the style: give them the application's back.
    for (QWidget *control : darkControls())
        control->setStyle(nullptr);
}

QList<QWidget *> MainWindowView::darkControls() const
{
    // These eight members, in this order; any control added here is both styled and unstyled.
    return {m_addVideoButton,
            m_addFrameButton,
            m_aspectPopButton,
            m_noMenuCheckBox,
            m_dvdModelPopButton,
            m_dvdQualityPopBtn,
            m_tipButton,
            m_burnButton};
}

void MainWindowView::setDocumentName(const QString &name)
{
    // Qt replaces the "[*]" placeholder with the modified mark only while windowModified is set,
    // e.g. "Untitled - App" or "Untitled - App*".
    setWindowTitle(QStringLiteral("%1 - %2[*]").arg(name, QApplication::applicationName()));
}

void MainWindowView::setSourceView(QWidget *view)
{
    // Index 0 with stretch 1 puts the view above the Add Video strip and gives it the spare
    // height. A second call stacks another view on top and removes none.
    m_left->insertWidget(0, view, 1);
}

void MainWindowView::closeEvent(QCloseEvent *event)
{
    // The close is always accepted and never vetoed; the controller is told after that.
    event->accept();
    if (m_willClose)
        m_willClose();
}

bool MainWindowView::event(QEvent *event)
{
    // Blocking and unblocking both trigger the same argument-free callback, so the callee has to
    // read the window's state itself.
    if ((event->type() == QEvent::WindowBlocked || event->type() == QEvent::WindowUnblocked)
        && m_blockingChanged)
        m_blockingChanged();
    // The event always goes on to the base class, so normal handling of blocking is kept.
    return QMainWindow::event(event);
}

void MainWindowView::buildWidgets()
{
    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("mainWindowCentral"));
    // The ground between the list, the editor and the bottom bar is as dark as they are, so that
    // Add Video sits on dark as the other light-on-dark controls do.
    QPalette ground = m_central->palette();
    // Dark grey 40,40,40 is filled as the central widget's background; autoFillBackground is
    // needed for the palette colour to be painted at all.
    ground.setColor(QPalette::Window, QColor(40, 40, 40));
    m_central->setPalette(ground);
    m_central->setAutoFillBackground(true);
    setCentralWidget(m_central);

    m_addVideoButton = new QPushButton(text("Add Video"), m_central);
    m_addVideoButton->setObjectName(QStringLiteral("addVideoButton"));
    m_burnButton = new QPushButton(text("Burn"), m_central);
    m_burnButton->setObjectName(QStringLiteral("burnButton"));
    // Must run after m_central exists, because the editor is its child, and before the top layout
    // below uses m_menuEditBg.
    buildMenuEditor();
    m_dvdModelPopButton = new QComboBox(m_central);
    m_dvdModelPopButton->setObjectName(QStringLiteral("dvdModelPopButton"));
    // Index 0 is DVD5 and index 1 is DVD9.
    m_dvdModelPopButton->addItems({text("DVD5"), text("DVD9")});
    // The quality menu is parented to the window and shown by the push button, so pressing the
    // button pops it up.
    m_qualityMenu = new QMenu(this);
    m_dvdQualityPopBtn = new QPushButton(m_central);
    m_dvdQualityPopBtn->setObjectName(QStringLiteral("dvdQualityPopBtn"));
    m_dvdQualityPopBtn->setMenu(m_qualityMenu);
    m_dvdQualityPopBtn->setMinimumWidth(190);
    m_capacityView = new CustomCapacityView(m_central);
    m_capacityView->setObjectName(QStringLiteral("capacityView"));
    m_capacityLabel = new QLabel(m_central);
    m_capacityLabel->setObjectName(QStringLiteral("capacityLabel"));
    // Light text on the dark bar: the base colour is all but black there.
    QPalette labelText = m_capacityLabel->palette();
    labelText.setColor(QPalette::WindowText, QColor(200, 200, 200));
    m_capacityLabel->setPalette(labelText);
    // Room for the longest label, so that it is never cut while the gauge gives way.
    m_capacityLabel->setMinimumWidth(
        m_capacityLabel->fontMetrics().horizontalAdvance(QStringLiteral("88888 MB / 8300 MB on D9"))
        + 4);
    m_tipButton = new QToolButton(m_central);
    m_tipButton->setObjectName(QStringLiteral("tipButton"));
    m_tipButton->setText(QStringLiteral("?"));
    m_tipButton->setToolTip(text("Tips"));

    // Has no parent until it is added to the top row; setSourceView later inserts into it.
    m_left = new QVBoxLayout;
    // A press beside Add Video takes the keyboard off the list and the page.
    auto *leftStrip = new MouseDownFirstResponderView(m_central);
    auto *leftButtons = new QHBoxLayout(leftStrip);
    leftButtons->setContentsMargins(0, 0, 0, 0);
    leftButtons->addWidget(m_addVideoButton);
    leftButtons->addStretch();
    m_left->addWidget(leftStrip);

    auto *top = new QHBoxLayout;
    // The list column and the editor share the top row's width in a 2:3 ratio.
    top->addLayout(m_left, 2);
    top->addWidget(m_menuEditBg, 3);

    auto *bottomBar = new MainYEdgeView(m_central);
    auto *bottom = new QHBoxLayout(bottomBar);
    bottom->addWidget(m_dvdModelPopButton);
    bottom->addWidget(m_dvdQualityPopBtn);
    // Stretch 1 makes the gauge the only bottom-bar item that takes extra width.
    bottom->addWidget(m_capacityView, 1);
    bottom->addWidget(m_capacityLabel);
    bottom->addWidget(m_tipButton);
    bottom->addSpacing(12);
    bottom->addWidget(m_burnButton);

    auto *layout = new QVBoxLayout(m_central);
    layout->addLayout(top, 1);
    layout->addWidget(bottomBar);
    // Initial size only; the user can resize the window freely.
    resize(900, 520);

    // Both dialogs are children of the window, so they are deleted with it. They stay hidden until
    // shown.
    m_customQualityWnd = new CustomQualityWindow(this);
    m_burnSettingWindow = new BurnSettingWindow(this);
}

void MainWindowView::buildMenuEditor()
{
    m_menuEditBg = new MenuEditBgView(m_central);
    // The top bar holds previous-page, add-frame, the aspect pop-up, a stretch, then the no-menu
    // box on the right.
    auto *topBar = new MenuMaxYBgView(m_menuEditBg);
    m_previousPageButton = new QToolButton(topBar);
    m_previousPageButton->setObjectName(QStringLiteral("previousPageButton"));
    m_previousPageButton->setToolTip(text("Previous Page"));
    m_previousPageButton->setAutoRaise(true);
    m_previousPageButton->setIconSize(QSize(24, 24));
    m_noMenuCheckBox = new QCheckBox(text("No Menu"), topBar);
    m_noMenuCheckBox->setObjectName(QStringLiteral("noMenuCheckBox"));
    // Light text on the dark bar.
    QPalette barText = m_noMenuCheckBox->palette();
    barText.setColor(QPalette::WindowText, QColor(220, 220, 220));
    m_noMenuCheckBox->setPalette(barText);
    m_addFrameButton = new QToolButton(topBar);
    m_addFrameButton->setObjectName(QStringLiteral("addFrameButton"));
    m_addFrameButton->setText(text("Add Frame"));
    m_addFrameButton->setToolTip(text("Add Frame"));
    m_aspectPopButton = new QComboBox(topBar);
    m_aspectPopButton->setObjectName(QStringLiteral("aspectPopButton"));
    // Index 0 is 4:3 and index 1 is 16:9, which is the order the header documents.
    m_aspectPopButton->addItems({text("4:3"), text("16:9")});
    m_aspectPopButton->setToolTip(text("Aspect Ratio"));
    auto *topLayout = new QHBoxLayout(topBar);
    topLayout->setContentsMargins(6, 3, 6, 3);
    topLayout->addWidget(m_previousPageButton);
    topLayout->addWidget(m_addFrameButton);
    topLayout->addWidget(m_aspectPopButton);
    topLayout->addStretch();
    topLayout->addWidget(m_noMenuCheckBox);

    // The cover lies over the canvas in the same cell.
    auto *canvasArea = new QWidget(m_menuEditBg);
    auto *stack = new QGridLayout(canvasArea);
    stack->setContentsMargins(0, 0, 0, 0);
    m_canvas = new CanvasBgView(canvasArea);
    m_noMenuView = new NoMenuView(canvasArea);
    // The cover starts hidden and fills the same grid cell as the canvas. It is created after the
    // canvas, so it draws over it when shown.
    m_noMenuView->hide();
    stack->addWidget(m_canvas, 0, 0);
    stack->addWidget(m_noMenuView, 0, 0);

    auto *bottomBar = new MenuMinYBgView(m_menuEditBg);
    // Only 8 pixels tall; the canvas area gets all the stretch.
    bottomBar->setFixedHeight(8);
    auto *layout = new QVBoxLayout(m_menuEditBg);
    // A 1-pixel margin on the left and bottom only.
    layout->setContentsMargins(1, 0, 0, 1);
    layout->setSpacing(0);
    layout->addWidget(topBar);
    layout->addWidget(canvasArea, 1);
    layout->addWidget(bottomBar);
}

QAction *MainWindowView::addAction(QMenu *menu,
                                   const QString &name,
                                   const QString &title,
                                   const QKeySequence &shortcut)
{
    // Creates the titled action in the menu and registers it under its name. The default empty key
    // sequence means no shortcut.
    QAction *action = menu->addAction(title);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // QHash::insert replaces the entry for a name already used; the earlier action stays in its
    // menu but menuAction no longer finds it.
    m_actions.insert(name, action);
    return action;
}

void MainWindowView::buildMenus()
{
    // menuBar() creates the bar on its first call.
    QMenuBar *bar = menuBar();
    // The application menu's About and Quit take their titles and handlers from AppDelegate.
    QMenu *application = bar->addMenu(QApplication::applicationName());
    application->setObjectName(QStringLiteral("applicationMenu"));
    // The names are only lookup keys for menuAction and menuActions.
    addAction(application, "orderFrontStandardAboutPanel:", text("About"));
    application->addSeparator();
    addAction(application, "terminate:", text("Quit"), QKeySequence::Quit);

    QMenu *file = bar->addMenu(text("File"));
    addAction(file, "newDocument:", text("New"), QKeySequence::New);
    addAction(file, "openDocument:", text("Open..."), QKeySequence::Open);
    file->addSeparator();
    addAction(file, "saveDocument:", text("Save"), QKeySequence::Save);
    addAction(file, "saveDocumentAs:", text("Save As..."), QKeySequence::SaveAs);
    addAction(file, "revertDocumentToSaved:", text("Revert to Saved"));
    file->addSeparator();
    // Ctrl+I; the other shortcuts are the platform's standard key sequences.
    addAction(file, "addVideoAction:", text("Add Video..."), QKeySequence(Qt::CTRL | Qt::Key_I));

    QMenu *edit = bar->addMenu(text("Edit"));
    addAction(edit, "delete:", text("Delete"), QKeySequence::Delete);
    addAction(edit, "openVideoChapterWindowMAction:", text("Chapters..."));
    addAction(edit, "editAction:", text("Edit Video"));
    addAction(edit, "AddTextButtonMAction:", text("Add Text"));
    addAction(edit, "backToMainMenuAction:", text("Back to Previous Menu"));
    addAction(edit, "editButtonMAction:", text("Edit"));
    addAction(edit, "createSubmenuButtonMAction:", text("Create Submenu"));

    // The page and disc dialogs.
    QMenu *menu = bar->addMenu(text("Menu"));
    menu->setObjectName(QStringLiteral("menuMenu"));
    addAction(menu, "openBackgroundPictrueButtonMAction:", text("Background..."));
    addAction(menu, "openBackgroundMusicMAction:", text("Background Music..."));
    addAction(menu, "showWarningVideoWindow:", text("Warning Video..."));
    addAction(menu, "openSettingWindowMAction:", text("Menu Settings..."));

    QMenu *help = bar->addMenu(text("Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    addAction(help, "discwrightHelp:", text("Discwright Help"), QKeySequence::HelpContents);
}
