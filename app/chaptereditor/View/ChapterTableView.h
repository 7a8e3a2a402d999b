#pragma once

// The chapter editor's column of tiles, inside a scroll area: one tile per shown marker, 80 points
// high and as wide as the column, stacked from the top. It keeps no state: the markers and the
// tiles belong to the chapter editor. Main thread.

#include <QWidget>

class QScrollArea;

class ChapterEditorViewHost;

class ChapterTableView : public QWidget
{
    Q_OBJECT
public:
    // The editor the view shows and asks; the editor sets itself when it makes the view.
    void setHost(ChapterEditorViewHost *host) { m_host = host; }
    explicit ChapterTableView(QScrollArea *scrollArea);

    // Height: the scroll area's or 80 per shown marker, whichever is more; width: the scroll
    // area's.
    void adjustSelfFrame();
    // Lays the tiles out (a marker keeps its tile; a new marker gets a new one) and refreshes each.
    void reloadView();

protected:
    // The column follows the scroll area's width: the first tiles are laid out before the sheet
    // has its size.
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    ChapterEditorViewHost *m_host = nullptr;
    QScrollArea *m_scrollArea = nullptr;
};
