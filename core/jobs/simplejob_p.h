/*
    The private part of the one-command jobs.
*/
#ifndef VEXA_SIMPLEJOB_P_H
#define VEXA_SIMPLEJOB_P_H

#include "job_p.h"
#include "jobflags.h"
#include "simplejob.h"
#include "vexacore_export.h"
#include "worker.h"

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

namespace Vexa {
class VEXACORE_EXPORT SimpleJobPrivate : public JobPrivate
{
public:
    SimpleJobPrivate(const QUrl &url, int command, const QByteArray &packedArgs);
    ~SimpleJobPrivate() override;

    /// The worker lent by the scheduler; null while queued and after the job finished.
    QPointer<Worker> m_worker;
    QByteArray m_packedArgs;
    QUrl m_url;
    int m_command;
    /// The scheme the job was queued under; names its protocol queue.
    QString m_protocol;
    /// The serial of the job in its protocol queue; 0 while the scheduler does not hold it.
    int m_schedSerial = 0;
    /// Set once the job was given to a fresh worker because its command never reached the one it had.
    bool m_resentToFreshWorker = false;
    bool m_redirectionHandlingEnabled = true;
    /// The redirection accepted during the current run; empty when none.
    QUrl m_redirectionUrl;
    /// Every redirection accepted so far, kept across restarts to stop cycles.
    QList<QUrl> m_redirectionList;

    /// What becomes of a redirection that URL-action authorisation refuses.
    enum class RefusedRedirection
    {
        Ignore, ///< logged; the job goes on with its URL
        Fail, ///< logged; the job ends with access denied
    };

    /**
     * Called by the scheduler with the worker the job runs on. Derived
     * privates connect their own worker signals (with the job as context)
     * and then call this, which sends the metadata and the command.
     */
    virtual void start(Worker *worker);

    /// Detaches the job from its worker and gives the worker back to the scheduler.
    void finishWithWorker();

    /// Follows a redirection: the job is queued again for *@p newUrl, which is cleared.
    void restartWithUrl(QUrl *newUrl);

    /**
     * Takes a redirection the worker reported. One that is not authorised is
     * logged and then ignored or failed as @p refused says; one to a URL the
     * job has already been redirected to six times fails the job as a cycle
     * (a worker that keeps redirecting would restart it for ever). Either
     * failure drops a redirection accepted earlier in the run, so the job
     * ends with that error, and once the job has an error no later report
     * of the run is taken. Returns true when the redirection is accepted:
     * the caller then emits its redirection signal.
     */
    bool acceptRedirection(const QUrl &url, RefusedRedirection refused);

    /**
     * At the end of a run with an accepted redirection: emits @p job's
     * permanentRedirection when the worker marked it so and, when the job
     * follows redirections, queues the job again on the new URL. An error
     * of the run belongs to the place that redirected and is dropped.
     * @p prepare(newUrl) sets the job up for the new URL (its packed
     * arguments first of all); when it returns false the job has set its own
     * error and ends. Returns true when the job was queued again.
     */
    template <typename PublicJob, typename Prepare> bool followRedirection(PublicJob *job, Prepare prepare)
    {
        if (!m_redirectionUrl.isValid()) {
            return false;
        }
        if (m_incomingMetaData.value(QStringLiteral("permanent-redirect")) == QLatin1String("true")) {
            Q_EMIT job->permanentRedirection(job, m_url, m_redirectionUrl);
        }
        if (!m_redirectionHandlingEnabled) {
            return false;
        }
        job->setError(0);
        job->setErrorText(QString());
        if (!prepare(m_redirectionUrl)) {
            return false;
        }
        restartWithUrl(&m_redirectionUrl);
        return true;
    }

    /// Makes a plain simple job with the default UI delegate, registered with the tracker unless hidden.
    static SimpleJob *newJob(const QUrl &url, int command, const QByteArray &packedArgs, JobFlags flags = HideProgress);
    /// Makes a plain simple job with no UI delegate, not registered and without privilege execution.
    static SimpleJob *newJobNoUi(const QUrl &url, int command, const QByteArray &packedArgs);

    static SimpleJobPrivate *get(SimpleJob *job)
    {
        return job->d_func();
    }

    Q_DECLARE_PUBLIC(SimpleJob)
};
} // namespace Vexa

#endif
