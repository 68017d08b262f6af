/*
    Helpers for file names.
*/
#ifndef VFILEUTILS_H
#define VFILEUTILS_H

#include "vcoreaddons_export.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace VFileUtils {
/**
 * A name for a new item in the folder @p baseURL that differs from
 * @p oldName: "name (1).ext", "name (2).ext", ... (a number already there
 * is counted on). For a local folder the first name that is free on disk.
 */
VCOREADDONS_EXPORT QString suggestName(const QUrl &baseURL, const QString &oldName);

/**
 * The files in the folders @p dirs (not their sub-folders) whose names match
 * one of the wildcard patterns @p nameFilters, as full paths. A file name
 * found in several folders is given once, from the first folder in the list.
 * The files of each folder come in name order.
 */
VCOREADDONS_EXPORT QStringList findAllUniqueFiles(const QStringList &dirs, const QStringList &nameFilters = {});
} // namespace VFileUtils

#endif
