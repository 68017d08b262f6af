/*
 * Creates the missing folders of a path one after another, each by its own make-directory job. The
 * constructor splits the path into m_url, the part taken to exist, and m_pathComponents, the names
 * still to be made. From then on nextStep() and slotResult() alternate, lengthening m_url by one
 * name per round until none is left.
 */
#include "mkpathjob.h"
#include "mkpathjob_p.h"

#include "errorcode.h"
#include "mkdirjob.h"

#include <QFileInfo>
#include <QTimer>

namespace Vexa {
namespace {
// Adds a slash only where one is missing: "/" and "a" give "/a", then "b" gives "/a/b".
void appendComponent(QUrl &url, const QString &component)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    url.setPath(path + component);
}
} // namespace

// For "/srv/a/b" with the base "/srv/x", the shared "srv" moves into m_url and "a" and "b" remain.
// If the URL is local and "/srv/a" is a folder, m_url becomes "/srv/a" and only "b" is left to
// create.
MkpathJobPrivate::MkpathJobPrivate(const QUrl &url, const QUrl &baseUrl)
    : m_url(url)
    , m_pathComponents(url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts))
{
    const QStringList baseComponents = baseUrl.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    m_url.setPath(QStringLiteral("/"));

    // What the base URL shares is known to exist.
    for (qsizetype i = 0; i < baseComponents.size() && !m_pathComponents.isEmpty() && m_pathComponents.first() == baseComponents.at(i); ++i) {
        appendComponent(m_url, m_pathComponents.takeFirst());
    }

    // Local folders that exist need no make-directory job.
    if (m_url.isLocalFile()) {
        QString current = m_url.toLocalFile();
        while (!m_pathComponents.isEmpty()) {
            const QString test = current + (current == QLatin1String("/") ? QString() : QStringLiteral("/")) + m_pathComponents.first();
            if (!QFileInfo(test).isDir()) {
                break;
            }
            current = test;
            m_pathComponents.removeFirst();
        }
        m_url.setPath(current);
    }
}

void MkpathJobPrivate::nextStep()
{
    Q_Q(MkpathJob);
    if (m_firstStep) {
        m_firstStep = false;
        q->setTotalAmount(VJob::Directories, qulonglong(m_pathComponents.size()));
    }
    // Also true at the first step when nothing is missing, which then succeeds without any
    // sub-job.
    if (m_position >= m_pathComponents.size()) {
        q->emitResult();
        return;
    }
    appendComponent(m_url, m_pathComponents.at(m_position));
    MkdirJob *job = mkdir(m_url, -1);
    job->setParentJob(q);
    q->addSubjob(job);
    q->setProcessedAmount(VJob::Directories, ++m_processedDirs);
}

MkpathJob::MkpathJob(MkpathJobPrivate &dd)
    : Job(dd)
{
    // Waits for the event loop, so that the caller can connect to the job before it does anything.
    QTimer::singleShot(0, this, [this] { d_func()->nextStep(); });
}

MkpathJob::~MkpathJob() = default;

void MkpathJob::slotResult(VJob *job)
{
    Q_D(MkpathJob);
    // A folder made meanwhile by someone else is just as good.
    if (job->error() && job->error() != ERR_FOLDER_ALREADY_EXISTS) {
        // No next step follows, so the deeper folders are not attempted.
        Job::slotResult(job);
        return;
    }
    removeSubjob(job);
    // Announced before nextStep(), which appends the next name to m_url.
    Q_EMIT directoryCreated(d->m_url);
    ++d->m_position;
    emitPercent(qulonglong(d->m_position), qulonglong(d->m_pathComponents.size()));
    d->nextStep();
}

MkpathJob *MkpathJobPrivate::newJob(const QUrl &url, const QUrl &baseUrl, JobFlags flags)
{
    auto *d = new MkpathJobPrivate(url, baseUrl);
    auto *job = new MkpathJob(*d);
    setUpNewJob(job, flags, MkDir);
    return job;
}

MkpathJob *mkpath(const QUrl &url, const QUrl &baseUrl, JobFlags flags)
{
    return MkpathJobPrivate::newJob(url, baseUrl, flags);
}
} // namespace Vexa
