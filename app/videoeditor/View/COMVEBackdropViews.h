#pragma once

// The seven plain backdrops the video editor sheet is built from: grey fills and 1-pixel
// separator lines, dark around the preview. A press on the right panel or the bottom bar takes
// the focus, which ends an edit in a text field. Main thread only.

#include <QWidget>

class COMVEBackdropView : public QWidget
{
    Q_OBJECT
public:
    enum class Kind {
        // Grey 0.13 with two lines down its left edge; takes the focus on a press.
        RightControlBack,
        // Grey 0.1 behind the preview.
        PlayerBack,
        // No fill; two lines along its top and two along its bottom.
        TabViewBack,
        // No fill; two lines down its left edge.
        LineGap,
        // Grey 0.15 with two lines along its top.
        ControlBack,
        // A gradient from grey 0.15 at the top to 0.13 at the bottom, one line along its top;
        // takes the focus on a press.
        BottomBack,
        // No fill; two lines along its top.
        CtrLine,
    };
    COMVEBackdropView(Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }
    bool takesFocusOnPress() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    Kind m_kind;
};

// The names the sheet's layout uses.
class COMVERightControlBackView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit COMVERightControlBackView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::RightControlBack, parent)
    {}
};

class COMVEPlayerBackView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit COMVEPlayerBackView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::PlayerBack, parent)
    {}
};

class COMVETabViewBackView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit COMVETabViewBackView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::TabViewBack, parent)
    {}
};

class VideoEditLineGapView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit VideoEditLineGapView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::LineGap, parent)
    {}
};

class COMVEControlBackView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit COMVEControlBackView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::ControlBack, parent)
    {}
};

class COMVEBottomBackView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit COMVEBottomBackView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::BottomBack, parent)
    {}
};

class VideoEditCtrLineView : public COMVEBackdropView
{
    Q_OBJECT
public:
    explicit VideoEditCtrLineView(QWidget *parent = nullptr)
        : COMVEBackdropView(Kind::CtrLine, parent)
    {}
};
