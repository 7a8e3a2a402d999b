#pragma once

// What an alert says, as data: the string-table key of its message and the values of the
// message's placeholders, the same for its informative line, and the diagnostic reason (a file
// name, a tool's error) that the user may open as the alert's details and that goes to the log.
// Controllers build one and show it; nothing localizes a text twice, because only text() and
// informativeText() look the keys up.
//
// A plain value: any thread may build one; the strings are read from the process table.

#include <QString>
#include <QStringList>

struct AlertMessage
{
    QString key;
    QStringList arguments;
    QString informativeKey;
    QStringList informativeArguments;
    QString reason;
    // Names the alert is about (clips, titles, files), shown one a line between the message and
    // the informative line: the first ten, then "and N more", so the alert fits on a screen for
    // any count.
    QStringList names = {};

    bool isEmpty() const { return key.isEmpty(); }
    // The message, looked up and filled; empty for an empty alert.
    QString text() const;
    // The names (as namesText() gives them) and the informative line, looked up and filled, a blank
    // line between them; empty without names and without an informative key.
    QString informativeText() const;
    // The first ten names one a line, then "and N more" for the rest; empty without names. A name
    // is shown as shownName gives it.
    static QString namesText(const QStringList &names);
    // name, or for one longer than 120 characters (a damaged package's) its start and end around
    // an ellipsis, so that one name cannot fill the screen or the log.
    static QString shownName(const QString &name);
    // Writes the alert and its reason to the shell's log at warning level.
    void log() const;
};
