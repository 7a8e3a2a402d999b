#pragma once

// The dot on a title row that tells whether a menu page plays the title: red when an item of some
// page jumps to it, green when none does, and nothing at all while the disc has no menus. The
// list tells it the state; it draws. Main thread.

#include <QWidget>

class TitleStateView : public QWidget
{
    Q_OBJECT
public:
    enum class State {
        // The disc has no menus.
        Hidden,
        OnMenu,
        NotOnMenu,
    };

    explicit TitleStateView(QWidget *parent = nullptr);

    void setState(State state);
    State state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state = State::Hidden;
};
