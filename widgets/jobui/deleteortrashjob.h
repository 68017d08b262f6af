/*
    Deleting, trashing or emptying the trash after the user's confirmation.
*/
#ifndef VEXA_DELETEORTRASHJOB_H
#define VEXA_DELETEORTRASHJOB_H

#include "askuseractioninterface.h"
#include "vcompositejob.h"
#include "vexawidgets_export.h"

#include <QList>
#include <QUrl>

#include <memory>

namespace Vexa {
class DeleteOrTrashJobPrivate;

/**
 * Asks the user to confirm, then deletes the URLs, moves them to the trash
 * (recorded for undo) or empties the trash. When an item is too large for
 * the trash it asks once more whether to delete it permanently.
 */
class VEXAWIDGETS_EXPORT DeleteOrTrashJob : public VCompositeJob
{
    Q_OBJECT

public:
    /**
     * Trashing URLs that are already in the trash deletes them. @p urls is
     * not empty; a widget @p parent is the window of the question.
     */
    DeleteOrTrashJob(
        const QList<QUrl> &urls, AskUserActionInterface::DeletionType deletionType, AskUserActionInterface::ConfirmationType confirm, QObject *parent);
    ~DeleteOrTrashJob() override;

    void start() override;

protected:
    bool doKill() override;

protected Q_SLOTS:
    void slotResult(VJob *job) override;

private:
    friend class DeleteOrTrashJobPrivate;
    std::unique_ptr<DeleteOrTrashJobPrivate> const d;
};
} // namespace Vexa

#endif
