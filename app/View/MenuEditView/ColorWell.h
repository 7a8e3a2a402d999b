#pragma once

// A colour well of the element dialogs: a flat button filled with its colour that opens the
// colour dialog (window-modal, answered through its signal, never waited for) and reports the
// colour chosen there. Setting the colour from code reports nothing. Main thread only.

#include <QColor>
#include <QToolButton>

class ColorWell : public QToolButton
{
    Q_OBJECT
public:
    explicit ColorWell(QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    // The person chose color in the colour dialog.
    void colorChosen(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void openColorDialog();

    QColor m_color = Qt::white;
};
