#ifndef VEXA_PASTEJOB_P_H
#define VEXA_PASTEJOB_P_H

#include "pastejob.h"
#include "statjob.h"
#include <VexaCore/private/job_p.h>

#include <QMimeData>
#include <QPointer>

namespace Vexa {
class PasteJobPrivate : public JobPrivate
{
public:
    PasteJobPrivate(const QMimeData *mimeData, const QUrl &destDir, JobFlags flags, bool clipboard)
        : m_mimeData(mimeData)
        , m_destDir(destDir)
        , m_flags(flags)
        , m_clipboard(clipboard)
    {
    }

    /// A paste job that starts on the next event-loop turn; @p clipboard tells whether the data is the clipboard's.
    static PasteJob *newJob(const QMimeData *mimeData, const QUrl &destDir, JobFlags flags, bool clipboard);

    void slotStart();
    /// Goes on with the paste once the destination is known to be a folder.
    void destinationStated(StatJob *statJob);
    void startPaste();

    QPointer<const QMimeData> m_mimeData;
    QUrl m_destDir;
    JobFlags m_flags;
    bool m_clipboard;
    /// The look at the destination that comes before anything is written.
    StatJob *m_destStat = nullptr;

    Q_DECLARE_PUBLIC(PasteJob)
};

/// The formats of @p data that can be pasted as file contents, in its order.
QStringList pastableFormats(const QMimeData *data);
} // namespace Vexa

#endif
