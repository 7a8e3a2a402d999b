#pragma once

// What a person's player and the DVD readers see on a finished disc (a DVD-Video folder or an ISO
// image): lsdvd's titles, chapters, audio streams and subpicture streams, and a walk of the first
// menu's buttons with libdvdnav, each button pressed on a fresh start of the disc and followed
// until a title plays. Plain functions on the calling thread; they start lsdvd and read the disc
// with the two libraries.

#include <QList>
#include <QString>

namespace journey {

struct DiscAudio
{
    QString langcode;
    QString format;
    int channels = 0;
};

struct DiscTitle
{
    int number = 0;
    double lengthSeconds = 0.0;
    QString format; // "PAL" or "NTSC"
    QString aspect; // "4/3" or "16/9"
    QList<double> chapterSeconds;
    QList<DiscAudio> audio;
    QStringList subpictureLanguages;
};

struct DiscListing
{
    bool ok = false;
    QString error;
    QList<DiscTitle> titles;
};

// Reads the disc with lsdvd (-v -a -c -s, as XML).
DiscListing listDisc(const QString &disc);

struct MenuWalk
{
    bool ok = false;
    QString error;
    // The buttons of the first menu the disc shows.
    int buttons = 0;
    // Per button (in button order): the title it plays, 0 when pressing it plays none (a menu
    // that never leads to a title, or the end of the disc).
    QList<int> titleOfButton;
};

// Starts the disc from its first-play program each time, waits for the first menu with buttons,
// presses one and follows the player until a title of a title set plays.
MenuWalk walkMenuButtons(const QString &disc);

} // namespace journey
