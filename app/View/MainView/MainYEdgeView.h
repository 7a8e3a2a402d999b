#pragma once

// A horizontal edge strip of the main window (the band under the title list and the menu page):
// a dark grey gradient, lighter at the top, under a black line and a grey one along its upper
// edge. It only draws. Main thread.

#include <QWidget>

class MainYEdgeView : public QWidget
{
    Q_OBJECT
public:
    explicit MainYEdgeView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
