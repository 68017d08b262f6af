/*
 * Separates opening the window from the job through a strategy object, which the job's private
 * part creates and owns. The job's start() hands URLs and startup id to openWindow(), and the
 * strategy ends the job through its own pointer. That can happen after openWindow() has returned,
 * so the strategy must outlive the call.
 */
#ifndef OPENFILEMANAGERWINDOWJOB_P_H
#define OPENFILEMANAGERWINDOWJOB_P_H

#include "openfilemanagerwindowjob.h"

namespace Vexa {
class AbstractOpenFileManagerWindowStrategy
{
public:
    explicit AbstractOpenFileManagerWindowStrategy(OpenFileManagerWindowJob *job)
        : job(job)
    {
    }
    virtual ~AbstractOpenFileManagerWindowStrategy() = default;
    // Needs at least one URL: the implementation below takes the first unchecked, and start()
    // turns an empty list away beforehand.
    virtual void openWindow(const QList<QUrl> &urls, const QByteArray &asn) = 0;

protected:
    OpenFileManagerWindowJob *const job;
};

/// Opens the first URL's folder through the open-URL job.
class OpenFileManagerWindowVRunStrategy : public AbstractOpenFileManagerWindowStrategy
{
public:
    using AbstractOpenFileManagerWindowStrategy::AbstractOpenFileManagerWindowStrategy;
    void openWindow(const QList<QUrl> &urls, const QByteArray &asn) override;
};

class OpenFileManagerWindowJobPrivate
{
public:
    explicit OpenFileManagerWindowJobPrivate(OpenFileManagerWindowJob *job)
        : q(job)
        , strategy(new OpenFileManagerWindowVRunStrategy(job))
    {
    }

    OpenFileManagerWindowJob *const q;
    QList<QUrl> highlightedUrls;
    QByteArray startupId;
    std::unique_ptr<AbstractOpenFileManagerWindowStrategy> strategy;
};
} // namespace Vexa

#endif
