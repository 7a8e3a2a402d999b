/*
 * Keeps one process-wide registry of the application delegate and the main window controller
 * behind one mutex. Each sub-controller or dialog lookup walks from the installed controller to
 * the answer on every call. Canvas redraw requests pass through one atomic flag and one posted
 * task, and the picture helpers re-encode images through an in-memory PNG.
 */
#include "app/AppExtention/Function/ControllerFunction.h"

#include "Platterkit/model/DVDLibrary.h"
#include "app/AppExtention/Function/ApplicationImage.h"
#include "platform/Assert.h"
#include "platform/ChosenPicture.h"
#include "platform/MainThread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QThread>
#include <atomic>
#include <mutex>

namespace {

// One mutex guards both the delegate pointer and the controller pointer; each function-local
// static is built once, on first call, with thread-safe initialisation.
std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<MainWindowControllerInterface> &installedController()
{
    static std::shared_ptr<MainWindowControllerInterface> controller;
    return controller;
}

AppDelegate *&registeredDelegate()
{
    static AppDelegate *delegate = nullptr;
    return delegate;
}

std::atomic<bool> &redrawPending()
{
    static std::atomic<bool> pending{false};
    return pending;
}

// Also false when no QCoreApplication exists yet, so the main-thread lookups answer null before
// the application is built.
bool onMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// Saves to a PNG byte array in memory and decodes it again; a null input or a failed save gives a
// null image rather than the input.
QImage throughPng(const QImage &image)
{
    if (image.isNull())
        return {};
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    return QImage::fromData(png, "PNG");
}

} // namespace

void ControllerFunction::setAppDelegate(AppDelegate *delegate)
{
    std::lock_guard locker(registryLock());
    registeredDelegate() = delegate;
}

AppDelegate *ControllerFunction::appDelegate()
{
    std::lock_guard locker(registryLock());
    return registeredDelegate();
}

void ControllerFunction::setMainWndController(
    std::shared_ptr<MainWindowControllerInterface> controller)
{
    std::lock_guard locker(registryLock());
    installedController() = std::move(controller);
}

// Returns a copy of the shared pointer, so the caller keeps the controller alive even if another
// thread clears it once the lock is released.
std::shared_ptr<MainWindowControllerInterface> ControllerFunction::mainWndController()
{
    std::lock_guard locker(registryLock());
    return installedController();
}

SourceViewController *ControllerFunction::sourceController()
{
    // Off the main thread the assertion's fallback answers null before the registry is read.
    DW_ASSERT(onMainThread(), return nullptr);
    const auto main = mainWndController();
    return main ? main->sourceController() : nullptr;
}

MenuEditControllerInterface *ControllerFunction::menuEditController()
{
    DW_ASSERT(onMainThread(), return nullptr);
    const auto main = mainWndController();
    return main ? main->menuEditController() : nullptr;
}

COMVideoEditorWindowController *ControllerFunction::com_videoEditController()
{
    DW_ASSERT(onMainThread(), return nullptr);
    const auto main = mainWndController();
    return main ? main->com_videoEditController() : nullptr;
}

ChapterEditorWindowController *ControllerFunction::chapterEditController()
{
    DW_ASSERT(onMainThread(), return nullptr);
    const auto main = mainWndController();
    return main ? main->chapterEditController() : nullptr;
}

ButtonEditWindowController *ControllerFunction::buttonEditController()
{
    // Gets its thread check and its null-before-install answer from menuEditController.
    MenuEditControllerInterface *editor = menuEditController();
    return editor ? editor->buttonEditController() : nullptr;
}

BackgroundMusicWindowController *ControllerFunction::musiEditController()
{
    MenuEditControllerInterface *editor = menuEditController();
    return editor ? editor->musicEditController() : nullptr;
}

BackgroundPictureWindowController *ControllerFunction::pictureEditController()
{
    MenuEditControllerInterface *editor = menuEditController();
    return editor ? editor->pictureEditController() : nullptr;
}

TitleTextEditWindowController *ControllerFunction::titleTextEditController()
{
    MenuEditControllerInterface *editor = menuEditController();
    return editor ? editor->titleTextEditController() : nullptr;
}

SettingWindowController *ControllerFunction::settingController()
{
    MenuEditControllerInterface *editor = menuEditController();
    return editor ? editor->settingController() : nullptr;
}

void ControllerFunction::displayCanvasViewLater()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return;
    // exchange answers the previous value, so a call made while a redraw is already queued adds
    // nothing: three calls from workers before the main loop turns post one task and draw once.
    if (redrawPending().exchange(true))
        return;
    platform::postToMainThread(app, [] {
        // Cleared before drawing, so a request made during the redraw queues another one instead
        // of being lost.
        redrawPending().store(false);
        if (MenuEditControllerInterface *editor = menuEditController())
            editor->displayCanvasView();
    });
}

void ControllerFunction::updateDvdMenu()
{
    DW_ASSERT(onMainThread(), return );
    const auto main = mainWndController();
    if (!main)
        return;
    // The project rebuilds the pages and jumps and says so; its views follow. A window without a
    // project (a stand-in) has no project's pages to rebuild: only its views refresh.
    const bool told = main->updateDvdMenuThroughProject();
    // The marks are refreshed after the project's rebuild, and the gauge is recomputed by hand
    // only when the project did not take the update.
    if (MenuEditControllerInterface *editor = main->menuEditController())
        editor->updateHasSubMenuItemImage();
    if (!told)
        main->changeCapacityValue();
}

void ControllerFunction::drawTitleAtRect(
    QPainter &painter, const QRectF &rect, const QString &string, int fontSize, const QColor &color)
{
    QFont font = QGuiApplication::font();
    // Sizes of zero or below are raised to 1, since a QFont point size must be positive.
    font.setPointSize(fontSize > 0 ? fontSize : 1);
    const QFontMetricsF metrics(font);
    const QSizeF natural(metrics.horizontalAdvance(string), metrics.height());
    // Centres the measured box: a 60 x 20 string in a 100 x 40 rect starts at (rect.x + 20, rect.y
    // + 10), and a 140-wide one starts 20 left of rect.x; TextDontClip lets the overflow show.
    const QRectF place(rect.x() + (rect.width() - natural.width()) / 2,
                       rect.y() + (rect.height() - natural.height()) / 2,
                       natural.width(),
                       natural.height());
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(place, Qt::AlignCenter | Qt::TextDontClip, string);
    painter.restore();
}

QImage ControllerFunction::buttonTitleImage(QSize size,
                                            const QString &title,
                                            bool isSelected,
                                            qreal devicePixelRatio)
{
    if (size.isEmpty())
        return {};
    const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    // Pixels are size times the ratio while drawing uses points: 80 x 30 at ratio 2 gives 160 x 60
    // pixels, with the title centred in an 80 x 30 rect.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(isSelected ? QColor(Qt::black) : QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    drawTitleAtRect(painter, QRectF(QPointF(0, 0), QSizeF(size)), title, 15, Qt::white);
    return image;
}

QImage ControllerFunction::getNSImageFromPath(const QString &path)
{
    if (path.isEmpty())
        return {};
    return throughPng(platform::readChosenPicture(path, platform::PictureOrientation::AsStored));
}

QImage ControllerFunction::getNSImageFromErrNSImage(const QImage &image)
{
    return throughPng(image);
}

QImage ControllerFunction::getThumbnailFromPath(const QString &)
{
    // The path is ignored; every call answers the same named picture.
    return ApplicationImage::imageNamed(QStringLiteral("DefaultImage"));
}
