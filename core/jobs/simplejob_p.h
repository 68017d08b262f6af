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
    bool m_redirectionHandlingEnabled = true;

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
