/*
    The private part of the empty-trash job.
*/
#ifndef VEXA_EMPTYTRASHJOB_P_H
#define VEXA_EMPTYTRASHJOB_P_H

#include "emptytrashjob.h"
#include "simplejob_p.h"
#include "vexacore_export.h"

namespace Vexa {
class VEXACORE_EXPORT EmptyTrashJobPrivate : public SimpleJobPrivate
{
public:
    EmptyTrashJobPrivate(int command, const QByteArray &packedArgs);
    ~EmptyTrashJobPrivate() override;

    Q_DECLARE_PUBLIC(EmptyTrashJob)
};
} // namespace Vexa

#endif
