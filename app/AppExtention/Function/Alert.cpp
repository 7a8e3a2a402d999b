/*
 * Builds the common one-button alerts and answers questions about an Alert's buttons: which index
 * has a title, which indices are shown, and which one a quit presses. An empty title counts as no
 * button throughout, so shows() underlies buttonTitled's skip and every choice quitAnswer makes.
 */
#include "app/AppExtention/Function/Alert.h"

#include "platform/StringTable.h"

#include <QCoreApplication>

Alert Alert::fromMessage(const AlertMessage &message)
{
    Alert alert;
    alert.title = QCoreApplication::applicationName();
    alert.messageText = message.text();
    alert.informativeText = message.informativeText();
    alert.detailedText = message.reason;
    alert.buttons = {platform::localizedString(QStringLiteral("OK"))};
    alert.defaultButton = 0;
    return alert;
}

Alert Alert::ok(Style style, const QString &title, const QString &message)
{
    Alert alert;
    alert.style = style;
    alert.title = title;
    alert.messageText = message;
    alert.buttons = {platform::localizedString(QStringLiteral("OK"))};
    alert.defaultButton = 0;
    return alert;
}

int Alert::buttonTitled(const QString &title) const
{
    for (int index = 0; index < buttons.size(); ++index)
        if (!buttons.at(index).isEmpty() && buttons.at(index) == title)
            return index;
    return noButton;
}

bool Alert::shows(int index) const
{
    return index >= 0 && index < buttons.size() && !buttons.at(index).isEmpty();
}

int Alert::quitAnswer() const
{
    if (asksToSave && shows(1))
        return 1;
    if (shows(cancelButton))
        return cancelButton;
    // Example: {"Continue", "", "Cancel"} with cancelButton 2 answers 2; {"OK"} without a Cancel
    // finds index 0 alone and answers 0; two shown buttons without a Cancel answer noButton.
    int only = noButton;
    for (int index = 0; index < buttons.size(); ++index) {
        if (!shows(index))
            continue;
        if (only != noButton)
            return noButton;
        only = index;
    }
    return only;
}
