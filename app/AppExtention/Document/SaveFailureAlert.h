#pragma once

// The alert of a save that failed, with a sentence a person can act on (the disk is full, the disk
// can only be read, the folder may not be written) picked from the diagnostic the save left, which
// stays the alert's details and goes to the log.
//
// Plain functions. Any thread.

#include "app/AppExtention/Function/AlertMessage.h"

#include <QString>

namespace SaveFailureAlert {

// The system error the diagnostic names (by the system's own text of it, as the save's steps put
// it there), among those alertFor tells apart; 0 for none of them.
int systemErrorIn(const QString &reason);
// "The project could not be saved.", its informative line from systemErrorIn, and reason.
AlertMessage alertFor(const QString &reason);

} // namespace SaveFailureAlert
