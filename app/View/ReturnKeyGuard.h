#pragma once

// Return in a text field ends that field's edit and presses nothing. A window's push buttons keep
// only the default it gives explicitly (a sheet's Done, Apply, Start or OK): no button becomes the
// default by being the first one, and the explicit default answers Return only while the focus is
// outside the text fields. Fields of several lines keep Return as a line break.
//
// install() watches one window: a Return or Enter that a text field let through stops at the
// window, and every push button the window holds when it shows stops being auto-default. Main
// thread only.

#include <QObject>

class QWidget;

class ReturnKeyGuard : public QObject
{
    Q_OBJECT
public:
    // Once per window is enough; a second call does nothing.
    static void install(QWidget *window);
    // Whether w (or the editor it is part of) takes typed text: line edits, spin boxes, editable
    // combo boxes, text views.
    static bool isTextField(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit ReturnKeyGuard(QWidget *window);
    void demoteAutoDefaults() const;

    QWidget *m_window;
};
