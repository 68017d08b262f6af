#include "namefinderjob.h"
#include "namefinderjob_p.h"

#include "errorcode.h"
#include "statjob.h"
#include "vexacoredebug_p.h"
#include "vfileutils.h"

namespace Vexa {
NameFinderJobPrivate::NameFinderJobPrivate(const QUrl &baseUrl, const QString &name, NameFinderJob *qq)
    : m_baseUrl(baseUrl)
    , m_name(name)
    , q(qq)
{
}

NameFinderJob::NameFinderJob(const QUrl &baseUrl, const QString &name, QObject *parent)
    : VCompositeJob(parent)
    , d(new NameFinderJobPrivate(baseUrl, name, this))
{
}

NameFinderJob::~NameFinderJob() = default;

void NameFinderJob::start()
{
    if (!d->m_baseUrl.isValid() || d->m_baseUrl.scheme().isEmpty()) {
        qCDebug(VEXA_CORE) << "Malformed URL" << d->m_baseUrl;
        setError(ERR_MALFORMED_URL);
        emitResult();
        return;
    }
    d->tryName();
}

QUrl NameFinderJob::finalUrl() const
{
    return d->m_finalUrl;
}

QUrl NameFinderJob::baseUrl() const
{
    return d->m_baseUrl;
}

QString NameFinderJob::finalName() const
{
    return d->m_name;
}

void NameFinderJobPrivate::tryName()
{
    ++m_attempts;
    m_finalUrl = m_baseUrl;
    QString path = m_finalUrl.path();
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    m_finalUrl.setPath(path + m_name);

    StatJob *job = stat(m_finalUrl, StatJob::DestinationSide, StatNoDetails, HideProgress);
    m_statJob = job;
    QObject::connect(job, &VJob::result, q, [this, job]() { statResult(job); });
}

void NameFinderJobPrivate::statResult(StatJob *job)
{
    m_statJob.clear();
    // From the first answer on, a folder that maps onto local files is named by its local path.
    if (m_firstStat) {
        m_finalUrl = job->mostLocalUrl();
        m_firstStat = false;
    }
    m_finalUrl = m_finalUrl.adjusted(QUrl::StripTrailingSlash);
    m_baseUrl = m_finalUrl.adjusted(QUrl::RemoveFilename);
    m_name = m_finalUrl.fileName(QUrl::FullyDecoded);

    if (const int code = job->error()) {
        // Only a name that is known not to exist is free; access denied, a
        // dead worker or a network error say nothing about it, and a name
        // taken for free could overwrite a file.
        if (code != ERR_DOES_NOT_EXIST) {
            q->setError(code);
            q->setErrorText(job->errorText());
        }
        q->emitResult();
        return;
    }
    if (m_attempts >= s_maxAttempts) {
        q->setError(ERR_FILE_ALREADY_EXISTS);
        q->setErrorText(m_finalUrl.toDisplayString());
        q->emitResult();
        return;
    }
    // A URL that names no folder on disk: the suggestion is made from the name alone.
    m_name = VFileUtils::suggestName(QUrl(), m_name);
    tryName();
}
} // namespace Vexa
