/*
 * Lays out the chapter editor's tiles in a column sized to the scroll area's viewport.
 * adjustSelfFrame sizes the column from the count of shown markers. reloadView reuses or makes one
 * tile per marker in the editor's markerItemViewArray and places it by row. A viewport resize that
 * changes the width reruns reloadView.
 */
#include "app/chaptereditor/View/ChapterTableView.h"

#include "app/chaptereditor/ChapterEditorViewHost.h"
#include "app/chaptereditor/View/ChapterSingleView.h"
#include "app/chaptereditor/View/ChapterTileLayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>

ChapterTableView::ChapterTableView(QScrollArea *scrollArea)
    : QWidget(nullptr)
    , m_scrollArea(scrollArea)
{
    setObjectName(QStringLiteral("chapterTableView"));
    setFocusPolicy(Qt::ClickFocus);
    // Watching the viewport lets a width change re-lay the tiles; without a scroll area the column
    // never reloads on its own.
    if (m_scrollArea)
        m_scrollArea->viewport()->installEventFilter(this);
}

bool ChapterTableView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && m_scrollArea && watched == m_scrollArea->viewport()
        && width() != m_scrollArea->viewport()->width())
        reloadView();
    return QWidget::eventFilter(watched, event);
}

void ChapterTableView::adjustSelfFrame()
{
    ChapterEditorViewHost *editor = m_host;
    const qsizetype count = editor ? editor->markerArrayForDraw().size() : 0;
    const QSize viewport = m_scrollArea ? m_scrollArea->viewport()->size() : size();
    // Without a scroll area the column's own size is the base.
    resize(viewport.width(),
           int(ChapterTileLayout::columnHeight(double(viewport.height()), count)));
}

void ChapterTableView::reloadView()
{
    adjustSelfFrame();
    ChapterEditorViewHost *editor = m_host;
    if (!editor)
        return;
    QList<ChapterSingleView *> &tiles = editor->markerItemViewArray();
    const MarkerItemList markers = editor->markerArrayForDraw();
    for (qsizetype i = 0; i < markers.size(); ++i) {
        ChapterSingleView *tile = nullptr;
        for (ChapterSingleView *each : tiles) {
            // Tiles are matched by marker pointer, so a moved marker keeps its tile and its field.
            // A tile whose marker is no longer shown is neither moved nor hidden here.
            if (each->marker() == markers[i]) {
                tile = each;
                break;
            }
        }
        if (!tile) {
            tile = new ChapterSingleView();
            tile->setHost(m_host);
            tiles.append(tile);
        }
        // A tile made elsewhere without a parent is adopted; a tile that already has a parent
        // stays there.
        if (!tile->parentWidget())
            tile->setParent(this);
        tile->setMarker(markers[i]);
        tile->setGeometry(ChapterTileLayout::tileFrame(i, width()).toRect());
        tile->show();
        // Reused tiles are refreshed too, because a marker's row and chapter number may have
        // changed.
        tile->initAllControl();
    }
    update();
}

void ChapterTableView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgbF(0.15f, 0.15f, 0.15f));
}

void ChapterTableView::mousePressEvent(QMouseEvent *event)
{
    // Taking focus moves it out of a tile's time field, whose editingFinished then applies any
    // typed time.
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
