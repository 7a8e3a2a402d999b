#pragma once

// One row of the slideshow picture list: the picture's preview in a 90 x 70 area under a soft
// shadow, two separator lines at its bottom edge, and a blue gradient when it is the selected
// picture. A press inside its content (the bounds less 4 points at the sides and 3 at top and
// bottom) selects the picture, caches the row's look as the picture's drag image and hands the
// press to the list. Owned by the list. Main thread only.

#include "app/AppExtention/Convert/BackPictureItem.h"

#include <QWidget>

class BackPicTableView;

class MultiListImageItemView : public QWidget
{
    Q_OBJECT
public:
    MultiListImageItemView(BackPicTableView &list, QWidget *parent = nullptr);

    BackPictureItemRef data() const { return m_data; }
    void setData(const BackPictureItemRef &data) { m_data = data; }
    // In the row's own coordinates, and in the list's.
    QRectF contentRect() const;
    QRectF contentFrame() const;
    // The preview's area (y down: 20, 4 to 110, 74).
    QRectF imageRect() const;
    // The row's look cached as the picture's drag image.
    void setDraggedImage();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    BackPicTableView &m_list;
    BackPictureItemRef m_data;
};
