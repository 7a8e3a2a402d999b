// A failed save says what a person can do about it, from the system error its diagnostic names;
// the diagnostic itself stays the alert's reason.

#include "app/AppExtention/Document/SaveFailureAlert.h"

#include <cerrno>
#include <gtest/gtest.h>

namespace {

// One row per case: the diagnostic a failed save reports, the errno that systemErrorIn must find
// in it (0 when it names none), and the informative sentence alertFor must choose from that errno.
struct FailureCase
{
    const char *name;
    QString reason;
    int systemError;
    const char *informative;
};

TEST(SaveFailureAlert, EachSystemErrorGivesItsSentenceAndTheReasonStays)
{
    // Each system row ends its reason with qt_error_string of its errno, the wording a failing
    // call would give. ENOSPC and EDQUOT map to the same full-disk sentence. The last two rows
    // name no system error, and both fall back to the general advice; one of them has an empty
    // reason.
    const FailureCase cases[] = {
        {"a write onto a full disk",
         QStringLiteral("cannot write /media/usb/a.dwproj/project: ") + qt_error_string(ENOSPC),
         ENOSPC,
         "The disk is full. Make room on it, or save the project elsewhere."},
        {"a copy past the quota",
         QStringLiteral("cannot copy /a.mp4 to /b/resource/a.mp4: ") + qt_error_string(EDQUOT),
         EDQUOT,
         "The disk is full. Make room on it, or save the project elsewhere."},
        {"a disk that can only be read",
         QStringLiteral("cannot replace /cd/a.dwproj: ") + qt_error_string(EROFS),
         EROFS,
         "The disk can only be read. Save the project elsewhere."},
        {"a folder of someone else's",
         QStringLiteral("cannot write /root/a.dwproj/project: ") + qt_error_string(EACCES),
         EACCES,
         "You may not write to that folder. Save the project elsewhere."},
        {"no more files to open",
         QStringLiteral("cannot write /a.dwproj/project: ") + qt_error_string(EMFILE),
         EMFILE,
         "Too many files are open. Close other programs, or raise the limit of open files, then "
         "save again."},
        {"something else",
         QStringLiteral("the project has no disc model"),
         0,
         "Check that the folder can be written to and that the disk has room, then save again."},
        {"no reason at all",
         QString(),
         0,
         "Check that the folder can be written to and that the disk has room, then save again."},
    };
    for (const FailureCase &row : cases) {
        SCOPED_TRACE(row.name);
        // The errno is read back from the reason's text alone: the first row's reason yields
        // ENOSPC, and "the project has no disc model" yields 0.
        EXPECT_EQ(SaveFailureAlert::systemErrorIn(row.reason), row.systemError);
        const AlertMessage alert = SaveFailureAlert::alertFor(row.reason);
        // The headline is the same whatever the error; only informativeKey changes from row to
        // row.
        EXPECT_EQ(alert.key, QStringLiteral("The project could not be saved."));
        EXPECT_EQ(alert.informativeKey, QString::fromUtf8(row.informative));
        // The diagnostic is carried into the alert unchanged, an empty one included.
        EXPECT_EQ(alert.reason, row.reason);
    }
}

} // namespace
