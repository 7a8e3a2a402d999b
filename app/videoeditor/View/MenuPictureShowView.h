#pragma once

// The watermark tab's picture well: a dark rounded box showing the watermark picture fitted
// inside, which takes image files dropped on it. Whether a drop is welcome and where the path
// goes are the editor's (canUse, choosePath), so the view knows nothing of the editor.
// Main thread only.

#include <QImage>
#include <QWidget>
#include <functional>

class MenuPictureShowView : public QWidget
{
    Q_OBJECT
public:
    explicit MenuPictureShowView(QWidget *parent = nullptr);

    QImage showImage() const { return m_showImage; }
    void setShowImage(const QImage &image);

    // Whether a drop may be taken now (the picture watermark is on, nothing modal is up).
    void setCanUse(std::function<bool()> canUse) { m_canUse = std::move(canUse); }
    // Receives the first dropped path that loads as an image.
    void setChoosePath(std::function<void(const QString &)> choose)
    {
        m_choosePath = std::move(choose);
    }
    // The drop's work: the first of paths that loads as an image goes to the chooser; false when
    // none loads (nothing changes).
    bool takeFirstImage(const QStringList &paths);
    // The largest rectangle of picture's proportions inside target, centred across the other
    // axis; small pictures are enlarged. Empty for an empty picture or target.
    static QRectF sizeMaxInSourceRect(const QSizeF &picture, const QRectF &target);

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool canUse() const;

    QImage m_showImage;
    std::function<bool()> m_canUse;
    std::function<void(const QString &)> m_choosePath;
};
