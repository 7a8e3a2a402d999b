#pragma once

// What one alert asks, as data: its look, its texts (already looked up), its buttons in the order
// they are laid out, which of them is the default (Return) and which the Cancel (Escape, and the
// answer a quit gives). A button's answer is its index in buttons; an empty title keeps its index
// but shows no button, so that callers may number their buttons default, alternate, other.
//
// A plain value: any thread may build one; it is shown on the main thread.

#include "app/AppExtention/Function/AlertMessage.h"

#include <QString>
#include <QStringList>

struct Alert
{
    enum class Style { Plain, Information, Warning, Question };
    // The answer when the alert ends without any button: closed, or dismissed by its owner.
    static constexpr int noButton = -1;

    Style style = Style::Warning;
    // The window's title; the application's name for most, empty where the platform shows none.
    QString title;
    QString messageText;
    QString informativeText;
    // What the person may unfold: the diagnostic reason.
    QString detailedText;
    QStringList buttons;
    int defaultButton = noButton;
    int cancelButton = noButton;
    // False: the default button is shown but cannot be pressed yet.
    bool defaultButtonEnabled = true;
    // The save-changes question: a quit answers it with its alternate ("Don't Save") once the
    // unsaved edits are kept, not with its Cancel.
    bool asksToSave = false;
    // The window's object name, for the log and the tests' screenshots.
    QString name;

    // An alert of a failure with one "OK": the message, its names and informative line, its
    // reason as the details.
    static Alert fromMessage(const AlertMessage &message);
    // A warning with the platform's single "OK" button.
    static Alert ok(Style style, const QString &title, const QString &message);
    // The index of the shown button titled title, or noButton.
    int buttonTitled(const QString &title) const;
    // Whether index names a button that is shown.
    bool shows(int index) const;
    // The button a quit presses: the Cancel; "Don't Save" for the save question; the only button
    // of a one-button alert; noButton otherwise (the alert is closed).
    int quitAnswer() const;
};
