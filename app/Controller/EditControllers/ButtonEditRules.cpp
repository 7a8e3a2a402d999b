/*
 * Pure functions behind the button dialog: a name's ending gives a library picture's kind, the
 * item's kind gives a new face's text, and each mode check box maps to a mode plus flags the
 * dialog then applies.
 */
#include "app/Controller/EditControllers/ButtonEditRules.h"

#include "app/AppExtention/DVDMenuItemExtention.h"

namespace ButtonEditRules {

int buttonType(const QString &name)
{
    // The endings are tried in turn and the first match wins, so "x-pre" gives 1 and "x-play"
    // gives 2.
    if (name.endsWith(QLatin1String("-pre")))
        return 1;
    if (name.endsWith(QLatin1String("-play")))
        return 2;
    if (name.endsWith(QLatin1String("-next")))
        return 3;
    return 0;
}

QString defaultFaceText(const DVDMenuItem &item)
{
    if (DVDMenuItemExtention::isPlayButtonItem(item))
        return QStringLiteral("Play");
    if (DVDMenuItemExtention::isPreButtonItem(item))
        return QStringLiteral("Previous");
    return QStringLiteral("Next");
}

ModeChange textBoxChanged(bool on)
{
    ModeChange change;
    change.useText = on;
    change.mode = on ? kModeText : kModeLibrary;
    // Only turning text on remembers the frame; turning it off leaves the flag false, which tells
    // the dialog to restore the remembered frame.
    change.rememberFrame = on;
    return change;
}

ModeChange localImageBoxChanged(bool on)
{
    ModeChange change;
    change.useLocalImage = on;
    change.mode = on ? kModeLocalImage : kModeLibrary;
    return change;
}

} // namespace ButtonEditRules
