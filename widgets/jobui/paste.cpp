/*
 * Works out the label of a paste action and whether it can be used. The label follows from the
 * data alone, so three URLs over a read-only folder still read "Paste 3 Items", but disabled.
 */
#include "paste.h"

#include "pastejob_p.h"
#include "vexawidgetsdebug_p.h"
#include "vfileitem.h"
#include "vi18n.h"
#include "vurlmimedata.h"

#include <QFileInfo>
#include <QMimeData>

namespace Vexa {
QString pasteActionText(const QMimeData *mimeData, bool *enable, const VFileItem &destItem)
{
    bool canPaste = false;
    QString text;
    if (!mimeData) {
        qCWarning(widgetsLogCategory) << "QApplication::clipboard()->mimeData() is 0!";
        text = i18nc("@action:inmenu", "Paste");
    } else {
        const QList<QUrl> urls = VUrlMimeData::urlsFromMimeData(mimeData);
        // URLs are checked first, so data that offers just URLs counts as pasteable as well.
        if (!urls.isEmpty() || canPasteMimeData(mimeData)) {
            canPaste = !destItem.isNull() && !destItem.url().isEmpty() && destItem.isWritable();
            if (urls.count() == 1 && urls.first().isLocalFile()) {
                // QFileInfo follows symbolic links, so a link to a folder reads as a folder; a
                // path that no longer exists reads as a file.
                const bool isDir = QFileInfo(urls.first().toLocalFile()).isDir();
                text = isDir ? i18nc("@action:inmenu", "Paste One Folder") : i18nc("@action:inmenu", "Paste One File");
            } else if (!urls.isEmpty()) {
                text = i18ncp("@action:inmenu", "Paste One Item", "Paste %1 Items", urls.count());
            } else {
                text = i18nc("@action:inmenu", "Paste Clipboard Contents…");
            }
        } else {
            text = i18nc("@action:inmenu", "Paste");
        }
    }
    // Callers that want just the text may pass null.
    if (enable) {
        *enable = canPaste;
    }
    return text;
}
} // namespace Vexa
