/*
    Host-name lookup with a process-wide cache of recent answers.
*/
#ifndef VEXA_HOSTINFO_H
#define VEXA_HOSTINFO_H

#include "vexacore_export.h"

#include <QHostInfo>
#include <QString>

QT_BEGIN_NAMESPACE
class QObject;
QT_END_NAMESPACE

namespace Vexa {
/**
 * Name lookups shared by the whole process. Successful answers are kept for
 * five minutes (at most 100 names), so repeated connections to one server
 * cost one name-service request; the cache is emptied when the resolver
 * configuration changes.
 */
namespace HostInfo {
/**
 * Looks @p hostName up without blocking and delivers the answer to @p member
 * of @p receiver (a slot signature as made by SLOT(), taking a QHostInfo),
 * on the receiver's thread. A fresh cached answer reaches a receiver of the
 * calling thread before this returns. With a null receiver only the cache is
 * filled. While a lookup for a name runs, later callers share its answer.
 * Internal: for the worker handle.
 */
VEXACORE_EXPORT void lookupHost(const QString &hostName, QObject *receiver, const char *member);

/**
 * Looks @p hostName up and waits at most @p timeout milliseconds for the
 * answer. A literal address comes back at once as the only address, with no
 * host name. When time runs out the answer is an error
 * (QHostInfo::HostNotFound) without addresses.
 */
VEXACORE_EXPORT QHostInfo lookupHost(const QString &hostName, unsigned long timeout);

/// The fresh cached answer for @p hostName, else an answer with the error QHostInfo::HostNotFound.
VEXACORE_EXPORT QHostInfo lookupCachedHostInfoFor(const QString &hostName);

/// Keeps @p info in the cache under its host name, unless it is an error or has no host name.
VEXACORE_EXPORT void cacheLookup(const QHostInfo &info);
} // namespace HostInfo
} // namespace Vexa

#endif
