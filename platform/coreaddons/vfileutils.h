/*
    Helpers for file names.
*/
#ifndef VFILEUTILS_H
#define VFILEUTILS_H

#include "vcoreaddons_export.h"

#include <QString>
#include <QUrl>

namespace VFileUtils {
/**
 * A name for a new item in the folder @p baseURL that differs from
 * @p oldName: "name (1).ext", "name (2).ext", ... (a number already there
 * is counted on). For a local folder the first name that is free on disk.
 */
VCOREADDONS_EXPORT QString suggestName(const QUrl &baseURL, const QString &oldName);
} // namespace VFileUtils

#endif
