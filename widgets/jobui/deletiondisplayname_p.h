#ifndef VEXA_TRASHDISPLAYNAME_P_H
#define VEXA_TRASHDISPLAYNAME_P_H

#include "vexawidgets_export.h"

#include <QList>
#include <QStringList>
#include <QUrl>

namespace Vexa {
/**
 * How an item to be deleted is named to the user: a trash item by its
 * decoded path without the "/<number>-" the trash puts in front of its
 * top-level entries, anything else by its display string (the local path
 * where there is one). The prefix needs at least one digit, so that a
 * name like "/-x.txt" is left as it is.
 */
VEXAWIDGETS_EXPORT QString deletionDisplayName(const QUrl &url);
VEXAWIDGETS_EXPORT QStringList deletionDisplayNames(const QList<QUrl> &urls);
} // namespace Vexa

#endif
