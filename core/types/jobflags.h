/*
    Flags taken by the job factory functions, and the answer to a worker's
    question whether it may repeat an operation with raised privileges.
*/
#ifndef VEXA_JOBFLAGS_H
#define VEXA_JOBFLAGS_H

#include <QFlags>

namespace Vexa {
enum JobFlag
{
    DefaultFlags = 0,
    /// The job is not handed to the job tracker.
    HideProgress = 1,
    /// Resume an interrupted transfer where possible.
    ResumeTransfer = 2,
    /// An existing destination may be overwritten.
    OverwriteDestination = 4,
    /// The worker may not ask to repeat the operation with raised privileges.
    NoPrivilegeEscalation = 8,
};
Q_DECLARE_FLAGS(JobFlags, JobFlag)

enum PrivilegeStatus
{
    OperationAllowed = 1,
    OperationCanceled = 2,
    OperationNotAllowed = 3,
};
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::JobFlags)

#endif
