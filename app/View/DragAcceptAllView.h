#pragma once

// A plain view that takes any drop of files and does nothing with them but name each one in the
// log ("get <path>"): a landing place that never refuses a drag of files, for windows that must
// not show the refusing cursor over their empty parts. It holds no state and draws nothing of its
// own. Main thread.

#include <QWidget>

class DragAcceptAllView : public QWidget
{
    Q_OBJECT
public:
    explicit DragAcceptAllView(QWidget *parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
};
