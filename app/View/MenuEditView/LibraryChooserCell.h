#pragma once

// What the three library chooser cells share (the button, frame and background cells of the
// element and page dialogs): a picture fitted with its proportions inside the bounds less 10
// points, a yellow mark when the cell's entry is the one in use, and a click that hands the entry
// on. Whether a cell is marked is asked anew at every paint, so a cell keeps no state besides its
// picture and its entry; each member answers the two questions below. Main thread only.

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QWidget>

class LibraryChooserCell : public QWidget
{
    Q_OBJECT
public:
    // Where the picture may go: the bounds inset by 10 on every side.
    static QRectF imageRectIn(const QRectF &bounds);
    // The picture of pictureSize fitted inside imageRectIn(bounds), centred, proportions kept;
    // empty for a picture without area.
    static QRectF pictureTarget(QSizeF pictureSize, const QRectF &bounds);
    // The selection mark: the bounds inset by 3, drawn with corner radii of 5.
    static QRectF markRectIn(const QRectF &bounds);

    explicit LibraryChooserCell(QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QRectF imageRect() const { return imageRectIn(QRectF(rect())); }

protected:
    // Whether this cell's entry is the one in use, from the model or the dialog.
    virtual bool isSelectedCell() const = 0;
    // Any press: the member applies its entry or hands it to its dialog (no drag, no count).
    virtual void cellClicked() = 0;

    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QImage m_image;
};
