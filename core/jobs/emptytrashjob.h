/*
    The job that empties the trash.
*/
#ifndef VEXA_EMPTYTRASHJOB_H
#define VEXA_EMPTYTRASHJOB_H

#include "simplejob.h"
#include "vexacore_export.h"

namespace Vexa {
class EmptyTrashJobPrivate;

/// Asks the "trash" worker to empty the trash.
class VEXACORE_EXPORT EmptyTrashJob : public SimpleJob
{
    Q_OBJECT

public:
    ~EmptyTrashJob() override;

protected:
    explicit EmptyTrashJob(EmptyTrashJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(EmptyTrashJob)
    friend VEXACORE_EXPORT EmptyTrashJob *emptyTrash();
};

VEXACORE_EXPORT EmptyTrashJob *emptyTrash();
} // namespace Vexa

#endif
