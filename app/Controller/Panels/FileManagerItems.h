#pragma once

// Shows files selected in the person's file manager through the desktop's common interface on the
// session bus: the service "org.freedesktop.FileManager1" and its ShowItems call, which the common
// file managers answer (and which the bus starts one for when none runs). Main thread: the call
// waits for the file manager's answer.

#include <QStringList>

namespace FileManagerItems {

// Asks the file manager to show paths, each selected in its folder. True when a file manager took
// the request; false without a session bus, when no file manager offers the interface, or when it
// answers with an error or not within timeoutMs.
bool show(const QStringList &paths, int timeoutMs = 5000);

} // namespace FileManagerItems
