/*
 * Hosts a PreviewViewController in a dark, window-modal dialog over the main window, made from
 * either kind of disc source through one private constructor. Showing readies the player, fades
 * the dialog in and, after a delay, hides the main window. Any path that emits finished stops that
 * hide, empties the player, calls closed and brings the main window back, faded in and raised with
 * its dialogs.
 */
#include "app/PreviewWindow/PreviewWindowController.h"

#include "app/AppTheme/DialogStacking.h"
#include "app/AppTheme/TransparentControlStyle.h"
#include "app/AppTheme/WindowThemeExtention.h"
#include "platform/MainThread.h"
#include "platform/StringTable.h"

#include <QPropertyAnimation>
#include <QVBoxLayout>

namespace {

// The platform's default animation length.
constexpr int kFadeMs = 250;

// The animation is a child of the window and deletes itself when stopped, so each fade leaves no
// animation object behind.
void fadeIn(QWidget *window, double from)
{
    window->setWindowOpacity(from);
    auto *animation = new QPropertyAnimation(window, "windowOpacity", window);
    animation->setDuration(kFadeMs);
    animation->setStartValue(from);
    animation->setEndValue(1.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace

// Both public constructors wrap their source in AnySource and pass std::in_place to select the
// private constructor that does the work.
PreviewWindowController::PreviewWindowController(QWidget *mainWindow,
                                                 PreviewViewController::DiscSource discSource,
                                                 std::function<void()> closed)
    : PreviewWindowController(
        std::in_place, mainWindow, AnySource(std::move(discSource)), std::move(closed))
{}

PreviewWindowController::PreviewWindowController(
    QWidget *mainWindow,
    PreviewViewController::DiscPreparation discPreparation,
    std::function<void()> closed)
    : PreviewWindowController(
        std::in_place, mainWindow, AnySource(std::move(discPreparation)), std::move(closed))
{}

PreviewWindowController::PreviewWindowController(std::in_place_t,
                                                 QWidget *mainWindow,
                                                 AnySource source,
                                                 std::function<void()> closed)
    : QDialog(mainWindow)
    , m_mainWindow(mainWindow)
    , m_closed(std::move(closed))
{
    DW_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(platform::localizedString(QStringLiteral("Preview")));
    setWindowModality(Qt::WindowModal);
    setStyleSheet(QStringLiteral("QDialog#previewWindow { background: rgb(25, 25, 25); }"));
    resize(854, 540);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The generic lambda is instantiated for each alternative, so the moved source picks the
    // PreviewViewController constructor of its own type.
    m_previewController = std::visit(
        [this](auto &&discSource) {
            return new PreviewViewController(std::move(discSource), this);
        },
        std::move(source));
    layout->addWidget(m_previewController->view());

    // The controls share the dark, image-drawn look; the title bar asks for its dark variant.
    m_style = std::make_unique<TransparentControlStyle>();
    // Only the widgets present now get this style; a widget added later keeps the application's.
    const auto styled = findChildren<QWidget *>();
    for (QWidget *child : styled)
        child->setStyle(m_style.get());
    WindowThemeExtention::changeTitleBarTheme(this);

    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kHideMainWindowDelayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, [this] { showPreviewWindowWithAnimatorDelay(); });
    connect(this, &QDialog::finished, this, [this] { windowWillClose(); });
}

PreviewWindowController::~PreviewWindowController()
{
    m_hideTimer.stop();
    // The children go with the base class, after the style: give them the application's back.
    const auto styled = findChildren<QWidget *>();
    for (QWidget *child : styled)
        child->setStyle(nullptr);
}

void PreviewWindowController::showPreviewWindowWithAnimator()
{
    DW_ASSERT_MAIN_THREAD(return );
    // The disc is asked for before the dialog shows; a disc from the disc maker starts playing
    // once it arrives.
    m_previewController->readyToPlay();
    fadeIn(this, 0.3);
    open();
    raise();
    activateWindow();
    // The main window is hidden only after kHideMainWindowDelayMs, with the preview already over
    // it.
    m_hideTimer.start();
}

void PreviewWindowController::showPreviewWindowWithAnimatorDelay()
{
    if (m_mainWindow)
        m_mainWindow->hide();
}

void PreviewWindowController::windowWillClose()
{
    // A close before the delayed hide has run must not let it take the main window away.
    m_hideTimer.stop();
    m_previewController->clearPlayer();
    if (m_closed)
        m_closed();
    closePreviewWindowWithAnimator();
}

void PreviewWindowController::closePreviewWindowWithAnimator()
{
    if (!m_mainWindow)
        return;
    // The main window is shown at 0.1 opacity and rises to full over the fade.
    fadeIn(m_mainWindow, 0.1);
    m_mainWindow->show();
    // Window stacking: the main window comes to the front with its sheets and alerts above it.
    DialogStacking::raiseWithDialogs(m_mainWindow);
    m_mainWindow->activateWindow();
}
