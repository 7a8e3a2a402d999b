#pragma once

// The slideshow list's insertion line: a green line, 3 points wide, across its bounds at
// mid-height. The list places it at the row gap a drop would land in. Main thread only.

#include <QWidget>

class BackPicLineView : public QWidget
{
    Q_OBJECT
public:
    explicit BackPicLineView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
