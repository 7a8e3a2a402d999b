/*
 * Turns the diagnostic a failed save left into an alert. systemErrorIn looks for the system's own
 * message text of each of eight error codes inside the diagnostic, and alertFor maps the code it
 * finds to one sentence a person can act on, keeping the whole diagnostic as the alert's reason.
 */
#include "app/AppExtention/Document/SaveFailureAlert.h"

#include <cerrno>
#include <initializer_list>

namespace SaveFailureAlert {

int systemErrorIn(const QString &reason)
{
    // The codes are tried in this order and the first whose text appears wins, so a diagnostic
    // holding both a full disk's text and a missing file's text reads as a full disk.
    for (const int code : {ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EMFILE, ENFILE, ENOENT}) {
        if (reason.contains(qt_error_string(code), Qt::CaseInsensitive))
            return code;
    }
    return 0;
}

AlertMessage alertFor(const QString &reason)
{
    AlertMessage alert;
    alert.key = QStringLiteral("The project could not be saved.");
    alert.reason = reason;
    // Codes that call for the same action share one sentence; 0, no known code, falls to the
    // general advice.
    switch (systemErrorIn(reason)) {
    case ENOSPC:
    case EDQUOT:
        alert.informativeKey
            = QStringLiteral("The disk is full. Make room on it, or save the project elsewhere.");
        break;
    case EROFS:
        alert.informativeKey
            = QStringLiteral("The disk can only be read. Save the project elsewhere.");
        break;
    case EACCES:
    case EPERM:
        alert.informativeKey
            = QStringLiteral("You may not write to that folder. Save the project elsewhere.");
        break;
    case EMFILE:
    case ENFILE:
        alert.informativeKey = QStringLiteral(
            "Too many files are open. Close other programs, or raise the limit of open files, "
            "then save again.");
        break;
    case ENOENT:
        alert.informativeKey = QStringLiteral(
            "A file or folder the save needs is gone. Check the project's folder and its clips, "
            "then save again.");
        break;
    default:
        alert.informativeKey = QStringLiteral(
            "Check that the folder can be written to and that the disk has room, then save "
            "again.");
        break;
    }
    return alert;
}

} // namespace SaveFailureAlert
