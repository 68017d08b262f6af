#include "mkdirjob.h"
#include "mkdirjob_p.h"

#include "commands.h"
#include "errorcode.h"
#include "jobuidelegatefactory.h"
#include "vexacoredebug_p.h"
#include "vurlauthorized.h"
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
    QObject::connect(worker, &WorkerInterface::redirection, q, [this](const QUrl &url) { slotRedirection(url); });
    SimpleJobPrivate::start(worker);
}

void MkdirJobPrivate::slotRedirection(const QUrl &url)
{
    Q_Q(MkdirJob);
    if (!VUrlAuthorized::authorizeUrlAction(QStringLiteral("redirect"), m_url, url)) {
        qCWarning(VEXA_CORE) << "Redirection from" << m_url << "to" << url << "REJECTED!";
        q->setError(ERR_ACCESS_DENIED);
        q->setErrorText(url.toDisplayString());
        return;
    }
    m_redirectionURL = url;
    Q_EMIT q->redirection(q, m_redirectionURL);
}

void MkdirJob::slotFinished()
{
    Q_D(MkdirJob);
    // A failed attempt is not retried elsewhere: its error is the job's result.
    if (!error() && !d->m_redirectionURL.isEmpty() && d->m_redirectionURL.isValid()) {
        if (queryMetaData(QStringLiteral("permanent-redirect")) == QLatin1String("true")) {
            Q_EMIT permanentRedirection(this, d->m_url, d->m_redirectionURL);
        }
        if (d->m_redirectionHandlingEnabled) {
            Payload::Mkdir args = Payload::Mkdir::decode(d->m_packedArgs);
            args.url = d->m_redirectionURL;
            d->m_packedArgs = args.encode();
            d->restartWithUrl(&d->m_redirectionURL);
            return;
        }
    }
    SimpleJob::slotFinished();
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
