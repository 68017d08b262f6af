/*
    The last folders used for each class of file.
*/
#ifndef VRECENTDIRS_H
#define VRECENTDIRS_H

#include "vexacore_export.h"

#include <QString>
#include <QStringList>

/**
 * Up to three folders per file class, most recent first, in the group
 * "Recent Dirs" of the application's configuration. A file class ":name"
 * is kept under "name", "::name" under "::name", anything else under
 * "default".
 */
class VEXACORE_EXPORT VRecentDirs
{
public:
    /// The folders of @p fileClass; the documents folder when there are none.
    static QStringList list(const QString &fileClass);
    /// The first of list().
    static QString dir(const QString &fileClass);
    /// Puts @p directory first in the list of @p fileClass.
    static void add(const QString &fileClass, const QString &directory);
};

#endif
