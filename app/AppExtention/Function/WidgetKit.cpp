/*
 * Widget helpers for the main thread; those taking pointers do nothing, or return (0, 0), for
 * null.
 */
#include "app/AppExtention/Function/WidgetKit.h"

#include "app/AppExtention/Function/ControllerFunction.h"
#include "platform/MainThread.h"

#include <QAbstractButton>
#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QWidget>

namespace Discwright::WidgetKit {

QPointF eventMousePointInView(const QWidget *view)
{
    DW_ASSERT_MAIN_THREAD(return {});
    if (!view)
        return {};
    const QWidget *window = view->window();
    // The cursor is read now, not from an event, so the point is where the pointer is at the time
    // of the call.
    const QPointF inWindow = window->mapFromGlobal(QPointF(QCursor::pos()));
    return view->mapFrom(window, inWindow);
}

void setFullSubview(QWidget *view, QWidget *superview)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!view || !superview)
        return;
    // A new parent hides a widget; one that was not hidden on purpose shows again with it.
    const bool hiddenOnPurpose
        = view->isHidden() && view->testAttribute(Qt::WA_WState_ExplicitShowHide);
    view->setParent(superview);
    // rect() starts at (0, 0) in superview's own coordinates, so view covers superview exactly.
    view->setGeometry(superview->rect());
    if (!hiddenOnPurpose)
        view->show();
}

void showWindowNib(QWidget *window)
{
    DW_ASSERT_MAIN_THREAD(return );
    if (!window)
        return;
    if (!window->isVisible())
        window->show();
    window->raise();
    window->activateWindow();
}

void setImageOnButton(QAbstractButton &button, const QString &title, bool isSelected)
{
    DW_ASSERT_MAIN_THREAD(return );
    const QImage image = ControllerFunction::buttonTitleImage(
        button.size(), title, isSelected, button.devicePixelRatioF());
    button.setIcon(QIcon(QPixmap::fromImage(image)));
    // The icon size is set to the button's size so the drawn picture is shown at full size.
    button.setIconSize(button.size());
}

} // namespace Discwright::WidgetKit
