#pragma once

// The common kit's helpers that reach widgets: where the pointer is in a view, a view laid over
// the whole of another, a window brought up, a button showing a drawn title. Their code is built
// into the program's widget library, not the widget-free one beside it, so only the program and
// its tests call them (through CommonFunction and ControllerFunction). Main thread.

#include <QPointF>
#include <QString>

class QAbstractButton;
class QWidget;

namespace Discwright::WidgetKit {

// Where the pointer is now, in view's own coordinates: the screen point taken to view's window,
// then from the window to view. (0, 0) for no view.
QPointF eventMousePointInView(const QWidget *view);
// view becomes a child of superview covering its whole rectangle; it shows with superview unless
// it was hidden on purpose. It keeps that rectangle until someone moves it (no layout).
void setFullSubview(QWidget *view, QWidget *superview);
// Brings window up as the active window: shown when it is not visible yet, then raised and
// activated. There is no window state to keep from being restored here.
void showWindowNib(QWidget *window);
// button shows, as its whole picture, a picture of its own size: black when selected, grey when
// not, with title in white at 15 points in the middle (ControllerFunction::buttonTitleImage).
void setImageOnButton(QAbstractButton &button, const QString &title, bool isSelected);

} // namespace Discwright::WidgetKit
