#include "emptytrashjob.h"
#include "emptytrashjob_p.h"

#include "commands.h"
#include "jobuidelegatefactory.h"

namespace Vexa {
EmptyTrashJobPrivate::EmptyTrashJobPrivate(int command, const QByteArray &packedArgs)
    : SimpleJobPrivate(QUrl(QStringLiteral("trash:/")), command, packedArgs)
{
}

EmptyTrashJobPrivate::~EmptyTrashJobPrivate() = default;

EmptyTrashJob::EmptyTrashJob(EmptyTrashJobPrivate &dd)
    : SimpleJob(dd)
{
}

EmptyTrashJob::~EmptyTrashJob() = default;

EmptyTrashJob *emptyTrash()
{
    EmptyTrashJob *job = new EmptyTrashJob(*new EmptyTrashJobPrivate(CMD_SPECIAL, Payload::encode(int(1))));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}
} // namespace Vexa
