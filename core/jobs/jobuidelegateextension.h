/*
    The user-interface services jobs use without a UI delegate of their own:
    delete confirmation and clipboard updates.
*/
#ifndef VEXA_JOBUIDELEGATEEXTENSION_H
#define VEXA_JOBUIDELEGATEEXTENSION_H

#include "vexacore_export.h"

#include <QList>
#include <QUrl>

namespace Vexa {
class ClipboardUpdater;
class Job;
class JobUiDelegateExtensionPrivate;

/**
 * Supplied by a user-interface layer through
 * setDefaultJobUiDelegateExtension(); every job starts with the extension
 * installed at its construction.
 */
class VEXACORE_EXPORT JobUiDelegateExtension
{
protected:
    JobUiDelegateExtension();

public:
    virtual ~JobUiDelegateExtension();

    enum DeletionType
    {
        Delete = 0,
        Trash = 1,
        EmptyTrash = 2,
    };

    enum ConfirmationType
    {
        /// Ask according to the user's confirmation settings.
        DefaultConfirmation = 0,
        ForceConfirmation = 1,
    };

    /// True means go ahead.
    virtual bool askDeleteConfirmation(const QList<QUrl> &urls, DeletionType deletionType, ConfirmationType confirmationType) = 0;

    enum ClipboardUpdaterMode
    {
        /// Replace the job's source URLs in the clipboard by its destinations (a move).
        UpdateContent = 0,
        /// Put the job's destinations in the clipboard.
        OverwriteContent = 1,
        /// Remove the job's URLs from the clipboard (a deletion).
        RemoveContent = 2,
    };

    /// An updater that acts when @p job succeeds; this base returns null.
    virtual ClipboardUpdater *createClipboardUpdater(Job *job, ClipboardUpdaterMode mode);

    /// A rename of @p src to @p dest succeeded; this base does nothing.
    virtual void updateUrlInClipboard(const QUrl &src, const QUrl &dest);

private:
    Q_DISABLE_COPY(JobUiDelegateExtension)
    JobUiDelegateExtensionPrivate *const d = nullptr;
};

/// The extension given to every new job; null until a user-interface layer installs one.
VEXACORE_EXPORT JobUiDelegateExtension *defaultJobUiDelegateExtension();
/// Installs @p extension (not owned) for jobs created from now on.
VEXACORE_EXPORT void setDefaultJobUiDelegateExtension(JobUiDelegateExtension *extension);
} // namespace Vexa

#endif
