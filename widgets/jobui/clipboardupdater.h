/*
    Keeps the URLs on the clipboard in step with what a job moved or deleted.
*/
#ifndef VEXA_CLIPBOARDUPDATER_H
#define VEXA_CLIPBOARDUPDATER_H

#include "jobuidelegateextension.h"
#include "vexawidgets_export.h"

#include <QHash>
#include <QObject>
#include <QUrl>

class VJob;

namespace Vexa {
class Job;

/**
 * A child of the job it watches; acts once, when the job succeeds. The new
 * clipboard content holds the URL list only: other formats of the previous
 * content (such as a cut mark) are not kept.
 */
class VEXAWIDGETS_EXPORT ClipboardUpdater : public QObject
{
    Q_OBJECT

public:
    ClipboardUpdater(Job *job, JobUiDelegateExtension::ClipboardUpdaterMode mode);
    ~ClipboardUpdater() override;

    /// Replaces the first @p oldUrl on the clipboard by @p newUrl.
    static void update(const QUrl &oldUrl, const QUrl &newUrl);

    /// Removes every occurrence of @p urls from the clipboard, as a deletion job's updater does.
    static void remove(const QList<QUrl> &urls);

private Q_SLOTS:
    void slotResult(VJob *job);

private:
    JobUiDelegateExtension::ClipboardUpdaterMode m_mode;
    /// Where a copy job said each of its sources went; a move "as" or a renamed conflict ends elsewhere than below the destination.
    QHash<QUrl, QUrl> m_reported;
};
} // namespace Vexa

#endif
