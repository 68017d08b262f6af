/*
 * Sends one make-directory request and, if the worker redirects it to an accepted URL, repeats it
 * there. The redirection is noted while the worker runs and acted on only in slotFinished().
 */
#include "mkdirjob.h"
#include "mkdirjob_p.h"

#include "commands_p.h"
#include "jobuidelegatefactory.h"
#include "worker.h"

namespace Vexa {
MkdirJobPrivate::MkdirJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs)
    : SimpleJobPrivate(url, command, packedArgs)
{
}

MkdirJobPrivate::~MkdirJobPrivate() = default;

MkdirJob::MkdirJob(MkdirJobPrivate &dd)
    : SimpleJob(dd)
{
}

MkdirJob::~MkdirJob() = default;

void MkdirJobPrivate::start(Worker *worker)
{
    Q_Q(MkdirJob);
    // Connected before the base class starts the worker, so that no early redirection is missed. A
    // refused one is not announced to listeners.
    QObject::connect(worker, &WorkerInterface::redirection, q, [this, q](const QUrl &url) {
        if (acceptRedirection(url, RefusedRedirection::Fail)) {
            Q_EMIT q->redirection(q, url);
        }
    });
    SimpleJobPrivate::start(worker);
}

void MkdirJob::slotFinished()
{
    Q_D(MkdirJob);
    const bool restarted = d->followRedirection(this, [d](const QUrl &newUrl) {
        // Only the URL is exchanged; decoding the old arguments first carries the requested
        // permissions over to the new location.
        Payload::Mkdir args = Payload::Mkdir::decode(d->m_packedArgs);
        args.url = newUrl;
        d->m_packedArgs = args.encode();
        return true;
    });
    if (!restarted) {
        SimpleJob::slotFinished();
    }
}

MkdirJob *mkdir(const QUrl &url, int permissions)
{
    Payload::Mkdir args;
    args.url = url;
    args.permissions = permissions;
    MkdirJob *job = new MkdirJob(*new MkdirJobPrivate(url, CMD_MKDIR, args.encode()));
    job->setUiDelegate(createDefaultJobUiDelegate());
    return job;
}
} // namespace Vexa
