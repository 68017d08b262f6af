/*
    The job that asks a worker for the entry of one URL.
*/
#ifndef VEXA_STATJOB_H
#define VEXA_STATJOB_H

#include "jobflags.h"
#include "simplejob.h"
#include "udsentry.h"
#include "vexacore_export.h"

#include <QFlags>
#include <QUrl>

namespace Vexa {
class StatJobPrivate;

/**
 * What a worker must fill into the entry of a stat. The bits are agreed
 * between the jobs that ask and the workers that answer; the job only
 * carries the number.
 */
enum StatDetail
{
    StatNoDetails = 0x0,
    StatBasic = 0x1,
    StatUser = 0x2,
    StatTime = 0x4,
    StatResolveSymlink = 0x8,
    StatAcl = 0x10,
    StatInode = 0x20,
    StatRecursiveSize = 0x40,
    StatMimeType = 0x80,
    StatDefaultDetails = StatBasic | StatUser | StatTime | StatResolveSymlink | StatAcl,
};
Q_DECLARE_FLAGS(StatDetails, StatDetail)
Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::StatDetails)

/**
 * Asks the worker for the entry of one URL and keeps it. Follows the
 * redirections the worker reports, when URL authorisation allows them.
 */
class VEXACORE_EXPORT StatJob : public SimpleJob
{
    Q_OBJECT

public:
    enum StatSide
    {
        SourceSide = 0,
        DestinationSide = 1,
    };

    ~StatJob() override;

    /// Whether the URL is going to be read (source) or written (destination); before the job starts.
    void setSide(StatSide side);
    /// The details the worker must fill in; before the job starts.
    void setDetails(StatDetails details);

    /// The entry the worker sent; empty until then.
    const UDSEntry &statResult() const;

    /**
     * After the result: the URL as a local file URL when the worker named the
     * local path of a protocol of class ":local", the job URL otherwise.
     */
    QUrl mostLocalUrl() const;

Q_SIGNALS:
    void redirection(Vexa::Job *job, const QUrl &url);
    void permanentRedirection(Vexa::Job *job, const QUrl &fromUrl, const QUrl &toUrl);

public Q_SLOTS:
    void slotFinished() override;

protected:
    explicit StatJob(StatJobPrivate &dd);

private:
    Q_DECLARE_PRIVATE(StatJob)
    friend class StatJobPrivate;
};

VEXACORE_EXPORT StatJob *stat(const QUrl &url, JobFlags flags = DefaultFlags);
VEXACORE_EXPORT StatJob *stat(const QUrl &url, StatJob::StatSide side, StatDetails details = StatDefaultDetails, JobFlags flags = DefaultFlags);
/**
 * Turns @p url into a local file URL where its protocol maps onto local files.
 * Read mostLocalUrl() from the job after its result.
 */
VEXACORE_EXPORT StatJob *mostLocalUrl(const QUrl &url, JobFlags flags = HideProgress);
} // namespace Vexa

#endif
