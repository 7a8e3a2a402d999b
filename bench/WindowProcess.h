#pragma once

// What the benches that run the application's main window share: the event loop turned until a
// condition holds, the program's home kept away from the user's, the program's start, alerts
// answered as a person answers them, and a desktop that opens nothing. Main thread only.

#include <QString>
#include <QStringList>
#include <functional>

namespace bench {

// Runs the event loop until done() holds or limitMs passed; true when done() holds. The loop
// sleeps between events as the application's own does: processEvents with a time limit never
// waits, and spinning it would take a whole core from the run being measured.
bool processEventsUntil(const std::function<bool()> &done, int limitMs);
// Runs the event loop for ms.
void processEventsFor(int ms);

// Before the application starts: the program keeps its temporary root, runtime folder and
// settings in home (made when missing), away from the user's.
void keepHomeIn(const QString &home);
// keepHomeIn a fresh "window-home" folder beside path.
void keepHomeBeside(const QString &path);

// What the program does at start before its window: its names, the engine, the templates, the
// fonts and the strings, all from the build's resources.
void startAsTheProgram();

// Answers every alert that is up with its default button, as a person who reads and agrees; their
// texts go to alerts.
void answerAlerts(QStringList &alerts);

// The desktop as far as the end of a run asks it: the finished folder is shown in no file viewer.
void installQuietWorkspace();

} // namespace bench
