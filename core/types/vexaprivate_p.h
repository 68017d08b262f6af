/*
    Small wrappers around process signals, symbolic links and ownership
    changes, shared by the worker handle, the worker launcher and the jobs.
*/
#ifndef VEXAPRIVATE_P_H
#define VEXAPRIVATE_P_H

#include "vexacore_export.h"
#include "vuserid.h"

#include <QString>

namespace VexaPrivate {
/// What a symbolic link points at; only systems that tell the two apart care.
enum SymlinkType
{
    GuessSymlinkType,
    FileSymlink,
    DirectorySymlink,
};

/**
 * Whether the process @p pid exists and may be signalled. Ids of 0 and below
 * (process groups, every process) and ids the system cannot hold are never
 * alive.
 */
VEXACORE_EXPORT bool isProcessAlive(qint64 pid);

/**
 * Asks the process @p pid to end (SIGTERM). Ids of 0 and below are refused,
 * since they stand for the caller's process group or for every process the
 * caller may signal; so are ids the system cannot hold, which would wrap to
 * another process.
 */
VEXACORE_EXPORT void sendTerminateSignal(qint64 pid);

/// Makes @p linkPath a symbolic link pointing at @p target; false when the link could not be made.
VEXACORE_EXPORT bool createSymlink(const QString &target, const QString &linkPath, SymlinkType type = GuessSymlinkType);

/**
 * Gives @p path (following a symbolic link) the owner @p newOwner and the group
 * @p newGroup; an invalid id leaves that one unchanged. False on failure.
 */
VEXACORE_EXPORT bool changeOwnership(const QString &path, VUserId newOwner, VGroupId newGroup);
} // namespace VexaPrivate

#endif
