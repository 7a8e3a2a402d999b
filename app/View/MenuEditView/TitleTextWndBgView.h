#pragma once

// The dark backdrop of the title and text dialog's panels: device grey 40/255, opaque. It takes
// no clicks of its own, so a click on it leaves a field being edited as it is. Main thread only.

#include <QWidget>

class TitleTextWndBgView : public QWidget
{
    Q_OBJECT
public:
    explicit TitleTextWndBgView(QWidget *parent = nullptr);

    static QColor backdropColor() { return QColor(40, 40, 40); }

protected:
    void paintEvent(QPaintEvent *event) override;
};
