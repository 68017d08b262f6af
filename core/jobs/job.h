/*
    The base of every job of the framework.
*/
#ifndef VEXA_JOB_H
#define VEXA_JOB_H

#include "jobflags.h"
#include "metadata.h"
#include "vcompositejob.h"
#include "vexacore_export.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

namespace Vexa {
class JobPrivate;
class JobUiDelegateExtension;

/**
 * A composite job that carries the metadata exchanged with workers, the job
 * it runs on behalf of, and the UI delegate extension. Jobs start
 * themselves (start() does nothing); killing or suspending a job does the
 * same to its sub-jobs.
 */
class VEXACORE_EXPORT Job : public VCompositeJob
{
    Q_OBJECT

protected:
    Job();
    /// Takes ownership of @p dd, the private part of a derived job.
    explicit Job(JobPrivate &dd);

public:
    ~Job() override;

    void start() override
    {
    }

    /// The full message built from the error code and text.
    QString errorString() const override;

    /**
     * The long explanation of the job's error for an error dialog: the error
     * name, a short rich text (name and description) and a long rich text
     * (technical reason, details of the request, causes and solutions).
     * @p reqUrl may be null; @p method is not used.
     */
    QStringList detailedErrorStrings(const QUrl *reqUrl = nullptr, int method = -1) const;

    JobUiDelegateExtension *uiDelegateExtension() const;
    void setUiDelegateExtension(JobUiDelegateExtension *extension);

    /**
     * Besides the base behaviour, a Vexa::Job sub-job gets this job's
     * outgoing metadata for keys it does not set itself, the properties
     * "widget", "window" and "userTimestamp", and the UI delegate extension;
     * its speed is reported as this job's.
     */
    bool addSubjob(VJob *job) override;
    bool removeSubjob(VJob *job) override;

    /// Records the job this one runs on behalf of (no sub-job relation; not owned).
    void setParentJob(Job *parentJob);
    Job *parentJob() const;

    /// The metadata the worker sent so far.
    MetaData metaData() const;
    /// The worker's value for @p key, empty when it sent none.
    QString queryMetaData(const QString &key) const;

    /// Replaces the metadata sent to the worker with the command.
    void setMetaData(const Vexa::MetaData &metaData);
    void addMetaData(const QString &key, const QString &value);
    /// Sets every key of @p values, replacing existing ones.
    void addMetaData(const QMap<QString, QString> &values);
    /// Sets only the keys of @p values that are not set yet.
    void mergeMetaData(const QMap<QString, QString> &values);
    /// The metadata sent to the worker with the command.
    MetaData outgoingMetaData() const;

Q_SIGNALS:
    /// The job's worker has connected.
    void connected(Vexa::Job *job);

protected:
    bool doKill() override;
    bool doSuspend() override;
    bool doResume() override;

    // Shadows VJob's private part on purpose: Q_DECLARE_PRIVATE in every job
    // class derived from this one finds this pointer.
    const std::unique_ptr<JobPrivate> d_ptr;

private:
    Q_DECLARE_PRIVATE(Job)
};
} // namespace Vexa

#endif
