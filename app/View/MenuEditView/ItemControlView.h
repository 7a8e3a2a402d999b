#pragma once

// The bar that floats beside the one selected item of the menu canvas: an edit button and a
// sub-menu button. It is a child of the canvas (CanvasBgView) and keeps its frame in menu space
// (points, y up), placed through the canvas's menu transform and placed again when the canvas is
// resized. It draws nothing of its own; the menu editor sets its titles and listens to its
// buttons. Main thread only.

#include <QRectF>
#include <QWidget>

class CanvasBgView;
class QPushButton;

class ItemControlView : public QWidget
{
    Q_OBJECT
public:
    explicit ItemControlView(CanvasBgView *canvas);

    QPushButton *controlEditBtn() const { return m_editButton; }
    QPushButton *controlMenuBtn() const { return m_menuButton; }

    // The frame in menu space; the widget follows it through the canvas's transform.
    QRectF menuFrame() const { return m_menuFrame; }
    void setMenuFrame(const QRectF &frame);
    // The buttons' titles (already looked up) and whether the sub-menu button is offered.
    void setTitles(const QString &editTitle, const QString &subMenuTitle, bool subMenuEnabled);
    // Lays the buttons out: with the sub-menu button the edit button sits at x 3 and the sub-menu
    // button at x 116; without it the edit button sits at x 4 and the other is hidden (menu
    // points, scaled with the canvas).
    void flushButtonFrameInView();

signals:
    void editClicked();
    void subMenuClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    CanvasBgView *m_canvas = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_menuButton = nullptr;
    QRectF m_menuFrame;
    bool m_subMenuEnabled = false;
    // The labels' size when the page is shown at its own size.
    double m_basePointSize = 0;
};
