/*
    Pasting clipboard contents into a folder, and what a paste action says.
*/
#ifndef VEXA_PASTE_H
#define VEXA_PASTE_H

#include "jobflags.h"
#include "vexawidgets_export.h"

#include <QString>
#include <QUrl>

QT_BEGIN_NAMESPACE
class QMimeData;
QT_END_NAMESPACE
class VFileItem;

namespace Vexa {
class PasteJob;

/**
 * Pastes @p mimeData into the folder @p destDir: URLs are copied, or moved
 * when the data is marked as cut; other data becomes a new file whose name
 * (and format, when several are offered) the user chooses. The job starts
 * by itself.
 */
VEXAWIDGETS_EXPORT PasteJob *paste(const QMimeData *mimeData, const QUrl &destDir, JobFlags flags = DefaultFlags);

/// True when @p data has text or a format that can be pasted as file contents.
VEXAWIDGETS_EXPORT bool canPasteMimeData(const QMimeData *data);

/// The text of a paste action for @p mimeData into @p destItem; @p enable tells whether to enable it.
VEXAWIDGETS_EXPORT QString pasteActionText(const QMimeData *mimeData, bool *enable, const VFileItem &destItem);

/// Marks @p mimeData as cut (the paste moves) or copied.
VEXAWIDGETS_EXPORT void setClipboardDataCut(QMimeData *mimeData, bool cut);

/// True when @p mimeData is marked as cut.
VEXAWIDGETS_EXPORT bool isClipboardDataCut(const QMimeData *mimeData);
} // namespace Vexa

#endif
