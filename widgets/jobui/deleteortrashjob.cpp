/*
 * Asks for confirmation, then runs a single trash, delete or empty-trash job as a subjob and
 * passes its outcome on. start() puts the question through askDeletion; the answer reaches
 * onDeleteConfirmed, which ends the job with an error or adds the subjob. slotResult then
 * finishes, or changes m_deletionType and calls start() again when the trash reports an item as
 * too large. m_question follows the open question so that a restart, a kill or the destructor can
 * withdraw it.
 */
#include "deleteortrashjob.h"

#include "copyjob.h"
#include "deletejob.h"
#include "deletionconfirmation_p.h"
#include "emptytrashjob.h"
#include "errorcode.h"
#include "fileundomanager.h"
#include "jobuihandlers_p.h"
#include "vjobuidelegate.h"
#include "vjobwidgets.h"
#include <VexaGui/private/finduidelegatechild_p.h>

#include <QPointer>
#include <QWidget>

namespace Vexa {
class DeleteOrTrashJobPrivate
{
public:
    explicit DeleteOrTrashJobPrivate(DeleteOrTrashJob *qq)
        : q(qq)
    {
    }

    void onDeleteConfirmed(bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parentWidget);

    DeleteOrTrashJob *const q;
    // What the question is about; the subjob works on the URLs that come back with the answer.
    QList<QUrl> m_urls;
    AskUserActionInterface::DeletionType m_deletionType = AskUserActionInterface::Delete;
    AskUserActionInterface::ConfirmationType m_confirm = AskUserActionInterface::DefaultConfirmation;
    // Guarded, because the window may be destroyed while the job waits for an answer.
    QPointer<QWidget> m_parentWindow;
    /// The open question, null while none is.
    QPointer<QObject> m_question;
};

DeleteOrTrashJob::DeleteOrTrashJob(
    const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, AskUserActionInterface::ConfirmationType confirm, QObject *parent)
    : VCompositeJob(parent)
    , d(new DeleteOrTrashJobPrivate(this))
{
    // Items already in the trash can only be deleted.
    if (deletionType == AskUserActionInterface::Trash && !urls.isEmpty() && urls.first().scheme() == QLatin1String("trash")) {
        // The first URL decides for the whole list.
        deletionType = AskUserActionInterface::Delete;
    }
    d->m_urls = urls;
    d->m_deletionType = deletionType;
    d->m_confirm = confirm;
    // A parent that is not a widget gives null here, and the question then has no window.
    d->m_parentWindow = qobject_cast<QWidget *>(parent);
}

DeleteOrTrashJob::~DeleteOrTrashJob()
{
    // The request is a child of this job and its callback uses d, so it is deleted while d still
    // exists. Deleting it calls nobody, and a null pointer is harmless.
    delete d->m_question.data();
}

bool DeleteOrTrashJob::doKill()
{
    // A question still open may be answered after the job is gone: that
    // answer must reach nobody.
    delete d->m_question.data();
    // Iterates over a copy, since removeSubjob changes the job's own list.
    const QList<VJob *> jobs = subjobs();
    for (VJob *job : jobs) {
        // A quiet kill emits no result, so slotResult does not run for it. If a subjob refuses,
        // the kill fails, though subjobs before it are already gone.
        if (!job->kill(VJob::Quietly)) {
            return false;
        }
        removeSubjob(job);
    }
    return true;
}

void DeleteOrTrashJob::start()
{
    auto *askUserIface = findUiDelegateChild<AskUserActionInterface>(this);
    if (!askUserIface) {
        auto *delegate = new VJobUiDelegate(VJobUiDelegate::AutoErrorHandlingEnabled);
        askUserIface = createDefaultAskUserActionHandler(delegate);
        setDefaultHandlerWindow(askUserIface, d->m_parentWindow);
        setUiDelegate(delegate);
    }

    // Withdraws a question left from an earlier start(), so that at most one is open per job.
    delete d->m_question.data();
    d->m_question = askDeletion(askUserIface, d->m_urls, d->m_deletionType, d->m_confirm, d->m_parentWindow, this,
        [this](bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parentWidget) {
            d->onDeleteConfirmed(allowDelete, urls, deletionType, parentWidget);
        });
}

void DeleteOrTrashJobPrivate::onDeleteConfirmed(
    bool allowDelete, const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, QWidget *parentWidget)
{
    if (!allowDelete) {
        q->setError(ERR_USER_CANCELED);
        q->emitResult();
        return;
    }
    VJob *job = nullptr;
    switch (deletionType) {
    case AskUserActionInterface::Trash: {
        Vexa::Job *trashJob = Vexa::trash(urls);
        // The undo record needs the job and its source URLs; without a manager the items are still
        // trashed, only not recorded.
        if (FileUndoManager *manager = FileUndoManager::self()) {
            manager->recordJob(FileUndoManager::Trash, urls, QUrl(QStringLiteral("trash:/")), trashJob);
        }
        job = trashJob;
        break;
    }
    case AskUserActionInterface::EmptyTrash:
        job = Vexa::emptyTrash();
        break;
    case AskUserActionInterface::Delete:
    case AskUserActionInterface::DeleteInsteadOfTrash:
        job = Vexa::del(urls);
        break;
    default:
        q->setError(ERR_INTERNAL);
        q->emitResult();
        return;
    }
    VJobWidgets::setWindow(job, parentWidget);
    if (VJobUiDelegate *delegate = job->uiDelegate()) {
        // slotResult shows the error itself. Automatic handling could show it a second time, and
        // would also report an item too large for the trash as a failure before the follow-up
        // question.
        delegate->setAutoErrorHandlingEnabled(false);
    }
    q->addSubjob(job);
}

void DeleteOrTrashJob::slotResult(VJob *job)
{
    const int errCode = job->error();
    if (errCode == ERR_TRASH_FILE_TOO_LARGE) {
        removeSubjob(job);
        // No result is emitted on this path: the job stays unfinished until the second question,
        // about the full original list, is answered.
        d->m_deletionType = AskUserActionInterface::DeleteInsteadOfTrash;
        start();
        return;
    }
    if (errCode) {
        setError(errCode);
        // The stored text is the complete message built from the subjob's code and detail, not the
        // bare detail.
        setErrorText(buildErrorString(errCode, job->errorText()));
        if (VJobUiDelegate *delegate = job->uiDelegate()) {
            delegate->showErrorMessage();
        }
    }
    removeSubjob(job);
    emitResult();
}
} // namespace Vexa
