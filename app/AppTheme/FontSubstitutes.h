#pragma once

// Fonts that the windows name but this platform does not ship, each mapped to an installed one of
// like width and style, so that a text set in it fits the place drawn for it (a wide fallback cuts
// the title list's prompt to "Pleas... / Here").
//
// Main thread, once at start-up, before the first window paints.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace FontSubstitutes {

// The named family and the installed families that stand in for it, best first.
const std::vector<std::pair<QString, QStringList>> &table();
// Registers the table with QFont, leaving alone a family the machine does have.
void install();

} // namespace FontSubstitutes
