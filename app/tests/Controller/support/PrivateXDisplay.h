#pragma once

// A private X server (Xvfb, fixtures::PrivateXServer) for one test program, and xdotool to move the
// real pointer on it: what the offscreen platform cannot run (QDrag::exec and its drop targets, a
// file dialog typed into). Without Xvfb or xdotool the program runs offscreen and its tests skip
// themselves. Main thread.

#include <QPoint>
#include <QStringList>

namespace shell_testing {

// Registers a test environment that starts the server before the QApplication is made, runs the
// program on the xcb platform there (offscreen when it cannot) and stops the server last. Call it
// once, at namespace scope, in each program that wants one.
bool installPrivateXDisplay();
// Whether the server runs and xdotool is there.
bool havePrivateXDisplay();

// The xdotool arguments of a press at from, moves in steps to to and a release there, as a hand
// on a mouse would.
QStringList xdotoolDragScript(QPoint from, QPoint to);
// Runs xdotool with args while the event loop turns (a drag runs its own loop inside it); false
// when it failed or did not end within limitMs.
bool runXdotool(const QStringList &args, int limitMs = 20000);

} // namespace shell_testing
