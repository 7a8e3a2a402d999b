#pragma once

// What a trim bar asks of the dialog that owns it: the trim it shows, and the seeks and handle
// moves it passes on. The music bar also asks whether there is music, its whole length and
// whether presses count. The owning dialog implements it. Main thread only.

#include <QtGlobal>

class TrimBarDelegate
{
public:
    virtual ~TrimBarDelegate() = default;

    virtual qint64 trimStart() const = 0;
    virtual qint64 trimStop() const = 0;
    // Clamp, store and (for the music) seek.
    virtual void setTrimStart(qint64 t) = 0;
    virtual void setTrimStop(qint64 t) = 0;
    virtual void seek(qint64 t) = 0;
    // There is a file to trim; its whole length (engine time); presses on the bar count.
    virtual bool hasMusicData() const { return true; }
    virtual qint64 fileDuration() const { return 0; }
    virtual bool useBgMusic() const { return true; }
};
