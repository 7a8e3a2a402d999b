#pragma once

// The warning video sheet's dark backdrop (grey 50/255); a click on an empty part of it ends the
// editing of a field. Owned by the sheet's window. Main thread only.

#include <QWidget>

class WarningWndBackView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
};
