/*
    Locating helper programs relative to the installed libraries.
*/
#ifndef VLIBEXEC_H
#define VLIBEXEC_H

#include "vcoreaddons_export.h"

#include <QString>
#include <QStringList>

namespace VLibexec {
/**
 * The folder of the shared object (library, plug-in or program) that holds
 * @p address, joined with "../" and @p relativePath: "libexec/vx6" for a
 * library in /opt/x/lib gives "/opt/x/libexec/vx6". Empty when the address
 * belongs to no loaded object.
 */
VCOREADDONS_EXPORT QString pathFromAddress(const QString &relativePath, void *address);

/**
 * The folders in which to look for helpers of @p path, best first and
 * without duplicates: the cleaned path and, when symbolic links lead
 * elsewhere, its resolved form. A relative path is taken relative to the
 * parent of the application's folder (as "libexec/vx6" next to "bin").
 */
VCOREADDONS_EXPORT QStringList pathCandidates(const QString &path);
} // namespace VLibexec

#endif
