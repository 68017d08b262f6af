/*
    A job that starts an application for a list of URLs.
*/
#ifndef APPLICATIONLAUNCHERJOB_H
#define APPLICATIONLAUNCHERJOB_H

#include "vexagui_export.h"
#include "vjob.h"
#include "vservice.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class VDesktopFileAction;
class VServiceAction;

namespace Vexa {
class ApplicationLauncherJobPrivate;

/**
 * Starts @p service for the URLs, one process per URL unless the
 * application takes several files, and ends once every process reported
 * its pid (error 100 with the runner's text otherwise). An entry file that
 * is not trusted is run only after the untrusted-program question; a job
 * without a service asks the user which application to use.
 */
class VEXAGUI_EXPORT ApplicationLauncherJob : public VJob
{
    Q_OBJECT

public:
    enum RunFlag
    {
        DeleteTemporaryFiles = 0x1, ///< the URLs are temporary files: no recent documents
    };
    Q_DECLARE_FLAGS(RunFlags, RunFlag)

    explicit ApplicationLauncherJob(const VService::Ptr &service, QObject *parent = nullptr);
    /// Runs the action's Exec line; the action's own service is left as it is.
    explicit ApplicationLauncherJob(const VServiceAction &serviceAction, QObject *parent = nullptr);
    explicit ApplicationLauncherJob(const VDesktopFileAction &desktopFileAction, QObject *parent = nullptr);
    /// Asks the user which application to use.
    explicit ApplicationLauncherJob(QObject *parent = nullptr);
    ~ApplicationLauncherJob() override;

    void setUrls(const QList<QUrl> &urls);
    void setRunFlags(RunFlags runFlags);
    void setSuggestedFileName(const QString &suggestedFileName);
    void setStartupId(const QByteArray &startupId);

    void start() override;

    /// Blocks until every process started or the job ended; false on failure.
    bool waitForStarted();
    /// The first process id; 0 before any process started.
    qint64 pid() const;
    /// The process ids in the order the processes reported their start.
    QList<qint64> pids() const;

private:
    friend class ApplicationLauncherJobPrivate;
    std::unique_ptr<ApplicationLauncherJobPrivate> const d;
};
} // namespace Vexa

Q_DECLARE_OPERATORS_FOR_FLAGS(Vexa::ApplicationLauncherJob::RunFlags)

#endif
