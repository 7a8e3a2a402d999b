/*
 * Accepts, as a copy, every drag that carries URLs at each of its three stages, and on drop writes
 * one log line per URL. Drags with no mime data or no URLs return without being accepted. Enter,
 * move and drop all run the same check, so a drag gets the same answer at each stage.
 */
#include "app/View/DragAcceptAllView.h"

#include "app/AppExtention/Function/AppLog.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// Only drags of files reach the view's answers; others pass as over any view that takes none.
bool carriesFiles(const QMimeData *mime)
{
    return mime && mime->hasUrls();
}

} // namespace

DragAcceptAllView::DragAcceptAllView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DragAcceptAllView"));
    setAcceptDrops(true);
}

void DragAcceptAllView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!carriesFiles(event->mimeData()))
        return;
    // Copy is the action shown and reported to the drag's source, so the source keeps its files.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Each move event repeats the answer given on enter.
void DragAcceptAllView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!carriesFiles(event->mimeData()))
        return;
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DragAcceptAllView::dropEvent(QDropEvent *event)
{
    if (!carriesFiles(event->mimeData()))
        return;
    for (const QUrl &url : event->mimeData()->urls()) {
        // Local files are logged as plain paths; any other URL is logged in full.
        const QString name = url.isLocalFile() ? url.toLocalFile() : url.toString();
        qCInfo(Discwright::lcShell).noquote() << QStringLiteral("get %1").arg(name);
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}
