#pragma once

// A plain area of the main window that takes the keyboard when pressed: a press on it moves the
// focus off the title list and the menu page (whose selection then shows unfocused) and goes no
// further. Main thread.

#include <QWidget>

class MouseDownFirstResponderView : public QWidget
{
    Q_OBJECT
public:
    explicit MouseDownFirstResponderView(QWidget *parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
