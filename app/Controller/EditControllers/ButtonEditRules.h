#pragma once

// The button dialog's decisions: the kind of a library button picture, the default text of a
// button's face, and what each mode check box does to the mode, the tab and the item's frame.
// Plain functions; any thread.

#include <QString>
#include <QtGlobal>

class DVDMenuItem;

namespace ButtonEditRules {

// What a button shows (the record's buttonUseType) and the tab that shows it.
constexpr qint64 kModeLibrary = 0;
constexpr qint64 kModeText = 1;
constexpr qint64 kModeLocalImage = 2;

// The kind of a library button picture by the ending of its name: 1 "-pre", 2 "-play", 3
// "-next", 0 none of these (a chooser of kind 0 offers every picture).
int buttonType(const QString &name);
// The text of a new face: "Play", "Previous" or "Next" by the button's kind.
QString defaultFaceText(const DVDMenuItem &item);

// What a mode check box leads to.
struct ModeChange
{
    qint64 mode = kModeLibrary;
    bool useText = false;
    bool useLocalImage = false;
    // The item's frame before the change is remembered (text on), else the remembered frame
    // comes back.
    bool rememberFrame = false;
};
ModeChange textBoxChanged(bool on);
ModeChange localImageBoxChanged(bool on);

} // namespace ButtonEditRules
