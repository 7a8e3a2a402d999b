#pragma once

// The subtitle tab's shadow pop-ups: the numbers they offer and which item shows a stored value.
// Plain values: any thread.

#include <QStringList>

namespace SubtitleLookRules {

// The item titles of the blur width pop-up (width true) or of an offset pop-up.
QStringList shadowPopTitles(bool width);

// The first item whose title reads as a number within 0.0001 of value; the first item when none
// does (the clip keeps its value).
int shadowPopIndex(const QStringList &titles, float value);

} // namespace SubtitleLookRules
