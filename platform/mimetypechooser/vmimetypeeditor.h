/*
    Starting the editor of a file type.
*/
#ifndef VMIMETYPEEDITOR_H
#define VMIMETYPEEDITOR_H

#include "vmimetypechooser_export.h"

#include <QString>

QT_BEGIN_NAMESPACE
class QWidget;
QT_END_NAMESPACE

namespace VMimeTypeEditor {
/**
 * Shows, without blocking, what the MIME database holds for @p mimeType (a
 * type name, or a file-name pattern such as "*.txt"): its name, comment and
 * patterns. The window is deleted when closed and returned for callers
 * that want to follow it.
 */
VMIMETYPECHOOSER_EXPORT QWidget *editMimeType(const QString &mimeType, QWidget *widget);
} // namespace VMimeTypeEditor

#endif
