/*
    The job that changes the permissions (and, for local files, owner and
    group) of file items, optionally down whole folder trees.
*/
#ifndef VEXA_CHMODJOB_H
#define VEXA_CHMODJOB_H

#include "job.h"
#include "jobflags.h"
#include "vexacore_export.h"
#include "vfileitemlist.h"

#include <QString>

namespace Vexa {
class ChmodJobPrivate;

/**
 * Changes the permission bits of items under a mask: the bits inside the
 * mask are taken from the new permissions, every other bit (set-user-ID,
 * set-group-ID and sticky included) keeps its current value. Folders are
 * walked when asked; listed files without any execute bit get none added.
 * Symbolic links are left alone. One permission change runs at a time.
 *
 * For local files owner and group are changed first; when that fails the
 * job asks whether to skip the file, or warns when it cannot ask.
 */
class VEXACORE_EXPORT ChmodJob : public Job
{
    Q_OBJECT

public:
    ~ChmodJob() override;

protected Q_SLOTS:
    void slotResult(VJob *job) override;

protected:
    explicit ChmodJob(ChmodJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(ChmodJob)
};

/**
 * Changes the permissions of @p items to @p permissions where @p mask has a
 * bit set. @p newOwner and @p newGroup (names; empty for no change) apply to
 * local files. With @p recursive, folders are changed with all they hold.
 */
VEXACORE_EXPORT ChmodJob *chmod(
    const VFileItemList &items, int permissions, int mask, const QString &newOwner, const QString &newGroup, bool recursive, JobFlags flags = DefaultFlags);
} // namespace Vexa

#endif
