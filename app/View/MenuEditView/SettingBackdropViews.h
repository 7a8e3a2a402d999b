#pragma once

// The settings sheet's backdrops: the sheet's gradient, the control bar's edge lines, and the
// two panels that end a field's editing when an empty part of them is clicked. They only draw
// (y up, as the lines are given). Owned by the sheet's window. Main thread only.

#include <QWidget>

// A gradient from grey 0.15 at the top to 0.13 at the bottom; a click takes the keyboard.
class SettingBackgroundView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// A dark outer and a lighter inner line at the bottom and at the top edge.
class SettingControlBackView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Grey 50/255; a click takes the keyboard.
class PlayModeBgView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};

// Nothing of its own; a click takes the keyboard.
class ChooseBorderBgView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void mousePressEvent(QMouseEvent *event) override;
};
