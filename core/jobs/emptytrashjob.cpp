/*
 * Empties the trash through a simple job that sends one special command to the worker behind
 * trash:/ and is returned with the default UI delegate set.
 */
#include "emptytrashjob.h"
#include "emptytrashjob_p.h"

#include "commands_p.h"
#include "jobuidelegatefactory.h"

namespace Vexa {
namespace {
/// The trash worker's special command that empties the trash.
constexpr int s_specialEmptyTrash = 1;
} // namespace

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
    // The trash command number travels inside the payload; the job's own command is CMD_SPECIAL.
    EmptyTrashJob *job = new EmptyTrashJob(*new EmptyTrashJobPrivate(CMD_SPECIAL, Payload::encode(s_specialEmptyTrash)));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}
} // namespace Vexa
