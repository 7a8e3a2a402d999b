#pragma once

// The settings sheet's picture of the disc's button highlight: over a backdrop (the page's
// background picture, or a stand-in) two sample buttons side by side, the left one with the
// outline ring and the fill as the sheet now sets them, labelled "Chosen", the right one plain,
// labelled "Not Chosen". It reads the look from its sheet at every paint, so the sheet only asks
// for a repaint after a change. Laid out y up (BorderPreviewLayout); the painter flips once.
// Owned by the settings sheet's window. Main thread only.

#include <QColor>
#include <QImage>
#include <QWidget>

class BorderPreviewDelegate;

class BorderPreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit BorderPreviewView(QWidget *parent = nullptr);

    // The backdrop: "TestBackImage" at first; null draws none.
    QImage backImage() const { return m_backImage; }
    void setBackImage(const QImage &image);
    // The sheet whose properties give the look; not owned.
    void setDelegate(const BorderPreviewDelegate *delegate) { m_delegate = delegate; }
    const BorderPreviewDelegate *controller() const { return m_delegate; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void drawBackImage(QPainter &painter);
    void drawTextPointY(QPainter &painter, int y, int width);

    QImage m_backImage;
    const BorderPreviewDelegate *m_delegate = nullptr;
};
