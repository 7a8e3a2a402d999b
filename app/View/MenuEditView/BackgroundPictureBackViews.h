#pragma once

// The background sheet's two backdrops: grey 0.15 with a dark and a lighter line at the bottom
// edge (top bar) or at the top edge (bottom bar). They only draw. Main thread only.

#include <QWidget>

class BackgroundPictureTopBackView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class BackgroundPictureBottomBackView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *event) override;
};
